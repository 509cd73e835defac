#pragma once

// The gold page's money dialogs outside buying and selling: "Add capital
// movement" (opening capital, capital added, capital withdrawn), "Add
// expense" and "Add expense category". Each reads its choice lists once when
// it opens, checks its form with the form kit, calls one controller write
// and, once stored, closes and shows the controller's status. A refused or
// failed save keeps the dialog open with everything typed.

#include "features/gold/gold_form_kit.h"

#include "gold_domain/expenses/gold_capital_movement_type.h"

#include <QString>
#include <QStringList>

#include <vector>

class QPushButton;

namespace velmorant {

class OutlinedDropDown;
class VelmorantController;
class VelmorantNavigationPage;
struct GoldExpenseCategoryLocalRecord;

// "Set opening capital", "Withdraw capital", "Add capital".
QString goldCapitalMovementChoiceLabel(GoldCapitalMovementType type);

struct GoldCapitalMovementTexts {
  QString capitalAmount;
  QString currentCapitalBefore;
  QString paymentsReceived;
  QString buyingCost;
  QString expensesPaid;
  QString salesReceived;
  QString profit;
  QString movementDate;
  QString businessMonth;
  QString businessYear;
};
QStringList validateRequiredGoldCapitalFields(const GoldCapitalMovementTexts& texts);

struct GoldExpenseTexts {
  QString amount;
  QString categoryName;
  QString expenseNote;
  QString expenseDate;
  QString recordedBy;
  QString businessMonth;
};
QStringList validateRequiredGoldExpenseFields(const GoldExpenseTexts& texts);

QStringList validateRequiredGoldExpenseCategoryFields(const QString& name, const QString& code);

class GoldCapitalMovementDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_capital_movement_compact_dialog";
  static constexpr int kMaxWidth = 820;

  explicit GoldCapitalMovementDialog(VelmorantNavigationPage& page, QWidget* parent = nullptr);

  GoldCapitalMovementType movementType() const { return m_type; }
  OutlinedDropDown* typeDropDown() const { return m_typeDrop; }
  GoldTextField* capitalAmountField() const { return m_capital; }
  GoldTextField* currentCapitalBeforeField() const { return m_before; }
  GoldTextField* paymentsReceivedField() const { return m_payments; }
  GoldTextField* buyingCostField() const { return m_buying; }
  GoldTextField* expensesPaidField() const { return m_expenses; }
  GoldTextField* salesReceivedField() const { return m_sales; }
  GoldTextField* profitField() const { return m_profit; }
  GoldTextField* movementDateField() const { return m_date; }
  GoldSourceBackedDropdown* businessMonthInput() const { return m_month; }
  GoldSourceBackedDropdown* businessYearInput() const { return m_year; }
  QPushButton* saveButton() const { return m_save; }
  // The intro band's text and its badges, which follow the type.
  QString introText() const;
  QStringList introBadgeLabels() const;

  GoldCapitalMovementTexts texts() const;

 private:
  void onTypeChosen(int index);
  void showIntro();
  void save();

  VelmorantNavigationPage& m_page;
  VelmorantController& m_controller;
  GoldCapitalMovementType m_type = GoldCapitalMovementType::initialization;
  OutlinedDropDown* m_typeDrop = nullptr;
  GoldTextField* m_capital = nullptr;
  GoldTextField* m_before = nullptr;
  GoldTextField* m_payments = nullptr;
  GoldTextField* m_buying = nullptr;
  GoldTextField* m_expenses = nullptr;
  GoldTextField* m_sales = nullptr;
  GoldTextField* m_profit = nullptr;
  GoldTextField* m_date = nullptr;
  GoldSourceBackedDropdown* m_month = nullptr;
  GoldSourceBackedDropdown* m_year = nullptr;
  QWidget* m_introHolder = nullptr;
  GoldDialogIntroBand* m_intro = nullptr;
  QPushButton* m_save = nullptr;
};

class GoldExpenseDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_expense_transaction_compact_dialog";
  static constexpr int kMaxWidth = 760;

  explicit GoldExpenseDialog(VelmorantNavigationPage& page, QWidget* parent = nullptr);
  ~GoldExpenseDialog() override;

  // The picked category's record id, empty for none.
  const QString& selectedCategoryId() const { return m_categoryId; }
  OutlinedDropDown* categoryDropDown() const { return m_categoryDrop; }
  GoldTextField* amountField() const { return m_amount; }
  GoldTextField* categoryNameField() const { return m_categoryName; }
  GoldTextField* noteField() const { return m_note; }
  GoldTextField* dateField() const { return m_date; }
  GoldSourceBackedDropdown* recordedByInput() const { return m_recordedBy; }
  GoldSourceBackedDropdown* businessMonthInput() const { return m_month; }
  QPushButton* saveButton() const { return m_save; }

  GoldExpenseTexts texts() const;

 private:
  void onCategoryChosen(int index);
  void save();

  VelmorantNavigationPage& m_page;
  VelmorantController& m_controller;
  std::vector<GoldExpenseCategoryLocalRecord> m_categories;
  QString m_categoryId;
  OutlinedDropDown* m_categoryDrop = nullptr;
  GoldTextField* m_amount = nullptr;
  GoldTextField* m_categoryName = nullptr;
  GoldTextField* m_note = nullptr;
  GoldTextField* m_date = nullptr;
  GoldSourceBackedDropdown* m_recordedBy = nullptr;
  GoldSourceBackedDropdown* m_month = nullptr;
  QPushButton* m_save = nullptr;
};

class GoldExpenseCategoryDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_expense_category_compact_dialog";
  static constexpr int kMaxWidth = 560;

  explicit GoldExpenseCategoryDialog(VelmorantNavigationPage& page, QWidget* parent = nullptr);

  GoldTextField* nameField() const { return m_name; }
  GoldTextField* codeField() const { return m_code; }
  QPushButton* saveButton() const { return m_save; }

 private:
  void save();

  VelmorantNavigationPage& m_page;
  VelmorantController& m_controller;
  GoldTextField* m_name = nullptr;
  GoldTextField* m_code = nullptr;
  QPushButton* m_save = nullptr;
};

// The openers the expenses and capital tabs call ("Add capital", "Add
// expense", "Add category"): each hosts its dialog on the page.
GoldCapitalMovementDialog* openGoldCapitalMovementDialog(VelmorantNavigationPage& page);
GoldExpenseDialog* openGoldExpenseDialog(VelmorantNavigationPage& page);
GoldExpenseCategoryDialog* openGoldExpenseCategoryDialog(VelmorantNavigationPage& page);

}  // namespace velmorant
