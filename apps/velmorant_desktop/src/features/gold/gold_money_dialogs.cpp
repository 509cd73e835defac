/*
 * Turns typed text into capital movements, expenses and expense categories and hands them to the
 * controller to store. Each constructor fills its widgets from controller data and today's date,
 * and connects signals only after the starting values are set. On save, the raw texts go through a
 * validate function first; if nothing blocks them, they are passed to a single controller call, as
 * a parsed form or, for a category, as the two texts themselves. An exception while parsing or
 * storing leaves the dialog open, while success ends in finishSave(). The openers at the end
 * create a dialog and let the page host it.
 */
#include "features/gold/gold_money_dialogs.h"

#include "core_domain/clock.h"
#include "core_domain/staff/user_account.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/status_badge.h"
#include "features/common/outlined_drop_down.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace velmorant {
namespace {

// Closes `dialog` after a stored write and shows the controller's status on
// the page.
void finishSave(QDialog* dialog, VelmorantNavigationPage& page, const QString& message) {
  // Taken before accept(), because closing the dialog can run other code. If the page is destroyed
  // meanwhile, the QPointer turns null and the message is skipped instead of reaching a dead
  // widget.
  const QPointer<VelmorantNavigationPage> host(&page);
  dialog->accept();
  if (host) showGoldMessage(host, message);
}

// The order of the entries in the type list. The first one has to stay equal to the initial value
// of m_type, since the dialog opens at index 0 without onTypeChosen() having run.
constexpr GoldCapitalMovementType kCapitalChoiceOrder[] = {
    GoldCapitalMovementType::initialization, GoldCapitalMovementType::deduction,
    GoldCapitalMovementType::addition};

}  // namespace

// Addition leaves the switch and shares the final return, so a value outside the three cases also
// reads "Add capital" and the function always returns a label.
QString goldCapitalMovementChoiceLabel(GoldCapitalMovementType type) {
  switch (type) {
    case GoldCapitalMovementType::initialization:
      return QStringLiteral("Set opening capital");
    case GoldCapitalMovementType::deduction:
      return QStringLiteral("Withdraw capital");
    case GoldCapitalMovementType::addition:
      break;
  }
  return QStringLiteral("Add capital");
}

// All checks run and append to one list in form order, so one press of save can report several
// fields together. The function takes plain texts and touches no widget. A new field in
// GoldCapitalMovementTexts needs its own check here, or it reaches the parsing in save()
// unchecked.
QStringList validateRequiredGoldCapitalFields(const GoldCapitalMovementTexts& texts) {
  QStringList messages;
  addGoldNumberValidation(messages, texts.capitalAmount, QStringLiteral("Capital amount"), true);
  addGoldNumberValidation(messages, texts.currentCapitalBefore,
                          QStringLiteral("Current capital before"), true);
  addGoldNumberValidation(messages, texts.paymentsReceived, QStringLiteral("Payments received"),
                          false);
  addGoldNumberValidation(messages, texts.buyingCost, QStringLiteral("Buying cost"), false);
  addGoldNumberValidation(messages, texts.expensesPaid, QStringLiteral("Expenses paid"), false);
  addGoldNumberValidation(messages, texts.salesReceived, QStringLiteral("Sales received"), false);
  addGoldNumberValidation(messages, texts.profit, QStringLiteral("Profit"), true);
  addGoldDateLikeValidation(messages, texts.movementDate, QStringLiteral("Movement date"));
  addGoldMonthLikeValidation(messages, texts.businessMonth);
  addGoldYearValidation(messages, texts.businessYear);
  return messages;
}

// The category is checked by its name text only. The entry picked in the list is not part of
// GoldExpenseTexts, so an expense can be entered with no category picked as long as a name is
// typed.
QStringList validateRequiredGoldExpenseFields(const GoldExpenseTexts& texts) {
  QStringList messages;
  // The only number check in these dialogs that passes a fifth argument; save() later reads this
  // amount with parseRequiredGoldMoney(), which has no fallback to zero.
  addGoldNumberValidation(messages, texts.amount, QStringLiteral("Amount"), false, true);
  addGoldRequiredValidation(messages, texts.categoryName, QStringLiteral("Category name"));
  addGoldRequiredValidation(messages, texts.expenseNote, QStringLiteral("Expense note"));
  addGoldDateLikeValidation(messages, texts.expenseDate, QStringLiteral("Expense date"));
  addGoldRequiredValidation(messages, texts.recordedBy, QStringLiteral("Recorded by"));
  addGoldMonthLikeValidation(messages, texts.businessMonth);
  return messages;
}

