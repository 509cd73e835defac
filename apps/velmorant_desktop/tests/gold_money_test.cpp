// The gold page's money work on the real controller, driven by keys and
// clicks: "Record payment" in its three configurations and the payments
// tab; the capital, expense and category dialogs and the expenses and
// capital tabs. The terminal's clock stands in a zone 14 hours ahead of UTC
// at 12:30 UTC, so the local day (3 March) is not the UTC day (2 March).

#include "features/gold/gold_account_movement_dialog.h"
#include "features/gold/gold_expense_capital_tab.h"
#include "features/gold/gold_form_kit.h"
#include "features/gold/gold_money_dialogs.h"
#include "features/gold/gold_payment_tab.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"

#include "common/money_formatters.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/outlined_drop_down.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "gold_domain/expenses/gold_expense_draft.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "providers/gold/gold_operation_forms.h"
#include "dialog_screenshot.h"
#include "gold_dialog_probe.h"
#include "shell_window_fixture.h"

#include "support/local_zone.h"
#include "widget_probes.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::badgeLabels;
using Type = GoldAccountMovementType;

// Points at the running fixture's clock so that the free function clickEnabled can move time on.
// GoldMoneyTest sets it in SetUp and clears it in TearDown. In the plain GoldMoneyForms tests it
// stays null, which is why clickEnabled checks it first.
testing::FixedClock* testClock = nullptr;

// Finds a badge by the start of its label, for labels that end in a count or a sum, such as
// "Movements 25". The first match in findChildren order wins, so the prefix has to be distinct on
// the page. Null means no such badge, and callers that read the result at once count on it being
// there.
StatusBadge* badgeStartingWith(const QWidget* root, const QString& start) {
  for (StatusBadge* badge : root->findChildren<StatusBadge*>()) {
    if (badge->label().startsWith(start)) return badge;
  }
  return nullptr;
}

// Positions in the result are the drop-down's own indexes, so indexOf on this list can be handed
// to chooseByKeys, as the expense test does for its recorder.
QStringList itemTexts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// Replaces what a field holds, by keys.
void typeInto(QLineEdit* field, const QString& text) {
  // Real key events are used rather than setText because they make the field emit textEdited and
  // run its validator as typing does. An empty text leaves the field cleared, which is how the
  // tables below produce a missing value.
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(field, text);
}

