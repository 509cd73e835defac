/*
 * Builds the settings screen: SettingsPage is the outer frame, and SetupDashboard holds the
 * notices, the metrics and five tabs. The dashboard makes its widgets once and then refresh, run
 * at the end of construction and on the controller's changed signal, copies the controller's state
 * into them. Actions go the other way: a button or switch calls the controller, and the screen
 * follows through that signal. Longer actions are coroutines that wait for file prompts and
 * dialogs, so they hold the dashboard in a QPointer and check it after waiting. The two dialogs
 * here serve the import of a shop link file.
 */
#include "features/setup/settings_page.h"

#include "common/safe_error_message.h"
#include "services/app_config.h"
#include "services/app_updater_service.h"
#include "core_domain/identity/identity_enums.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/page_header.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/backup_restore_prompt.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/compact_tab_body.h"
#include "features/common/compact_text_button_style.h"
#include "features/common/dialog_card.h"
#include "features/common/file_prompts.h"
#include "features/common/guarded_action.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/counter_dialog_kit.h"
#include "features/setup/compact_settings_panel.h"
#include "features/setup/desktop_version_update_panel.h"
#include "features/common/select_receipt_printer.h"
#include "features/common/settings_switch_row.h"
#include "features/setup/store_profile_editor.h"
#include "features/setup/system_settings_card.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "settings/velmorant_printer_settings_map_document.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>

namespace velmorant {
namespace {

using Row = CompactSettingRowData;

QString orDash(const std::optional<QString>& value) {
  // Text made only of spaces counts as missing, but a value that is shown is returned as stored,
  // without trimming.
  if (!value || value->trimmed().isEmpty()) return QStringLiteral("-");
  return *value;
}

bool isSet(const std::optional<QString>& value) {
  // The same blank test as in orDash, so the tax number row turns to the warning tone when that
  // function puts a dash in it.
  return value && !value->trimmed().isEmpty();
}

SyncBanner* banner(const QString& title, const QString& message, StatusTone tone,
                   const QString& icon) {
  // Made without a parent: the layout or tab body it is handed to takes it in.
  return new SyncBanner({.title = title, .message = message, .tone = tone, .icon = icon});
}

// The banner of a shop that still runs on the starter details.
bool isStarterShop(const VelmorantController& controller) {
  const SyncContext& scope = controller.syncContext();
  // One starter id is enough, so a shop with its own store id under the starter tenant still
  // counts as a starter shop.
  return scope.tenantId == QStringLiteral("tenant_demo") ||
         scope.storeId == QStringLiteral("store_demo");
}

// A contact number as the profile shows it: the starter shop's invented
// ones are no number of the shop's.
QString contactOrDash(const std::optional<QString>& value) {
  return realContactNumber(value).value_or(QStringLiteral("-"));
}

// "phone", "phone and address", "phone, address and tax number".
QString spokenList(const QStringList& items) {
  // value(0) gives an empty string for an empty list, where first() would need an item.
  if (items.size() <= 1) return items.value(0);
  // For three items, the first two are joined to "phone, address" and the last is put after " and
  // ".
  return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) +
         QStringLiteral(" and ") + items.last();
}

// What the "Shop is not fully set up" banner says: the starter shop, the
// shop's contact details still to fill in, and the tax and payment settings
// this computer still has at their defaults.
QString setupNotice(bool starterShop, const VelmorantController::ShopSetupGaps& gaps,
                    const SystemSettings& settings) {
  // Up to three parts, each on a line of its own. Nothing to report gives an empty text, so the
  // caller decides whether the banner shows at all.
  QStringList parts;
  if (starterShop) parts << QStringLiteral("Starter shop details are still in use.");
  if (!gaps.contactDetails.isEmpty()) {
    parts << QStringLiteral("The shop's contact details are still to be filled in: use Edit shop "
                            "on the Shop profile tab.");
  }
  // The two lists are filled side by side, so settings and tabs are named in the same order. With
  // a rate of 15 and both gaps open, the line reads "the default tax (15 %) and payment methods
  // (...)" and ends with "Discounts & tax and Payments."
  QStringList defaults;
  QStringList tabs;
  if (gaps.taxSettings) {
    defaults << QStringLiteral("tax (") + QString::number(settings.defaultTaxRate) +
                    QStringLiteral(" %)");
    tabs << QStringLiteral("Discounts & tax");
  }
  if (gaps.paymentSettings) {
    QStringList methods;
    // Walks the methods in the order of the settings and names only the enabled ones, under the
    // labels the settings give them.
    for (const PaymentMethod method : settings.orderedPaymentMethods()) {
      if (settings.isPaymentMethodEnabled(method)) {
        methods << settings.labelForPaymentMethod(method);
      }
    }
    defaults << QStringLiteral("payment methods (") + methods.join(QStringLiteral(", ")) +
                    QLatin1Char(')');
    tabs << QStringLiteral("Payments");
  }
  if (!defaults.isEmpty()) {
    parts << QStringLiteral("This computer still has the default ") + spokenList(defaults) +
                 QStringLiteral(", not the shop's: set them under App defaults, ") +
                 spokenList(tabs) + QLatin1Char('.');
  }
  return parts.join(QLatin1Char('\n'));
}

SyncBannerOptions businessProfileBanner(const QStringList& contactDetails) {
  if (contactDetails.isEmpty()) {
    return {.title = QStringLiteral("Business profile"),
            .message = QStringLiteral("Keep the shop name, receipt identity, contact details and "
                                      "tax information ready for daily receipts."),
            .tone = StatusTone::info,
            .icon = QStringLiteral("storefront")};
  }
  QString missing = spokenList(contactDetails);
  // The empty list has returned above, so there is a first item to start the sentence with: "phone
  // and address" becomes "Phone and address". Indexing position 0 relies on that item having text.
  missing[0] = missing[0].toUpper();
  return {.title = QStringLiteral("Contact details to fill in"),
          .message = missing + QStringLiteral(
                                   " of the shop are still to be filled in: use Edit shop. "
                                   "Receipts show only what is filled in, and gold payments offer "
                                   "MoMo once the mobile money number is set."),
          .tone = StatusTone::warning,
          .icon = QStringLiteral("storefront")};
}

// The tone of the "Online link" row: linked, on its way, or not linked.
StatusTone onlineLinkTone(VelmorantController::OnlineLink link) {
  // The switch has no default, so a compiler that warns about unhandled enumerators points here
  // when a link state is added. A computer that is not linked gets info rather than warning, since
  // working locally is not shown as a problem.
  switch (link) {
    case VelmorantController::OnlineLink::linked:
      return StatusTone::success;
    case VelmorantController::OnlineLink::refreshing:
    case VelmorantController::OnlineLink::pending:
    case VelmorantController::OnlineLink::failed:
      return StatusTone::warning;
    case VelmorantController::OnlineLink::localOnly:
    case VelmorantController::OnlineLink::notLinked:
      break;
  }
  return StatusTone::info;
}

// The controller's outcome (or `text`) in the message bar, in place of what
// it showed, while `host` is still on screen.
void showAfter(const QPointer<QWidget>& host, const QString& text) {
  // Callers come here after waiting, when the screen may be gone or another page may be in front;
  // the QPointer and the visibility test cover the two cases. The host is the whole dashboard, so
  // changing tabs inside it does not suppress the message.
  if (!host || !host->isVisible()) return;
  if (MessageBar* bar = MessageBar::of(host)) {
    bar->dismiss();
    bar->show(text);
  }
}

// What the shop link actions ask and say, made outside their coroutines.
FilePromptRequest saveLinkRequest(const VelmorantController& controller) {
  return {.title = QStringLiteral("Save shop link file"),
          .suggestedName = controller.deviceSetupPackDefaultFileName(),
          .extensions = {QStringLiteral("json")}};
}

FilePromptRequest importLinkRequest() {
  return {.title = QStringLiteral("Import shop link file"),
          .suggestedName = {},
          .extensions = {QStringLiteral("json")}};
}

QString savedLinkMessage() {
  return QStringLiteral("Shop link file saved. Copy it to the second computer.");
}

QString linkedDeviceLabel() { return QStringLiteral("Linked shop computer"); }


}  // namespace

