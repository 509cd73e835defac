// The controller's gold writes on a real shop database: what one save
// stores, the checks that refuse a save before anything is stored, the
// defaults it fills in, the masters, the permission decisions the writes
// carry and the stock and capital check of a sale.

#include "controller_gold_test_support.h"

#include "data_local/gold/gold_daos.h"
#include "gold_domain/selling/gold_selling_domain_service.h"
#include "providers/gold/velmorant_selling_constraint_snapshot.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldControllerTest;

// Drives the controller's gold saves and compares what the database, the audit trail, the sync
// queue and the status message hold before and after. The fixture supplies the controller and a
// clock the tests set by hand, while `Access` reaches the store, the session state and the
// permission decision behind the public calls. Many tests take `rowCounts` first, run a save
// inside `failureOf`, then compare the counts, so setup must be done before the first count. The
// two helpers find the audit details and the queued tasks that belong to one record id.
class ControllerGoldWrites : public GoldControllerTest {
 protected:
  // The details of the audit event a gold write stored for `recordId`.
  JsonMap writeAuditDetails(const QString& recordId) {
    // The first matching event wins, so this suits records saved once. The prefix test leaves out
    // events of other kinds, such as "access.denied".
    for (const AuditEvent& event : auditEvents(*controller)) {
      if (event.entityId == recordId && event.eventType.startsWith(u"velmorant.")) {
        return detailsOf(event);
      }
    }
    // A missing event marks the test as failed but does not stop it; the empty object gives the
    // caller something to read from.
    ADD_FAILURE() << "no audit event for " << recordId.toStdString();
    return JsonMap::object();
  }

  // Every task queued for the record.
  std::vector<SyncTask> tasksOf(const QString& recordId) {
    // Matches on the entity id alone, whatever the task's entity type or state, so several tasks
    // for one record are counted together.
    std::vector<SyncTask> tasks;
    for (const SyncTask& task : Access::store(*controller).getAllSyncTasks()) {
      if (task.entityId() == recordId) tasks.push_back(task);
    }
    return tasks;
  }
};

// One case per kind of save. The row growth is compared as a whole map, so a save that also
// touched an unlisted table would fail here.
TEST_F(ControllerGoldWrites, EachSaveStoresItsRowOneAuditEventAndItsTasks) {
  struct Case {
    const char* name;
    // Setup that must not count as part of the save; it runs before the first row count.
    std::function<void(ControllerGoldWrites&)> before;
    // Saves and returns the stored id and the status text it should show.
    std::function<std::pair<QString, QString>(VelmorantController&)> save;
    // Expected growth per table. A table that is not named must keep its row count.
    std::map<std::string, std::int64_t> changed;
    // Tasks carrying the saved record's own id. Buys, sales, payments, expenses and capital queue
    // two; customers, suppliers and categories queue one.
    std::size_t tasks;
  };
  // Shared by the cases whose save needs no earlier stock or capital.
  const auto nothing = [](ControllerGoldWrites&) {};
  forEachCase<Case>(
      {
          {"buy",
           nothing,
           [](VelmorantController& c) {
             // The expected amount comes from the stored draft's own calculation, so this case
             // checks how the status is put together and not the arithmetic behind it.
             const auto record = c.recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
             return std::pair(record.id, QStringLiteral("Buying saved: R-1 / ") +
                                             record.draft.calculation().amountDisplay() +
                                             QStringLiteral(". Receipt options are ready."));
           },
           {{"audit_events", 1}, {"gold_buying_transactions", 1}, {"sync_tasks", 2}},
           2},
          {"sale",
           [this](ControllerGoldWrites&) { stockAndCapital(); },
           [](VelmorantController& c) {
             // Ten grams need stock and capital behind them; without the setup step this save
             // would be refused and no row stored.
             const auto record = c.recordGoldSellingTransaction(sellForm(10));
             return std::pair(record.id, QStringLiteral("Selling saved: S-010 / ") +
                                             record.draft.calculation().amountDisplay() +
                                             QStringLiteral(". Receipt options are ready."));
           },
           {{"audit_events", 1}, {"gold_selling_transactions", 1}, {"sync_tasks", 2}},
           2},
          {"payment",
           nothing,
           [](VelmorantController& c) {
             // The status shows the amount with four decimals, 300.0000, whatever the form's
             // number looked like.
             const auto record = c.recordGoldAccountMovement(paymentForm());
             return std::pair(record.id, QStringLiteral("Payment saved: Customer payment workflow "
                                                        "/ 300.0000. Receipt review is ready."));
           },
           {{"audit_events", 1}, {"gold_account_movements", 1}, {"sync_tasks", 2}},
           2},
          {"expense",
           nothing,
           [](VelmorantController& c) {
             // 12.5 goes in and 12.5000 is shown, the same four decimals as for a payment.
             const auto record =
                 c.recordGoldExpense(expenseForm(QStringLiteral("Utilities"), 12.5));
             return std::pair(record.id,
                              QStringLiteral("Expense saved: Utilities / 12.5000. Receipt "
                                             "preview and history are ready."));
           },
           {{"audit_events", 1}, {"gold_expenses", 1}, {"sync_tasks", 2}},
           2},
          {"opening capital",
           nothing,
           [](VelmorantController& c) {
             // Opening capital adds a state row and no movement row, unlike the added capital in
             // the next case.
             const auto record = c.recordGoldCapitalMovement(openingCapitalForm(5000));
             return std::pair(record.id,
                              QStringLiteral("Capital movement saved: opening capital / current "
                                             "capital 5000.0000. History, reports, backup and "
                                             "sync are ready."));
           },
           {{"audit_events", 1}, {"gold_capital_state", 1}, {"sync_tasks", 2}},
           2},
          {"capital added",
           nothing,
           [](VelmorantController& c) {
             // Added capital writes two gold rows, the movement and a new capital state, yet still
             // one audit event and two tasks.
             const auto record = c.recordGoldCapitalMovement(capitalAdditionForm());
             return std::pair(record.id,
                              QStringLiteral("Capital movement saved: added capital / current "
                                             "capital 5600.0000. History, reports, backup and "
                                             "sync are ready."));
           },
           {{"audit_events", 1},
            {"gold_capital_movements", 1},
            {"gold_capital_state", 1},
            {"sync_tasks", 2}},
           2},
          {"customer",
           nothing,
           [](VelmorantController& c) {
             // The code and the name are given with blanks around them; the status shows the name
             // trimmed.
             const auto record = c.upsertGoldCustomerMaster(
                 customerForm(QStringLiteral(" C-001 "), QStringLiteral(" Ama Mensah ")));
             return std::pair(record.id, QStringLiteral("Velmorant customer created: Ama Mensah"));
           },
           {{"audit_events", 1}, {"gold_customers", 1}, {"sync_tasks", 1}},
           1},
          {"supplier",
           nothing,
           [](VelmorantController& c) {
             // A master save queues a single task, where the money and stock records above queue
             // two.
             const auto record = c.upsertGoldSupplierMaster(
                 supplierForm(QStringLiteral("S-010"), QStringLiteral("Kumasi Refiners")));
             return std::pair(record.id,
                              QStringLiteral("Velmorant supplier created: Kumasi Refiners"));
           },
           {{"audit_events", 1}, {"gold_suppliers", 1}, {"sync_tasks", 1}},
           1},
          {"expense category",
           nothing,
           [](VelmorantController& c) {
             // Categories take plain texts instead of a form. The blanks around " Utilities " are
             // gone in the status.
             const auto record =
                 c.upsertGoldExpenseCategory(QStringLiteral(" Utilities "), QStringLiteral("UT"));
             return std::pair(record.id, QStringLiteral("Expense category created: Utilities"));
           },
           {{"audit_events", 1}, {"gold_expense_categories", 1}, {"sync_tasks", 1}},
           1},
      },
      [&](const Case& c) {
        // Names the case in any failure message, since the expectations below are shared by all of
        // them.
        SCOPED_TRACE(c.name);
        c.before(*this);
        // Counted after the setup, so the buy and the capital made ready for the sale are not
        // taken for rows of the sale itself.
        const auto before = rowCounts(*controller);
        const auto [id, status] = c.save(*controller);
        EXPECT_EQ(changedRows(before, rowCounts(*controller)), c.changed);
        // Read together with the table growth this ties the tasks to the record: a buy adds two
        // rows to sync_tasks and two tasks carry its id, so neither belongs to something else.
        EXPECT_EQ(tasksOf(id).size(), c.tasks);
        EXPECT_EQ(controller->statusMessage(), status);
      });
}