// Picks item `index` of a closed drop-down by the arrow keys, one step at a
// time as a person does.
void chooseByKeys(QComboBox* box, int index) {
  box->setFocus(Qt::TabFocusReason);
  // The walk makes each item on the way current, so the box's change handling runs for the items
  // in between as well: going from 0 to 3 passes through 1 and 2. An empty choice (-1) reaches
  // item 0 with one Down. If the item already stands, no key is sent. The 50-step guard turns a
  // box that ignores keys into the failure below instead of an endless loop.
  for (int guard = 0; guard < 50 && box->currentIndex() != index; ++guard) {
    QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(box->currentIndex(), index);
}

// Saves land a second apart, so "newest first" has one answer.
void clickEnabled(QPushButton* button) {
  // A fatal assertion in a helper ends the helper and not the test that called it, so after a null
  // or disabled button the test goes on to its next check.
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
  // Time moves after the click has been handled, so what this click stores and what the next one
  // stores carry different times. Clicks that merely open a dialog also cost a second, which is
  // far too little to move the local date.
  if (testClock != nullptr) testClock->advanceSeconds(1);
}

QString stat(QWidget* tile, const QString& label) {
  for (const GoldRecordStatStrip* strip : tile->findChildren<GoldRecordStatStrip*>()) {
    for (const GoldRecordStat& entry : strip->stats()) {
      if (entry.label == label) return entry.value;
    }
  }
  return QStringLiteral("<none>");
}

QString summaryValue(const QWidget* root, const QString& label) {
  for (const GoldSummaryRow* row : root->findChildren<GoldSummaryRow*>()) {
    if (row->label() == label) return row->value();
  }
  return QStringLiteral("<none>");
}

class GoldMoneyTest : public testing::ShellWindowTest {
 protected:
  // Twenty characters long, to show that picking this customer puts the whole code into the field
  // and into the stored payment.
  static inline const QString kLongCode = QStringLiteral("CUST-0000000000-0001");
  // A staff member can be saved under this name, but an expense recorded by it is refused with a
  // message naming currentUser. The expense test needs both halves of that.
  static inline const QString kLongRecorder =
      QStringLiteral("Nana Ama Serwaa Boatemaa Mensah-Owusu of Kumasi Adum");  // 51

  // The shop set up by its owner (with a second staff member whose name is
  // too long to record an expense by), the window open on the gold page.
  void SetUp() override {
    ShellWindowTest::SetUp();
    // Set after the base SetUp, when the fixture is ready, and cleared in TearDown before the base
    // class takes things down, so the pointer does not outlast the clock it names.
    testClock = &clock;
  }
  void TearDown() override {
    testClock = nullptr;
    ShellWindowTest::TearDown();
  }

  // Brings a test to the gold page with the owner signed in. 12:30 UTC on 2 March plus 14 hours is
  // 02:30 on 3 March, so a date field filled from the UTC day would show 2026-03-02 and fail. The
  // clock is set first, so that the shop and the window start at that time. Parties, records and a
  // change of user come after this call.
  void open(bool cashier = false) {
    clock.set(UtcDateTime::parse(QStringLiteral("2026-03-02T12:30:00.000Z")));
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    ASSERT_TRUE(controller().authenticateByPin(cashier ? kCashierPin : kOwnerPin))
        << controller().statusMessage().toStdString();
    settle();
    ASSERT_NE(gold(), nullptr) << page->currentScreenKey().toStdString();
  }

  // Looked up afresh on each call instead of being kept, because signing out and in may change the
  // current screen. It gives null when that screen is not the gold page.
  VelmorantNavigationPage* gold() const {
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  // The tests use 5 for payments, 6 for expenses and 7 for capital. The closing assertion makes
  // sure that later lookups by object name search the tab they mean.
  void showTab(int tab) {
    page->selectVelmorantRouteFromTab(tab);
    settle();
    ASSERT_EQ(gold()->tab(), tab);
  }

  // Gives null both when no dialog is open and when the open one is of another class. Tests that
  // expect a save to close the dialog keep the result in a QPointer, which turns null once the
  // dialog object is destroyed, so isNull() stands for "closed and gone".
  template <typename Dialog>
  Dialog* shownDialog() const {
    return qobject_cast<Dialog*>(gold()->openDialog());
  }

  QString bar() const { return testing::shownGoldMessage(gold()); }

  QPushButton* button(const QString& name) const {
    return gold()->findChild<QPushButton*>(name);
  }

  // Customers and suppliers as the owner saves them in the directory.
  void saveParties() {
    // Called after open(), while the owner is signed in. The balances differ (1500, 20.5 and 300),
    // so a prefilled opening balance shows which party it came from. The first customer and the
    // one supplier each stand at index 0 of their drop-down, the place the tests pick.
    controller().upsertGoldCustomerMaster({.legacyCustomerCode = kLongCode,
                                           .displayName = QStringLiteral("Abena Owusu"),
                                           .legacyBalanceAmount = 1500});
    controller().upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-002"),
                                           .displayName = QStringLiteral("Yaw Darko"),
                                           .legacyBalanceAmount = 20.5,
                                           .isTerminated = true});
    controller().upsertGoldSupplierMaster({.legacySupplierCode = QStringLiteral("S-001"),
                                           .displayName = QStringLiteral("Kumasi Refinery"),
                                           .legacyBalanceAmount = 300});
    settle();
  }

  // Builds a movement whose type and amounts follow from its number, so sums can be worked out by
  // hand. Number 7 takes type 7 % 6 = 1, an amount of 70 and a transfer of 7. The customer
  // correction also gets a stated balance, because that type is refused without one.
  GoldAccountMovementForm movementOf(int number) const {
    const Type type = kGoldAccountMovementTypes.at(static_cast<std::size_t>(number % 6));
    return {.movementType = type,
            .partyCode = QStringLiteral("P-%1").arg(number),
            .partyName = QStringLiteral("Party %1").arg(number),
            .movementAtText = QStringLiteral("2026-03-02"),
            .paymentMode = QStringLiteral("CASH"),
            .movementAmount = 10.0 * number,
            .transferAmount = 1.0 * number,
            .openingBalance = 100,
            .explicitBalanceAfter =
                type == Type::customerCreditEditOrDebitEdit ? std::optional<double>(5) : std::nullopt};
  }

  // At the three sizes; with `reveal`, the page scrolled to that widget.
  void shotAtSizes(const QString& stem, const QString& reveal = {}) {
    // Takes one picture per size, with the size in the file name, as in
    // "gold_payment_tab_full_800x600.png". The widget to reveal is looked up after the resize,
    // since the layout may have changed, and is skipped if it is not found. The window goes back
    // to 1024x700 so that later steps start from one known size.
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      if (QWidget* target = reveal.isEmpty() ? nullptr : gold()->findChild<QWidget*>(reveal)) {
        gold()->scrollArea()->ensureWidgetVisible(target, 0, 0);
        settle();
      }
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  void dialogShotAtSizes(const QString& stem) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      // The dialog has to survive the resizing of the window behind it. The assertion also guards
      // the uses of openDialog() below, which would otherwise go through a null pointer.
      ASSERT_NE(gold()->openDialog(), nullptr);
      // As it opens over a window of this size.
      gold()->openDialog()->adjustSize();
      settle();
      testing::saveShotWithDialog(
          window.get(), gold()->openDialog(),
          QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  // In this POSIX notation the sign is the reverse of the usual one: -14 means that local time is
  // 14 hours ahead of UTC, and <+14> is merely the zone's name. As a member it is in force before
  // SetUp runs and until TearDown is done.
  testing::LocalZone zone{"<+14>-14"};
};

// ---- The form checks as tables ----------------------------------------------------------

TEST(GoldMoneyForms, PaymentChecksNameEachSideAndTheTransferAsAmountPaid) {
  // One row of the table: the movement type, the texts as a form would hold them, and the
  // complaints expected, where an empty list means the form passes. No window or controller is
  // involved.
  struct Case {
    Type type;
    GoldAccountMovementTexts texts;
    QStringList messages;
  };
  // The baseline that passes for a payment or a debit. It also fixes what is allowed: a comma in
  // the amount, a negative opening balance, and blank gold figures. The blank "Balance after
  // correction" is accepted for the other types but refused for the customer correction.
  const GoldAccountMovementTexts good{.partyCode = "C-1",
                                      .partyName = "Ama",
                                      .amount = "1,500",
                                      .transferAmount = "0",
                                      .openingBalance = "-20",
                                      .balanceAfterCorrection = "",
                                      .date = "2026-03-03",
                                      .paymentMethod = "CASH",
                                      .goldGrams = "",
                                      .goldVolume = ""};
  // Each row changes its own copy of the baseline, so the messages it expects come from that
  // change alone and rows cannot affect one another.
  const auto with = [&good](const std::function<void(GoldAccountMovementTexts&)>& change) {
    GoldAccountMovementTexts texts = good;
    change(texts);
    return texts;
  };
  forEachCase<Case>(
      {{Type::customerPayment, good, {}},
       {Type::supplierDebit, good, {}},
       {Type::customerPayment,
        with([](auto& t) {
          // A code of one space counts as missing, just as an empty one does, so the two ways of
          // leaving a field out give the same kind of message.
          t.partyCode = " ";
          t.partyName = "";
        }),
        {"Customer code is required before this payment can be saved.",
         "Customer name is required before this payment can be saved."}},
       {Type::supplierStandaloneDebit,
        with([](auto& t) {
          // The same two gaps on a supplier type must speak of the supplier, which shows that the
          // wording follows the type's side and not the field.
          t.partyCode = "";
          t.partyName = "";
        }),
        {"Supplier code is required before this payment can be saved.",
         "Supplier name is required before this payment can be saved."}},
       {Type::customerPayment, with([](auto& t) { t.amount = "-1"; }),
        {"Amount cannot be negative for this Velmorant record."}},
       {Type::customerPayment, with([](auto& t) { t.amount = ""; }),
        {"Amount is required and must be a valid number."}},
       {Type::customerPayment, with([](auto& t) { t.transferAmount = "-5"; }),
        {"Amount paid cannot be negative for this Velmorant record."}},
       {Type::customerPayment, with([](auto& t) { t.transferAmount = "abc"; }),
        {"Amount paid must be a valid number. Use digits with an optional decimal point; commas "
         "are accepted."}},
       {Type::customerPayment, with([](auto& t) { t.date = "2026-2-5"; }),
        {"Date should use YYYY-MM-DD format for clear shop records."}},
       {Type::customerPayment, with([](auto& t) { t.paymentMethod = ""; }),
        {"Payment method is required before this Velmorant record can be saved."}},
       {Type::customerCreditEditOrDebitEdit, good,
        {"Balance after correction is required and must be a valid number."}},
       {Type::customerCreditEditOrDebitEdit,
        with([](auto& t) { t.balanceAfterCorrection = "-40"; }),
        {}},
       {Type::supplierStandaloneDebit, good, {}},
       {Type::customerPayment, with([](auto& t) { t.goldVolume = "-1"; }),
        {"Gold volume cannot be negative for this Velmorant record."}},
       // In the form's order: code, name, amounts, date, method, balance after, gold.
       {Type::customerCreditEditOrDebitEdit,
        with([](auto& t) {
          // The changes are made in another order than the form's, and the baseline adds a fourth
          // problem with its blank balance. The messages still come as amount, date, balance
          // after, gold grams, so the order belongs to the check and not to the input. An amount
          // of "x" is reported differently from a missing one.
          t.goldGrams = "-2";
          t.date = "";
          t.amount = "x";
        }),
        {"Amount must be a valid number. Use digits with an optional decimal point; commas are "
         "accepted.",
         "Date is required before this Velmorant record can be saved.",
         "Balance after correction is required and must be a valid number.",
         "Gold grams cannot be negative for this Velmorant record."}}},
      [](const Case& c) {
        SCOPED_TRACE(goldAccountMovementTypeName(c.type).toStdString());
        // The whole list is compared, so an extra message, a missing one or a changed order fails
        // the row.
        EXPECT_EQ(validateRequiredGoldAccountMovementFields(c.type, c.texts), c.messages);
      });
}

TEST(GoldMoneyForms, CapitalExpenseAndCategoryChecksRunInTheirOrder) {
  // The capital amount may be blank at this stage, and a negative capital before or a negative
  // profit passes. The form check is the first of two: the capital dialog test below shows a
  // profit of -5 getting past it and then being refused by the movement itself.
  const GoldCapitalMovementTexts capital{.capitalAmount = "",
                                         .currentCapitalBefore = "-10",
                                         .paymentsReceived = "0",
                                         .buyingCost = "0",
                                         .expensesPaid = "0",
                                         .salesReceived = "0",
                                         .profit = "-5",
                                         .movementDate = "2026-03-03",
                                         .businessMonth = "2026-03",
                                         .businessYear = "2026"};
  struct Case {
    // Edits a copy of the baseline. The year rows show that four digits alone are not enough: 1899
    // gets the same message as 20266, while 2200 passes.
    std::function<void(GoldCapitalMovementTexts&)> change;
    QStringList messages;
  };
  forEachCase<Case>(
      {{[](auto&) {}, {}},
       {[](auto& t) { t.paymentsReceived = "-5"; },
        {"Payments received cannot be negative for this Velmorant record."}},
       {[](auto& t) { t.businessYear = "20266"; },
        {"Business year must be a four-digit year such as 2026."}},
       {[](auto& t) { t.businessYear = "1899"; },
        {"Business year must be a four-digit year such as 2026."}},
       {[](auto& t) { t.businessYear = "2200"; }, {}},
       {[](auto& t) { t.businessMonth = "2026-3"; },
        {"Business month should use YYYY-MM format for clear shop records."}},
       {[](auto& t) {
          // The date is spoiled first and the sales second, yet the sales message comes first,
          // because the amounts are checked before the date. The comma in "1,000" adds no message.
          t.movementDate = "2026-2-5";
          t.salesReceived = "-1";
          t.capitalAmount = "1,000";
        },
        {"Sales received cannot be negative for this Velmorant record.",
         "Movement date should use YYYY-MM-DD format for clear shop records."}}},
      [&capital](const Case& c) {
        // A fresh copy for each row, so that one row's bad value does not carry over into the
        // next.
        GoldCapitalMovementTexts texts = capital;
        c.change(texts);
        EXPECT_EQ(validateRequiredGoldCapitalFields(texts), c.messages);
      });

  // Four gaps at once are reported one after another, with nothing cut short here; the shortening
  // to "+1 more issue(s)" shows up in the page's message bar. The category name of one space
  // counts as missing. The valid date and month add nothing.
  EXPECT_EQ(validateRequiredGoldExpenseFields({.amount = "",
                                               .categoryName = " ",
                                               .expenseNote = "",
                                               .expenseDate = "2026-03-03",
                                               .recordedBy = "",
                                               .businessMonth = "2026-03"}),
            (QStringList{"Amount is required and must be a valid number.",
                         "Category name is required before this Velmorant record can be saved.",
                         "Expense note is required before this Velmorant record can be saved.",
                         "Recorded by is required before this Velmorant record can be saved."}));
  // The name is reported before the code, and a blank of one space is treated like no text at all.
  EXPECT_EQ(validateRequiredGoldExpenseCategoryFields(" ", ""),
            (QStringList{"Category name is required before this Velmorant record can be saved.",
                         "Category code is required before this Velmorant record can be saved."}));
  // With no profiles on either side a sentence replaces the counts. As soon as one side has any,
  // both counts are shown, zero included.
  EXPECT_EQ(goldPartyDirectoryLabel(0, 0), QStringLiteral("No customer or supplier profiles yet"));
  EXPECT_EQ(goldPartyDirectoryLabel(3, 0),
            QStringLiteral("3 customer \u2022 0 supplier profiles ready"));
}

// ---- Record payment -------------------------------------------------------------------------

TEST_F(GoldMoneyTest, RecordPaymentOpensInItsThreeConfigurationsAndATypeSwitchResetsTheParty) {
  open();
  saveParties();
  showTab(5);

  // What each of the three buttons must open with. The order of the types matters beyond this
  // table, since later steps pick a type by its index: the supplier correction is 2 in the
  // supplier list but 5 in the list of all six.
  struct Case {
    const char* button;
    QStringList types;
    QString current;
    QString partyLabel;
  };
  forEachCase<Case>(
      {{"goldPaymentCustomerButton",
        {"Customer payment", "Customer debit", "Customer balance correction"},
        "Customer payment",
        "Choose customer (optional)"},
       {"goldPaymentSupplierButton",
        {"Supplier payment", "Supplier debit", "Supplier balance correction"},
        "Supplier payment",
        "Choose supplier (optional)"},
       {"goldPaymentOtherButton",
        {"Customer payment", "Customer debit", "Customer balance correction", "Supplier payment",
         "Supplier debit", "Supplier balance correction"},
        "Customer payment",
        "Choose customer (optional)"}},
      [this](const Case& c) {
        SCOPED_TRACE(c.button);
        clickEnabled(button(QString::fromLatin1(c.button)));
        // A QPointer, because the Escape below must not just hide the dialog but destroy it. The
        // next row then proves that it gets a dialog with fresh defaults and not the old one.
        QPointer<GoldAccountMovementDialog> dialog = shownDialog<GoldAccountMovementDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(),
                  QStringLiteral("gold_payment_debit_transaction_compact_dialog"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Record payment"));
        EXPECT_EQ(itemTexts(dialog->typeDropDown()), c.types);
        EXPECT_EQ(dialog->typeDropDown()->currentText(), c.current);
        EXPECT_EQ(dialog->partyDropDown()->label(), c.partyLabel);
        // No party is chosen to begin with, so a hand-typed party needs no undoing, and picking
        // the first one takes a single Down from -1.
        EXPECT_EQ(dialog->partyDropDown()->currentIndex(), -1);
        // "Date *" starts on the local day, not the UTC one.
        EXPECT_EQ(dialog->dateField()->text(), QStringLiteral("2026-03-03"));
        EXPECT_EQ(dialog->transferField()->text(), QStringLiteral("0"));
        EXPECT_EQ(dialog->openingBalanceField()->text(), QStringLiteral("0"));
        EXPECT_EQ(dialog->paymentModeDropdown()->text(), QStringLiteral("CASH"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(dialog.isNull());
      });

  // All six: a customer picked, then a switch to a supplier type.
  clickEnabled(button(QStringLiteral("goldPaymentOtherButton")));
  GoldAccountMovementDialog* dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  // The order is checked along with the contents, because the steps that follow pick by position.
  EXPECT_EQ(itemTexts(dialog->partyDropDown()),
            (QStringList{kLongCode + " - Abena Owusu", "C-002 - Yaw Darko"}))
      << "terminated customers are offered too";
  chooseByKeys(dialog->partyDropDown(), 0);
  EXPECT_EQ(dialog->partyCodeField()->text(), kLongCode) << "a picked 20-character code is whole";
  EXPECT_EQ(dialog->partyNameField()->text(), QStringLiteral("Abena Owusu"));
  EXPECT_EQ(dialog->openingBalanceField()->text(), QStringLiteral("1500"));
  // The amount, the balance after and the cheque are filled before the switch so that the checks
  // below can tell them apart: the amount and the cheque number survive a change of type, while
  // the balance after goes with the party.
  typeInto(dialog->amountField(), QStringLiteral("25"));
  typeInto(dialog->balanceAfterField(), QStringLiteral("9"));
  typeInto(dialog->chequeField(), QStringLiteral("CHQ-1"));
  // Three Downs, through the customer debit and the customer correction, and the last one crosses
  // to the supplier side.
  chooseByKeys(dialog->typeDropDown(), 3);
  EXPECT_EQ(dialog->currentType(), Type::supplierPaymentReceived);
  EXPECT_EQ(dialog->partyDropDown()->label(), QStringLiteral("Choose supplier (optional)"));
  EXPECT_EQ(itemTexts(dialog->partyDropDown()), QStringList{"S-001 - Kumasi Refinery"});
  EXPECT_EQ(dialog->partyDropDown()->currentIndex(), -1);
  // The chosen party's id has to go along with the visible texts. If it stayed, the dialog would
  // still hold the customer under a supplier type.
  EXPECT_TRUE(dialog->selectedPartyId().isEmpty());
  EXPECT_EQ(dialog->partyCodeField()->label(), QStringLiteral("Supplier code *"));
  EXPECT_EQ(dialog->partyNameField()->label(), QStringLiteral("Supplier name *"));
  EXPECT_EQ(dialog->partyCodeField()->text(), QString());
  EXPECT_EQ(dialog->partyNameField()->text(), QString());
  EXPECT_EQ(dialog->openingBalanceField()->text(), QStringLiteral("0"));
  EXPECT_EQ(dialog->balanceAfterField()->text(), QString());
  EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("25")) << "the amount stays";
  EXPECT_EQ(dialog->chequeField()->text(), QStringLiteral("CHQ-1"));
  EXPECT_EQ(dialog->badgeLabels(), (QStringList{"Supplier payment", "Supplier account",
                                                "Balance updates after save", "Movement checked"}));
  // Within a side, too.
  chooseByKeys(dialog->partyDropDown(), 0);
  // The pick fills in the supplier's 300, so the 0 after the next switch is a real reset and not a
  // field that was never filled.
  EXPECT_EQ(dialog->openingBalanceField()->text(), QStringLiteral("300"));
  // One step from supplier payment to supplier debit. The side stays the same, and the party and
  // its opening balance are cleared all the same.
  chooseByKeys(dialog->typeDropDown(), 4);
  EXPECT_EQ(dialog->partyCodeField()->text(), QString());
  EXPECT_EQ(dialog->openingBalanceField()->text(), QStringLiteral("0"));
  EXPECT_EQ(dialog->partyDropDown()->currentIndex(), -1);
  // Back across the sides by way of the supplier payment. For a correction the third badge reads
  // "Manager correction" in place of "Balance updates after save".
  chooseByKeys(dialog->typeDropDown(), 2);
  EXPECT_EQ(dialog->badgeLabels(), (QStringList{"Customer balance correction", "Customer account",
                                                "Manager correction", "Movement checked"}));
  // The party drop-down keeps its place in the keyboard's order.
  settle();
  // Checked after several switches on purpose. Qt puts a newly added widget at the end of the tab
  // chain, so a drop-down replaced on a switch would lose its place between the type and the party
  // code.
  dialog->typeDropDown()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(dialog->typeDropDown(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog->partyDropDown());
  QTest::keyClick(dialog->partyDropDown(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog->partyCodeField());
  dialog->reject();
  settle();
}

TEST_F(GoldMoneyTest, ASavedPaymentLeavesTheStoredBalanceAndCorrectionsStateOrAddTheirAmount) {
  open();
  saveParties();
  showTab(5);

  // 1500 paying 200.
  clickEnabled(button(QStringLiteral("goldPaymentCustomerButton")));
  QPointer<GoldAccountMovementDialog> dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  // The pick brings in the opening balance of 1500, and the payment of 200 is taken off it, which
  // gives the 1300.0000 in the message.
  chooseByKeys(dialog->partyDropDown(), 0);
  typeInto(dialog->amountField(), QStringLiteral("200"));
  clickEnabled(dialog->saveButton());
  EXPECT_TRUE(dialog.isNull());
  const QString saved = QStringLiteral(
      "Payment saved: Customer payment workflow / 1300.0000. Receipt review is ready.");
  // The text is checked in the controller and in the bar, since the page has to pass on what the
  // controller says.
  EXPECT_EQ(controller().statusMessage(), saved);
  EXPECT_EQ(bar(), saved);
  std::vector<GoldAccountMovementLocalRecord> stored = controller().goldAccountMovements();
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored.front().draft.input().legacyPartyCode(), kLongCode);
  // The date was left as the dialog filled it in, so the stored payment carries the local day.
  EXPECT_EQ(stored.front().draft.input().movementAtText(), QStringLiteral("2026-03-03"));
  EXPECT_EQ(gold()->findChildren<QWidget*>(QStringLiteral("goldPaymentDebitTile")).size(), 1);

  // Picked again: the 1300 after the payment, not the stored 1500; editable.
  clickEnabled(button(QStringLiteral("goldPaymentCustomerButton")));
  dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  // The directory still says 1500, as the end of this test confirms, so the 1300 comes from the
  // customer's latest movement.
  chooseByKeys(dialog->partyDropDown(), 0);
  EXPECT_EQ(dialog->openingBalanceField()->text(), QStringLiteral("1300"));
  // The correction: blank "Balance after correction" is refused, 750 is the balance.
  chooseByKeys(dialog->typeDropDown(), 2);
  // The change of type has just cleared the party, so it has to be picked again. Choosing the type
  // after the party would lose the pick.
  chooseByKeys(dialog->partyDropDown(), 0);
  // The opening balance and the amount are set so that neither their sum (1509) nor their
  // difference (1489) could be taken for the stated 750. The saved message then shows that a
  // stated balance is used as it is.
  typeInto(dialog->openingBalanceField(), QStringLiteral("1,499"));
  typeInto(dialog->amountField(), QStringLiteral("10"));
  clickEnabled(dialog->saveButton());
  EXPECT_EQ(bar(), QStringLiteral("Fix Velmorant customer payment validation before saving: "
                                  "Balance after correction is required and must be a valid "
                                  "number."));
  ASSERT_FALSE(dialog.isNull());
  // Still just the first payment. The refusal also left the dialog open, so the missing balance
  // can be typed in and the same dialog saved.
  EXPECT_EQ(controller().goldAccountMovements().size(), 1U);
  typeInto(dialog->balanceAfterField(), QStringLiteral("750"));
  clickEnabled(dialog->saveButton());
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(bar(), QStringLiteral("Payment saved: Customer credit/debit edit workflow / 750.0000. "
                                  "Receipt review is ready."));

  // A supplier correction without a stated balance: opening plus amount.
  clickEnabled(button(QStringLiteral("goldPaymentSupplierButton")));
  dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  // Index 2 of the supplier button's own list, the supplier correction. Unlike the customer
  // correction it may go without a stated balance: the opening 300 plus 50 gives 350.
  chooseByKeys(dialog->typeDropDown(), 2);
  chooseByKeys(dialog->partyDropDown(), 0);
  typeInto(dialog->amountField(), QStringLiteral("50"));
  clickEnabled(dialog->saveButton());
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(bar(), QStringLiteral("Payment saved: Standalone supplier debit workflow / 350.0000. "
                                  "Receipt review is ready."));

  // A party typed by hand, not in the directory, is saved as typed.
  clickEnabled(button(QStringLiteral("goldPaymentOtherButton")));
  dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  // A customer debit adds to what is owed: the opening balance of -10 plus 40 gives 30. It also
  // shows that a negative opening balance is used with its sign.
  chooseByKeys(dialog->typeDropDown(), 1);
  typeInto(dialog->partyCodeField(), QStringLiteral("WALK-IN-7"));
  typeInto(dialog->partyNameField(), QStringLiteral("Walk-in Kofi"));
  typeInto(dialog->amountField(), QStringLiteral("40"));
  typeInto(dialog->openingBalanceField(), QStringLiteral("-10"));
  typeInto(dialog->noteField(), QStringLiteral("gold chain"));
  clickEnabled(dialog->saveButton());
  EXPECT_TRUE(dialog.isNull());
  // The list runs newest first, so front() is the walk-in. This relies on the second that
  // clickEnabled puts between saves. The four records end at 1300, 750, 350 and 30.
  stored = controller().goldAccountMovements();
  ASSERT_EQ(stored.size(), 4U);
  EXPECT_EQ(stored.front().draft.input().legacyPartyCode(), QStringLiteral("WALK-IN-7"));
  EXPECT_EQ(stored.front().draft.input().partyDisplayName(), QStringLiteral("Walk-in Kofi"));
  EXPECT_EQ(stored.front().draft.balanceAfterText(), QStringLiteral("30.0000"));
  EXPECT_EQ(stored.front().draft.input().description(), QStringLiteral("gold chain"));

  // The directory kept its balances.
  EXPECT_EQ(controller().goldCustomerMasters().front().customer.legacyBalanceAmount(), 1500);
  EXPECT_EQ(controller().goldSupplierMasters().front().supplier.legacyBalanceAmount(), 300);
}

TEST_F(GoldMoneyTest, BadPaymentInputStoresNothingAndKeepsTheDialogWithItsText) {
  open();
  saveParties();
  showTab(5);
  clickEnabled(button(QStringLiteral("goldPaymentOtherButton")));
  QPointer<GoldAccountMovementDialog> dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);

  // All rows work on one dialog, so each also shows that the refusal before it left the dialog
  // usable.
  struct Case {
    int type;  // index in the drop-down of all six
    QString code;
    QString amount;
    QString transfer;
    QString date;
    QString expected;  // the bar's message, or the part it must hold
  };
  const QString fix = QStringLiteral("Fix Velmorant ");
  // The first row has three problems and the bar spells out two, counting the rest as "+1 more
  // issue(s)". The second has exactly two and gets no such ending. The last date, 2026-02-30, has
  // the right shape for the form, and it is the payment itself that finds no such day.
  forEachCase<Case>(
      {{0, "", "", "0", "2026-03-03",
        fix + "customer payment validation before saving: Customer code is required before this "
              "payment can be saved. Customer name is required before this payment can be saved. "
              "+1 more issue(s)."},
       {4, "", "5", "0", "2026-03-03",
        fix + "supplier payment validation before saving: Supplier code is required before this "
              "payment can be saved. Supplier name is required before this payment can be saved."},
       {0, "C-9", "5", "-3", "2026-03-03",
        fix + "customer payment validation before saving: Amount paid cannot be negative for this "
              "Velmorant record."},
       {0, "C-9", "5", "0", "2026-2-5",
        fix + "customer payment validation before saving: Date should use YYYY-MM-DD format for "
              "clear shop records."},
       // The form lets a date that is no day through; the payment refuses it.
       {0, "C-9", "5", "0", "2026-02-30", "must be a parseable legacy or ISO-8601 date/time text"}},
      [&](const Case& c) {
        SCOPED_TRACE(c.expected.toStdString());
        ASSERT_FALSE(dialog.isNull());
        // The type has to come first. Changing it clears the code and the name, so texts typed
        // before it would be gone by the time of the save.
        chooseByKeys(dialog->typeDropDown(), c.type);
        typeInto(dialog->partyCodeField(), c.code);
        // The name is left out together with the code, so a row without a code reports both as
        // missing, and a row with one fails for its own reason alone.
        typeInto(dialog->partyNameField(), c.code.isEmpty() ? QString() : QStringLiteral("Ama"));
        typeInto(dialog->amountField(), c.amount);
        typeInto(dialog->transferField(), c.transfer);
        typeInto(dialog->dateField(), c.date);
        clickEnabled(dialog->saveButton());
        ASSERT_FALSE(dialog.isNull());
        // The form's refusals are given in full, the payment's own just in part, so the bar is
        // searched for the text instead of compared with it.
        EXPECT_TRUE(bar().contains(c.expected)) << bar().toStdString();
        EXPECT_TRUE(controller().goldAccountMovements().empty());
        EXPECT_EQ(dialog->dateField()->text(), c.date);
        EXPECT_EQ(dialog->transferField()->text(), c.transfer);
      });
  // The bar still shows the last row's refusal. One that comes from the payment itself starts with
  // plain "payment validation", without the "customer" or "supplier" of the form's checks, and
  // names the field at fault.
  EXPECT_TRUE(bar().startsWith(QStringLiteral("Fix Velmorant payment validation before saving: ")))
      << bar().toStdString();
  EXPECT_TRUE(bar().contains(QStringLiteral("movementAtText"))) << bar().toStdString();
  dialogShotAtSizes(QStringLiteral("gold_payment_dialog_failing"));
}

// ---- The payments tab ------------------------------------------------------------------------

TEST_F(GoldMoneyTest, ThePaymentTabListsTheNewest25FindsByTypeNameAndSumsWhatItLists) {
  open();
  showTab(5);
  EXPECT_NE(gold()->findChild<EmptyStateView*>(), nullptr);
  EXPECT_TRUE(badgeLabels(gold()).contains("No customer or supplier profiles yet"));
  const StatusBadge* movementsBadge = badgeStartingWith(gold(), QStringLiteral("Movements "));
  ASSERT_NE(movementsBadge, nullptr);
  EXPECT_EQ(movementsBadge->label(), QStringLiteral("Movements 0"));
  // An empty payments tab is nothing to warn about, so the tone is neutral. The capital tab shows
  // its own "Movements" badge as a warning while it is empty.
  EXPECT_EQ(movementsBadge->tone(), StatusTone::neutral);
  shotAtSizes(QStringLiteral("gold_payment_tab_empty"));

  for (int i = 1; i <= 30; ++i) {
    // Recorded straight through the controller, since the dialog has its own tests. The clock
    // moves one second after each, so that the newest 25 are well defined.
    controller().recordGoldAccountMovement(movementOf(i));
    clock.advanceMicroseconds(1'000'000);
  }
  for (int i = 1; i <= 3; ++i) {
    // These profiles are there for the directory label alone. Their codes match none of the
    // movements' parties, so the counts of movements are not affected.
    controller().upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-%1").arg(i),
                                           .displayName = QStringLiteral("Customer %1").arg(i)});
  }
  // A correction to -40 with nothing optional given.
  controller().recordGoldAccountMovement(
      {.movementType = Type::customerCreditEditOrDebitEdit,
       .partyCode = QStringLiteral("C-40"),
       .partyName = QStringLiteral("Minus Forty"),
       .movementAtText = QStringLiteral("2026-03-03"),
       .movementAmount = 1,
       .explicitBalanceAfter = -40});
  settle();

  // The newest 25: movement 31 (the correction) and 30 down to 7.
  const auto* list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldPaymentRecordList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->view()->count(), 25);
  // The starting values are the correction's share: an amount of 1, no transfer, one customer. The
  // numbers 7 to 30 add up to 444, so the totals come to 4441 for the amounts and 444 for the
  // transfers. Those 24 movements are four full rounds of six types, which makes 12 + 1 = 13
  // customers and 12 suppliers.
  double amount = 1;
  double transfer = 0;
  int customers = 1;
  for (int i = 7; i <= 30; ++i) {
    amount += 10.0 * i;
    transfer += i;
    // The first three of the six types belong to customers, so a remainder of 0, 1 or 2 counts as
    // one.
    if (i % 6 < 3) ++customers;
  }
  // Read from the counts strip alone, because the page and its tiles carry badges of their own.
  const QStringList labels = badgeLabels(gold()->findChild<QWidget*>("gold_payment_quick_counts_strip"));
  EXPECT_EQ(labels, (QStringList{"Movements 25", QStringLiteral("Customers %1").arg(customers),
                                 QStringLiteral("Suppliers %1").arg(25 - customers),
                                 "Movement " + moneyAmountText(amount),
                                 "Transfer " + moneyAmountText(transfer)}));
  EXPECT_EQ(summaryValue(gold(), "Saved movements"), QStringLiteral("25"));
  EXPECT_EQ(summaryValue(gold(), "Movement value"), moneyAmountText(amount));
  EXPECT_EQ(summaryValue(gold(), "Receipt path"), QStringLiteral("Ready"));
  EXPECT_TRUE(badgeLabels(gold()).contains(QStringLiteral("3 customer \u2022 0 supplier profiles ready")));
  QWidget* top = list->view()->tileAt(0);
  ASSERT_NE(top, nullptr);
  // The stated balance stands as given, below zero, and is not worked out again from the amount of
  // 1.
  EXPECT_EQ(stat(top, "Balance"), QStringLiteral("-40.0000"));
  for (const char* empty : {"Cheque", "Recipient", "Receipt", "Gold grams", "Gold volume"}) {
    EXPECT_EQ(stat(top, QString::fromLatin1(empty)), QStringLiteral("\u2014")) << empty;
  }
  EXPECT_EQ(badgeLabels(top), (QStringList{"C-40", "Customer balance correction", "Customer account"}));
  shotAtSizes(QStringLiteral("gold_payment_tab_full"), QStringLiteral("goldPaymentRecordList"));

  // Searches by keys in the page's field.
  struct Case {
    QString query;
    int listed;
  };
  // Of the 31, types 1, 2, 4, 5 of every six hold "debit" (30 movements give
  // 20, the correction one more); every workflow name ends in "workflow".
  forEachCase<Case>({{"debit", 21}, {"workflow", 25}, {"nothing like this", 0}},
                    [this](const Case& c) {
                      SCOPED_TRACE(c.query.toStdString());
                      auto* field = gold()->findChild<QLineEdit*>("gold_payment_search_field");
                      ASSERT_NE(field, nullptr);
                      typeInto(field, c.query);
                      settle();
                      // Found again after each search, because a search without hits shows the
                      // empty view in place of the list. A missing list therefore counts as 0.
                      const auto* found = gold()->findChild<GoldBoundedRecordList*>(
                          QStringLiteral("goldPaymentRecordList"));
                      // The 21 hits for "debit" show that the search covers all 31 records: the 25
                      // newest hold only 16 + 1 = 17 of them. "workflow" fits all 31, and the list
                      // still stops at 25.
                      EXPECT_EQ(found != nullptr ? found->view()->count() : 0, c.listed);
                      EXPECT_EQ(gold()->findChild<EmptyStateView*>() != nullptr, c.listed == 0);
                    });
  auto* field = gold()->findChild<QLineEdit*>("gold_payment_search_field");
  // The last query found nothing, so this also shows that the list comes back from the empty view.
  typeInto(field, QStringLiteral("debit"));
  settle();
  const auto* found = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldPaymentRecordList"));
  ASSERT_NE(found, nullptr);
  QSet<QString> types;
  // The set drops order and repeats and leaves the kinds of movement that were found. Both
  // corrections are among them although their badges read "balance correction", so the match does
  // not depend on the label on the tile.
  for (const GoldAccountMovementLocalRecord& record : controller().findGoldAccountMovements("debit")) {
    types.insert(goldAccountMovementTypeName(record.movementType()));
  }
  EXPECT_EQ(types, (QSet<QString>{"customerDebit", "supplierDebit", "supplierStandaloneDebit",
                                  "customerCreditEditOrDebitEdit"}));
}

TEST_F(GoldMoneyTest, ACashierMayOpenRecordPaymentButItsSaveIsRefused) {
  open();
  // The parties are saved while the owner is still signed in. The cashier then takes over in the
  // same window and finds them in the drop-down.
  saveParties();
  controller().logout();
  settle();
  ASSERT_TRUE(controller().authenticateByPin(kCashierPin));
  settle();
  showTab(5);
  for (const char* name :
       {"goldPaymentCustomerButton", "goldPaymentSupplierButton", "goldPaymentOtherButton"}) {
    // Recording a payment is not locked at the buttons, unlike the expense and capital tabs. For a
    // cashier the refusal comes at the save, so the dialog must open, take its input and keep it.
    EXPECT_TRUE(button(QString::fromLatin1(name))->isEnabled()) << name;
  }
  clickEnabled(button(QStringLiteral("goldPaymentCustomerButton")));
  QPointer<GoldAccountMovementDialog> dialog = shownDialog<GoldAccountMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  chooseByKeys(dialog->partyDropDown(), 0);
  typeInto(dialog->amountField(), QStringLiteral("200"));
  clickEnabled(dialog->saveButton());
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(bar(), QStringLiteral("Fix Velmorant payment validation before saving: Velmorant "
                                  "payment/debit save requires Product edit permission"));
  EXPECT_TRUE(controller().goldAccountMovements().empty());
  EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("200"));
}