// ---- ReplaceShopDataDialog -----------------------------------------------------------

ReplaceShopDataDialog::ReplaceShopDataDialog(const QString& question, const QString& confirmLabel,
                                             QWidget* parent)
    : QDialog(parent) {
  // Answers through QDialog's result: Accepted from the import button, Rejected from Cancel,
  // Escape or closing the window. The caller goes on only for Accepted, so any way of leaving the
  // question counts as no.
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Import shop link file"));
  setModal(true);
  // Window modality blocks the parent window and its ancestors only, so other top-level windows of
  // the program stay usable.
  setWindowModality(Qt::WindowModal);
  auto* text = new ElidedLabel(question, AppTypography::style(TypeRole::bodyMedium));
  text->setObjectName(QStringLiteral("replaceShopDataText"));
  text->setMaxLines(0);
  // A long question (many records, a deep backup folder) scrolls inside the
  // card, so its buttons stay in the window.
  CompactDialogLimits limits;
  limits.maxWidth = 520;  // the dialog card's inner width
  limits.minHeight = 64;
  limits.maxHeight = 640;
  auto* body = new AppCompactDialogContent(text, limits);
  body->setObjectName(QStringLiteral("replaceShopDataBody"));
  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("replaceShopDataCancel"));
  m_import = makeButton(ButtonVariant::filled, confirmLabel, QStringLiteral("upload"));
  m_import->setObjectName(QStringLiteral("replaceShopDataImport"));
  // A stray Enter cancels: the dialog opens on "Cancel".
  m_cancel->setAutoDefault(true);
  // With autoDefault on both, Enter presses whichever button has the focus: moving to the import
  // button and pressing Enter imports.
  m_import->setAutoDefault(true);
  layOutDialogCard(this, QStringLiteral("Import shop link file"), {}, QStringLiteral("warning"),
                   body, {m_cancel, m_import});
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
  // Given last, after the buttons have been laid out in the dialog, so that the focus request
  // belongs to this window.
  m_cancel->setFocus();
}

// ---- ShopReplacedDialog -------------------------------------------------------------

ShopReplacedDialog::ShopReplacedDialog(const QString& text,
                                       const std::optional<QString>& backupPath, QWidget* parent)
    : QDialog(parent) {
  // Ends in one of three ways: Accepted from OK, Rejected when closed otherwise, or kRestoreResult
  // from the restore button. The dialog restores nothing itself; importLinkFile reads the result
  // and does it.
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Shop link file imported"));
  setModal(true);
  setWindowModality(Qt::WindowModal);
  m_text = new ElidedLabel(text, AppTypography::style(TypeRole::bodyMedium));
  m_text->setObjectName(QStringLiteral("shopReplacedText"));
  m_text->setMaxLines(0);
  m_text->setMinimumWidth(360);
  m_ok = makeButton(ButtonVariant::filled, QStringLiteral("OK"));
  m_ok->setObjectName(QStringLiteral("shopReplacedOk"));
  m_ok->setAutoDefault(true);
  // OK is both the default button and the one with the focus, so a quick Enter closes the notice
  // without starting a restore.
  m_ok->setDefault(true);
  QList<QPushButton*> actions{m_ok};
  // Without a usable backup path there is nothing to restore from, so the button is not made and
  // OK stands alone.
  if (backupPath && !backupPath->trimmed().isEmpty()) {
    m_restore = makeButton(ButtonVariant::outlined, QStringLiteral("Restore from backup\u2026"),
                           QStringLiteral("history"));
    m_restore->setObjectName(QStringLiteral("shopReplacedRestore"));
    m_restore->setToolTip(*backupPath);
    m_restore->setAutoDefault(true);
    // done closes the dialog with a result of its own, which is how the caller tells this button
    // from OK.
    connect(m_restore, &QPushButton::clicked, this, [this] { done(kRestoreResult); });
    // Puts the restore button before OK in the list that is laid out below.
    actions.prepend(m_restore);
  }
  layOutDialogCard(this, QStringLiteral("Shop link file imported"), {}, QStringLiteral("info"),
                   m_text, actions);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  m_ok->setFocus();
}