// Checks the returned record field by field against the terminal's sync context, then against the
// same record read back through the controller.
TEST_F(ControllerGoldWrites, ARecordIsStoredInTheTerminalsScopeUnderAnIdOfItsOwnTexts) {
  // Taken before the save and compared with `createdAt` afterwards; the two are equal because the
  // test clock moves only when a test moves it.
  const UtcDateTime now = clock.now();
  const auto record = controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
  const SyncContext& scope = controller->syncContext();
  // The reference goes into the id in lower case with its hyphen turned into an underscore, R-1
  // becoming r_1. Only the prefix and this middle part are checked; the rest of the id is left
  // open.
  EXPECT_TRUE(record.id.startsWith(u"gold_buying_") &&
              record.id.contains(u"_r_1_c_001_customergold_"))
      << record.id.toStdString();
  EXPECT_EQ(record.tenantId, scope.tenantId);
  EXPECT_EQ(record.storeId, scope.storeId);
  EXPECT_EQ(record.branchId, scope.branchId);
  EXPECT_EQ(record.deviceId, scope.deviceId);
  EXPECT_EQ(record.createdAt, now);
  EXPECT_EQ(record.businessDate, QStringLiteral("2026-03-02"));
  // Whole-record equality: what the save returns must be what a later read gives, with no field
  // lost or changed on its way through the database. It is the only buy here, so `front()` is
  // unambiguous.
  EXPECT_EQ(controller->goldBuyingTransactions().front(), record);
  // The buy's payload hash names the scope, the record and the write time.
  EXPECT_EQ(Access::goldPayloadHashText(*controller, record.id, now),
            QStringLiteral("v4c01:") + scope.tenantId + u':' + scope.storeId + u':' +
                scope.branchId + u':' + scope.deviceId + u':' + record.id + u':' +
                now.toIsoString());
}