// ---- Capital, expenses and categories --------------------------------------------------------

TEST_F(GoldMoneyTest, CapitalDialogStartsFromTheLatestStateResetsOnOpeningAndSavesEachMovement) {
  open();
  showTab(7);
  // The empty capital tab.
  EXPECT_TRUE(badgeLabels(gold()).contains("Capital state not set"));
  // With no capital set, the movements badge warns even though it merely counts none. The capital
  // badge warns too.
  EXPECT_EQ(badgeStartingWith(gold(), "Movements ")->tone(), StatusTone::warning);
  EXPECT_EQ(badgeStartingWith(gold(), "Current capital not set")->tone(), StatusTone::warning);
  EXPECT_EQ(summaryValue(gold(), "Current capital"), QStringLiteral("Not set"));
  EXPECT_NE(gold()->findChild<EmptyStateView*>(), nullptr);
  shotAtSizes(QStringLiteral("gold_capital_tab_empty"));

  clickEnabled(button(QStringLiteral("goldAddCapitalButton")));
  QPointer<GoldCapitalMovementDialog> dialog = shownDialog<GoldCapitalMovementDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add capital movement"));
  EXPECT_EQ(itemTexts(dialog->typeDropDown()),
            (QStringList{"Set opening capital", "Withdraw capital", "Add capital"}));
  // With no capital state yet the starting figure is 0. The month and the year beside it are taken
  // from the local day.
  EXPECT_EQ(dialog->currentCapitalBeforeField()->text(), QStringLiteral("0"));
  EXPECT_EQ(dialog->movementDateField()->text(), QStringLiteral("2026-03-03"));
  EXPECT_EQ(dialog->businessMonthInput()->text(), QStringLiteral("2026-03"));
  EXPECT_EQ(dialog->businessYearInput()->text(), QStringLiteral("2026"));
  // The last intro badge follows the type: an opening is a balance update, while adding and
  // withdrawing ask for the details.
  EXPECT_EQ(dialog->introBadgeLabels().last(), QStringLiteral("Balance update only"));
  // "Add capital", 500, back to the opening: reset; to a withdrawal: kept.
  chooseByKeys(dialog->typeDropDown(), 2);
  EXPECT_EQ(dialog->introBadgeLabels().last(), QStringLiteral("Capital details required"));
  typeInto(dialog->paymentsReceivedField(), QStringLiteral("500"));
  typeInto(dialog->profitField(), QStringLiteral("7"));
  // From "Add capital" the keys pass through the withdrawal to the opening. Since the withdrawal
  // keeps the figures, as the next steps show, it is the arrival at the opening that sets them
  // back to 0.
  chooseByKeys(dialog->typeDropDown(), 0);
  EXPECT_EQ(dialog->paymentsReceivedField()->text(), QStringLiteral("0"));
  EXPECT_EQ(dialog->profitField()->text(), QStringLiteral("0"));
  chooseByKeys(dialog->typeDropDown(), 2);
  typeInto(dialog->paymentsReceivedField(), QStringLiteral("500"));
  chooseByKeys(dialog->typeDropDown(), 1);
  EXPECT_EQ(dialog->paymentsReceivedField()->text(), QStringLiteral("500"));

  // Refusals: the form's, then the movement's own; nothing stored.
  struct Case {
    int type;
    QString payments;
    QString profit;
    QString date;
    QString expected;
  };
  // The first row fails in the form, the others in the movement itself. A profit of -5 passes the
  // form and is refused under the field's name, payments of 0 give no amount to add, and the last
  // row has a valid amount of 10 so that its date is what fails.
  forEachCase<Case>(
      {{2, "-5", "0", "2026-03-03",
        "Fix Velmorant capital validation before saving: Payments received cannot be negative for "
        "this Velmorant record."},
       {2, "0", "-5", "2026-03-03", "profitAmount"},
       {2, "0", "0", "2026-03-03", "must be greater than zero"},
       {2, "10", "0", "2026-02-30", "must be a parseable legacy or ISO-8601 date/time text"}},
      [&](const Case& c) {
        SCOPED_TRACE(c.expected.toStdString());
        // Set before the figures, because reaching the opening type would reset them.
        chooseByKeys(dialog->typeDropDown(), c.type);
        typeInto(dialog->paymentsReceivedField(), c.payments);
        typeInto(dialog->profitField(), c.profit);
        typeInto(dialog->movementDateField(), c.date);
        clickEnabled(dialog->saveButton());
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(bar().contains(c.expected)) << bar().toStdString();
        // No refusal may leave a capital state behind, not even an empty one; the tab tells "not
        // set" from a capital of 0.
        EXPECT_FALSE(controller().latestGoldCapitalState().has_value());
        EXPECT_EQ(dialog->movementDateField()->text(), c.date);
      });
  dialogShotAtSizes(QStringLiteral("gold_capital_dialog_failing"));

  // An opening capital of 0 saves.
  chooseByKeys(dialog->typeDropDown(), 0);
  typeInto(dialog->capitalAmountField(), QStringLiteral("0"));
  // The refused row left 2026-02-30 in the field, so the date has to be put right before this save
  // can succeed.
  typeInto(dialog->movementDateField(), QStringLiteral("2026-03-03"));
  clickEnabled(dialog->saveButton());
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(bar(), QStringLiteral("Capital movement saved: opening capital / current capital "
                                  "0.0000. History, reports, backup and sync are ready."));

  // Opening 5,000, then 500 added and 200 withdrawn.
  struct Step {
    int type;
    QString capital;
    QString payments;
    QString message;
  };
  for (const Step& step :
       {Step{0, "5,000", "0", "opening capital / current capital 5000.0000"},
        Step{2, "", "500", "added capital / current capital 5500.0000"},
        Step{1, "", "200", "withdrawn capital / current capital 5300.0000"}}) {
    clickEnabled(button(QStringLiteral("goldAddCapitalButton")));
    dialog = shownDialog<GoldCapitalMovementDialog>();
    ASSERT_NE(dialog, nullptr);
    chooseByKeys(dialog->typeDropDown(), step.type);
    typeInto(dialog->capitalAmountField(), step.capital);
    typeInto(dialog->paymentsReceivedField(), step.payments);
    clickEnabled(dialog->saveButton());
    EXPECT_TRUE(dialog.isNull()) << bar().toStdString();
    EXPECT_TRUE(bar().contains(step.message)) << bar().toStdString();
    // Checked here because the next step adds the first listed movement. An opening capital sets
    // the state without joining the list, so the badge says ready while the count is still 0 and
    // the empty view stays.
    if (step.type == 0) {
      // With only opening capital: the state is set, the list has no movement.
      EXPECT_TRUE(badgeLabels(gold()).contains("Capital state ready"));
      EXPECT_TRUE(badgeLabels(gold()).contains("Current 5000.0000"));
      EXPECT_EQ(badgeStartingWith(gold(), "Movements ")->label(), QStringLiteral("Movements 0"));
      ASSERT_NE(gold()->findChild<EmptyStateView*>(), nullptr);
      EXPECT_TRUE(badgeLabels(gold()).contains("Capital state ready"));
      clickEnabled(button(QStringLiteral("goldAddCapitalButton")));
      dialog = shownDialog<GoldCapitalMovementDialog>();
      ASSERT_NE(dialog, nullptr);
      // A new dialog starts from the latest state. It is closed without saving, so the steps that
      // follow still begin at 5000.
      EXPECT_EQ(dialog->currentCapitalBeforeField()->text(), QStringLiteral("5000"));
      dialog->reject();
      settle();
    }
  }
  const auto* list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldCapitalMovementList"));
  ASSERT_NE(list, nullptr);
  // Four saves have been made, but the two openings are not listed, which leaves the addition and
  // the withdrawal.
  EXPECT_EQ(list->view()->count(), 2);
  QWidget* top = list->view()->tileAt(0);
  ASSERT_NE(top, nullptr);
  // The withdrawal came last and stands on top, with the capital it led to. Capital is written
  // with four decimals, the tile's payments with two.
  EXPECT_EQ(badgeLabels(top), (QStringList{"deduction", "Current capital 5300.0000"}));
  EXPECT_EQ(stat(top, "Payments received"), QStringLiteral("200.00"));
  EXPECT_EQ(stat(top, "Movement state"), QStringLiteral("Recorded"));
  EXPECT_EQ(summaryValue(gold(), "Current capital"), QStringLiteral("5300.0000"));
  shotAtSizes(QStringLiteral("gold_capital_tab_full"), QStringLiteral("goldCapitalMovementList"));
}