// Takes the two texts directly rather than a struct, as the category form has no other input.
QStringList validateRequiredGoldExpenseCategoryFields(const QString& name, const QString& code) {
  QStringList messages;
  addGoldRequiredValidation(messages, name, QStringLiteral("Category name"));
  addGoldRequiredValidation(messages, code, QStringLiteral("Category code"));
  return messages;
}

// ---- Capital ---------------------------------------------------------------------------

GoldCapitalMovementDialog::GoldCapitalMovementDialog(VelmorantNavigationPage& page,
                                                     QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Add capital movement"),
                 QStringLiteral("savings"), parent),
      m_page(page),
      m_controller(page.controller()) {
  using Kind = GoldTextField::Kind;
  // The option lists are read once, here. Periods saved while the dialog is open do not appear
  // until it is opened again.
  const QStringList months = m_controller.goldBusinessMonthOptions();
  const QStringList years = m_controller.goldBusinessYearOptions();
  // Empty when the controller has no earlier capital movement to offer; the "Current capital
  // before" field then starts at 0.
  const std::optional<GoldCapitalMovementLocalRecord> latest =
      m_controller.latestGoldCapitalState();
  // One date serves both the month and the year default, so the two cannot fall on different sides
  // of midnight at a year's end.
  const QDate today = localToday();

  m_typeDrop = new OutlinedDropDown(QStringLiteral("Capital movement type"));
  m_typeDrop->setObjectName(QStringLiteral("goldCapitalMovementType"));
  // Each entry carries its enum value as item data. onTypeChosen() reads the type back from there,
  // so the display order can change without touching the enum.
  for (const GoldCapitalMovementType type : kCapitalChoiceOrder) {
    m_typeDrop->addItem(goldCapitalMovementChoiceLabel(type), static_cast<int>(type));
  }
  m_typeDrop->setCurrentIndex(0);
  // Builds one number field without a length limit. The object name gives the widget a stable
  // handle that does not depend on its label.
  const auto amount = [](const QString& label, const QString& name, const QString& text) {
    auto* field = new GoldTextField(label, std::nullopt, Kind::number);
    field->setObjectName(name);
    field->setText(text);
    return field;
  };
  const QString zero = QStringLiteral("0");
  // The one amount that starts blank, so the user has to enter it rather than accept a ready zero.
  m_capital = amount(QStringLiteral("Capital amount"), QStringLiteral("goldCapitalAmount"), {});
  // Carries the balance forward: if the latest movement left a current capital of 1500, this field
  // opens with 1500 as money text. It stays editable, and save() uses whatever text it then holds.
  m_before = amount(QStringLiteral("Current capital before"),
                    QStringLiteral("goldCapitalCurrentBefore"),
                    latest ? goldMoneyText(latest->draft.currentCapitalAfter()) : zero);
  // This and the next four amounts start at "0", the same state that onTypeChosen() brings back
  // when opening capital is picked.
  m_payments = amount(QStringLiteral("Payments received"),
                      QStringLiteral("goldCapitalPaymentsReceived"), zero);
  m_buying = amount(QStringLiteral("Buying cost"), QStringLiteral("goldCapitalBuyingCost"), zero);
  m_expenses =
      amount(QStringLiteral("Expenses paid"), QStringLiteral("goldCapitalExpensesPaid"), zero);
  m_sales =
      amount(QStringLiteral("Sales received"), QStringLiteral("goldCapitalSalesReceived"), zero);
  m_profit = amount(QStringLiteral("Profit"), QStringLiteral("goldCapitalProfit"), zero);
  m_date = new GoldTextField(QStringLiteral("Movement date *"));
  m_date->setObjectName(QStringLiteral("goldCapitalMovementDate"));
  // The date is prefilled as plain text, and save() passes that text on unparsed as
  // movementDateText.
  m_date->setText(velmorantLocalDateText(Clock::now()));
  m_month = new GoldSourceBackedDropdown(QStringLiteral("Capital business month *"),
                                         QStringLiteral("Loaded from capital period history"),
                                         months, goldMonthText(today));
  m_month->setObjectName(QStringLiteral("goldCapitalBusinessMonth"));
  m_year = new GoldSourceBackedDropdown(QStringLiteral("Capital business year *"),
                                        QStringLiteral("Loaded from current and saved capital "
                                                       "years"),
                                        years, QString::number(today.year()));
  m_year->setObjectName(QStringLiteral("goldCapitalBusinessYear"));

  // A fixed slot at the top of the form for the intro band. showIntro() swaps the band inside it,
  // so the rest of the form need not be rebuilt when the type changes.
  m_introHolder = new QWidget;
  auto* introColumn = new QVBoxLayout(m_introHolder);
  introColumn->setContentsMargins(0, 0, 0, 0);
  // Needs the holder and its layout from the lines above. It shows the band for the initial
  // m_type, opening capital.
  showIntro();

  // The list order is the order in which the controls are handed to the grid. A control left out
  // here would still be read by texts() but would not be placed in the form.
  auto* grid = new GoldFormGrid({m_typeDrop, m_capital, m_before, m_payments, m_buying, m_expenses,
                                 m_sales, m_profit, m_date, m_month, m_year});
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::content,
                                goldFormColumn({m_introHolder, grid})));
  addCancelButton();
  m_save = addSaveButton(QStringLiteral("Save capital movement"));
  // Connected after the list is filled and its index set, so building the dialog does not trigger
  // onTypeChosen(), which would zero the amounts and build the intro a second time.
  connect(m_typeDrop, &QComboBox::currentIndexChanged, this,
          &GoldCapitalMovementDialog::onTypeChosen);
  connect(m_save, &QPushButton::clicked, this, &GoldCapitalMovementDialog::save);
}

