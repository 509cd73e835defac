/*
 * Shows the stored system settings on seven tabs and writes each change back through the
 * controller. Data runs in a circle: a handler reads the controls, calls the controller inside
 * attempt, and the controller's changed signal leads to refresh, which sets the controls from the
 * stored settings again. Typed fields are the exception, since refill leaves one alone while it is
 * edited or focused, until a save or restore forces it. The builders must run before the first
 * refresh, which uses the widgets they create, and they register editable controls in
 * m_editControls so refresh can lock them together.
 */
#include "features/setup/system_settings_card.h"

#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "design_system/components/info_row.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/compact_tab_body.h"
#include "features/common/guarded_action.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/text_clipboard.h"
#include "features/common/settings_layout.h"
#include "features/common/settings_switch_row.h"
#include "features/setup/system_settings_restore_dialog.h"
#include "providers/velmorant_controller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

constexpr int kMessageMs = 4000;
// Used by restoreFrom, whose refusal text takes longer to read than the ordinary messages.
constexpr int kRefusalMessageMs = 10000;

// This value is stored in the settings, offered by the mode drop-down and compared in
// printerSummary and refresh, so it has to be the same in all of them.
const QString kNetworkMode = QStringLiteral("escpos_network");

ElidedLabel* settingsHeading(const QString& text, QWidget* parent = nullptr) {
  auto* label = new ElidedLabel(text, AppTypography::style(TypeRole::titleSmall), parent);
  label->setObjectName(QStringLiteral("settingsHeading"));
  return label;
}

SyncBanner* compactBanner(const QString& title, StatusTone tone, const QString& icon) {
  auto* banner =
      new SyncBanner({.title = title, .message = {}, .tone = tone, .icon = icon, .compact = true});
  banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return banner;
}

// A field with its hint line under it, 4 apart.
QWidget* withHintLine(QWidget* field, const QString& hint) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(field);
  // The ignored width keeps a long hint from stretching its column in the field row; it takes up
  // to two lines instead.
  auto* note = new ElidedLabel(
      hint, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), box);
  note->setMaxLines(2);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  note->setSizePolicy(policy);
  column->addWidget(note);
  return box;
}

QWidget* flowRow(QWidget* parent = nullptr) {
  auto* row = new QWidget(parent);
  // Constructing the layout with the row as its parent installs it, so callers can add to
  // row->layout() straight away.
  new FlowLayout(8, 8, row);
  row->layout()->setContentsMargins(0, 0, 0, 0);
  return row;
}

// The body of one tab: its parts 12 apart in a scrolling column.
QWidget* tabBody(const QList<QWidget*>& parts, const QString& objectName) {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(2, 8, 12, 12);
  column->setSpacing(12);
  for (QWidget* part : parts) column->addWidget(part);
  auto* body = new CompactTabBody({section});
  body->setObjectName(objectName);
  // Tab goes through the controls; the body scrolls to the focused one.
  body->setFocusPolicy(Qt::NoFocus);
  return body;
}

// Percentages show one decimal, so a rule "Staff" of 12.5 reads "Staff", a bullet and "12.5%".
// Fixed amounts go through figureText and carry no sign.
QString discountRuleLabel(const DiscountRule& rule) {
  const QString value = rule.type == DiscountType::percentage
                            ? doubleToFixedText(rule.value, 1) + QStringLiteral("%")
                            : figureText(rule.value);
  return rule.name + QStringLiteral(" \u2022 ") + value;
}

QString shownValue(const std::optional<QString>& value) {
  // The dash stands for a value that isn't set; a set but empty text is shown as it is, empty.
  return value ? *value : QStringLiteral("-");
}

void selectData(OutlinedDropDown* dropDown, const QString& value) {
  // findData gives -1 for a value that is not on offer, which leaves the box without a choice
  // instead of showing a wrong one. An index that is already right is not set again.
  const int index = dropDown->findData(value);
  if (dropDown->currentIndex() != index) dropDown->setCurrentIndex(index);
}

}  // namespace

// Any mode other than network or system, the archive mode among them, reads as the backup copy. In
// network mode with 80mm paper and the host " till " the result is "Network printer 80mm: till"; a
// host of only spaces counts as not set.
QString SystemSettingsCard::printerSummary(const SystemSettings& settings) {
  if (settings.receiptPrinterMode == kNetworkMode) {
    const QString host = trimText(settings.receiptPrinterHost.value_or(QString()));
    if (host.isEmpty()) return QStringLiteral("Network printer not set");
    return QStringLiteral("Network printer ") + settings.receiptPaperWidth + QStringLiteral(": ") +
           host;
  }
  if (settings.receiptPrinterMode == QLatin1String("system")) {
    const QString name = trimText(settings.receiptPrinterName.value_or(QString()));
    return name.isEmpty() ? QStringLiteral("Computer default printer") : name;
  }
  return QStringLiteral("Receipt backup copy");
}