// Each group of cases starts with several blank fields and fills them in one at a time. The first
// failure reported then shows the order of the checks: with code, name, reference and date all
// blank, a buy complains about the code.
TEST_F(ControllerGoldWrites, RequiredTextsAreCheckedInOrderAndARefusedSaveStoresNothing) {
  // These four saves occupy R-1, C-001, S-010 and UT, which the duplicate cases below run into.
  // They come before the row counts are taken.
  controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
  controller->upsertGoldCustomerMaster(
      customerForm(QStringLiteral("C-001"), QStringLiteral("Ama")));
  controller->upsertGoldSupplierMaster(
      supplierForm(QStringLiteral("S-010"), QStringLiteral("Kofi")));
  controller->upsertGoldExpenseCategory(QStringLiteral("Utilities"), QStringLiteral("UT"));
  // Two spaces instead of an empty text, so the cases also show that whitespace counts as missing.
  const QString blank = QStringLiteral("  ");

  struct Case {
    std::function<void(VelmorantController&)> save;
    // The text `failureOf` gives. For a rejected argument this is "argument" and the argument's
    // name; otherwise it is the full message.
    QString failure;
  };
  // Builds a save from an otherwise valid buy with the unused reference R-2, so what `change` does
  // is the only reason to refuse it. The returned function copies `change`, because the parameter
  // refers to a temporary that is gone by the time the case runs.
  const auto buy = [](const std::function<void(GoldBuyingTransactionForm&)>& change) {
    return [change](VelmorantController& c) {
      GoldBuyingTransactionForm form = buyForm(QStringLiteral("R-2"));
      change(form);
      c.recordGoldBuyingTransaction(form);
    };
  };
  // No capital is recorded in this test, so a sale reaching the stock and capital check would fail
  // with that text instead. The messages expected below therefore also show that the required
  // texts are checked earlier.
  const auto sell = [](const std::function<void(GoldSellingTransactionForm&)>& change) {
    return [change](VelmorantController& c) {
      GoldSellingTransactionForm form = sellForm(5);
      change(form);
      c.recordGoldSellingTransaction(form);
    };
  };
  // Same pattern for payments: a valid form, one change, one save.
  const auto pay = [](const std::function<void(GoldAccountMovementForm&)>& change) {
    return [change](VelmorantController& c) {
      GoldAccountMovementForm form = paymentForm();
      change(form);
      c.recordGoldAccountMovement(form);
    };
  };
  // The category name is typed text here; the "Utilities" master saved above has the same name.
  const auto expense = [](const std::function<void(GoldExpenseForm&)>& change) {
    return [change](VelmorantController& c) {
      GoldExpenseForm form = expenseForm(QStringLiteral("Utilities"), 10);
      change(form);
      c.recordGoldExpense(form);
    };
  };
  forEachCase<Case>(
      {
          {buy([&](auto& f) {
             // All four fields are blank at once, yet only the customer code is reported, because
             // checking stops at the first fault.
             f.customerCode = f.customerName = f.receiptReference = f.transactionAtText = blank;
           }),
           "Velmorant buying CustomerCode is required."},
          {buy([&](auto& f) { f.customerName = f.receiptReference = blank; }),
           "Velmorant buying CustomerName is required."},
          {buy([&](auto& f) { f.receiptReference = blank; }),
           "Velmorant buying RefNo is required."},
          {buy([&](auto& f) { f.receiptReference = QStringLiteral("R-1"); }),
           "Velmorant buying RefNo already exists: R-1"},
          {buy([&](auto& f) { f.receiptReference = QStringLiteral(" R-1\t"); }),
           "Velmorant buying RefNo already exists: R-1"},
          // The buy's date is the buying input's to check.
          {buy([&](auto& f) { f.transactionAtText = blank; }), "argument transactionAtText"},
          {buy([&](auto& f) { f.grossWeightGrams = -1; }), "argument grossWeightGrams"},
          {sell([&](auto& f) { f.supplierCode = f.supplierName = f.transactionAtText = blank; }),
           "Velmorant selling SupplierCode is required."},
          {sell([&](auto& f) { f.supplierName = f.transactionAtText = blank; }),
           "Velmorant selling SupplierName is required."},
          {sell([&](auto& f) { f.transactionAtText = blank; }),
           "Velmorant selling mDate is required."},
          {pay([&](auto& f) { f.partyCode = f.partyName = f.movementAtText = blank; }),
           "Velmorant payment/debit party code is required."},
          {pay([&](auto& f) { f.partyName = f.movementAtText = blank; }),
           "Velmorant payment/debit party name is required."},
          {pay([&](auto& f) { f.movementAtText = blank; }), "Payment date is required."},
          {pay([&](auto& f) {
             // This type needs a stated balance and the payment form carries none. The refusal
             // names the argument, so it comes from the movement's own rules and not from the
             // required-text checks.
             f.movementType = GoldAccountMovementType::customerCreditEditOrDebitEdit;
           }),
           "argument explicitBalanceAfter"},
          {expense([&](auto& f) { f.categoryName = f.description = f.expenseDateText = blank; }),
           "Expense category is required."},
          {expense([&](auto& f) { f.description = f.expenseDateText = blank; }),
           "Expense note is required."},
          {expense([&](auto& f) { f.expenseDateText = blank; }), "Expense date is required."},
          {[&](VelmorantController& c) {
             // The other fields keep their valid values, leaving the date as the single fault.
             GoldCapitalMovementForm form = capitalAdditionForm();
             form.movementDateText = blank;
             c.recordGoldCapitalMovement(form);
           },
           "Capital movement date is required."},
          {[&](VelmorantController& c) { c.upsertGoldCustomerMaster(customerForm(blank, blank)); },
           "Velmorant customer code is required."},
          {[&](VelmorantController& c) {
             // C-002 is not taken, so the blank name is the only thing left to refuse.
             c.upsertGoldCustomerMaster(customerForm(QStringLiteral("C-002"), blank));
           },
           "Velmorant customer name is required."},
          {[&](VelmorantController& c) {
             // Customer codes are compared without regard to case: c-001 collides with the stored
             // C-001. The message repeats the code as it was typed.
             c.upsertGoldCustomerMaster(customerForm(QStringLiteral("c-001"), QStringLiteral("B")));
           },
           "Velmorant customer code already exists: c-001"},
          {[&](VelmorantController& c) { c.upsertGoldSupplierMaster(supplierForm(blank, blank)); },
           "Velmorant supplier code is required."},
          {[&](VelmorantController& c) {
             // A free code again, so that the blank name decides the outcome.
             c.upsertGoldSupplierMaster(supplierForm(QStringLiteral("S-011"), blank));
           },
           "Velmorant supplier name is required."},
          {[&](VelmorantController& c) {
             // Supplier codes ignore case in the same way as customer codes, so s-010 meets S-010.
             c.upsertGoldSupplierMaster(supplierForm(QStringLiteral("s-010"), QStringLiteral("B")));
           },
           "Velmorant supplier code already exists: s-010"},
          {[&](VelmorantController& c) { c.upsertGoldExpenseCategory(blank, blank); },
           "Expense category name is required."},
          {[&](VelmorantController& c) {
             // With the name given, the blank code is the next thing reported, which puts the name
             // check first.
             c.upsertGoldExpenseCategory(QStringLiteral("Rent"), blank);
           },
           "Expense category code is required."},
          {[&](VelmorantController& c) {
             // The code is trimmed before it is compared and reported, so " UT " becomes UT and
             // collides with the stored category.
             c.upsertGoldExpenseCategory(QStringLiteral("Rent"), QStringLiteral(" UT "));
           },
           "Expense category code already exists: UT"},
          // The category's own length check.
          {[&](VelmorantController& c) {
             // This code has 19 characters and is not a duplicate, so it passes the controller's
             // own checks and is turned down when the category value is built.
             c.upsertGoldExpenseCategory(QStringLiteral("Rent"),
                                         QStringLiteral("CODE-LONGER-THAN-12"));
           },
           "argument legacyCategoryCode"},
      },
      [&](const Case& c) {
        const auto before = rowCounts(*controller);
        // A refused save must leave the last successful message standing; the failure reaches the
        // caller as an exception and not as a status.
        const QString status = controller->statusMessage();
        EXPECT_EQ(failureOf([&] { c.save(*controller); }), c.failure);
        // The counts include audit_events and sync_tasks, so these refusals leave no audit event
        // either. A refusal for lack of permission differs: it does add one.
        EXPECT_EQ(rowCounts(*controller), before);
        EXPECT_EQ(controller->statusMessage(), status);
      });
}

