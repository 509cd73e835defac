#pragma once

#include "core_domain/settings/discount_rule.h"
#include "core_domain/settings/system_settings.h"
#include "design_system/foundation/status_palette.h"
#include "features/setup/system_settings_restore_dialog.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace velmorant {

class AppTextField;
class CompactFilterChip;
class InfoRow;
class OutlinedDropDown;
class SettingsSwitchRow;
class StatusBadge;
class VelmorantController;

// The "App defaults" workspace of the settings page: the shop's settings
// record for this computer in seven tabs (business identity and computer
// link read-only; payment methods and their order, discount and tax rates
// and the predefined discounts, the receipt printer, language and theme,
// and the local network switch editable), with "Copy settings" and
// "Restore backup". Every change is saved at once through one controller
// operation (a choice when it is made, typed text by its save button or
// Enter); the card keeps no settings of its own and shows what the
// controller stored after each notification.
//
// Everything but "Copy settings" is disabled unless the signed-in operator
// holds the settings permission and the controller is not busy. A number
// field whose text does not read as a number refuses the save with
// "<label> must be a number." in the message bar; a blank one keeps its
// meaning (0, or no port). A typed field is refilled from the stored
// settings only while it has no focus and no edit since its last save or
// refill; a save re-formats what it saved. Errors of a save show in the
// message bar for 4 s and leave the stored settings as they were.
class SystemSettingsCard : public QWidget {
  Q_OBJECT

 public:
  enum class Tab { business, payments, discountsTax, computers, receipts, screen, network };

  explicit SystemSettingsCard(VelmorantController& controller, QWidget* parent = nullptr);

  // The printer badge: "Network printer <paper>: <host>" (or "Network
  // printer not set") for a network printer, the printer name (or
  // "Computer default printer") for a Windows printer, else "Receipt
  // backup copy".
  static QString printerSummary(const SystemSettings& settings);

  // The operator may change settings now.
  bool canEdit() const;

  QTabBar* tabBar() const { return m_tabs; }
  QStackedWidget* tabPages() const { return m_pages; }
  void showTab(Tab tab);
  QList<StatusBadge*> badges() const;
  // Puts the card's controls in the Tab order right after `previous`, in
  // reading order (none: the card's own chain only).
  void chainFocusAfter(QWidget* previous);
  // The restore dialog while it is open.
  SystemSettingsRestoreDialog* restoreDialog() const { return m_restoreDialog; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The nine typed fields that follow the stored settings.
  enum Refill {
    discountRate,
    taxRate,
    lanHost,
    lanPort,
    customLabel,
    printerName,
    printerHost,
    printerPort,
    codePage,
    refillCount
  };
  struct RefillField {
    AppTextField* field = nullptr;
    bool edited = false;
    std::function<QString(const SystemSettings&)> storedText;
  };
  // Changes of one printer save; what is left out keeps the stored value.
  struct PrinterChange {
    std::optional<bool> archiveFallback{};
    std::optional<bool> cashDrawerKick{};
    std::optional<QString> connectionType{};
    std::optional<QString> mode{};
    std::optional<QString> paperWidth{};
  };

  QWidget* buildBusinessTab();
  QWidget* buildPaymentsTab();
  QWidget* buildDiscountTaxTab();
  QWidget* buildComputersTab();
  QWidget* buildReceiptsTab();
  QWidget* buildScreenTab();
  QWidget* buildNetworkTab();
  AppTextField* typedField(Refill slot, const QString& label, const QString& objectName);
  AppTextField* plainField(const QString& label, const QString& objectName);
  OutlinedDropDown* dropDown(const QString& label, const QString& objectName,
                             const QList<std::pair<QString, QString>>& items);
  QPushButton* editButton(const QString& text, const QString& icon, const QString& objectName);

  void refresh();
  void refreshBadges(const SystemSettings& settings);
  void refreshChips(const SystemSettings& settings, bool edit);
  void refill(Refill slot, bool force);
  void refillAfterSave(std::initializer_list<Refill> slots);
  void fitWorkspace();
  // Brings the whole tab workspace into the page's view: what a tab body
  // scrolls to, or the control the keyboard moves to inside it, is then
  // not cut off by the page's own edge.
  void revealWorkspace();
  void applyFocusOrder();

  // Runs one save; an error is shown and the card shows the stored values
  // again. True when the save went through.
  bool attempt(const std::function<void()>& save);
  void showMessage(const QString& text, StatusTone tone);
  void showError(const std::exception& error);
  // The number of a field: its parsed text, or `blank` for a blank field.
  // A text that is not a number is refused in the message bar.
  std::optional<double> readNumber(AppTextField* field, const QString& label, double blank);
  // The same for a whole number; a blank field gives none (in `value`).
  bool readWholeNumber(AppTextField* field, const QString& label,
                       std::optional<std::int64_t>& value);

  void togglePaymentMethod(int position);
  void chooseDefaultMethod(int index);
  void saveCustomLabel();
  void movePaymentMethod(int position, int step);
  void saveDiscountTax();
  void toggleDiscountRule(int index);
  void addDiscountRule();
  void savePrinter(const PrinterChange& change);
  void printTest();
  void chooseLanguage(int index);
  void chooseTheme(int index);
  void saveLan(bool enabled);
  void copySettings();
  void openRestoreDialog();
  void restoreFrom(const QString& text);

  VelmorantController& m_controller;
  std::array<RefillField, refillCount> m_refill{};
  DiscountType m_discountType = DiscountType::percentage;
  QList<QWidget*> m_editControls;

  QWidget* m_badgeRow = nullptr;
  QString m_badgeKey;
  QPushButton* m_copy = nullptr;
  QPushButton* m_restore = nullptr;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_pages = nullptr;
  QPointer<QWidget> m_watchedWindow;
  QPointer<QWidget> m_focusAnchor;
  QPointer<SystemSettingsRestoreDialog> m_restoreDialog;

  QList<InfoRow*> m_businessRows;
  QList<InfoRow*> m_computerRows;

  QList<CompactFilterChip*> m_methodChips;
  OutlinedDropDown* m_defaultMethod = nullptr;
  QList<CompactFilterChip*> m_orderChips;
  QList<QToolButton*> m_orderDownButtons;

  QWidget* m_ruleRow = nullptr;
  QList<CompactFilterChip*> m_ruleChips;
  AppTextField* m_ruleName = nullptr;
  OutlinedDropDown* m_ruleType = nullptr;
  AppTextField* m_ruleValue = nullptr;

  OutlinedDropDown* m_mode = nullptr;
  OutlinedDropDown* m_connection = nullptr;
  OutlinedDropDown* m_paper = nullptr;
  CompactFilterChip* m_drawerKick = nullptr;
  CompactFilterChip* m_archiveFallback = nullptr;

  OutlinedDropDown* m_language = nullptr;
  OutlinedDropDown* m_theme = nullptr;

  SettingsSwitchRow* m_lanSwitch = nullptr;
};

}  // namespace velmorant