SystemSettingsCard::SystemSettingsCard(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("systemSettingsCard"));
  // Each slot gets the function that turns its stored setting into field text. refill calls it
  // without a check, so every slot below refillCount needs one before the first refresh.
  m_refill[discountRate].storedText = [](const SystemSettings& s) {
    // Two decimals, so a stored rate of 7.5 is shown as "7.50". refill compares texts and not
    // numbers, and this is the form it compares with.
    return doubleToFixedText(s.defaultDiscountRate, 2);
  };
  m_refill[taxRate].storedText = [](const SystemSettings& s) {
    return doubleToFixedText(s.defaultTaxRate, 2);
  };
  m_refill[lanHost].storedText = [](const SystemSettings& s) {
    return s.lanHost.value_or(QString());
  };
  m_refill[lanPort].storedText = [](const SystemSettings& s) {
    // A port that isn't set leaves the field blank, and saveLan turns a blank field back into no
    // port.
    return s.lanPort ? QString::number(*s.lanPort) : QString();
  };
  m_refill[customLabel].storedText = [](const SystemSettings& s) {
    return s.customPaymentMethodLabel;
  };
  m_refill[printerName].storedText = [](const SystemSettings& s) {
    return s.receiptPrinterName.value_or(QString());
  };
  m_refill[printerHost].storedText = [](const SystemSettings& s) {
    return s.receiptPrinterHost.value_or(QString());
  };
  m_refill[printerPort].storedText = [](const SystemSettings& s) {
    return QString::number(s.receiptPrinterPort);
  };
  m_refill[codePage].storedText = [](const SystemSettings& s) { return s.receiptCodePage; };

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  m_badgeRow = flowRow(content);
  m_badgeRow->setObjectName(QStringLiteral("settingsBadges"));
  column->addWidget(m_badgeRow);
  column->addWidget(compactBanner(QStringLiteral("Settings review flow"), StatusTone::info,
                                  QStringLiteral("rule_folder")));

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  // Made with makeButton and not editButton, so it stays out of m_editControls: copying remains
  // possible while editing is locked.
  m_copy = makeButton(ButtonVariant::outlined, QStringLiteral("Copy settings"),
                      QStringLiteral("content_copy"), content);
  m_copy->setObjectName(QStringLiteral("settingsCopy"));
  m_restore = editButton(QStringLiteral("Restore backup"), QStringLiteral("upload"),
                         QStringLiteral("settingsRestore"));
  actions->addWidget(m_copy);
  actions->addWidget(m_restore);
  actions->addStretch(1);
  column->addLayout(actions);
  connect(m_copy, &QPushButton::clicked, this, &SystemSettingsCard::copySettings);
  connect(m_restore, &QPushButton::clicked, this, &SystemSettingsCard::openRestoreDialog);

  m_tabs = new QTabBar(content);
  m_tabs->setObjectName(QStringLiteral("settingsTabBar"));
  m_tabs->setExpanding(false);
  m_tabs->setUsesScrollButtons(true);
  m_tabs->setElideMode(Qt::ElideNone);
  m_tabs->setDrawBase(true);
  m_tabs->setFocusPolicy(Qt::StrongFocus);
  m_pages = new QStackedWidget(content);
  m_pages->setObjectName(QStringLiteral("settingsTabPages"));
  // The position in this list is the tab's index, the page's index and the number showTab casts
  // its enum to, so the three have to be reordered together.
  const std::pair<QString, QWidget*> tabs[] = {
      {QStringLiteral("Business"), buildBusinessTab()},
      {QStringLiteral("Payments"), buildPaymentsTab()},
      // "&&": a single "&" would mark a shortcut letter.
      {QStringLiteral("Discounts && tax"), buildDiscountTaxTab()},
      {QStringLiteral("Computers"), buildComputersTab()},
      {QStringLiteral("Receipts"), buildReceiptsTab()},
      {QStringLiteral("Screen"), buildScreenTab()},
      {QStringLiteral("Network"), buildNetworkTab()},
  };
  for (const auto& [title, page] : tabs) {
    m_tabs->addTab(title);
    m_pages->addWidget(page);
  }
  // Connected after the tabs are added. Both the bar and the stack start at index 0, so they agree
  // without a signal.
  connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
  // A tab body scrolls inside the page, which scrolls too: a body the
  // person scrolls, or the keyboard moves into, is shown whole.
  for (int index = 0; index < m_pages->count(); ++index) {
    if (auto* body = qobject_cast<QScrollArea*>(m_pages->widget(index))) {
      // actionTriggered comes from the person's scrolling and not from setValue, so scrolling done
      // by code, such as ensureWidgetVisible, does not call revealWorkspace again.
      connect(body->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
              &SystemSettingsCard::revealWorkspace);
    }
  }
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now == nullptr || !m_pages->isAncestorOf(now)) return;
    // Once the scroll areas have followed the keyboard.
    QMetaObject::invokeMethod(
        this,
        [this, focused = QPointer<QWidget>(now)] {
          // By the time the queued call runs the focus may have moved on or the widget may be
          // gone, and scrolling to it would then jump to the wrong place.
          if (focused == nullptr || !focused->hasFocus()) return;
          revealWorkspace();
          // The outer page has been moved by now, so what is left is to bring the control into
          // view within its tab's own scroll area.
          if (auto* body = qobject_cast<QScrollArea*>(m_pages->currentWidget())) {
            body->ensureWidgetVisible(focused);
          }
        },
        Qt::QueuedConnection);
  });
  column->addWidget(m_tabs);
  column->addWidget(m_pages);
  column->addWidget(compactBanner(QStringLiteral("Daily hardware check"), StatusTone::warning,
                                  QStringLiteral("warning")));

  auto* card = new SectionCard(
      content, {.title = QStringLiteral("App defaults workspace"),
                .subtitle = QStringLiteral("Configure payment, receipt, printer, screen and local "
                                           "network defaults for this computer.")});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);

  for (Refill slot = discountRate; slot < refillCount; slot = static_cast<Refill>(slot + 1)) {
    RefillField& entry = m_refill[slot];
    // textEdited is not emitted by setText, so refill can write to a field without marking it as
    // edited. The slot is captured by value because the loop variable moves on.
    connect(entry.field, &QLineEdit::textEdited, this,
            [this, slot] { m_refill[slot].edited = true; });
  }
  connect(&m_controller, &VelmorantController::changed, this, &SystemSettingsCard::refresh);
  // Fills the tabs for the first time. The discount rule chips are created in here too, as their
  // number depends on the stored rules.
  refresh();
  for (Refill slot = discountRate; slot < refillCount; slot = static_cast<Refill>(slot + 1)) {
    refill(slot, true);
  }
  // A first height from the size known now; showEvent and resizeEvent correct it once the card is
  // laid out in its window.
  fitWorkspace();
  applyFocusOrder();
}

// Lets the page put this card after another widget in the Tab order. The anchor is kept because
// refreshChips rebuilds the chain later, when rule chips are added.
void SystemSettingsCard::chainFocusAfter(QWidget* previous) {
  m_focusAnchor = previous;
  applyFocusOrder();
}