TEST_F(GoldMoneyTest, ExpenseAndCategoryDialogsSaveWhatIsTypedOrPickedAndRefuseBadInput) {
  // This test does not use open(), because the second staff member must exist before the window is
  // opened. A controller of its own, signed in as the owner, saves that member and is disposed of
  // at the end of the block.
  setUpShop(freshTerminal());
  {
    auto owner = start(freshTerminal());
    ASSERT_TRUE(owner->authenticateByPin(kOwnerPin));
    ASSERT_TRUE(testing::waitForTask(owner->saveStaffMember({.username = QStringLiteral("nana"),
                                                    .displayName = kLongRecorder,
                                                    .role = UserRole::cashier,
                                                    .pin = QStringLiteral("7531")})))
        << owner->statusMessage().toStdString();
    owner->dispose();
  }
  // The same moment as in open(), so the local day is again 3 March while UTC is still on 2 March.
  clock.set(UtcDateTime::parse(QStringLiteral("2026-03-02T12:30:00.000Z")));
  openWindow(freshTerminal());
  ASSERT_TRUE(controller().authenticateByPin(kOwnerPin));
  settle();
  showTab(6);

  // No categories: an empty drop-down and name; a typed name saves.
  clickEnabled(button(QStringLiteral("goldAddExpenseButton")));
  QPointer<GoldExpenseDialog> expense = shownDialog<GoldExpenseDialog>();
  ASSERT_NE(expense, nullptr);
  EXPECT_EQ(expense->categoryDropDown()->count(), 0);
  EXPECT_EQ(expense->categoryNameField()->text(), QString());
  EXPECT_EQ(expense->recordedByInput()->text(), kOwnerName);
  EXPECT_EQ(expense->dateField()->text(), QStringLiteral("2026-03-03"));
  EXPECT_EQ(expense->businessMonthInput()->text(), QStringLiteral("2026-03"));
  struct Case {
    QString amount;
    QString date;
    int recorder;  // -1: as it stands
    QString expected;
  };
  // There is no category to pick yet, and a typed name is enough. The name and the note stay in
  // place through the refused rows and go into the save that follows them.
  typeInto(expense->categoryNameField(), QStringLiteral("Rent"));
  typeInto(expense->noteField(), QStringLiteral("March shop rent"));
  // Looked up by name, so that the test does not depend on the order of the staff. It must be
  // found: -1 would mean "leave the recorder as it is" in the table.
  const int longRecorder =
      static_cast<int>(itemTexts(expense->recordedByInput()->dropDown()).indexOf(kLongRecorder));
  ASSERT_GE(longRecorder, 0);
  // Each row fails at another point: the amount in the form, the impossible day in the expense
  // itself, and the long name when the expense takes over its recorder, with amount and date valid
  // again.
  forEachCase<Case>(
      {{"-5", "2026-03-03", -1,
        "Fix Velmorant expense validation before saving: Amount cannot be negative for this "
        "Velmorant record."},
       {"150", "2026-02-30", -1, "must be a parseable legacy or ISO-8601 date/time text"},
       {"150", "2026-03-03", longRecorder, "currentUser"}},
      [&](const Case& c) {
        SCOPED_TRACE(c.expected.toStdString());
        typeInto(expense->amountField(), c.amount);
        typeInto(expense->dateField(), c.date);
        if (c.recorder >= 0) chooseByKeys(expense->recordedByInput()->dropDown(), c.recorder);
        clickEnabled(expense->saveButton());
        ASSERT_FALSE(expense.isNull());
        EXPECT_TRUE(bar().contains(c.expected)) << bar().toStdString();
        EXPECT_TRUE(controller().goldExpenses().empty());
      });
  dialogShotAtSizes(QStringLiteral("gold_expense_dialog_failing"));
  // The last row left the long name chosen, so the owner is picked again. The date already holds
  // 2026-03-03 from that row, and the amount is retyped with a comma to show that it is stored as
  // 1500.
  chooseByKeys(expense->recordedByInput()->dropDown(),
               static_cast<int>(itemTexts(expense->recordedByInput()->dropDown()).indexOf(kOwnerName)));
  typeInto(expense->amountField(), QStringLiteral("1,500"));
  clickEnabled(expense->saveButton());
  EXPECT_TRUE(expense.isNull());
  EXPECT_EQ(bar(), QStringLiteral("Expense saved: Rent / 1500.0000. Receipt preview and history are "
                                  "ready."));

  // Categories: refused blank, saved, the same code refused, another case accepted.
  struct CategoryCase {
    QString name;
    QString code;
    QString expected;
    bool saves;
  };
  // Codes are compared exactly as written: a second "FUEL" is refused, while "fuel" is a code of
  // its own. The rows build on each other, since the duplicate needs the row before it.
  forEachCase<CategoryCase>(
      {{"", " ",
        "Fix Velmorant expense category validation before saving: Category name is required "
        "before this Velmorant record can be saved. Category code is required before this "
        "Velmorant record can be saved.",
        false},
       {"Fuel", "FUEL", "Expense category created: Fuel", true},
       {"Fuel again", "FUEL",
        "Fix Velmorant expense category validation before saving: Expense category code already "
        "exists: FUEL",
        false},
       {"Fuel small", "fuel", "Expense category created: Fuel small", true},
       {"Airtime", "AIR", "Expense category created: Airtime", true}},
      [&](const CategoryCase& c) {
        SCOPED_TRACE(c.expected.toStdString());
        clickEnabled(button(QStringLiteral("goldAddExpenseCategoryButton")));
        QPointer<GoldExpenseCategoryDialog> category = shownDialog<GoldExpenseCategoryDialog>();
        ASSERT_NE(category, nullptr);
        typeInto(category->nameField(), c.name);
        typeInto(category->codeField(), c.code);
        clickEnabled(category->saveButton());
        EXPECT_EQ(bar(), c.expected);
        // The dialog closes exactly when the category was saved. After a refusal it stays open,
        // and it is closed by hand below so that the next row gets a new one.
        EXPECT_EQ(category.isNull(), c.saves);
        // One refusal is enough for the pictures, and they have to be taken while the dialog is
        // still open.
        if (!c.saves && c.name == QStringLiteral("Fuel again")) {
          dialogShotAtSizes(QStringLiteral("gold_expense_category_dialog_failing"));
        }
        if (!category.isNull()) category->reject();
        settle();
      });
  EXPECT_EQ(controller().goldExpenseCategories().size(), 3U);

  // The first category stands chosen; a pick replaces a typed name.
  clickEnabled(button(QStringLiteral("goldAddExpenseButton")));
  expense = shownDialog<GoldExpenseDialog>();
  ASSERT_NE(expense, nullptr);
  // Airtime was saved last and stands first, so the drop-down does not follow the order of saving.
  // The preselected name below depends on this.
  EXPECT_EQ(itemTexts(expense->categoryDropDown()),
            (QStringList{"AIR - Airtime", "FUEL - Fuel", "fuel - Fuel small"}));
  EXPECT_EQ(expense->categoryNameField()->text(), QStringLiteral("Airtime"));
  typeInto(expense->categoryNameField(), QStringLiteral("Typed by hand"));
  // One Down from the preselected Airtime to Fuel. The pick overwrites the typed name, so the name
  // follows whichever was used last.
  chooseByKeys(expense->categoryDropDown(), 1);
  EXPECT_EQ(expense->categoryNameField()->text(), QStringLiteral("Fuel"));
  expense->reject();
  settle();
}