// Reference checks look at one store's buys, count reversed ones as still holding their reference,
// and tell upper from lower case.
TEST_F(ControllerGoldWrites, AReferenceCountsOnlyInItsOwnScopeReversedBuysIncluded) {
  // Writes rows straight into the store, past the controller's checks, which allows states that
  // the public saves would not produce in this test.
  testing::GoldLedgerFixture ledger(Access::store(*controller));
  testing::GoldRowScope otherStore = rowScope();
  // Same tenant, different store: one differing part of the scope is enough to keep the references
  // apart.
  otherStore.storeId = QStringLiteral("store_other");
  auto elsewhere = testing::goldBuyingRecord(QStringLiteral("buy-elsewhere"), otherStore,
                                             {.legacyPartyCode = QStringLiteral("C-9"),
                                              .partyDisplayName = QStringLiteral("Yaw"),
                                              .grossWeightGrams = 5,
                                              .buyRate = 5000,
                                              .transactionAtText = QStringLiteral("2026-03-01"),
                                              .legacyReceiptRefNo = QStringLiteral("R-7"),
                                              .paymentMode = QStringLiteral("CASH")},
                                             clock.now());
  ledger.insert(elsewhere);
  // R-7 exists already, but in store_other, so this store may use it too.
  EXPECT_NO_THROW(controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-7"))));

  // Copied from the other store's row, then given an id of its own and moved back into this
  // terminal's scope; without the move its reference would not count here.
  auto reversed = elsewhere;
  reversed.id = QStringLiteral("buy-reversed");
  reversed.tenantId = rowScope().tenantId;
  reversed.storeId = rowScope().storeId;
  reversed.isReversed = true;
  // Takes over the draft of the buy just saved, which carries the reference R-7. The column update
  // below replaces it, so the reversed row ends up as the sole holder of R-8.
  reversed.draft = controller->goldBuyingTransactions().front().draft;
  ledger.insert(reversed);
  ledger.setColumn("gold_buying_transactions", reversed.id, "legacy_receipt_ref_no",
                   SqlValue(std::string("R-8")));
  // Only the reversed buy holds R-8, so this refusal shows that a reversal does not free a
  // reference for reuse.
  EXPECT_EQ(
      failureOf([&] { controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-8"))); }),
      QStringLiteral("Velmorant buying RefNo already exists: R-8"));
  // Another letter case is another reference.
  EXPECT_NO_THROW(controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("r-8"))));
}

// Uses three forms of blank, namely spaces, an empty text and a tab, one for each kind of record
// that has a payment mode.
TEST_F(ControllerGoldWrites, BlankPaymentModesAreStoredAsCash) {
  // Needed for the sale, which is refused without stock and capital.
  stockAndCapital();
  GoldBuyingTransactionForm buy = buyForm(QStringLiteral("R-1"));
  buy.paymentMode = QStringLiteral("  ");
  GoldSellingTransactionForm sale = sellForm(5);
  sale.paymentMode = QString();
  GoldAccountMovementForm payment = paymentForm();
  payment.paymentMode = QStringLiteral("\t");
  // The id is kept because the setup stored a buy as well; the list holds more than one, and its
  // first entry need not be this one.
  const QString buyId = controller->recordGoldBuyingTransaction(buy).id;
  controller->recordGoldSellingTransaction(sale);
  controller->recordGoldAccountMovement(payment);

  // As read back from the store.
  for (const auto& stored : controller->goldBuyingTransactions()) {
    if (stored.id == buyId) {
      EXPECT_EQ(stored.draft.input().paymentMode(), QStringLiteral("CASH"));
    }
  }
  // The setup makes no sale and no payment, so the first entry of each list is the one saved
  // above.
  EXPECT_EQ(controller->goldSellingTransactions().front().draft.input().paymentMode(),
            QStringLiteral("CASH"));
  EXPECT_EQ(controller->goldAccountMovements().front().draft.input().paymentMode(),
            QStringLiteral("CASH"));
}

// A blank month label is filled from the UTC date of the save, here February, although the
// terminal's own calendar has moved on to March.
TEST_F(ControllerGoldWrites,
       ExpensesAndCapitalTakeTheOperatorAndTheUtcMonthOfTheSaveWhenLeftBlank) {
  // The evening of 28 February in UTC is already 1 March on this terminal.
  clock.set(UtcDateTime::fromUtcFields(2026, 2, 28, 12, 0));
  struct Case {
    std::optional<QString> operatorName;  // none: nobody's name is known
    QString currentUser;
    QString monthLabel;
    QString storedUser;
    QString storedMonth;
  };
  // The first case falls back to the signed-in operator's display name. The second has a blank
  // display name too and ends at LOCAL. In the third the typed values win and are merely trimmed,
  // " Esi " becoming Esi and "Feb " staying Feb instead of 2026-02.
  forEachCase<Case>({{QStringLiteral("Test owner"), QStringLiteral(" "), QString(),
                      QStringLiteral("Test owner"), QStringLiteral("2026-02")},
                     {QStringLiteral("  "), QString(), QStringLiteral("  "),
                      QStringLiteral("LOCAL"), QStringLiteral("2026-02")},
                     {QStringLiteral("Test owner"), QStringLiteral(" Esi "), QStringLiteral("Feb "),
                      QStringLiteral("Esi"), QStringLiteral("Feb")}},
                    [&](const Case& c) {
                      // Changes the signed-in user in place, so role and permissions stay as they
                      // were and only the name varies between cases.
                      Access::state(*controller).currentUser->displayName =
                          c.operatorName.value_or(QString());
                      GoldExpenseForm form = expenseForm(QStringLiteral("Rent"), 50);
                      form.currentUser = c.currentUser;
                      form.legacyMonthLabel = c.monthLabel;
                      const auto stored = controller->recordGoldExpense(form);
                      EXPECT_EQ(stored.draft.input().currentUser(), c.storedUser);
                      EXPECT_EQ(stored.draft.input().legacyMonthLabel(), c.storedMonth);
                      // The three expenses share category and amount; moving the clock gives each
                      // save a time of its own.
                      clock.advanceSeconds(1);
                    });

  // Capital follows the same month rule. The clock has moved by three seconds and still stands on
  // 28 February in UTC.
  GoldCapitalMovementForm capital = openingCapitalForm(1000);
  capital.legacyMonthLabel = QString();
  EXPECT_EQ(controller->recordGoldCapitalMovement(capital).draft.input().legacyMonthLabel(),
            QStringLiteral("2026-02"));
}

// An id on the form makes the save an update; without one it is a creation, and its code must be
// free. The test goes through both and then reads the audit trail left behind.
TEST_F(ControllerGoldWrites, ACustomerIsUpdatedUnderItsOwnIdAndKeepsItsCreationTime) {
  const UtcDateTime created = clock.now();
  const auto first = controller->upsertGoldCustomerMaster(
      customerForm(QStringLiteral("C-001"), QStringLiteral("Ama")));
  // Puts a minute between the saves, so a creation time taken from the update by mistake would
  // differ from `created`.
  clock.advanceSeconds(60);

  // Edited by id, with its own code in another case and blanks.
  GoldCustomerMasterForm edit =
      customerForm(QStringLiteral(" c-001 "), QStringLiteral("Ama Mensah"));
  // The id marks this as an edit of the same customer, which is why its own code, though equal
  // apart from case and blanks, is not reported as a duplicate.
  edit.customerId = first.id;
  edit.isTerminated = true;
  const auto updated = controller->upsertGoldCustomerMaster(edit);
  EXPECT_EQ(updated.id, first.id);
  EXPECT_EQ(updated.createdAt, created);
  // The write service stamps the save (never before the clock).
  EXPECT_GE(updated.updatedAt, clock.now());
  // Strictly later than the first save, which shows that the update carries a new stamp and not
  // the old one.
  EXPECT_GT(updated.updatedAt, first.updatedAt);
  // The code is stored as typed after trimming, so the edit turns C-001 into c-001; ignoring case
  // applies to the comparison, not to what is kept.
  EXPECT_EQ(updated.customer.legacyCustomerCode(), QStringLiteral("c-001"));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Velmorant customer updated: Ama Mensah"));
  // Must stop the test if it fails, because the next line reads the first entry and an empty list
  // has none.
  ASSERT_EQ(controller->goldCustomerMasters().size(), 1U);
  EXPECT_EQ(controller->goldCustomerMasters().front().createdAt, created);

  // Saved again without an id, by its code: the same customer.
  clock.advanceSeconds(60);
  // Without an id this counts as a new customer. C-001 meets the stored c-001 when case is
  // ignored, so the save is refused and does not turn into an update.
  EXPECT_EQ(failureOf([&] {
              controller->upsertGoldCustomerMaster(
                  customerForm(QStringLiteral("C-001"), QStringLiteral("Ama M.")));
            }),
            QStringLiteral("Velmorant customer code already exists: C-001"));

  // Read after the refused save on purpose: exactly one created and one updated event shows that
  // the refusal left no trace in the audit.
  const auto events = auditEvents(*controller);
  std::vector<QString> types;
  for (const AuditEvent& event : events) {
    if (event.entityType == u"gold_customer") types.push_back(event.eventType);
  }
  EXPECT_EQ(types, (std::vector<QString>{QStringLiteral("velmorant.customer.created"),
                                         QStringLiteral("velmorant.customer.updated")}));
  // The last event is the update, since the refused save added none. Its details hold the trimmed
  // code and the new name and flag, not the values of the first save.
  EXPECT_EQ(detailsOf(events.back()),
            JsonMap::parse(R"({"legacyCustomerCode": "c-001", "displayName": "Ama Mensah",
                               "terminated": true, "scope":
                               "v14ag-service-master-write-with-atomic-audit-and-pending-sync"})"));
  // The earlier save's task still waiting is replaced by the update's.
  EXPECT_EQ(liveTasks(*controller, QStringLiteral("gold_customer")).size(), 1U);
}

// An edit has to start from the stored row. Values built from the form alone would reset the
// bridge id and the sync version, which this test sets to something recognisable first.
TEST_F(ControllerGoldWrites, ASupplierEditedByIdKeepsItsLinksAndSyncVersion) {
  const auto first = controller->upsertGoldSupplierMaster(
      supplierForm(QStringLiteral("S-010"), QStringLiteral("Kofi")));
  // A supplier created on this terminal starts with the version "local"; the 42 set below stands
  // apart from it.
  EXPECT_EQ(first.syncVersion, QStringLiteral("local"));
  // A supplier linked elsewhere: its bridge and version stay through an edit.
  auto linked = first;
  // Both values go in through the store and not through the controller, so the edit meets them as
  // existing data.
  linked.velmorantPartyBridgeId = QStringLiteral("bridge-1");
  linked.syncVersion = QStringLiteral("42");
  Access::store(*controller).upsertGoldSupplier(linked);
  clock.advanceSeconds(5);

  // The code changes as well, from S-010 to S-011. The row is found by its id, so a new code does
  // not make a new supplier.
  GoldSupplierMasterForm edit = supplierForm(QStringLiteral("S-011"), QStringLiteral("Kofi Ltd"));
  edit.supplierId = first.id;
  const auto updated = controller->upsertGoldSupplierMaster(edit);
  EXPECT_EQ(updated.id, first.id);
  // The bridge id was in the stored row and not set on the edit form, so it can only have been
  // carried over.
  EXPECT_EQ(updated.velmorantPartyBridgeId, QStringLiteral("bridge-1"));
  EXPECT_EQ(updated.syncVersion, QStringLiteral("42"));
  EXPECT_EQ(updated.createdAt, first.createdAt);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Velmorant supplier updated: Kofi Ltd"));
}

// Category codes are compared exactly, unlike customer and supplier codes: the second save would
// be refused if case were ignored.
TEST_F(ControllerGoldWrites, CategoryCodesDifferingOnlyInCaseAreTwoCategories) {
  controller->upsertGoldExpenseCategory(QStringLiteral("Utilities"), QStringLiteral("ut"));
  controller->upsertGoldExpenseCategory(QStringLiteral("Transport"), QStringLiteral("UT"));
  std::vector<QString> codes;
  for (const auto& category : controller->goldExpenseCategories()) {
    codes.push_back(category.category.legacyCategoryCode());
  }
  // UT was saved second and is listed first, so the list is not in the order of the saves.
  EXPECT_EQ(codes, (std::vector<QString>{QStringLiteral("UT"), QStringLiteral("ut")}));
}

// The same stock and capital rules are reached in two ways: the save throws when they fail, while
// the check returns a result and writes the status message.
TEST_F(ControllerGoldWrites, ABlockedSaleStoresNothingAndTheCheckAloneOnlySaysSo) {
  const GoldSellingTransactionForm form = sellForm(10);
  const auto before = rowCounts(*controller);
  // All three reasons are reported together and in this order: no buying row, too little stock, no
  // capital state. Here the request is 10.000 g against 0.000 g.
  const QString blocked = QStringLiteral(
      "Cannot save selling before at least one buying inventory source row exists. Requested "
      "WGrms 10.000 exceeds available observed stock 0.000. Capital state is not initialized "
      "before selling.");
  // The save says "failed" before the reasons and the check below says "blocked"; the reasons
  // themselves are the same text.
  EXPECT_EQ(failureOf([&] { controller->recordGoldSellingTransaction(form); }),
            QStringLiteral("Velmorant selling stock/capital validation failed: ") + blocked);
  EXPECT_EQ(rowCounts(*controller), before);

  // Prepared directly by the domain service, because the check takes a draft and not a form.
  // Weight and supplier match the refused sale, so both routes judge the same request.
  const GoldSellingTransactionDraft draft = GoldSellingDomainService::prepare(
      GoldSellingInput({.legacySupplierCode = QStringLiteral("S-010"),
                        .partyDisplayName = QStringLiteral("Kumasi Refiners"),
                        .grossWeightGrams = 10,
                        .waterDeduction = 0.75,
                        .sellRate = 5600,
                        .transactionAtText = QStringLiteral("2026-03-02"),
                        .paymentMode = QStringLiteral("CASH")}));
  const VelmorantSellingConstraintCheck check =
      controller->validateGoldSellingConstraintsForDraft(draft);
  // A blocked draft is an ordinary result here, with no exception to catch; callers have to look
  // at `blocked()`.
  EXPECT_TRUE(check.blocked());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Velmorant selling stock/capital validation blocked: ") + blocked);
  // The check alone writes nothing, not even an audit event.
  EXPECT_EQ(rowCounts(*controller), before);

  // With capital and 12.5 g bought, 10 g may be sold.
  stockAndCapital();
  EXPECT_FALSE(controller->validateGoldSellingConstraintsForDraft(draft).blocked());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Velmorant selling stock/capital validation passed."));
  // Still the full 12.5 g after a passed check for 10 g: checking reserves nothing, and only a
  // saved sale lowers the stock.
  EXPECT_EQ(controller->goldSellingConstraintSnapshot().availableObservedGrams(), 12.5);
}

// Sums of doubles can end slightly below the true stock, which would block a sale of the last
// grams. The cases pin the limit at one milligram: exactly the rest is sold, 0.001 g more is
// refused.
TEST_F(ControllerGoldWrites, TheLastGramsInStockCanBeSoldAndOneMilligramMoreIsRefused) {
  struct Case {
    const char* name;
    std::vector<double> buys;
    std::vector<double> sales;
    // Worked out in decimals: 390.50 + 294.68 = 685.18, less 344.14 leaves 341.04. In the second
    // case 22.88 - 6.76 leaves 16.12.
    double left;  // what the stock holds afterwards, to the milligram
  };
  // Numbers the databases, stock1 and stock2, so the stock of one case cannot count towards the
  // next.
  int shop = 0;
  forEachCase<Case>(
      {
          // 685.18 - 344.14 is 341.03999999999996 between doubles.
          {"two buys and a sale", {390.50, 294.68}, {344.14}, 341.04},
          // Bought 22.88, sold 6.76: 16.119999999999997 between doubles.
          {"many small buys and sales",
           {1.77, 3.09, 4.6, 1.77, 4.63, 2.77, 1.63, 1.65, 0.97},
           {0.33, 0.53, 2.1, 2.99, 0.57, 0.24},
           16.12},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        auto shopController = start({}, QStringLiteral("stock%1").arg(++shop));
        VelmorantController& shopFront = *shopController;
        // This controller is a new one with its own session, and saves need an operator with the
        // product edit permission.
        signIn(shopFront, UserRole::owner);
        // Ample capital, so that a refusal below can come from the stock and from nothing else.
        shopFront.recordGoldCapitalMovement(openingCapitalForm(1000000));
        int reference = 0;
        for (const double grams : c.buys) {
          // References must differ within a store, so they are counted up: the nine small buys
          // become R-1 to R-9.
          GoldBuyingTransactionForm buy = buyForm(QStringLiteral("R-%1").arg(++reference));
          buy.grossWeightGrams = grams;
          // Scaled with the weight to keep the ratio constant; 390.50 g gets 23.43. A fixed
          // deduction would give each buy another density.
          buy.waterDeduction = grams * 0.06;  // the density of the fixture's buy
          shopFront.recordGoldBuyingTransaction(buy);
        }
        for (const double grams : c.sales) shopFront.recordGoldSellingTransaction(sellForm(grams));

        // One milligram more than the stock is refused, as the stock states it.
        const auto before = rowCounts(shopFront);
        // Three decimals, as in the refusal text: 341.040 in stock against 341.041 requested in
        // the first case.
        const QString left = QString::number(c.left, 'f', 3);
        const QString more = QString::number(c.left + 0.001, 'f', 3);
        // The message holds the stock reason alone, so neither the buying rows nor the capital
        // state were found at fault.
        EXPECT_EQ(failureOf([&] { shopFront.recordGoldSellingTransaction(sellForm(c.left + 0.001)); }),
                  QStringLiteral("Velmorant selling stock/capital validation failed: Requested "
                                 "WGrms ") +
                      more + QStringLiteral(" exceeds available observed stock ") + left +
                      u'.');
        EXPECT_EQ(rowCounts(shopFront), before);

        // Exactly what is left is sold, and the vault is empty.
        EXPECT_EQ(failureOf([&] { shopFront.recordGoldSellingTransaction(sellForm(c.left)); }),
                  QString());
        // Compared as text with three decimals, the precision at which the stock is stated, so a
        // rounding rest far below a milligram does not matter.
        EXPECT_EQ(QString::number(shopFront.goldSellingConstraintSnapshot().availableObservedGrams(),
                                  'f', 3),
                  QStringLiteral("0.000"));
        // With nothing left even the smallest step is refused. The reason is the empty stock and
        // not missing buys, since the buying rows are still there.
        EXPECT_EQ(failureOf([&] { shopFront.recordGoldSellingTransaction(sellForm(0.001)); }),
                  QStringLiteral("Velmorant selling stock/capital validation failed: Requested "
                                 "WGrms 0.001 exceeds available observed stock 0.000."));
      });
}

// Looks at the parts of the exception itself, which the shorter text from `failureOf` does not
// show.
TEST_F(ControllerGoldWrites, AStatedBalanceEditWithoutItsBalanceIsRefusedInTheTypesOwnName) {
  GoldAccountMovementForm form = paymentForm();
  // The type whose movement has to state the balance it leaves; the payment form does not set one.
  form.movementType = GoldAccountMovementType::customerCreditEditOrDebitEdit;
  const auto before = rowCounts(*controller);
  try {
    controller->recordGoldAccountMovement(form);
    // Reached when no exception comes; without this line a saved edit would skip the checks in the
    // handler unnoticed.
    ADD_FAILURE() << "the edit was saved";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.name(), QStringLiteral("explicitBalanceAfter"));
    // The message names the movement type by its own identifier and ends in "null", the value that
    // was given.
    EXPECT_EQ(error.displayText(),
              QStringLiteral("Invalid argument (explicitBalanceAfter): is required for "
                             "customerCreditEditOrDebitEdit: null"));
  }
  EXPECT_EQ(rowCounts(*controller), before);
}