void SystemSettingsCard::applyFocusOrder() {
  const auto named = [this](const char* name) {
    // Looks up buttons that have no member of their own. The names must match the object names
    // given by the builders; one that isn't found gives null and is skipped below.
    return findChild<QWidget*>(QString::fromLatin1(name));
  };
  // Follows the tabs from left to right and each tab from top to bottom, so a control that is
  // moved or added in a builder needs the same change here.
  QList<QWidget*> order{m_copy, m_restore, m_tabs};
  for (CompactFilterChip* chip : std::as_const(m_methodChips)) order << chip;
  order << m_defaultMethod << m_refill[customLabel].field << named("settingsSaveLabel");
  for (int position = 0; position < m_orderChips.size(); ++position) {
    order << m_orderChips[position] << m_orderDownButtons[position];
  }
  order << m_refill[discountRate].field << m_refill[taxRate].field << named("settingsSaveRates");
  for (CompactFilterChip* chip : std::as_const(m_ruleChips)) order << chip;
  order << m_ruleName << m_ruleType << m_ruleValue << named("settingsAddDiscount");
  order << m_mode << m_connection << m_refill[printerName].field << m_refill[printerPort].field
        << m_refill[printerHost].field << m_paper << m_refill[codePage].field << m_drawerKick
        << m_archiveFallback << named("settingsSavePrinter") << named("settingsPrintTest");
  order << m_language << m_theme;
  order << m_lanSwitch << m_refill[lanHost].field << m_refill[lanPort].field
        << named("settingsSaveNetwork");
  // Without an anchor the first widget has no predecessor, and the chain simply starts at the copy
  // button.
  QWidget* previous = m_focusAnchor;
  for (QWidget* next : std::as_const(order)) {
    if (next == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

// ---- Building ---------------------------------------------------------------

AppTextField* SystemSettingsCard::plainField(const QString& label, const QString& objectName) {
  auto* field = new AppTextField;
  field->setLabel(label);
  field->setObjectName(objectName);
  field->setAccessibleName(label);
  // Registered here so that refresh locks the field when the settings may not be edited. A control
  // made without this step would stay usable.
  m_editControls << field;
  return field;
}

AppTextField* SystemSettingsCard::typedField(Refill slot, const QString& label,
                                             const QString& objectName) {
  AppTextField* field = plainField(label, objectName);
  // Ties the field to its slot, which gives it the stored text and the protection of unsaved
  // typing. Fields made by plainField alone, such as the new rule's name, are never refilled.
  m_refill[slot].field = field;
  return field;
}

OutlinedDropDown* SystemSettingsCard::dropDown(const QString& label, const QString& objectName,
                                               const QList<std::pair<QString, QString>>& items) {
  // Measured against a text field so both stand equally high.
  static AppTextField* twin = [] {
    auto* field = new AppTextField;
    field->setLabel(QStringLiteral("Twin"));
    return field;
  }();
  auto* box = new OutlinedDropDown(label, *twin);
  box->setObjectName(objectName);
  // The text is what the person sees and the value is what gets stored; handlers and selectData
  // work only with the value.
  for (const auto& [text, value] : items) box->addItem(text, value);
  m_editControls << box;
  return box;
}

QPushButton* SystemSettingsCard::editButton(const QString& text, const QString& icon,
                                            const QString& objectName) {
  QPushButton* button = makeButton(ButtonVariant::outlined, text, icon);
  button->setObjectName(objectName);
  // Sharing the list with the fields means a save button is locked whenever they are.
  m_editControls << button;
  return button;
}

QWidget* SystemSettingsCard::buildBusinessTab() {
  QList<QWidget*> parts{settingsHeading(QStringLiteral("Shop receipt identity"))};
  // refresh fills these rows by position from its identity array, so the two lists need the same
  // length and order.
  for (const QString& label :
       {QStringLiteral("Business name"), QStringLiteral("Phone"), QStringLiteral("Email"),
        QStringLiteral("Address"), QStringLiteral("Receipt footer"),
        QStringLiteral("Tax/VAT label"), QStringLiteral("Tax/VAT number")}) {
    auto* row = new InfoRow(label, QStringLiteral("-"));
    m_businessRows << row;
    parts << row;
  }
  parts << compactBanner(QStringLiteral("Receipt identity"), StatusTone::info,
                         QStringLiteral("receipt"));
  return tabBody(parts, QStringLiteral("settingsBusinessTab"));
}

QWidget* SystemSettingsCard::buildPaymentsTab() {
  auto* methods = flowRow();
  methods->setObjectName(QStringLiteral("settingsPaymentMethods"));
  // One chip for each known method. A chip stands for a position in the stored order and not for a
  // fixed method: refreshChips names it anew, and the handler looks up the method when it is
  // clicked.
  for (int position = 0; position < static_cast<int>(kAllPaymentMethods.size()); ++position) {
    auto* chip = new CompactFilterChip(QString(), false, 13, VisualDensity::comfortable(), methods);
    chip->setObjectName(QStringLiteral("settingsPaymentMethodChip"));
    methods->layout()->addWidget(chip);
    m_methodChips << chip;
    m_editControls << chip;
    connect(chip, &QAbstractButton::clicked, this,
            [this, position] { togglePaymentMethod(position); });
  }

  AppTextField* label = typedField(customLabel, QStringLiteral("Other/custom display label"),
                                   QStringLiteral("settingsCustomPaymentLabel"));
  // Starts empty; refresh fills it with the methods that are enabled.
  m_defaultMethod = dropDown(QStringLiteral("Default payment method"),
                             QStringLiteral("settingsDefaultPayment"), {});
  // activated is emitted only for a choice made by the person, so refresh can clear, fill and
  // select without starting a save.
  connect(m_defaultMethod, &QComboBox::activated, this, &SystemSettingsCard::chooseDefaultMethod);
  QPushButton* saveLabel = editButton(QStringLiteral("Save label"), QStringLiteral("save"),
                                      QStringLiteral("settingsSaveLabel"));
  connect(saveLabel, &QPushButton::clicked, this, &SystemSettingsCard::saveCustomLabel);
  connect(label, &QLineEdit::returnPressed, this, &SystemSettingsCard::saveCustomLabel);

  auto* order = flowRow();
  order->setObjectName(QStringLiteral("settingsPaymentOrder"));
  // Each position gets a chip that moves its method up and a button that moves it down. The two
  // lists stay parallel, and movePaymentMethod uses one index for both.
  for (int position = 0; position < static_cast<int>(kAllPaymentMethods.size()); ++position) {
    auto* item = new QWidget(order);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* chip = new CompactFilterChip(QString(), false, 13, VisualDensity::comfortable(), item);
    chip->setObjectName(QStringLiteral("settingsPaymentOrderChip"));
    auto* down = new QToolButton(item);
    down->setObjectName(QStringLiteral("settingsPaymentOrderDown"));
    down->setIcon(AppIcons::icon(QStringLiteral("expand_more"), argb(AppColors::deepGreen)));
    down->setIconSize(QSize(18, 18));
    down->setAutoRaise(true);
    down->setFocusPolicy(Qt::StrongFocus);
    down->setCursor(Qt::PointingHandCursor);
    row->addWidget(chip);
    row->addWidget(down);
    order->layout()->addWidget(item);
    m_orderChips << chip;
    m_orderDownButtons << down;
    m_editControls << chip << down;
    connect(chip, &QAbstractButton::clicked, this,
            [this, position] { movePaymentMethod(position, -1); });
    connect(down, &QToolButton::clicked, this,
            [this, position] { movePaymentMethod(position, 1); });
  }

  return tabBody(
      {settingsHeading(QStringLiteral("Accepted payment methods")), methods,
       makeSettingsFieldRow({m_defaultMethod}), makeSettingsActionRow({label}, saveLabel), order},
      QStringLiteral("settingsPaymentsTab"));
}

QWidget* SystemSettingsCard::buildDiscountTaxTab() {
  AppTextField* discount = typedField(discountRate, QStringLiteral("Default discount %"),
                                      QStringLiteral("settingsDiscountRate"));
  AppTextField* tax =
      typedField(taxRate, QStringLiteral("Default tax %"), QStringLiteral("settingsTaxRate"));
  for (AppTextField* field : {discount, tax}) {
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Enter in either field saves both rates, since the controller takes them in one call.
    connect(field, &QLineEdit::returnPressed, this, &SystemSettingsCard::saveDiscountTax);
  }
  QPushButton* saveRates = editButton(QStringLiteral("Save rates"), QStringLiteral("save"),
                                      QStringLiteral("settingsSaveRates"));
  connect(saveRates, &QPushButton::clicked, this, &SystemSettingsCard::saveDiscountTax);

  m_ruleRow = flowRow();
  m_ruleRow->setObjectName(QStringLiteral("settingsDiscountRules"));

  // The name and value of a new rule are a draft with no stored counterpart. They stay as typed
  // through a refresh and are cleared by a successful addDiscountRule.
  m_ruleName = plainField(QStringLiteral("Discount name"), QStringLiteral("settingsRuleName"));
  m_ruleType =
      dropDown(QStringLiteral("Type"), QStringLiteral("settingsRuleType"),
               {{QStringLiteral("Fixed amount"), discountTypeName(DiscountType::fixed)},
                {QStringLiteral("Percentage"), discountTypeName(DiscountType::percentage)}});
  // Setting the index from code does not emit activated, so m_discountType is not changed here.
  // Another preselected row needs that member's start value changed with it.
  m_ruleType->setCurrentIndex(1);
  connect(m_ruleType, &QComboBox::activated, this, [this](int index) {
    m_discountType = discountTypeFromName(m_ruleType->itemData(index).toString());
  });
  m_ruleValue = plainField(QStringLiteral("Value"), QStringLiteral("settingsRuleValue"));
  m_ruleValue->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  QPushButton* add = editButton(QStringLiteral("Add discount"), QStringLiteral("add"),
                                QStringLiteral("settingsAddDiscount"));
  connect(add, &QPushButton::clicked, this, &SystemSettingsCard::addDiscountRule);
  connect(m_ruleValue, &QLineEdit::returnPressed, this, &SystemSettingsCard::addDiscountRule);

  return tabBody({makeSettingsActionRow({discount, tax}, saveRates),
                  settingsHeading(QStringLiteral("Predefined discounts")), m_ruleRow,
                  makeSettingsActionRow({m_ruleName, m_ruleType, m_ruleValue}, add)},
                 QStringLiteral("settingsDiscountTaxTab"));
}

QWidget* SystemSettingsCard::buildComputersTab() {
  QList<QWidget*> parts{settingsHeading(QStringLiteral("Computers"))};
  for (const QString& label :
       {QStringLiteral("Computer name"), QStringLiteral("Online link status"),
        QStringLiteral("Shift link")}) {
    auto* row = new InfoRow(label, QStringLiteral("-"));
    m_computerRows << row;
    parts << row;
  }
  // This row holds a fixed text: refresh writes only to the first two rows.
  m_computerRows.back()->valueText()->setText(
      QStringLiteral("Sales and cash movements are linked to the active local shift/session."));
  parts << compactBanner(QStringLiteral("Computer management"), StatusTone::info,
                         QStringLiteral("computer"));
  return tabBody(parts, QStringLiteral("settingsComputersTab"));
}

QWidget* SystemSettingsCard::buildReceiptsTab() {
  m_mode = dropDown(QStringLiteral("Mode"), QStringLiteral("settingsPrinterMode"),
                    {{QStringLiteral("Receipt archive / PDF fallback"), QStringLiteral("archive")},
                     {QStringLiteral("Windows printer"), QStringLiteral("system")},
                     {QStringLiteral("Network receipt printer"), kNetworkMode}});
  // Drop-downs and chips on this tab save at once. Each passes only the value it changes, and
  // savePrinter takes the other choices from the stored settings.
  connect(m_mode, &QComboBox::activated, this,
          [this](int index) { savePrinter({.mode = m_mode->itemData(index).toString()}); });
  m_connection =
      dropDown(QStringLiteral("Connection hint"), QStringLiteral("settingsPrinterConnection"),
               {{QStringLiteral("USB"), QStringLiteral("usb")},
                {QStringLiteral("Bluetooth"), QStringLiteral("bluetooth")},
                {QStringLiteral("Ethernet"), QStringLiteral("ethernet")}});
  connect(m_connection, &QComboBox::activated, this, [this](int index) {
    savePrinter({.connectionType = m_connection->itemData(index).toString()});
  });
  AppTextField* name = typedField(printerName, QStringLiteral("Windows printer name"),
                                  QStringLiteral("settingsPrinterName"));
  AppTextField* port = typedField(printerPort, QStringLiteral("Printer port"),
                                  QStringLiteral("settingsPrinterPort"));
  port->setInputMethodHints(Qt::ImhDigitsOnly);
  AppTextField* host = typedField(printerHost, QStringLiteral("Network printer address"),
                                  QStringLiteral("settingsPrinterHost"));
  m_paper = dropDown(QStringLiteral("Paper"), QStringLiteral("settingsPrinterPaper"),
                     {{QStringLiteral("80mm"), QStringLiteral("80mm")},
                      {QStringLiteral("58mm"), QStringLiteral("58mm")}});
  connect(m_paper, &QComboBox::activated, this,
          [this](int index) { savePrinter({.paperWidth = m_paper->itemData(index).toString()}); });
  AppTextField* code =
      typedField(codePage, QStringLiteral("Print code"), QStringLiteral("settingsPrinterCodePage"));

  auto* chips = flowRow();
  m_drawerKick = new CompactFilterChip(QStringLiteral("Open cash drawer after print"), false, 13,
                                       VisualDensity::comfortable(), chips);
  m_drawerKick->setObjectName(QStringLiteral("settingsDrawerKick"));
  m_archiveFallback = new CompactFilterChip(QStringLiteral("Save receipt copy if print fails"),
                                            false, 13, VisualDensity::comfortable(), chips);
  m_archiveFallback->setObjectName(QStringLiteral("settingsArchiveFallback"));
  for (CompactFilterChip* chip : {m_drawerKick, m_archiveFallback}) {
    chips->layout()->addWidget(chip);
    m_editControls << chip;
  }
  connect(m_drawerKick, &QAbstractButton::clicked, this, [this] {
    // The new value is the opposite of the stored one, whatever the chip shows at that moment;
    // refresh then sets the chip from the settings.
    savePrinter({.cashDrawerKick = !m_controller.systemSettings().receiptCashDrawerKick});
  });
  connect(m_archiveFallback, &QAbstractButton::clicked, this, [this] {
    savePrinter({.archiveFallback = !m_controller.systemSettings().receiptArchiveFallback});
  });

  QPushButton* save = editButton(QStringLiteral("Save printer"), QStringLiteral("save"),
                                 QStringLiteral("settingsSavePrinter"));
  // An empty change means that no choice differs from the stored ones, so this saves just the
  // typed fields.
  connect(save, &QPushButton::clicked, this, [this] { savePrinter({}); });
  QPushButton* test = editButton(QStringLiteral("Print test"), QStringLiteral("print"),
                                 QStringLiteral("settingsPrintTest"));
  connect(test, &QPushButton::clicked, this, &SystemSettingsCard::printTest);
  auto* buttons = new QWidget;
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(8);
  buttonRow->addWidget(save);
  buttonRow->addWidget(test);
  buttonRow->addStretch(1);

  return tabBody(
      {settingsHeading(QStringLiteral("Receipt printing")),
       makeSettingsFieldRow({m_mode, m_connection}),
       makeSettingsFieldRow(
           {withHintLine(name, QStringLiteral("Leave blank to use the computer default printer")),
            port}),
       makeSettingsFieldRow(
           {withHintLine(host, QStringLiteral("Required for network receipt printers")), m_paper,
            code}),
       chips, buttons,
       compactBanner(QStringLiteral("Printer test note"), StatusTone::warning,
                     QStringLiteral("print"))},
      QStringLiteral("settingsReceiptsTab"));
}

QWidget* SystemSettingsCard::buildScreenTab() {
  // Language and theme save as soon as one is chosen, so this tab has no save button.
  m_language = dropDown(QStringLiteral("Language"), QStringLiteral("settingsLanguage"),
                        {{QStringLiteral("English"), QStringLiteral("en")},
                         {QStringLiteral("Twi foundation"), QStringLiteral("tw")},
                         {QStringLiteral("Ewe foundation"), QStringLiteral("ee")}});
  connect(m_language, &QComboBox::activated, this, &SystemSettingsCard::chooseLanguage);
  m_theme = dropDown(QStringLiteral("Theme"), QStringLiteral("settingsTheme"),
                     {{QStringLiteral("System"), QStringLiteral("system")},
                      {QStringLiteral("Light"), QStringLiteral("light")},
                      {QStringLiteral("Dark"), QStringLiteral("dark")}});
  connect(m_theme, &QComboBox::activated, this, &SystemSettingsCard::chooseTheme);
  return tabBody(
      {makeSettingsFieldRow({m_language, m_theme}),
       compactBanner(QStringLiteral("Language note"), StatusTone::info, QStringLiteral("info"))},
      QStringLiteral("settingsScreenTab"));
}

QWidget* SystemSettingsCard::buildNetworkTab() {
  m_lanSwitch = new SettingsSwitchRow(QStringLiteral("Local network for more computers"));
  m_lanSwitch->setObjectName(QStringLiteral("settingsLanSwitch"));
  m_editControls << m_lanSwitch;
  // The switch sends the opposite of the stored state together with whatever stands in the address
  // and port fields.
  connect(m_lanSwitch, &QAbstractButton::clicked, this,
          [this] { saveLan(!m_controller.systemSettings().lanSyncEnabled); });
  AppTextField* host = typedField(lanHost, QStringLiteral("Local network address"),
                                  QStringLiteral("settingsLanHost"));
  AppTextField* port =
      typedField(lanPort, QStringLiteral("Network port"), QStringLiteral("settingsLanPort"));
  port->setInputMethodHints(Qt::ImhDigitsOnly);
  QPushButton* save = editButton(QStringLiteral("Save network"), QStringLiteral("save"),
                                 QStringLiteral("settingsSaveNetwork"));
  // Save and Enter pass the stored state on unchanged, so saving an address never turns the local
  // network on or off.
  const auto saveStored = [this] { saveLan(m_controller.systemSettings().lanSyncEnabled); };
  connect(save, &QPushButton::clicked, this, saveStored);
  connect(host, &QLineEdit::returnPressed, this, saveStored);
  connect(port, &QLineEdit::returnPressed, this, saveStored);
  return tabBody({m_lanSwitch, makeSettingsActionRow({host, port}, save),
                  compactBanner(QStringLiteral("Local network status"), StatusTone::warning,
                                QStringLiteral("wifi"))},
                 QStringLiteral("settingsNetworkTab"));
}

// ---- Showing the stored settings --------------------------------------------

bool SystemSettingsCard::canEdit() const {
  // A running task locks the controls too, so a change can't be started from this card while the
  // controller is busy.
  return m_controller.hasPermission(StaffPermission::settings) && !m_controller.busy();
}

void SystemSettingsCard::showTab(Tab tab) { m_tabs->setCurrentIndex(static_cast<int>(tab)); }

QList<StatusBadge*> SystemSettingsCard::badges() const {
  // Direct children only, so a badge nested deeper would not be counted or deleted by
  // refreshBadges.
  return m_badgeRow->findChildren<StatusBadge*>(Qt::FindDirectChildrenOnly);
}

// Runs on the controller's changed signal, during construction and after a refused change. It
// reads the stored settings and writes only to widgets, so it can be called at any time after the
// builders have run.
void SystemSettingsCard::refresh() {
  const SystemSettings& settings = m_controller.systemSettings();
  const bool edit = canEdit();
  refreshBadges(settings);

  const StoreProfile& store = m_controller.storeProfile();
  // The order is that of the labels in buildBusinessTab; the loop below goes by the number of rows
  // and takes the value at the same index.
  const std::optional<QString> identity[] = {store.name,
                                             store.phone,
                                             store.email,
                                             store.address,
                                             store.receiptFooter,
                                             store.taxDisplayName,
                                             store.taxRegistrationNumber};
  for (int row = 0; row < m_businessRows.size(); ++row) {
    m_businessRows[row]->valueText()->setText(shownValue(identity[row]));
  }
  const TerminalProfile& terminal = m_controller.terminalProfile();
  m_computerRows[0]->valueText()->setText(terminal.deviceLabel);
  m_computerRows[1]->valueText()->setText(m_controller.terminalRegistrationLabel());

  // The whole list is set first and the printer and network fields are narrowed afterwards. The
  // other way round this loop would enable them again.
  for (QWidget* control : std::as_const(m_editControls)) control->setEnabled(edit);
  m_restore->setEnabled(edit);
  m_copy->setEnabled(true);
  const bool networkPrinter = settings.receiptPrinterMode == kNetworkMode;
  // These fields follow the stored mode, so they open up once the change to network mode has been
  // saved.
  m_refill[printerPort].field->setEnabled(edit && networkPrinter);
  m_refill[printerHost].field->setEnabled(edit && networkPrinter);
  m_refill[lanHost].field->setEnabled(edit && settings.lanSyncEnabled);
  m_refill[lanPort].field->setEnabled(edit && settings.lanSyncEnabled);

  refreshChips(settings, edit);

  // The default method offers the enabled methods in their stored order.
  QStringList names;
  for (const PaymentMethod method : settings.enabledPaymentMethods) {
    // Name and label are compared together, so a renamed custom method rebuilds the list just as
    // an added, removed or moved one does.
    names << paymentMethodName(method) + QLatin1Char('=') + settings.labelForPaymentMethod(method);
  }
  QStringList shown;
  for (int index = 0; index < m_defaultMethod->count(); ++index) {
    shown << m_defaultMethod->itemData(index).toString() + QLatin1Char('=') +
                 m_defaultMethod->itemText(index);
  }
  // Refilling only on a difference leaves the box alone when some other setting changed. After
  // clear() the selection is lost, and selectData puts it back.
  if (names != shown) {
    m_defaultMethod->clear();
    for (const PaymentMethod method : settings.enabledPaymentMethods) {
      m_defaultMethod->addItem(settings.labelForPaymentMethod(method), paymentMethodName(method));
    }
  }
  // If the stored default is not among the enabled methods, nothing matches and the box shows no
  // choice.
  selectData(m_defaultMethod, paymentMethodName(settings.defaultPaymentMethod));

  selectData(m_mode, settings.receiptPrinterMode);
  selectData(m_connection, settings.receiptPrinterConnectionType);
  selectData(m_paper, settings.receiptPaperWidth);
  m_drawerKick->setSelected(settings.receiptCashDrawerKick);
  m_archiveFallback->setSelected(settings.receiptArchiveFallback);
  selectData(m_language, settings.languageCode);
  selectData(m_theme, settings.themeMode);
  m_lanSwitch->setOn(settings.lanSyncEnabled);
  m_lanSwitch->setSubtitle(m_controller.lanReadinessLabel());

  for (Refill slot = discountRate; slot < refillCount; slot = static_cast<Refill>(slot + 1)) {
    // Without force, a field that is being typed in keeps its text even though the stored value
    // may have changed.
    refill(slot, false);
  }
}

void SystemSettingsCard::refreshBadges(const SystemSettings& settings) {
  struct Badge {
    QString label;
    StatusTone tone;
    QString icon;
  };
  const Badge shown[] = {
      {m_controller.storeProfile().name, StatusTone::success, QStringLiteral("storefront")},
      {m_controller.defaultPaymentMethodLabel(), StatusTone::info, QStringLiteral("payments")},
      {printerSummary(settings), StatusTone::neutral, QStringLiteral("print")},
      settings.lanSyncEnabled ? Badge{QStringLiteral("Local network ready"), StatusTone::success,
                                      QStringLiteral("wifi")}
                              : Badge{QStringLiteral("Local network off"), StatusTone::neutral,
                                      QStringLiteral("wifi_off")},
  };
  // The key sums up labels and tones. While it is the same as last time the badges stay as they
  // are, so a change to an unrelated setting does not rebuild the row.
  QString key;
  for (const Badge& badge : shown) {
    key += badge.label + QLatin1Char('\n') + statusToneName(badge.tone) + QLatin1Char('\n');
  }
  if (key == m_badgeKey) return;
  m_badgeKey = key;
  // Deleted at once and not later, so the old badges have left the layout and badges() before the
  // new ones are added. badges() returns its own list, which makes deleting during the loop
  // possible.
  for (StatusBadge* old : badges()) delete old;
  for (const Badge& badge : shown) {
    m_badgeRow->layout()->addWidget(
        new StatusBadge(badge.label, badge.tone, badge.icon, m_badgeRow));
  }
}

void SystemSettingsCard::refreshChips(const SystemSettings& settings, bool edit) {
  const std::vector<PaymentMethod> order = settings.orderedPaymentMethods();
  for (int position = 0; position < m_methodChips.size(); ++position) {
    // There has to be a method for each chip: at() throws if the stored order is shorter than the
    // list the chips were built from.
    const PaymentMethod method = order.at(static_cast<std::size_t>(position));
    const QString label = settings.labelForPaymentMethod(method);
    CompactFilterChip* chip = m_methodChips[position];
    chip->setText(label);
    chip->setAccessibleName(label);
    chip->setSelected(settings.isPaymentMethodEnabled(method));

    CompactFilterChip* orderChip = m_orderChips[position];
    // Positions count from 0 and labels from 1, so the first chip reads "1. " and the method's
    // label.
    const QString orderLabel = QString::number(position + 1) + QStringLiteral(". ") + label;
    orderChip->setText(orderLabel);
    orderChip->setAccessibleName(orderLabel);
    orderChip->setToolTip(QStringLiteral("Move ") + label + QStringLiteral(" up"));
    m_orderDownButtons[position]->setToolTip(QStringLiteral("Move ") + label +
                                             QStringLiteral(" down"));
    m_orderDownButtons[position]->setAccessibleName(QStringLiteral("Move ") + label +
                                                    QStringLiteral(" down"));
  }

  // One chip per stored rule, kept in place so a focused chip keeps its focus.
  const std::vector<DiscountRule>& rules = settings.discountRules;
  // Chips go from the end only. When three rules become two the third chip leaves and the others
  // are relabelled below, so the index each chip captured stays right.
  while (m_ruleChips.size() > static_cast<qsizetype>(rules.size())) {
    CompactFilterChip* extra = m_ruleChips.takeLast();
    // Taken off the list before the chip is deleted, as refresh goes through that list and would
    // otherwise reach a dead pointer.
    m_editControls.removeOne(extra);
    extra->hide();
    // The deletion waits for the event loop, so a chip is not destroyed while a signal that led
    // here is still being handled.
    extra->deleteLater();
  }
  bool added = false;
  while (m_ruleChips.size() < static_cast<qsizetype>(rules.size())) {
    added = true;
    const int index = static_cast<int>(m_ruleChips.size());
    auto* chip =
        new CompactFilterChip(QString(), false, 13, VisualDensity::comfortable(), m_ruleRow);
    chip->setObjectName(QStringLiteral("settingsDiscountRuleChip"));
    m_ruleRow->layout()->addWidget(chip);
    chip->show();
    // The index is turned into a rule at the moment of the click, by toggleDiscountRule, which
    // also checks that it is still in range.
    connect(chip, &QAbstractButton::clicked, this, [this, index] { toggleDiscountRule(index); });
    m_ruleChips << chip;
    m_editControls << chip;
  }
  // New chips join the focus chain at its end, so the order is laid again. Removed ones drop out
  // by themselves.
  if (added) applyFocusOrder();
  for (std::size_t index = 0; index < rules.size(); ++index) {
    CompactFilterChip* chip = m_ruleChips[static_cast<qsizetype>(index)];
    const QString label = discountRuleLabel(rules[index]);
    chip->setText(label);
    chip->setAccessibleName(label);
    chip->setSelected(rules[index].isActive);
    // refresh has already gone through m_editControls, so a chip created just now gets its state
    // here.
    chip->setEnabled(edit);
  }
}

void SystemSettingsCard::refill(Refill slot, bool force) {
  RefillField& entry = m_refill[slot];
  // An edited text survives until a save or restore forces the refill. The focus counts as well,
  // so a field the person has just entered does not change under the cursor.
  if (!force && (entry.edited || entry.field->hasFocus())) return;
  const QString stored = entry.storedText(m_controller.systemSettings());
  // setText moves the cursor and drops the selection and undo steps, so an equal text is not set
  // again.
  if (entry.field->text() != stored) entry.field->setText(stored);
  // The field now shows the stored value, so from here on it follows the settings again.
  entry.edited = false;
}

// Shows what was really stored, which can differ from what was typed: "7.5" comes back as "7.50".
// It also clears the edited marks, without which the fields would never follow the settings again.
void SystemSettingsCard::refillAfterSave(std::initializer_list<Refill> slots) {
  for (const Refill slot : slots) refill(slot, true);
}

// ---- Size of the tab pages --------------------------------------------------

void SystemSettingsCard::revealWorkspace() {
  // The nearest scroll area above the card is the page that holds it. Without one there is nothing
  // to scroll and the call does nothing.
  for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* page = qobject_cast<QScrollArea*>(up)) {
      page->ensureWidgetVisible(m_pages, 0, 0);
      return;
    }
  }
}

void SystemSettingsCard::fitWorkspace() {
  const QWidget* shown = window();
  // The height depends on the window and the width. Before the pages have a width of their own the
  // card's is used.
  const int height = settingsTabWorkspaceHeight(shown != nullptr ? shown->height() : 768,
                                                m_pages->width() > 0 ? m_pages->width() : width());
  // Setting the height resizes the card, which calls this again through resizeEvent. The
  // comparison ends that round, since the second call finds the height already right.
  if (m_pages->height() != height || m_pages->minimumHeight() != height) {
    m_pages->setFixedHeight(height);
  }
}

void SystemSettingsCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QWidget* shown = window();
  // The card can be moved to another window between two showings, so the filter is taken off the
  // old window and put on the new one.
  if (shown != m_watchedWindow) {
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = shown;
    // A card that is itself the window needs no filter: its own resizeEvent does the work.
    if (shown != nullptr && shown != this) shown->installEventFilter(this);
  }
  fitWorkspace();
}

void SystemSettingsCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitWorkspace();
}

bool SystemSettingsCard::eventFilter(QObject* watched, QEvent* event) {
  // The window's height can change without the card being resized, and then no resizeEvent arrives
  // here. The event is only observed and goes on to the window.
  if (watched == m_watchedWindow && event->type() == QEvent::Resize) fitWorkspace();
  return QWidget::eventFilter(watched, event);
}

// ---- Saving -----------------------------------------------------------------

void SystemSettingsCard::showMessage(const QString& text, StatusTone tone) {
  MessageBar::of(this)->show(text, kMessageMs, tone);
}

void SystemSettingsCard::showError(const std::exception& error) {
  showMessage(safeErrorMessage(error), StatusTone::danger);
}

// Runs one call to the controller and turns an exception into a message. The result tells callers
// whether to go on, for instance to refill or clear fields. After a success it does not refresh,
// which is left to the controller's changed signal.
bool SystemSettingsCard::attempt(const std::function<void()>& save) {
  try {
    save();
    return true;
  } catch (const std::exception& error) {
    showError(error);
  }
  // Nothing was stored: choices go back to what is.
  refresh();
  return false;
}

// Gives the number, the caller's substitute for a blank field, or nothing once a warning has been
// shown. A caller that gets nothing stops without a further message.
std::optional<double> SystemSettingsCard::readNumber(AppTextField* field, const QString& label,
                                                     double blank) {
  const QString text = field->text().trimmed();
  if (text.isEmpty()) return blank;
  try {
    const double value = parseDoubleText(text);
    // Infinity and NaN are refused like text that can't be read: both leave the try block and end
    // at the same warning.
    if (std::isfinite(value)) return value;
  } catch (const std::exception&) {
  }
  showMessage(label + QStringLiteral(" must be a number."), StatusTone::warning);
  return std::nullopt;
}