TEST_F(GoldMoneyTest, WithNobodySignedInAnExpenseIsRecordedByLocal) {
  open();
  controller().logout();
  settle();
  // Declared before the page so that it outlives it: the page holds a callback that writes to this
  // variable by reference.
  int asked = -1;
  // Built directly on the expenses tab with the same controller, so the test does not depend on
  // what the window shows once nobody is signed in.
  VelmorantNavigationPage standalone(controller(), 6, {}, [&asked](int tab) { asked = tab; });
  standalone.show();
  settle();
  GoldExpenseDialog* dialog = openGoldExpenseDialog(standalone);
  settle();
  EXPECT_EQ(dialog->recordedByInput()->text(), QStringLiteral("LOCAL"));
  dialog->reject();
  settle();
}

// ---- The expenses and capital tabs -------------------------------------------------------------

TEST_F(GoldMoneyTest, TheExpenseTabShowsEmptyToneslistsTheNewest25AndLocksForACashier) {
  open();
  showTab(6);
  EXPECT_EQ(badgeStartingWith(gold(), "Categories ")->label(), QStringLiteral("Categories 0"));
  // Having no categories is a warning, while having no expenses or a total of 0.00 is neutral,
  // though all three are equally empty.
  EXPECT_EQ(badgeStartingWith(gold(), "Categories ")->tone(), StatusTone::warning);
  EXPECT_EQ(badgeStartingWith(gold(), "Expenses ")->tone(), StatusTone::neutral);
  EXPECT_EQ(badgeStartingWith(gold(), "Expense total ")->label(), QStringLiteral("Expense total 0.00"));
  EXPECT_EQ(badgeStartingWith(gold(), "Expense total ")->tone(), StatusTone::neutral);
  const auto* empty = gold()->findChild<EmptyStateView*>();
  ASSERT_NE(empty, nullptr);
  // The other tab's search field may be missing or just hidden; either will do, as long as it does
  // not show here.
  EXPECT_TRUE(gold()->findChild<QWidget*>("gold_capital_search_field") == nullptr ||
              !gold()->findChild<QWidget*>("gold_capital_search_field")->isVisible());
  shotAtSizes(QStringLiteral("gold_expense_tab_empty"));

  controller().upsertGoldExpenseCategory(QStringLiteral("Rent"), QStringLiteral("RNT"));
  double total = 0;
  for (int i = 1; i <= 30; ++i) {
    controller().recordGoldExpense({.categoryName = QStringLiteral("Rent"),
                                    .description = QStringLiteral("Shop rent part %1").arg(i),
                                    .expenseDateText = QStringLiteral("2026-03-03"),
                                    .amount = 10.25 * i});
    // The list holds the newest 25 of 30, numbers 6 to 30, and the total covers what is listed.
    // Those numbers add up to 450, so the total is 450 * 10.25 = 4612.5. A double holds multiples
    // of 10.25 of this size exactly, so the sum needs no tolerance.
    if (i > 5) total += 10.25 * i;
    clock.advanceMicroseconds(1'000'000);
  }
  settle();
  const auto* list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldExpenseList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->view()->count(), 25);
  EXPECT_EQ(badgeStartingWith(gold(), "Expenses ")->label(), QStringLiteral("Expenses 25"));
  EXPECT_EQ(badgeStartingWith(gold(), "Expense total ")->label(),
            "Expense total " + moneyAmountText(total));
  EXPECT_EQ(summaryValue(gold(), "Expense total"), moneyAmountText(total));
  EXPECT_EQ(summaryValue(gold(), "Expense save"), QStringLiteral("Ready"));
  QWidget* top = list->view()->tileAt(0);
  ASSERT_NE(top, nullptr);
  // Number 30 is the newest: 30 * 10.25 = 307.5. No month was given when it was recorded, so the
  // one shown comes from the expense's date.
  EXPECT_EQ(badgeLabels(top), (QStringList{"Amount 307.5000", "Month 2026-03"}));
  EXPECT_EQ(stat(top, "Staff"), kOwnerName);
  EXPECT_NE(top->findChild<QWidget*>("goldExpenseNoteBox"), nullptr);
  shotAtSizes(QStringLiteral("gold_expense_tab_full"), QStringLiteral("goldExpenseList"));

  // A cashier: every add button off, the saves locked.
  controller().logout();
  settle();
  ASSERT_TRUE(controller().authenticateByPin(kCashierPin));
  settle();
  for (int tab : {6, 7}) {
    SCOPED_TRACE(tab);
    showTab(tab);
    QStringList buttons = tab == 6 ? QStringList{"goldAddExpenseCategoryButton", "goldAddExpenseButton"}
                                   : QStringList{"goldAddCapitalButton"};
    for (const QString& name : buttons) {
      ASSERT_NE(button(name), nullptr) << name.toStdString();
      EXPECT_FALSE(button(name)->isEnabled()) << name.toStdString();
      // Clicked directly, since clickEnabled would fail on a disabled button. Qt ignores the click
      // on one, so no dialog may appear.
      QTest::mouseClick(button(name), Qt::LeftButton);
      settle();
      EXPECT_EQ(gold()->openDialog(), nullptr);
    }
    for (const GoldSummaryRow* row : gold()->findChildren<GoldSummaryRow*>()) {
      // The summary's save rows are found by the end of their label, which lets one loop serve
      // both tabs, such as "Expense save" on the expenses tab.
      if (row->label().endsWith(QStringLiteral(" save"))) {
        EXPECT_EQ(row->value(), QStringLiteral("Locked")) << row->label().toStdString();
        EXPECT_EQ(row->tone(), StatusTone::warning);
      }
    }
    const QString ready = tab == 6 ? QStringLiteral("Expense entry ready")
                                   : QStringLiteral("Capital movement ready");
    EXPECT_EQ(badgeStartingWith(gold(), ready)->tone(), StatusTone::warning);
    EXPECT_EQ(badgeStartingWith(gold(), "Expense access checked")->tone(), StatusTone::warning);
    EXPECT_TRUE(badgeLabels(gold()).contains(
        "Expense and capital saves locked until manager permission is granted"));
    shotAtSizes(QStringLiteral("gold_%1_tab_locked").arg(tab == 6 ? "expense" : "capital"));
  }

  // Reached all the same, each save is refused with the permission's words.
  struct Refusal {
    std::function<QPushButton*()> openAndFill;
    QString message;
  };
  forEachCase<Refusal>(
      {{[this] {
          GoldCapitalMovementDialog* dialog = openGoldCapitalMovementDialog(*gold());
          typeInto(dialog->capitalAmountField(), QStringLiteral("100"));
          return dialog->saveButton();
        },
        "Fix Velmorant capital validation before saving: Capital movement save requires Product "
        "edit permission"},
       {[this] {
          GoldExpenseDialog* dialog = openGoldExpenseDialog(*gold());
          // The fields are filled so that the form has nothing to object to and the refusal can
          // come from the permission alone. The category needs no typing, because Rent, the one
          // category, stands chosen.
          typeInto(dialog->amountField(), QStringLiteral("5"));
          typeInto(dialog->noteField(), QStringLiteral("Water"));
          return dialog->saveButton();
        },
        "Fix Velmorant expense validation before saving: Expense save requires Product edit "
        "permission"},
       {[this] {
          GoldExpenseCategoryDialog* dialog = openGoldExpenseCategoryDialog(*gold());
          typeInto(dialog->nameField(), QStringLiteral("Water"));
          typeInto(dialog->codeField(), QStringLiteral("WTR"));
          return dialog->saveButton();
        },
        "Fix Velmorant expense category validation before saving: Expense category save requires "
        "Product edit permission"}},
      [this](const Refusal& c) {
        SCOPED_TRACE(c.message.toStdString());
        settle();
        // The dialog is opened here, when the row runs, and not while the table is being built. It
        // must be closed again below so that the next row can open its own.
        clickEnabled(c.openAndFill());
        EXPECT_EQ(bar(), c.message);
        ASSERT_NE(gold()->openDialog(), nullptr);
        gold()->openDialog()->reject();
        settle();
      });
  // The same counts the owner left behind, 30 expenses and one category, and still no capital
  // state.
  EXPECT_EQ(controller().goldExpenses().size(), 30U);
  EXPECT_EQ(controller().goldExpenseCategories().size(), 1U);
  EXPECT_FALSE(controller().latestGoldCapitalState().has_value());
}

