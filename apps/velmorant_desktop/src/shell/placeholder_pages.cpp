#include "shell/placeholder_pages.h"

#include "app/app_updater_service.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/page_header.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/app_buttons.h"
#include "features/common/guarded_action.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "features/protection/protection_actions.h"
#include "features/setup/select_receipt_printer.h"
#include "features/setup/store_profile_editor.h"
#include "features/setup/system_settings_card.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace velmorant {
namespace {

QString toText(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString eyebrowOf(VelmorantShellRoute route) {
  return velmorantShellRouteGroup(route).value_or(QStringLiteral("Velmorant"));
}

}  // namespace

PlaceholderRoutePage::PlaceholderRoutePage(VelmorantController& controller,
                                           VelmorantShellRoute route, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_route(route) {
  setObjectName(velmorantShellPageKey(route));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  const QString title = velmorantShellRouteTitle(route);
  column->addWidget(new PageHeader({.eyebrow = eyebrowOf(route),
                                    .title = title,
                                    .subtitle = QStringLiteral("Velmorant keeps trading, records "
                                                               "and sync running meanwhile."),
                                    .icon = toText(velmorantShellMetadataFor(route).icon)},
                                   this));
  m_body = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(m_body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(16);
  column->addWidget(m_body);
  auto* empty = new EmptyStateView(toText(velmorantShellMetadataFor(route).icon),
                                   title + QStringLiteral(" is on its way"),
                                   QStringLiteral("This page comes with a later update of "
                                                  "Velmorant. Nothing stored here is lost."),
                                   this);
  empty->setObjectName(QStringLiteral("placeholderNotice"));
  column->addWidget(empty, 1);
}

void PlaceholderRoutePage::giveBodyTheWholePage() {
  auto* column = qobject_cast<QVBoxLayout*>(layout());
  if (auto* notice =
          findChild<QWidget*>(QStringLiteral("placeholderNotice"), Qt::FindDirectChildrenOnly)) {
    column->removeWidget(notice);
    delete notice;
  }
  column->setStretchFactor(m_body, 1);
}

PlaceholderSettingsPage::PlaceholderSettingsPage(VelmorantController& controller,
                                                 AppUpdaterService& updater, QWidget* parent)
    : PlaceholderRoutePage(controller, VelmorantShellRoute::setup, parent), m_updater(updater) {
  giveBodyTheWholePage();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("settingsPageContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 8);
  column->setSpacing(12);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  m_editShop = makeButton(ButtonVariant::tonal, QStringLiteral("Edit shop"),
                          QStringLiteral("storefront"), content);
  m_editShop->setObjectName(QStringLiteral("settingsEditShop"));
  m_selectPrinter = makeButton(ButtonVariant::tonal, QStringLiteral("Select printer"),
                               QStringLiteral("print"), content);
  m_selectPrinter->setObjectName(QStringLiteral("settingsSelectPrinter"));
  actions->addWidget(m_editShop);
  actions->addWidget(m_selectPrinter);
  actions->addStretch(1);
  column->addLayout(actions);
  column->addWidget(new SyncBanner({.title = QStringLiteral("App defaults"),
                                    .message = {},
                                    .tone = StatusTone::info,
                                    .icon = QStringLiteral("settings"),
                                    .compact = true},
                                   content));
  m_card = new SystemSettingsCard(controller, content);
  column->addWidget(m_card);
  column->addStretch(1);

  m_scroll = new QScrollArea(body());
  m_scroll->setObjectName(QStringLiteral("settingsPageScroll"));
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidget(content);
  m_scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  body()->layout()->addWidget(m_scroll);

  // Tab reads the page from the top: the two buttons, then the card.
  QWidget::setTabOrder(m_editShop, m_selectPrinter);
  m_card->chainFocusAfter(m_selectPrinter);

  connect(m_editShop, &QPushButton::clicked, this,
          [this] { editStoreProfile(this, this->controller()); });
  connect(m_selectPrinter, &QPushButton::clicked, this, &PlaceholderSettingsPage::selectPrinter);
  connect(&controller, &VelmorantController::changed, this,
          &PlaceholderSettingsPage::refreshActions);
  refreshActions();
}

void PlaceholderSettingsPage::refreshActions() {
  const bool busy = controller().busy();
  m_editShop->setEnabled(!busy);
  m_selectPrinter->setEnabled(!busy && !m_selectingPrinter);
}

void PlaceholderSettingsPage::selectPrinter() {
  if (m_selectingPrinter || controller().busy()) return;
  // One picker at a time: a second press would open a second window.
  m_selectingPrinter = true;
  refreshActions();
  QPointer<PlaceholderSettingsPage> self(this);
  VelmorantController* shop = &controller();
  const QString folder = m_updater.temporaryFolder();
  std::function<QCoro::Task<>()> action = [self, shop, folder]() -> QCoro::Task<> {
    co_await selectReceiptPrinterFromScreen(self, *shop, folder);
    if (!self) co_return;
    self->m_selectingPrinter = false;
    self->refreshActions();
  };
  startGuardedAction(this, std::move(action), QStringLiteral("Receipt printer selection"));
}

PlaceholderProtectionPage::PlaceholderProtectionPage(VelmorantController& controller,
                                                     QWidget* parent)
    : PlaceholderRoutePage(controller, VelmorantShellRoute::syncBackup, parent) {
  giveBodyTheWholePage();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("protectionPageContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 8);
  column->setSpacing(12);
  m_panel = new BackupSyncProtectionPanel(backupSyncProtectionInputs(controller),
                                          backupSyncProtectionActions(this, controller), content);
  column->addWidget(m_panel);
  column->addStretch(1);
  auto* scroll = new QScrollArea(body());
  scroll->setObjectName(QStringLiteral("protectionPageScroll"));
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  body()->layout()->addWidget(scroll);
  connect(&controller, &VelmorantController::changed, this,
          [this] { m_panel->setInputs(backupSyncProtectionInputs(this->controller())); });
}

}  // namespace velmorant