// The result says whether the caller may go on, and the value whether there was a number. Blank
// gives true and no value, "9100" gives true and 9100, "91.5" shows the warning and gives false.
bool SystemSettingsCard::readWholeNumber(AppTextField* field, const QString& label,
                                         std::optional<std::int64_t>& value) {
  const QString text = field->text().trimmed();
  // Emptied first, so an earlier number can't be left in it when the text is blank or refused.
  value.reset();
  if (text.isEmpty()) return true;
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (ok) {
    value = number;
    return true;
  }
  showMessage(label + QStringLiteral(" must be a number."), StatusTone::warning);
  return false;
}

void SystemSettingsCard::togglePaymentMethod(int position) {
  const SystemSettings& settings = m_controller.systemSettings();
  const PaymentMethod method =
      settings.orderedPaymentMethods().at(static_cast<std::size_t>(position));
  // Worked out before the call, because the update changes the very settings this reference points
  // to.
  const bool enabled = !settings.isPaymentMethodEnabled(method);
  attempt([&] { m_controller.updatePaymentMethodEnabled(method, enabled); });
}

void SystemSettingsCard::chooseDefaultMethod(int index) {
  // A negative index means no item was chosen, and there is no name to look up.
  if (index < 0) return;
  const PaymentMethod method = paymentMethodFromName(m_defaultMethod->itemData(index).toString());
  attempt([&] { m_controller.updateDefaultPaymentMethod(method); });
}