TEST_F(GoldMoneyTest, CtrlFFindsEachTabsSearchAndTheSummaryStandsBesideTheCardFrom1080) {
  open();
  // Ctrl+F finds each tab's own search, though both tabs are one component.
  for (const auto& [tab, field] : {std::pair{5, "gold_payment_search_field"},
                                   std::pair{6, "gold_expense_search_field"},
                                   std::pair{7, "gold_capital_search_field"}}) {
    showTab(tab);
    // The key goes to whichever widget has the focus, as it would for a person, and not to the
    // search field, so the shortcut itself has to find its way there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(field));
  }
  // One pixel on either side of the point where the summary moves beside the card. It is the width
  // of the tab's body that decides, not that of the window.
  for (const int width : {1079, 1080}) {
    SCOPED_TRACE(width);
    // The window's width that gives the tab's body exactly `width`.
    int body = 0;
    // Each round widens or narrows the window by what the body still lacks: a body of 900 aiming
    // at 1079 adds 179. What surrounds the body may change size as well, so one round may not hit
    // the width, and up to four are allowed. Starting from 0 makes sure that at least one round
    // runs.
    for (int round = 0; round < 4 && body != width; ++round) {
      auto* columns = gold()->findChild<GoldWorkflowColumns*>();
      ASSERT_NE(columns, nullptr);
      window->resize(window->width() + width - columns->width(), 768);
      settle();
      body = gold()->findChild<GoldWorkflowColumns*>()->width();
    }
    // If the exact width was not reached, the check below would say nothing about the boundary, so
    // the test stops here.
    ASSERT_EQ(body, width);
    EXPECT_EQ(gold()->findChild<GoldWorkflowColumns*>()->box()->isWide(), width >= 1080);
  }
}

}  // namespace
}  // namespace velmorant