QString ShopReplacedDialog::text() const { return m_text->text(); }

// ---- SetupDashboard -----------------------------------------------------------------

SetupDashboard::SetupDashboard(VelmorantController& controller, AppUpdaterService& updater,
                               std::function<void()> editShop, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_editShopAction(std::move(editShop)) {
  // The constructor makes the parts once and leaves their changing content to refresh, which is
  // called only at the very end because it reaches into nearly all the widgets made here.
  setObjectName(QStringLiteral("setup_dashboard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new PageHeader(
      {.eyebrow = QStringLiteral("SHOP ADMIN"),
       .title = QStringLiteral("Settings"),
       .subtitle = QStringLiteral("Shop profile, linked computers, app defaults and hardware "
                                  "readiness."),
       .icon = QStringLiteral("settings")},
      this));
  // The message is only a starting text: refresh puts the real one in its place when the two
  // differ.
  m_demoBanner = banner(QStringLiteral("Shop is not fully set up"),
                        QStringLiteral("Starter shop details are still in use."),
                        StatusTone::warning, QStringLiteral("warning"));
  m_demoBanner->setObjectName(QStringLiteral("settingsDemoBanner"));
  // Beside it, once it names default tax or payment settings: keeping them
  // as they stand tells this computer they are the shop's.
  m_keepDefaults = makeCompactTextButton(QStringLiteral("Keep these"), QStringLiteral("check"));
  m_keepDefaults->setObjectName(QStringLiteral("settingsKeepDefaults"));
  m_keepDefaults->setToolTip(
      QStringLiteral("Keep this computer's tax and payment settings as the shop's"));
  m_setupNotice = new QWidget(this);
  m_setupNotice->setObjectName(QStringLiteral("settingsSetupNotice"));
  auto* noticeRow = new QHBoxLayout(m_setupNotice);
  noticeRow->setContentsMargins(0, 0, 0, 0);
  noticeRow->setSpacing(8);
  noticeRow->addWidget(m_demoBanner, 1);
  noticeRow->addWidget(m_keepDefaults, 0, Qt::AlignVCenter);
  column->addWidget(m_setupNotice);
  // A fixed place in the column for the metric strip, which refresh deletes and makes anew;
  // without the slot the new strip would be added below the tabs.
  m_metricSlot = new QWidget(this);
  auto* metricColumn = new QVBoxLayout(m_metricSlot);
  metricColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_metricSlot);

  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QStringLiteral("settingsPageTabBar"));
  m_tabs->setExpanding(false);
  // Together with ElideNone this keeps tab titles whole: when the window is too narrow, the bar
  // scrolls instead of cutting them.
  m_tabs->setUsesScrollButtons(true);
  m_tabs->setElideMode(Qt::ElideNone);
  m_tabs->setDrawBase(false);
  m_tabs->setFocusPolicy(Qt::StrongFocus);
  m_pages = new QStackedWidget(this);
  m_pages->setObjectName(QStringLiteral("settingsPageTabs"));
  column->addWidget(m_tabs);
  column->addWidget(m_pages, 1);

  // The four actions, small text buttons with an icon.
  m_editShop = makeCompactTextButton(QStringLiteral("Edit shop"), QStringLiteral("edit"));
  m_editShop->setObjectName(QStringLiteral("settingsEditShop"));
  m_saveLink =
      makeCompactTextButton(QStringLiteral("Save shop link file"), QStringLiteral("save"));
  m_saveLink->setObjectName(QStringLiteral("settingsSaveLinkFile"));
  m_importLink =
      makeCompactTextButton(QStringLiteral("Import shop link file"), QStringLiteral("upload"));
  m_importLink->setObjectName(QStringLiteral("settingsImportLinkFile"));
  m_selectPrinter = makeCompactTextButton(QStringLiteral("Select printer"), QStringLiteral("print"));
  m_selectPrinter->setObjectName(QStringLiteral("settingsSelectPrinter"));

  const auto addPanel = [this](const QString& title, QWidget* action,
                               const QString& details = {}) {
    auto* panel = new CompactSettingsPanel(title, action, details);
    // refresh finds the panels again by title through this list and uses the result without a null
    // test. Titles must therefore be unique, and the strings here and in refresh must be changed
    // together.
    m_panels << panel;
    return panel;
  };

  // "Shop profile".
  m_profileBanner = new SyncBanner(businessProfileBanner({}));
  m_profileBanner->setObjectName(QStringLiteral("settingsBusinessProfileBanner"));
  auto* shopBody = new CompactTabBody(
      {m_profileBanner, addPanel(QStringLiteral("Shop receipt profile"), m_editShop)});
  shopBody->setObjectName(QStringLiteral("settings_tab_shop_profile_compact"));

  // "Store & device": three components, side by side on a very wide window.
  auto* linkActions = new QWidget;
  auto* linkFlow = new FlowLayout(4, 4, linkActions);
  linkFlow->setContentsMargins(0, 0, 0, 0);
  linkFlow->addWidget(m_saveLink);
  linkFlow->addWidget(m_importLink);
  CompactSettingsPanel* computer =
      addPanel(QStringLiteral("This computer"), nullptr, QStringLiteral("Support details"));
  CompactSettingsPanel* another = addPanel(QStringLiteral("Add another computer"), linkActions,
                                           QStringLiteral("How to use"));
  m_alertSwitch = new SettingsSwitchRow(QStringLiteral("Show stock alerts after login"));
  m_alertSwitch->setObjectName(QStringLiteral("settingsStockAlertSwitch"));
  m_expiry = new OutlinedDropDown(QStringLiteral("Days"));
  m_expiry->setObjectName(QStringLiteral("settingsExpiryDays"));
  m_expiry->setMinimumWidth(120);
  auto* expiryLine = new QWidget;
  auto* expiryRow = new QHBoxLayout(expiryLine);
  expiryRow->setContentsMargins(0, 0, 0, 0);
  expiryRow->setSpacing(12);
  expiryRow->addWidget(new ElidedLabel(QStringLiteral("Expiry warning window"),
                                       AppTypography::style(TypeRole::titleSmall)),
                       1, Qt::AlignVCenter);
  expiryRow->addWidget(m_expiry, 0, Qt::AlignVCenter);
  m_stockBadgeRow = new QWidget;
  m_stockBadgeRow->setObjectName(QStringLiteral("settingsStockBadges"));
  auto* badgeFlow = new FlowLayout(8, 6, m_stockBadgeRow);
  badgeFlow->setContentsMargins(0, 0, 0, 0);
  auto* stockColumn = new QWidget;
  auto* stockLayout = new QVBoxLayout(stockColumn);
  stockLayout->setContentsMargins(0, 0, 0, 0);
  stockLayout->setSpacing(10);
  stockLayout->addWidget(m_alertSwitch);
  stockLayout->addWidget(expiryLine);
  stockLayout->addWidget(m_stockBadgeRow);
  auto* stockCard = new SectionCard(
      stockColumn, {.title = QStringLiteral("Stock warnings after login"),
                    .subtitle = QStringLiteral("Warn staff about stock issues before selling."),
                    .trailing = nullptr,
                    .padding = 14});
  stockCard->setObjectName(QStringLiteral("settingsStockWarnings"));
  auto* storeDevice = new QWidget;
  storeDevice->setObjectName(QStringLiteral("settingsStoreDeviceRow"));
  // A plain QBoxLayout, because placeStoreDevice changes its direction later. The starting
  // direction has to agree with the starting value of m_storeDeviceWide, since that method does
  // nothing while the flag is unchanged.
  m_storeDeviceLayout = new QBoxLayout(QBoxLayout::TopToBottom, storeDevice);
  m_storeDeviceLayout->setContentsMargins(0, 0, 0, 0);
  m_storeDeviceLayout->setSpacing(8);
  // Equal stretch shares the width when the three stand side by side, and the top alignment keeps
  // each at its own height instead of stretching it to the tallest.
  m_storeDeviceLayout->addWidget(computer, 1, Qt::AlignTop);
  m_storeDeviceLayout->addWidget(another, 1, Qt::AlignTop);
  m_storeDeviceLayout->addWidget(stockCard, 1, Qt::AlignTop);
  auto* storeBody = new CompactTabBody({storeDevice});
  storeBody->setObjectName(QStringLiteral("settings_tab_store_device_compact"));

  // "App defaults".
  m_card = new SystemSettingsCard(controller);
  auto* defaultsBody = new CompactTabBody(
      {banner(QStringLiteral("App defaults"),
              QStringLiteral("Use this area for receipt defaults, payment methods and local shop "
                             "behavior. Online recovery and relink actions stay in Backup / "
                             "Sync."),
              StatusTone::info, QStringLiteral("tune")),
       m_card});
  defaultsBody->setObjectName(QStringLiteral("settings_tab_workspace_compact"));

  // "Updates".
  m_version = new DesktopVersionUpdatePanel(updater);
  auto* updatesBody = new CompactTabBody({m_version});
  updatesBody->setObjectName(QStringLiteral("settingsUpdatesTab"));

  // "Printer & scanner".
  auto* printerBody = new CompactTabBody(
      {banner(QStringLiteral("Printer and scanner test needed"),
              QStringLiteral("Test the receipt printer, scanner, and cash drawer on site before "
                             "daily use."),
              StatusTone::warning, QStringLiteral("print")),
       addPanel(QStringLiteral("Printer and scanner check"), nullptr),
       addPanel(QStringLiteral("Default receipt printer"), m_selectPrinter)});
  printerBody->setObjectName(QStringLiteral("settingsPrinterScannerTab"));

  // This order fixes the index of both the tab and its page, and showTab turns its enum value
  // straight into that index. A tab added or moved here needs the same change in the Tab enum.
  const std::pair<QString, QWidget*> tabs[] = {
      {QStringLiteral("Shop profile"), shopBody},
      {QStringLiteral("Store & device"), storeBody},
      {QStringLiteral("App defaults"), defaultsBody},
      {QStringLiteral("Updates"), updatesBody},
      {QStringLiteral("Printer & scanner"), printerBody},
  };
  for (const auto& [title, body] : tabs) {
    // "&" would mark a shortcut letter in a tab's title.
    QString shown = title;
    // The doubled sign is drawn as a single one: "Store && device" shows as "Store & device". It
    // works on a copy because replace changes the string in place and the table is const.
    m_tabs->addTab(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_pages->addWidget(body);
  }
  // Connected after the loop without losing anything: the first tab added becomes current by
  // itself, and so does the first page, so both already stand at index 0.
  connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
  m_card->chainFocusAfter(m_tabs);

  connect(m_editShop, &QPushButton::clicked, this, [this] {
    // The button's enabled state is only as recent as the last refreshActions, so busy is asked
    // again at the moment of the press.
    if (m_controller.busy()) return;
    // An empty std::function throws when called, so a dashboard made without an edit callback
    // simply ignores the press.
    if (m_editShopAction) m_editShopAction();
  });
  connect(m_keepDefaults, &QPushButton::clicked, this, &SetupDashboard::keepDefaults);
  connect(m_saveLink, &QPushButton::clicked, this, &SetupDashboard::saveLinkFile);
  connect(m_importLink, &QPushButton::clicked, this, &SetupDashboard::importLinkFile);
  connect(m_selectPrinter, &QPushButton::clicked, this, &SetupDashboard::selectPrinter);
  // The new value is the opposite of what the controller holds, not what the switch shows.
  // Listening to clicked, which comes from a press, keeps a redraw of the switch from being taken
  // for a wish to save.
  connect(m_alertSwitch, &QAbstractButton::clicked, this, [this] {
    saveStockAlerts(!m_controller.stockAlertsEnabled(), m_controller.expiryWarningDays());
  });
  // activated is sent only for a choice made by the user, so the setCurrentIndex in refresh does
  // not save anything. The days come from the item's data, not from its text.
  connect(m_expiry, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    const QVariant days = m_expiry->itemData(index);
    if (!days.isValid()) return;
    saveStockAlerts(m_controller.stockAlertsEnabled(), days.toInt());
  });
  connect(&controller, &VelmorantController::changed, this, &SetupDashboard::refresh);
  refresh();
}