void SystemSettingsCard::saveCustomLabel() {
  const QString text = m_refill[customLabel].field->text();
  // Refilled only after a success, so a refused label stays in the field to be corrected.
  if (attempt([&] { m_controller.updateCustomPaymentMethodLabel(text); })) {
    refillAfterSave({customLabel});
  }
}

void SystemSettingsCard::movePaymentMethod(int position, int step) {
  std::vector<PaymentMethod> order = m_controller.systemSettings().orderedPaymentMethods();
  const int last = static_cast<int>(order.size()) - 1;
  // Clamping makes a move past either end a move to the same place, which returns below without a
  // save: at position 0 a step of -1 gives 0 again.
  const int target = std::clamp(position + step, 0, last);
  if (target == position) return;
  const PaymentMethod method = order.at(static_cast<std::size_t>(position));
  // With the order A, B, C, moving position 0 by 1 has the target 1. Erasing A leaves B, C, and
  // inserting at 1 gives B, A, C. The target needs no correction, as it is the place in the
  // finished list.
  order.erase(order.begin() + position);
  order.insert(order.begin() + target, method);
  // Read before the update, since the refresh it leads to may lock the controls and take the focus
  // away.
  const bool focused =
      m_orderChips[position]->hasFocus() || m_orderDownButtons[position]->hasFocus();
  const bool downFocused = m_orderDownButtons[position]->hasFocus();
  if (attempt([&] { m_controller.updatePaymentMethodOrder(order); }) && focused) {
    // The focus follows the method it moved.
    QWidget* next = downFocused ? static_cast<QWidget*>(m_orderDownButtons[target])
                                : static_cast<QWidget*>(m_orderChips[target]);
    next->setFocus(Qt::OtherFocusReason);
  }
}