// The forms are empty, so each would fail a required-text check if it got that far. Getting the
// permission message shows that permission is checked first.
TEST_F(ControllerGoldWrites, WithoutProductEditEverySaveIsRefusedAndAuditedBeforeItsChecks) {
  struct Case {
    // The same text opens the exception message and is stored as the action in the audit event, so
    // both are compared with this one value.
    QString action;
    std::function<void(VelmorantController&)> save;
  };
  // Kept outside the loop because each operator runs through the whole list: three operators times
  // eight saves makes 24 refusals.
  const std::vector<Case> saves = {
      {"Velmorant buying save",
       [](auto& c) { c.recordGoldBuyingTransaction(GoldBuyingTransactionForm{}); }},
      {"Velmorant selling save",
       [](auto& c) { c.recordGoldSellingTransaction(GoldSellingTransactionForm{}); }},
      {"Velmorant payment/debit save",
       [](auto& c) { c.recordGoldAccountMovement(GoldAccountMovementForm{}); }},
      {"Expense save", [](auto& c) { c.recordGoldExpense(GoldExpenseForm{}); }},
      {"Capital movement save",
       [](auto& c) { c.recordGoldCapitalMovement(GoldCapitalMovementForm{}); }},
      {"Velmorant customer save",
       [](auto& c) { c.upsertGoldCustomerMaster(GoldCustomerMasterForm{}); }},
      {"Velmorant supplier save",
       [](auto& c) { c.upsertGoldSupplierMaster(GoldSupplierMasterForm{}); }},
      {"Expense category save", [](auto& c) { c.upsertGoldExpenseCategory({}, {}); }},
  };
  struct Operator {
    std::optional<UserRole> role;  // none: nobody signed in
    bool active;
  };
  // Nobody signed in, a role without the permission, and an owner whose account is inactive: the
  // right role does not help when the account is switched off.
  forEachCase<Operator>({{std::nullopt, true}, {UserRole::cashier, true}, {UserRole::owner, false}},
                        [&](const Operator& who) {
                          // Clears the previous operator first; in the case without a role nobody
                          // signs in again and the session stays empty.
                          Access::state(*controller).currentUser.reset();
                          if (who.role) signIn(*controller, *who.role, who.active);
                          forEachCase<Case>(saves, [&](const Case& c) {
                            auto before = rowCounts(*controller);
                            EXPECT_EQ(
                                failureOf([&] { c.save(*controller); }),
                                c.action + QStringLiteral(" requires Product edit permission"));
                            auto after = rowCounts(*controller);
                            // The denial is the one row written: no gold row and no sync task go
                            // with it.
                            EXPECT_EQ(changedRows(before, after),
                                      (std::map<std::string, std::int64_t>{{"audit_events", 1}}));
                            // The latest event belongs to the save just refused, since that save
                            // added exactly one.
                            const AuditEvent denial = auditEvents(*controller).back();
                            EXPECT_EQ(denial.eventType, QStringLiteral("access.denied"));
                            const JsonMap details = detailsOf(denial);
                            EXPECT_EQ(details["action"], c.action.toStdString());
                            EXPECT_EQ(details["requiredPermission"], "productEdit");
                            // The role is null exactly when nobody was signed in; an inactive
                            // owner still has the role recorded.
                            EXPECT_EQ(details["operatorRole"].is_null(), !who.role.has_value());
                          });
                        });
}