QList<int> SetupDashboard::expiryEntries(int stored) {
  QList<int> entries = kExpiryChoices;
  // A stored value outside the usual choices is put in its sorted place, so the list can show what
  // is really set. If the choices were 30 and 60, a stored 45 would give 30, 45, 60. This also
  // guarantees that refresh finds the stored value.
  if (!entries.contains(stored)) {
    entries << stored;
    std::sort(entries.begin(), entries.end());
  }
  return entries;
}

// Changing the tab bar is enough: its currentChanged signal moves the page stack along.
void SetupDashboard::showTab(Tab tab) { m_tabs->setCurrentIndex(static_cast<int>(tab)); }

CompactSettingsPanel* SetupDashboard::panel(const QString& title) const {
  // The match is exact, and a title that no panel has gives null.
  for (CompactSettingsPanel* panel : m_panels) {
    if (panel->title() == title) return panel;
  }
  return nullptr;
}

QList<StatusBadge*> SetupDashboard::stockBadges() const {
  return m_stockBadgeRow->findChildren<StatusBadge*>(Qt::FindDirectChildrenOnly);
}

void SetupDashboard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The arrangement depends on the window's width, which has no signal of its own here, so it is
  // looked at whenever the dashboard is resized.
  placeStoreDevice();
}

void SetupDashboard::placeStoreDevice() {
  // Measures the whole window rather than this widget. While the dashboard has no parent, window()
  // is the dashboard itself.
  const bool wide = window()->width() >= kStoreDeviceSideBySideWindowWidth;
  // Resizing sends many events; the layout is touched only when the width crosses the limit.
  if (wide == m_storeDeviceWide) return;
  m_storeDeviceWide = wide;
  m_storeDeviceLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Runs on any change of the controller, so it must not trigger saves or disturb what has not
// changed: banners are replaced only when their text differs, and the days list is refilled only
// when its entries do. Setting rows, badges and metrics are made anew, so pointers to them do not
// outlast a refresh.
void SetupDashboard::refresh() {
  const VelmorantController& c = m_controller;
  const StoreProfile& store = c.storeProfile();
  const TerminalProfile& terminal = c.terminalProfile();
  const VelmorantPrinterSettingsMapDocument printer = c.velmorantPrinterSettingsMap();
  const QString printerStatus = printer.statusSummary();
  const QString alertSummary = c.stockLoginAlertSummary();
  // Compares with the controller's exact wording. If that sentence changes there and not here, the
  // metric says "Review" even with no alerts.
  const bool alertsClear = alertSummary == QStringLiteral("No stock alerts");
  const bool alertsOn = c.stockAlertsEnabled();
  const int expiryDays = c.expiryWarningDays();
  const auto staff = static_cast<qsizetype>(c.availableUsers().size());
  const auto low = static_cast<std::int64_t>(c.lowStockProducts().size());
  const auto out = static_cast<std::int64_t>(c.outOfStockProducts().size());
  const auto expiring = static_cast<std::int64_t>(c.expiringProducts().size());
  const auto expired = static_cast<std::int64_t>(c.expiredProducts().size());
  const auto shifts = static_cast<qsizetype>(c.sessions().size());
  const auto categories = static_cast<qsizetype>(c.categories().size());
  const QString printerLabel = c.receiptPrinterLabel();
  const bool printerChosen = c.receiptPrinterName().has_value();

  const VelmorantController::ShopSetupGaps gaps = m_controller.shopSetupGaps();
  const bool starterShop = isStarterShop(c);
  if (starterShop || gaps.any()) {
    // Works on a copy of the banner's options, so title, tone and icon stay and only the message
    // changes. An equal message skips setOptions.
    SyncBannerOptions notice = m_demoBanner->options();
    notice.message = setupNotice(starterShop, gaps, c.systemSettings());
    if (notice.message != m_demoBanner->options().message) m_demoBanner->setOptions(notice);
  }
  m_demoBanner->setVisible(starterShop || gaps.any());
  m_setupNotice->setVisible(starterShop || gaps.any());
  // Only tax and payment gaps can be settled by keeping the present values; missing contact
  // details and starter ids have to be filled in, so they do not bring up this button.
  m_keepDefaults->setVisible(gaps.taxSettings || gaps.paymentSettings);
  const SyncBannerOptions profileNotice = businessProfileBanner(gaps.contactDetails);
  // Comparing the message alone is enough: the info and warning forms never share a text, so title
  // and tone cannot change without it.
  if (profileNotice.message != m_profileBanner->options().message) {
    m_profileBanner->setOptions(profileNotice);
  }

  // The strip is replaced as a whole instead of updated. Deleting the old one first takes it out
  // of the slot's layout, so the slot holds one strip at a time.
  delete m_metrics;
  // "Device mode" is read off the start of the printer status text: a summary beginning with
  // "Network printer" gives "Network", anything else "Local".
  m_metrics = new CompactMetricStrip(
      {{QStringLiteral("Staff"), QString::number(staff), QStringLiteral("people"),
        StatusTone::info},
       {QStringLiteral("Device mode"),
        printerStatus.startsWith(QStringLiteral("Network printer")) ? QStringLiteral("Network")
                                                                    : QStringLiteral("Local"),
        QStringLiteral("computer"), StatusTone::info},
       {QStringLiteral("Stock alerts"),
        alertsClear ? QStringLiteral("Clear") : QStringLiteral("Review"),
        QStringLiteral("inventory"), alertsClear ? StatusTone::success : StatusTone::warning}},
      m_metricSlot);
  m_metrics->setObjectName(QStringLiteral("settingsMetrics"));
  m_metricSlot->layout()->addWidget(m_metrics);

  // setRows takes the complete list, so a row left out here disappears from the panel.
  panel(QStringLiteral("Shop receipt profile"))
      ->setRows({{QStringLiteral("Shop"), store.name, StatusTone::success},
                 {QStringLiteral("Currency"), store.currencyCode, StatusTone::info},
                 {QStringLiteral("Phone"), contactOrDash(store.phone), StatusTone::neutral},
                 {QStringLiteral("Email"), orDash(store.email), StatusTone::neutral},
                 {QStringLiteral("Tax no."), orDash(store.taxRegistrationNumber),
                  isSet(store.taxRegistrationNumber) ? StatusTone::success : StatusTone::warning},
                 {QStringLiteral("MoMo"), contactOrDash(store.mobileMoneyNumber),
                  StatusTone::neutral},
                 {QStringLiteral("Receipt footer"), orDash(store.receiptFooter),
                  StatusTone::neutral}});

  // The second list fills the folding "Support details" section, whose open state survives the
  // refresh.
  panel(QStringLiteral("This computer"))
      ->setRows(
          {{QStringLiteral("Computer"), terminal.deviceLabel, StatusTone::info},
           {QStringLiteral("Online link"), c.terminalRegistrationLabel(),
            onlineLinkTone(c.onlineLink())},
           {QStringLiteral("Online actions"), QStringLiteral("Use Backup / Sync"),
            StatusTone::info},
           {QStringLiteral("Shifts"), QString::number(shifts), StatusTone::neutral},
           {QStringLiteral("Categories"), QString::number(categories), StatusTone::neutral}},
          {{QStringLiteral("Online service"), c.config().backendBaseUrl, StatusTone::neutral},
           {QStringLiteral("Local data file"), c.databasePath(), StatusTone::neutral},
           {QStringLiteral("Backup folder"), c.config().resolvedBackupDirectory(),
            StatusTone::neutral}});

  // Only whether a path is recorded matters here; the rows say "Saved" or "Imported" and do not
  // show the path itself.
  const bool exported = c.lastSetupPackExportPath().has_value();
  const bool imported = c.lastSetupPackImportPath().has_value();
  panel(QStringLiteral("Add another computer"))
      ->setRows(
          {{QStringLiteral("Purpose"), QStringLiteral("Link another computer to this shop"),
            StatusTone::info},
           {QStringLiteral("Shop link code"),
            QStringLiteral("QR setup payload ready. Scan support can use the same setup file "
                           "content."),
            StatusTone::info},
           {QStringLiteral("Last export"), exported ? QStringLiteral("Saved") : QStringLiteral("-"),
            exported ? StatusTone::success : StatusTone::neutral},
           {QStringLiteral("Last import"),
            imported ? QStringLiteral("Imported") : QStringLiteral("-"),
            imported ? StatusTone::success : StatusTone::neutral}},
          {{QStringLiteral("Main computer"),
            QStringLiteral("Save shop link file and copy it to the second computer"),
            StatusTone::info},
           {QStringLiteral("Second computer"),
            QStringLiteral("Choose Join existing shop or Import shop link file"), StatusTone::info},
           {QStringLiteral("Safety"), QStringLiteral("Shop link files do not contain PINs or passwords"),
            StatusTone::success}});

  m_alertSwitch->setOn(alertsOn);
  m_alertSwitch->setSubtitle(alertSummary);
  const QList<int> entries = expiryEntries(expiryDays);
  QList<int> shown;
  // Reads back the days now in the list, to compare them with the wanted ones. Refilling without
  // need would close or reset a list the user is working with.
  for (int i = 0; i < m_expiry->count(); ++i) shown << m_expiry->itemData(i).toInt();
  if (shown != entries) {
    // clear and addItem move the current index, so the combo box's signals are held back until the
    // list is complete.
    const QSignalBlocker quiet(m_expiry);
    m_expiry->clear();
    for (const int days : entries) m_expiry->addItem(QString::number(days), days);
  }
  {
    const QSignalBlocker quiet(m_expiry);
    // expiryEntries has put the stored value in if it was missing, so indexOf does not return -1,
    // which would leave the box blank.
    m_expiry->setCurrentIndex(static_cast<int>(entries.indexOf(expiryDays)));
  }
  // Deleted directly, since stockBadges() searches the children and would otherwise return old and
  // new badges together.
  for (StatusBadge* old : stockBadges()) delete old;
  // A count of 0 is shown as success; above that the caller's tone applies, warning for low or
  // expiring stock and danger for stock that is out or expired.
  const auto tone = [](std::int64_t count, StatusTone above) {
    return count > 0 ? above : StatusTone::success;
  };
  // The list is evaluated from left to right, so the badges are created, and laid out, in the
  // order written.
  for (auto* badge :
       {new StatusBadge(QString::number(low) + QStringLiteral(" low stock"),
                        tone(low, StatusTone::warning), QStringLiteral("warning"),
                        m_stockBadgeRow),
        new StatusBadge(QString::number(out) + QStringLiteral(" out of stock"),
                        tone(out, StatusTone::danger), QStringLiteral("remove_shopping_cart"),
                        m_stockBadgeRow),
        new StatusBadge(QString::number(expiring) + QStringLiteral(" expiring"),
                        tone(expiring, StatusTone::warning), QStringLiteral("calendar"),
                        m_stockBadgeRow),
        new StatusBadge(QString::number(expired) + QStringLiteral(" expired"),
                        tone(expired, StatusTone::danger), QStringLiteral("calendar"),
                        m_stockBadgeRow)}) {
    m_stockBadgeRow->layout()->addWidget(badge);
    badge->show();
  }

  const QString onSite = QStringLiteral("Test on site");
  panel(QStringLiteral("Printer and scanner check"))
      ->setRows({{QStringLiteral("Printer"), onSite, StatusTone::warning},
                 {QStringLiteral("Scanner"), onSite, StatusTone::warning},
                 {QStringLiteral("Cash drawer"), onSite, StatusTone::warning},
                 {QStringLiteral("Printer mode"), printerStatus, StatusTone::info},
                 {QStringLiteral("Current safe mode"),
                  QStringLiteral("Preview, manual barcode, and cash drawer cues only"),
                  StatusTone::neutral}});
  panel(QStringLiteral("Default receipt printer"))
      ->setRows({{QStringLiteral("Selected printer"), printerLabel,
                  printerChosen ? StatusTone::success : StatusTone::warning},
                 {QStringLiteral("Receipt preview"),
                  QStringLiteral("Print uses the Velmorant printer by default"), StatusTone::info},
                 {QStringLiteral("Printer change"),
                  QStringLiteral("Use Select printer only when changing the default"),
                  StatusTone::neutral}});
  // Kept as a separate step because selectPrinter needs to update the buttons alone, without
  // redrawing the page.
  refreshActions();
}

void SetupDashboard::refreshActions() {
  const bool busy = m_controller.busy();
  // Besides an idle controller this asks for the settings permission, since the press decides what
  // counts as the shop's tax and payment settings.
  m_keepDefaults->setEnabled(!busy && m_controller.hasPermission(StaffPermission::settings));
  m_editShop->setEnabled(!busy);
  m_saveLink->setEnabled(!busy);
  m_importLink->setEnabled(!busy);
  // Also off while a picker is open, which the controller's busy state need not reflect.
  m_selectPrinter->setEnabled(!busy && !m_selectingPrinter);
}

void SetupDashboard::keepDefaults() {
  if (m_controller.busy()) return;
  // Notices if the dashboard is destroyed during the controller's call, so the message afterwards
  // is not sent to a dead widget.
  const QPointer<QWidget> host(this);
  try {
    m_controller.keepTaxAndPaymentSettings();
  } catch (const std::exception& error) {
    // A failure is told in the danger tone and ends the method, so the confirmation below appears
    // only after the controller has returned normally.
    if (MessageBar* bar = MessageBar::of(host)) {
      bar->show(safeErrorMessage(error), MessageBar::kDefaultDurationMs, StatusTone::danger);
    }
    return;
  }
  showAfter(host, QStringLiteral("This computer's tax and payment settings are kept as the "
                                 "shop's."));
}

void SetupDashboard::saveStockAlerts(bool enabled, int days) {
  // Both settings are written in one call, so each caller passes the one it does not change as the
  // controller holds it now. The coroutine captures the controller and the two values, not the
  // dashboard, and so does not depend on this widget.
  VelmorantController* shop = &m_controller;
  std::function<QCoro::Task<>()> action = [shop, enabled, days]() -> QCoro::Task<> {
    shop->updateStockAlertSettings(enabled, days);
    co_return;
  };
  // A coroutine made from a lambda reads its captures from the lambda object, which must therefore
  // live until the coroutine ends. It is moved out of this frame, which is gone as soon as the
  // method returns.
  startGuardedAction(this, std::move(action), QStringLiteral("Stock alert settings"));
}

void SetupDashboard::saveLinkFile() {
  if (m_controller.busy()) return;
  // The file prompt can stay open for long, and the dashboard may be destroyed meanwhile; the
  // QPointer then reads as null. The controller is held as a plain pointer and has to outlive the
  // action.
  QPointer<SetupDashboard> self(this);
  VelmorantController* shop = &m_controller;
  std::function<QCoro::Task<>()> action = [self, shop]() -> QCoro::Task<> {
    const std::optional<QString> path =
        co_await FilePrompts::current().savePath(self, saveLinkRequest(*shop));
    // A cancelled prompt or a blank path ends the action without a message.
    if (!path || path->trimmed().isEmpty()) co_return;
    const std::optional<QString> saved = co_await shop->exportDeviceSetupPackFile(*path);
    // An empty result means that the export did not produce a file; the controller's status
    // message then tells the user why in place of the confirmation.
    const QString message = saved ? savedLinkMessage() : shop->statusMessage();
    showAfter(QPointer<QWidget>(self.data()), message);
  };
  startGuardedAction(this, std::move(action), QStringLiteral("Save shop link file"));
}

void SetupDashboard::importLinkFile() {
  // The steps are: choose a file, ask if this computer already holds shop data, import, then
  // report. Without local data the question is skipped and the import gets confirmed = false and
  // the path. After a yes it gets confirmed = true and the link content that the question was
  // based on.
  if (m_controller.busy()) return;
  QPointer<SetupDashboard> self(this);
  VelmorantController* shop = &m_controller;
  std::function<QCoro::Task<>()> action = [self, shop]() -> QCoro::Task<> {
    const std::optional<QString> path =
        co_await FilePrompts::current().openPath(self, importLinkRequest());
    // Unlike saving, this also stops when the dashboard is gone, because the question needs its
    // window as a parent.
    if (!path || path->trimmed().isEmpty() || !self) co_return;
    // A computer that already holds shop data imports only when the person
    // says so, asked what the import does with this very file; a file that
    // cannot be imported is refused without asking.
    bool confirmed = false;
    bool replacing = false;
    // What the question read: the import is of the very file it asked
    // about, whatever became of the file while the question was open.
    std::optional<VelmorantController::ReadShopLink> asked;
    if (shop->hasActiveLocalDataBeforeImport()) {
      const VelmorantController::SetupPackImportQuestion question =
          shop->setupPackImportQuestion(*path);
      // A refusal is shown in the message bar and ends the action before any dialog is made.
      if (question.refusal) {
        showAfter(QPointer<QWidget>(self.data()), *question.refusal);
        co_return;
      }
      // The dialog is a child of the window, which may delete it while the answer is awaited, so
      // it too is held in a QPointer and tested before deleteLater.
      QPointer<ReplaceShopDataDialog> dialog =
          new ReplaceShopDataDialog(question.text, question.confirmLabel, self->window());
      const int answer = co_await awaitDialogClosed(dialog);
      if (dialog) dialog->deleteLater();
      // Anything but Accepted leaves the shop data as it was. The flags below are set only after
      // this test, so they stand for a question really answered with yes.
      if (answer != QDialog::Accepted || !self) co_return;
      confirmed = true;
      replacing = question.replacesShop;
      asked = question.link;
    }
    bool joined = false;
    // The two overloads differ in their last argument: the link already read while asking, or the
    // path, which is read only now.
    if (asked) {
      joined = co_await shop->importDeviceSetupPackFile(confirmed, linkedDeviceLabel(), *asked);
    } else {
      joined = co_await shop->importDeviceSetupPackFile(confirmed, linkedDeviceLabel(), *path);
    }
    // The dialog is kept for a successful import that replaced a shop. A failed import, a first
    // join or an import into the same shop goes on to the message bar at the end.
    if (joined && replacing && self) {
      // It names the backup that keeps the shop left behind: it stays until
      // read, and offers to restore that copy.
      const std::optional<QString> backup = shop->backupBeforeLastJoin();
      // The status text is taken before the wait, so what the notice says does not change if the
      // controller reports something else while it is open.
      QPointer<ShopReplacedDialog> notice =
          new ShopReplacedDialog(shop->statusMessage(), backup, self->window());
      const int answer = co_await awaitDialogClosed(notice);
      if (notice) notice->deleteLater();
      // The notice offers the restore only with a usable path, yet backup is tested again before
      // it is dereferenced, and the dashboard because the wait may have outlived it.
      if (answer != ShopReplacedDialog::kRestoreResult || !backup || !self) co_return;
      // The shop the join left behind, back from the copy made before it.
      co_await restoreBackupTellingWhyNot(QPointer<QWidget>(self.data()), *shop, *backup);
      // The notice has already told the outcome, so the message bar below is skipped.
      co_return;
    }
    showAfter(QPointer<QWidget>(self.data()), shop->statusMessage());
  };
  startGuardedAction(this, std::move(action), QStringLiteral("Import shop link file"));
}

void SetupDashboard::selectPrinter() {
  // The flag covers the time the picker is open, and busy covers other work of the controller.
  if (m_selectingPrinter || m_controller.busy()) return;
  // One picker at a time: a second press would open a second window.
  m_selectingPrinter = true;
  // Greys the button out at once; no change signal from the controller is needed for that.
  refreshActions();
  QPointer<SetupDashboard> self(this);
  VelmorantController* shop = &m_controller;
  std::function<QCoro::Task<>()> action = [self, shop]() -> QCoro::Task<> {
    co_await selectReceiptPrinterFromScreen(self, *shop);
    // The flag lives in the dashboard, so when that is gone there is nothing left to reset.
    if (!self) co_return;
    self->m_selectingPrinter = false;
    // The button comes back only if the controller is not busy by then, since refreshActions looks
    // at both conditions.
    self->refreshActions();
  };
  startGuardedAction(this, std::move(action), QStringLiteral("Receipt printer selection"));
}

// ---- SettingsPage ----------------------------------------------------------------

SettingsPage::SettingsPage(VelmorantController& controller, AppUpdaterService& updater,
                           QWidget* parent)
    : QWidget(parent), m_updater(updater) {
  setObjectName(QStringLiteral("settings_page"));
  setAutoFillBackground(true);
  // Starts from the present palette and changes only the Window colour, the one autoFillBackground
  // paints with. Child widgets inherit it, but it shows only where they fill their own background.
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  // Captured as a pointer by the edit callback, so the controller must outlive the page. The
  // dashboard is a child of the page and goes with it, which is why capturing this is enough for
  // the other half.
  VelmorantController* shop = &controller;
  m_dashboard = new SetupDashboard(
      controller, updater, [this, shop] { editStoreProfile(this, *shop); }, this);
  column->addWidget(m_dashboard);
}

// These accessors hand out the dashboard's own widgets, which belong to it and end with the page.
SystemSettingsCard* SettingsPage::settingsCard() const { return m_dashboard->settingsCard(); }
QPushButton* SettingsPage::editShopButton() const { return m_dashboard->editShopButton(); }
QPushButton* SettingsPage::selectPrinterButton() const {
  return m_dashboard->selectPrinterButton();
}

}  // namespace velmorant