void SystemSettingsCard::saveDiscountTax() {
  // A blank rate means 0. Both fields are read before anything is stored, so a tax that can't be
  // read keeps the discount from being saved alone.
  const std::optional<double> discount =
      readNumber(m_refill[discountRate].field, QStringLiteral("Default discount %"), 0);
  if (!discount) return;
  const std::optional<double> tax =
      readNumber(m_refill[taxRate].field, QStringLiteral("Default tax %"), 0);
  if (!tax) return;
  if (attempt([&] { m_controller.updateDiscountTaxSettings(*discount, *tax); })) {
    refillAfterSave({discountRate, taxRate});
  }
}

void SystemSettingsCard::toggleDiscountRule(int index) {
  // A copy is changed and handed over whole, so a refused update leaves the stored rules as they
  // were.
  std::vector<DiscountRule> rules = m_controller.systemSettings().discountRules;
  if (index < 0 || index >= static_cast<int>(rules.size())) return;
  const QString id = rules[static_cast<std::size_t>(index)].id;
  const bool active = !rules[static_cast<std::size_t>(index)].isActive;
  // Rules are matched by id and not by index, so rules that share an id all get the new state.
  for (DiscountRule& rule : rules) {
    if (rule.id == id) rule = rule.copyWith(active);
  }
  attempt([&] { m_controller.updateDiscountRules(rules); });
}