// Keeps m_type in step with the list; save() and both intro functions read m_type, not the list.
// With nothing selected (index -1) the type falls back to opening capital.
void GoldCapitalMovementDialog::onTypeChosen(int index) {
  m_type = index >= 0 ? static_cast<GoldCapitalMovementType>(m_typeDrop->itemData(index).toInt())
                      : GoldCapitalMovementType::initialization;
  // Opening capital starts from clean cash flows, so the five flow amounts are reset. The capital
  // amount and the capital before are left as typed. The reset is not undone: type 500 as payments
  // under "Add capital", pick "Set opening capital" and then "Add capital" again, and payments
  // stays 0.
  if (m_type == GoldCapitalMovementType::initialization) {
    for (GoldTextField* field : {m_payments, m_buying, m_expenses, m_sales, m_profit}) {
      field->setText(QStringLiteral("0"));
    }
  }
  showIntro();
}

// Builds a new band for the current type rather than editing the old one, as title, text and
// badges are all given to its constructor. Whether a type writes capital details decides both the
// text and the last badge.
void GoldCapitalMovementDialog::showIntro() {
  const bool details = goldCapitalMovementTypeFields(m_type).writesCapitalDetails;
  // On the first call m_intro is still null and delete does nothing. Later on, deleting the widget
  // also takes it out of the holder and its layout, so only one band is ever shown.
  delete m_intro;
  m_intro = new GoldDialogIntroBand(
      QStringLiteral("Capital movement"),
      details ? QStringLiteral("Record capital added, withdrawn, or initialized, then confirm the "
                               "current capital balance before saving.")
              : QStringLiteral("Review cash movements that update the current capital balance "
                               "before saving."),
      QStringLiteral("savings"),
      {neutralItem(QStringLiteral("Capital checked")),
       neutralItem(QStringLiteral("Current balance protected")),
       neutralItem(details ? QStringLiteral("Capital details required")
                : QStringLiteral("Balance update only"))},
      m_introHolder);
  m_intro->setObjectName(QStringLiteral("goldCapitalIntro"));
  m_introHolder->layout()->addWidget(m_intro);
}

// Works the text out again from m_type instead of reading it from the band. The two sentences are
// also written in showIntro(), so a change of wording has to be made in both places.
QString GoldCapitalMovementDialog::introText() const {
  return goldCapitalMovementTypeFields(m_type).writesCapitalDetails
             ? QStringLiteral("Record capital added, withdrawn, or initialized, then confirm the "
                              "current capital balance before saving.")
             : QStringLiteral("Review cash movements that update the current capital balance "
                              "before saving.");
}