// The decision made for a write is stored in its audit event under `audit_intent`. A buy needs
// neither reason nor approver, while payment, expense and capital count as edits of a financial
// record and carry both.
TEST_F(ControllerGoldWrites, WritesCarryTheOperatorsDecisionWithASelfApprovalForEdits) {
  const auto buy = controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
  const auto payment = controller->recordGoldAccountMovement(paymentForm());
  const auto expense = controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 5));
  const auto capital = controller->recordGoldCapitalMovement(openingCapitalForm(900));

  struct Case {
    QString recordId;
    const char* operation;
    // None stands for a JSON null in the stored intent, not for an empty text.
    std::optional<std::string> reason;
    std::optional<std::string> approver;
  };
  // The approver is the operator's id with a suffix, so user_owner becomes
  // user_owner:v4c01-approval and differs from the acting user's plain id. The next test shows the
  // plain id being refused as approver.
  forEachCase<Case>(
      {{buy.id, "buyGold", std::nullopt, std::nullopt},
       {payment.id, "editFinancialRecord", "V4C-01 payment/debit service-boundary write",
        "user_owner:v4c01-approval"},
       {expense.id, "editFinancialRecord", "V4C-01 expense service-boundary write",
        "user_owner:v4c01-approval"},
       {capital.id, "editFinancialRecord", "Capital movement save", "user_owner:v4c01-approval"}},
      [&](const Case& c) {
        const JsonMap intent = writeAuditDetails(c.recordId)["audit_intent"];
        EXPECT_EQ(intent["operation"], c.operation);
        EXPECT_EQ(intent["reason"], c.reason ? JsonMap(*c.reason) : JsonMap(nullptr));
        EXPECT_EQ(intent["approved_by_user_id"],
                  c.approver ? JsonMap(*c.approver) : JsonMap(nullptr));
        // The actor stays the plain user id in all four, also where the approver is derived from
        // it.
        EXPECT_EQ(intent["actor_user_id"], "user_owner");
      });
}