void SystemSettingsCard::addDiscountRule() {
  // An unreadable value would be -1 and so 0 once normalized; a blank one is.
  const std::optional<double> value = readNumber(m_ruleValue, QStringLiteral("Value"), -1);
  if (!value) return;
  // A blank name becomes "New discount", so a rule's chip always has words to show.
  const QString name = m_ruleName->text().trimmed();
  const DiscountRule rule =
      DiscountRule{.id = QStringLiteral("discount_") +
                         QString::number(Clock::now().microsecondsSinceEpoch()),
                   .name = name.isEmpty() ? QStringLiteral("New discount") : name,
                   .type = m_discountType,
                   .value = *value,
                   .isActive = true}
          .normalized();
  std::vector<DiscountRule> rules = m_controller.systemSettings().discountRules;
  rules.push_back(rule);
  // The draft is cleared only once the rule is stored. The type stays, ready for another rule of
  // the same kind.
  if (attempt([&] { m_controller.updateDiscountRules(rules); })) {
    m_ruleName->clear();
    m_ruleValue->clear();
  }
}

// Sends the complete printer setup, as the controller takes it in one call. Choices come from the
// change or else from the settings, while name, address, code and port come from the fields.
// Picking another paper therefore also saves text that was typed but not yet saved.
void SystemSettingsCard::savePrinter(const PrinterChange& change) {
  std::optional<std::int64_t> port;
  if (!readWholeNumber(m_refill[printerPort].field, QStringLiteral("Printer port"), port)) {
    // The drop-down may already show the new choice, which was not saved, so it is set back to the
    // stored one.
    refresh();
    return;
  }
  const SystemSettings& stored = m_controller.systemSettings();
  VelmorantController::ReceiptPrinterSettingsInput input;
  input.archiveFallback = change.archiveFallback.value_or(stored.receiptArchiveFallback);
  input.cashDrawerKick = change.cashDrawerKick.value_or(stored.receiptCashDrawerKick);
  input.codePage = m_refill[codePage].field->text();
  input.connectionType = change.connectionType.value_or(stored.receiptPrinterConnectionType);
  // With 80mm stored, choosing 58mm sends 58mm; a change of mode leaves this value unset and sends
  // 80mm again.
  input.paperWidth = change.paperWidth.value_or(stored.receiptPaperWidth);
  input.networkHost = m_refill[printerHost].field->text();
  input.printerMode = change.mode.value_or(stored.receiptPrinterMode);
  input.windowsPrinterName = m_refill[printerName].field->text();
  // A blank port keeps the stored one.
  input.networkPort = port.value_or(stored.receiptPrinterPort);
  if (attempt([&] { m_controller.updateReceiptPrinterSettings(input); })) {
    // The forced refill also puts the stored port back into a field that was left blank.
    refillAfterSave({printerName, printerHost, printerPort, codePage});
  }
}

void SystemSettingsCard::printTest() {
  // The card can be gone before the printer answers. The guarded pointer decides whether a message
  // can still be shown, and the controller is captured on its own so that reaching it doesn't go
  // through the card.
  QPointer<SystemSettingsCard> self(this);
  VelmorantController* controller = &m_controller;
  // The captures belong to the lambda object and not to the coroutine's frame. They are read after
  // the wait, so that object has to live until the task has ended.
  std::function<QCoro::Task<>()> action = [self, controller]() -> QCoro::Task<> {
    try {
      co_await controller->testReceiptPrinter();
    } catch (const std::exception& error) {
      if (self) self->showError(error);
      co_return;
    }
    // The outcome is worded by the controller, so the message takes a neutral tone and doesn't
    // claim success.
    if (self) self->showMessage(controller->statusMessage(), StatusTone::neutral);
  };
  startGuardedAction(this, std::move(action), QStringLiteral("Receipt printer test"));
}

void SystemSettingsCard::chooseLanguage(int index) {
  if (index < 0) return;
  const QString language = m_language->itemData(index).toString();
  // The controller takes language and theme in one call, so the one that was not chosen is passed
  // on as stored.
  const QString theme = m_controller.systemSettings().themeMode;
  attempt([&] { m_controller.updateLanguageTheme(language, theme); });
}

void SystemSettingsCard::chooseTheme(int index) {
  if (index < 0) return;
  const QString language = m_controller.systemSettings().languageCode;
  const QString theme = m_theme->itemData(index).toString();
  attempt([&] { m_controller.updateLanguageTheme(language, theme); });
}

// Used by the switch with the new state and by Save and Enter with the stored one.
void SystemSettingsCard::saveLan(bool enabled) {
  std::optional<std::int64_t> port;
  if (!readWholeNumber(m_refill[lanPort].field, QStringLiteral("Network port"), port)) {
    // Puts the switch back when an unreadable port stopped the change it had asked for.
    refresh();
    return;
  }
  const QString host = m_refill[lanHost].field->text();
  if (attempt([&] { m_controller.updateLanSettings(enabled, host, port); })) {
    refillAfterSave({lanHost, lanPort});
  }
}

void SystemSettingsCard::copySettings() {
  QString text;
  // On a failed export attempt has already shown the reason, and the clipboard keeps what it held.
  if (!attempt([&] { text = m_controller.exportSystemSettingsJson(); })) return;
  TextClipboard::current().setText(text);
  showMessage(QStringLiteral("Settings backup copied. Keep it only for manager or support use."),
              StatusTone::neutral);
}

void SystemSettingsCard::openRestoreDialog() {
  // Parented to the window and not to the card, so the dialog is placed over the whole window.
  auto* dialog = new SystemSettingsRestoreDialog(window());
  // The pasted text goes with the dialog once it has closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_restoreDialog = dialog;
  // finished is emitted before the dialog is deleted, so its text can still be read here. With the
  // card as context the handler is dropped if the card goes first.
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    if (result == QDialog::Accepted) restoreFrom(dialog->pastedText());
  });
  dialog->open();
}

void SystemSettingsCard::restoreFrom(const QString& text) {
  // Does not use attempt, because the refusal gets its own opening words and a longer display
  // time. The steps are otherwise the same: message, then refresh.
  try {
    m_controller.importSystemSettingsJson(text);
  } catch (const std::exception& error) {
    // Long enough to be read: it says where a whole shop is restored.
    MessageBar::of(this)->show(
        QStringLiteral("Settings restore failed: ") + safeErrorMessage(error),
        kRefusalMessageMs, StatusTone::danger);
    refresh();
    return;
  }
  // Forced for every slot, since text typed before the restore would otherwise stay and could be
  // saved over the restored values.
  for (Refill slot = discountRate; slot < refillCount; slot = static_cast<Refill>(slot + 1)) {
    refill(slot, true);
  }
  showMessage(QStringLiteral("Settings restored."), StatusTone::success);
}

}  // namespace velmorant