// Reads the labels from the live band, unlike introText(), so the result is what the current
// widgets hold. m_intro is set from the constructor onwards.
QStringList GoldCapitalMovementDialog::introBadgeLabels() const {
  QStringList labels;
  for (const StatusBadge* badge : m_intro->findChildren<StatusBadge*>()) labels << badge->label();
  return labels;
}

// Returns the texts exactly as typed, with no trimming or parsing. save() takes this once and uses
// the same copy for checking and for building the form, so both see the same input.
GoldCapitalMovementTexts GoldCapitalMovementDialog::texts() const {
  return {.capitalAmount = m_capital->text(),
          .currentCapitalBefore = m_before->text(),
          .paymentsReceived = m_payments->text(),
          .buyingCost = m_buying->text(),
          .expensesPaid = m_expenses->text(),
          .salesReceived = m_sales->text(),
          .profit = m_profit->text(),
          .movementDate = m_date->text(),
          .businessMonth = m_month->text(),
          .businessYear = m_year->text()};
}

void GoldCapitalMovementDialog::save() {
  const QString area = QStringLiteral("capital");
  const GoldCapitalMovementTexts typed = texts();
  // A true result means there were messages to show, so the save stops before anything is parsed
  // or written and the input stays in place.
  if (showGoldValidationErrors(this, area, validateRequiredGoldCapitalFields(typed))) return;
  try {
    // parseGoldMoney() returns an optional; when it holds no value, the amount is stored as 0. The
    // label is passed along to name the field being parsed. These calls sit inside the try block,
    // so an exception from a bad amount is handled like a failed write.
    const auto money = [](const QString& text, const QString& label) {
      return parseGoldMoney(text, label).value_or(0);
    };
    // toInt() clears the flag when the text is not a whole number, and the current year is then
    // used. " 2024 " gives 2024, while "20x4" would give this year.
    bool whole = false;
    const int year = typed.businessYear.trimmed().toInt(&whole);
    // The field names differ between the two sides: "Current capital before" becomes
    // openingCurrentCapital, and "Capital amount" becomes initialCapitalAmount whatever the
    // movement type is. The type itself travels beside the amounts, which are passed as typed with
    // no sign change for a withdrawal.
    const GoldCapitalMovementForm form{
        .movementType = m_type,
        .movementDateText = typed.movementDate,
        .legacyMonthLabel = typed.businessMonth,
        .legacyYear = whole ? year : localToday().year(),
        .initialCapitalAmount = money(typed.capitalAmount, QStringLiteral("Capital amount")),
        .openingCurrentCapital =
            money(typed.currentCapitalBefore, QStringLiteral("Current capital before")),
        .paymentAmount = money(typed.paymentsReceived, QStringLiteral("Payments received")),
        .buyingAmount = money(typed.buyingCost, QStringLiteral("Buying cost")),
        .expenseAmount = money(typed.expensesPaid, QStringLiteral("Expenses paid")),
        .sellingAmount = money(typed.salesReceived, QStringLiteral("Sales received")),
        .profitAmount = money(typed.profit, QStringLiteral("Profit")),
    };
    // Failure is signalled only by an exception. A normal return counts as stored and leads to
    // finishSave().
    m_controller.recordGoldCapitalMovement(form);
  } catch (const std::exception& error) {
    // Returning here skips finishSave(), so the dialog stays open and the user can correct the
    // entry and save again.
    showGoldSaveFailure(this, area, error);
    return;
  }
  // The status is fetched as an argument, after the write that may have set it and before the
  // dialog closes.
  finishSave(this, m_page, m_controller.statusMessage());
}

// ---- Expense ---------------------------------------------------------------------------