// Asks for decisions directly, without saving, to show which of the given reason and approver
// survive for each operation.
TEST_F(ControllerGoldWrites, TheDecisionGrantsTheOperationsCodesAndKeepsOnlyWhatItNeeds) {
  // Late enough that the local date has changed while the UTC date has not; the business date
  // expected below is the UTC one, 2026-03-02.
  const UtcDateTime at = UtcDateTime::fromUtcFields(2026, 3, 2, 22, 30);  // 3 March locally
  const QString reason = QStringLiteral("Customer asked");
  struct Case {
    GoldProtectedOperation operation;
    std::optional<QString> approver;
    // What the decision retains, which may be less than what was passed: the same reason goes in
    // for each case, and buying and selling drop it.
    std::optional<QString> keptReason;
    std::optional<QString> keptApprover;
    GoldPermissionDecisionKind kind;
  };
  // Filled in when an operation needs an approver and none is named.
  const QString self = QStringLiteral("user_owner:v4c01-approval");
  // Reversals and edits keep an approver, reprints and exports keep the reason alone. The blanks
  // around " user_owner " are kept in the context but do not hide that approver and operator are
  // the same, so the decision is a denial.
  forEachCase<Case>(
      {{GoldProtectedOperation::buyGold, QStringLiteral("user_x"), std::nullopt, std::nullopt,
        GoldPermissionDecisionKind::allowed},
       {GoldProtectedOperation::sellGold, std::nullopt, std::nullopt, std::nullopt,
        GoldPermissionDecisionKind::allowed},
       {GoldProtectedOperation::reverseTransaction, std::nullopt, reason, self,
        GoldPermissionDecisionKind::allowed},
       {GoldProtectedOperation::editFinancialRecord, QStringLiteral("user_manager"), reason,
        QStringLiteral("user_manager"), GoldPermissionDecisionKind::allowed},
       // The operator approving their own edit is refused by the rules.
       {GoldProtectedOperation::editFinancialRecord, QStringLiteral(" user_owner "), reason,
        QStringLiteral(" user_owner "), GoldPermissionDecisionKind::deniedApprovalRequired},
       {GoldProtectedOperation::reprintReceipt, QStringLiteral("user_x"), reason, std::nullopt,
        GoldPermissionDecisionKind::allowed},
       {GoldProtectedOperation::exportReports, std::nullopt, reason, std::nullopt,
        GoldPermissionDecisionKind::allowed}},
      [&](const Case& c) {
        // The reason is passed in each case, so an empty `keptReason` means it was dropped and not
        // that it was never given.
        const GoldPermissionDecision decision = Access::goldServicePermissionDecision(
            *controller, c.operation, at, QStringLiteral("rec-1"), reason, c.approver);
        // Prints the decision's own message on a mismatch, which tells which rule refused it.
        EXPECT_EQ(decision.kind(), c.kind) << decision.message().toStdString();
        EXPECT_EQ(decision.context().reason, c.keptReason);
        EXPECT_EQ(decision.context().approvedByUserId, c.keptApprover);
        EXPECT_EQ(decision.context().businessDateText, QStringLiteral("2026-03-02"));
        EXPECT_EQ(decision.context().requestedAtText, at.toIsoString());
        EXPECT_EQ(decision.context().targetRecordId, QStringLiteral("rec-1"));
        EXPECT_EQ(decision.subject().roleCode, QStringLiteral("owner"));
        EXPECT_EQ(decision.subject().branchId, controller->syncContext().branchId);
      });

  // Nobody signed in: the local operator, active, its role "local_operator".
  Access::state(*controller).currentUser.reset();
  // The decision allows the local operator, whereas the controller's saves refuse an empty session
  // at their product edit check. The two steps are separate, and this one does not replace the
  // other.
  const GoldPermissionDecision local = Access::goldServicePermissionDecision(
      *controller, GoldProtectedOperation::reverseTransaction, at, QStringLiteral("rec-1"), reason);
  EXPECT_EQ(local.kind(), GoldPermissionDecisionKind::allowed);
  EXPECT_EQ(local.subject().actorUserId, QStringLiteral("local-velmorant-operator"));
  EXPECT_EQ(local.subject().roleCode, QStringLiteral("local_operator"));
  EXPECT_EQ(local.context().approvedByUserId,
            QStringLiteral("local-velmorant-operator:v4c01-approval"));
  // A reversal without a reason is denied for it.
  EXPECT_EQ(
      Access::goldServicePermissionDecision(*controller, GoldProtectedOperation::reverseTransaction,
                                            at, QStringLiteral("rec-1"))
          .kind(),
      GoldPermissionDecisionKind::deniedReasonRequired);
}

}  // namespace
}  // namespace velmorant