GoldExpenseDialog::GoldExpenseDialog(VelmorantNavigationPage& page, QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Add expense"),
                 QStringLiteral("request_quote"), parent),
      m_page(page),
      m_controller(page.controller()),
      m_categories(m_controller.goldExpenseCategories()) {
  // m_categories is already loaded by the initializer list, which uses m_controller to do so. This
  // works only while m_controller is declared before m_categories, because members are initialised
  // in declaration order.
  const QStringList recorders = m_controller.goldRecordedByOptions();
  const QStringList months = m_controller.goldBusinessMonthOptions();
  // With no current user, the expense is recorded by default under "LOCAL", so the required
  // "Recorded by" field does not start blank.
  const QString operatorName = m_controller.currentUser()
                                   ? m_controller.currentUser()->displayName
                                   : QStringLiteral("LOCAL");
  const QDate today = localToday();

  m_categoryDrop = new OutlinedDropDown(QStringLiteral("Expense category (optional)"));
  m_categoryDrop->setObjectName(QStringLiteral("goldExpenseCategory"));
  // Shows code and name together but stores the record id as item data. Code "RENT" with name
  // "Shop rent" reads "RENT - Shop rent".
  for (const GoldExpenseCategoryLocalRecord& record : m_categories) {
    m_categoryDrop->addItem(record.category.legacyCategoryCode() + QStringLiteral(" - ") +
                                record.category.categoryName(),
                            record.id);
  }
  // With no categories the index is -1, which means nothing is selected; otherwise the first one
  // is.
  m_categoryDrop->setCurrentIndex(m_categories.empty() ? -1 : 0);
  // Set by hand, since onCategoryChosen() is not connected yet. The id, the selected entry and the
  // category name below must all describe the same first record.
  if (!m_categories.empty()) m_categoryId = m_categories.front().id;

  m_amount = new GoldTextField(QStringLiteral("Amount *"), std::nullopt,
                               GoldTextField::Kind::number);
  m_amount->setObjectName(QStringLiteral("goldExpenseAmount"));
  // Limited to 50 characters, the same limit as the name field of the category dialog, so a name
  // entered there also fits here.
  m_categoryName = new GoldTextField(QStringLiteral("Category name *"), 50);
  m_categoryName->setObjectName(QStringLiteral("goldExpenseCategoryName"));
  if (!m_categories.empty()) m_categoryName->setText(m_categories.front().category.categoryName());
  m_note = new GoldTextField(QStringLiteral("Expense note *"), 100);
  m_note->setObjectName(QStringLiteral("goldExpenseNote"));
  m_date = new GoldTextField(QStringLiteral("Expense date *"));
  m_date->setObjectName(QStringLiteral("goldExpenseDate"));
  m_date->setText(velmorantLocalDateText(Clock::now()));
  m_recordedBy = new GoldSourceBackedDropdown(
      QStringLiteral("Recorded by *"),
      QStringLiteral("Loaded from staff accounts and saved expenses"), recorders, operatorName);
  m_recordedBy->setObjectName(QStringLiteral("goldExpenseRecordedBy"));
  m_month = new GoldSourceBackedDropdown(QStringLiteral("Expense business month *"),
                                         QStringLiteral("Loaded from expense period history"),
                                         months, goldMonthText(today));
  m_month->setObjectName(QStringLiteral("goldExpenseBusinessMonth"));

  auto* intro = new GoldDialogIntroBand(
      QStringLiteral("Expense entry"),
      QStringLiteral("Choose a category, enter the amount, date and staff note, then save the "
                     "expense into reports and cash review."),
      QStringLiteral("request_quote"),
      {neutralItem(QStringLiteral("Expense checked")),
       neutralItem(QStringLiteral("Shop expense")),
       neutralItem(QStringLiteral("Cash impact reviewed"))});
  auto* grid = new GoldFormGrid(
      {m_categoryDrop, m_amount, m_categoryName, m_note, m_date, m_recordedBy, m_month});
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::content, goldFormColumn({intro, grid})));
  addCancelButton();
  m_save = addSaveButton(QStringLiteral("Save expense"));
  // Connected last, so that filling the list does not overwrite the starting category name.
  connect(m_categoryDrop, &QComboBox::currentIndexChanged, this,
          &GoldExpenseDialog::onCategoryChosen);
  connect(m_save, &QPushButton::clicked, this, &GoldExpenseDialog::save);
}

// Defined here rather than in the header because the header only forward declares
// GoldExpenseCategoryLocalRecord, and destroying the vector of records needs the full type.
GoldExpenseDialog::~GoldExpenseDialog() = default;

// Copies the picked category's name into the editable name field, replacing anything typed there.
// Clearing the selection (index -1) changes nothing, so the last id and name stay.
void GoldExpenseDialog::onCategoryChosen(int index) {
  if (index < 0) return;
  m_categoryId = m_categoryDrop->itemData(index).toString();
  // Searches the list read when the dialog opened, by id. If no record matches, the name field
  // keeps its text although m_categoryId has already changed.
  for (const GoldExpenseCategoryLocalRecord& record : m_categories) {
    if (record.id == m_categoryId) {
      m_categoryName->setText(record.category.categoryName());
      return;
    }
  }
}

// Leaves out m_categoryId: the category reaches the save only through the text in the name field.
GoldExpenseTexts GoldExpenseDialog::texts() const {
  return {.amount = m_amount->text(),
          .categoryName = m_categoryName->text(),
          .expenseNote = m_note->text(),
          .expenseDate = m_date->text(),
          .recordedBy = m_recordedBy->text(),
          .businessMonth = m_month->text()};
}

void GoldExpenseDialog::save() {
  const QString area = QStringLiteral("expense");
  const GoldExpenseTexts typed = texts();
  if (showGoldValidationErrors(this, area, validateRequiredGoldExpenseFields(typed))) return;
  try {
    // The name field decides the category, so a name edited after picking an entry is the one that
    // is sent. The amount is parsed while the form is being built, which keeps its possible
    // exception inside the try block.
    const GoldExpenseForm form{
        .categoryName = typed.categoryName,
        .description = typed.expenseNote,
        .expenseDateText = typed.expenseDate,
        .currentUser = typed.recordedBy,
        .legacyMonthLabel = typed.businessMonth,
        .amount = parseRequiredGoldMoney(typed.amount, QStringLiteral("Amount")),
    };
    m_controller.recordGoldExpense(form);
  } catch (const std::exception& error) {
    showGoldSaveFailure(this, area, error);
    return;
  }
  finishSave(this, m_page, m_controller.statusMessage());
}

// ---- Expense category ------------------------------------------------------------------

GoldExpenseCategoryDialog::GoldExpenseCategoryDialog(VelmorantNavigationPage& page,
                                                     QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Add expense category"),
                 QStringLiteral("category"), parent),
      m_page(page),
      m_controller(page.controller()) {
  // The limits, 50 for the name and 12 for the code, cap what can be entered; the validate
  // function itself checks no length.
  m_name = new GoldTextField(QStringLiteral("Category name *"), 50);
  m_name->setObjectName(QStringLiteral("goldExpenseCategoryNameField"));
  m_code = new GoldTextField(QStringLiteral("Category code *"), 12);
  m_code->setObjectName(QStringLiteral("goldExpenseCategoryCodeField"));
  auto* intro = new GoldDialogIntroBand(
      QStringLiteral("Expense category"),
      QStringLiteral("Create a clear expense category before recording shop expenses against "
                     "it."),
      QStringLiteral("category"),
      {neutralItem(QStringLiteral("Name required")), neutralItem(QStringLiteral("Code required"))});
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::form,
                                goldFormColumn({intro, new GoldFormGrid({m_name, m_code})})));
  addCancelButton();
  m_save = addSaveButton(QStringLiteral("Save expense category"));
  connect(m_save, &QPushButton::clicked, this, &GoldExpenseCategoryDialog::save);
}

void GoldExpenseCategoryDialog::save() {
  const QString area = QStringLiteral("expense category");
  if (showGoldValidationErrors(
          this, area, validateRequiredGoldExpenseCategoryFields(m_name->text(), m_code->text()))) {
    return;
  }
  try {
    // Both texts are passed as typed. As the name upsert suggests, the call is not limited to
    // adding, and whether an existing category is changed is decided by the controller.
    m_controller.upsertGoldExpenseCategory(m_name->text(), m_code->text());
  } catch (const std::exception& error) {
    showGoldSaveFailure(this, area, error);
    return;
  }
  finishSave(this, m_page, m_controller.statusMessage());
}

// ---- Openers ---------------------------------------------------------------------------

GoldCapitalMovementDialog* openGoldCapitalMovementDialog(VelmorantNavigationPage& page) {
  // Created without a parent, so placing the dialog is left to hostDialog(). The pointer is
  // returned so that the caller can reach the open dialog.
  return page.hostDialog(new GoldCapitalMovementDialog(page));
}

// A new dialog is built on each call, so its category list is read afresh every time it is opened.
GoldExpenseDialog* openGoldExpenseDialog(VelmorantNavigationPage& page) {
  return page.hostDialog(new GoldExpenseDialog(page));
}

GoldExpenseCategoryDialog* openGoldExpenseCategoryDialog(VelmorantNavigationPage& page) {
  return page.hostDialog(new GoldExpenseCategoryDialog(page));
}

}  // namespace velmorant
