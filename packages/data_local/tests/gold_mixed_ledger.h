/*
 * Fills a store with one fixed set of parties, buying, selling, account movement, expense and
 * capital rows before each test of a deriving fixture. SetUp does the work through small helpers
 * that take only what differs between rows; the support builders fill in the rest. The number
 * passed last or near last goes through at() to become the row's update time, which orders rows of
 * equal date. Some rows are changed in place afterwards, so those changes must follow the insert.
 * Deriving tests compare readings of these rows and also check fixed counts, so a row added or
 * altered here can change what they expect.
 */
#pragma once

// The mixed gold ledger the history, party account and summary tests read:
// every kind of row, date forms of every sort (the system's own, plain
// dates, local times, offsets, d/m/y and a minute of 60), ties, reversals,
// non-ASCII texts, parties sharing codes across sides and letter case, rows
// of other stores and devices and without a branch. Written straight into
// the gold tables (so no figures follow it until they are made), on a store
// whose writes can also go through the local write service.

#include "gold_summary_test_support.h"
#include "gold_write_test_support.h"

#include "data_local/gold/gold_ledger_scope.h"

namespace velmorant::testing {

class GoldMixedLedgerTest : public GoldWriteTest {
 protected:
  using Buying = GoldBuyingTransactionType;
  using Capital = GoldCapitalMovementType;
  using Movement = GoldAccountMovementType;

  void SetUp() override {
    // Each copy differs from the terminal's scope in a single field, so a row that is wrongly kept
    // or dropped points to the one field that was misjudged.
    GoldRowScope noBranch = terminal;
    noBranch.branchId = std::nullopt;
    GoldRowScope otherStore = terminal;
    otherStore.storeId = QStringLiteral("store-2");
    GoldRowScope otherDevice = terminal;
    otherDevice.deviceId = QStringLiteral("device-9");

    // The balances cover positive, missing and negative, and beta is marked terminated. Customer
    // and supplier C-2 share a code, so the code alone can't tell whose row is whose.
    customer("Ama", "C-1", 250);
    customer("Kwámé", "C-2", std::nullopt);
    customer("beta", "C-3", 10, true);
    customer("Abena", "c-4", -5);
    supplier("Kofi", "S-1");
    supplier("Yaw", "C-2");
    supplier("Esi", "S-3");

    // b1 and b6 share customer, date and update time, so neither date nor update time can order
    // them. b2 belongs to the same customer through a code in the other letter case.
    buy("b1", terminal, "C-1", "2024-03-01", 10.1, 0.1, 0);
    buy("b2", terminal, "c-1", "2024-03-01T09:00", 0.2, 0.2, 1);
    buy("b3", terminal, "C-2", "20240302", 3.3, 0, 2);
    buy("b4", terminal, "C-2", "2024-03-01T10:60", 1, 0, 3, true);
    // No customer above has the code C-9, so this row has no party to be counted under. Its time
    // with the offset is 10:00 in UTC.
    buy("b5", terminal, "C-9", "2024-03-01T12:00:00+02:00", 5.55, 10, 4, false,
        Buying::ordinaryCustomerGold);
    buy("b6", terminal, "C-1", "2024-03-01", 0.3, 0, 0);
    // Built by hand because buy() takes no cheque number, recipient or description. JSON stores
    // the quotes and the tab as escapes, so searching the raw draft text would differ from
    // searching the decoded value.
    GoldBuyingInput::Fields odd = fields("C-3", "2024-03-04T10:15:00.000Z", 2.2, 0);
    odd.chequeNo = QStringLiteral("CHQ-Ä");
    odd.recipient = QStringLiteral("Kwámé");
    odd.description = QStringLiteral("Ring \"gold\"\twith a tab");
    ledger.insert(goldBuyingRecord("b7", terminal, odd, at(5)));
    buy("b8", noBranch, "C-1", "2024-03-05", 1.25, 0, 6);
    buy("b9", otherStore, "C-1", "2024-03-09", 100, 0, 7);
    buy("b10", otherDevice, "C-1", "2024-03-09", 100, 0, 8);
    // Only the JSON draft is changed, to a payment mode of blanks; the row's other columns keep
    // what the insert wrote.
    store.connection().exec(
        "UPDATE gold_buying_transactions SET domain_draft_json ="
        " json_set(domain_draft_json, '$.input.paymentMode', '  ') WHERE id = 'b3'");
    // The bare 5 is stored as a JSON number, where a payment mode is otherwise text.
    store.connection().exec(
        "UPDATE gold_buying_transactions SET domain_draft_json ="
        " json_set(domain_draft_json, '$.input.paymentMode', 5) WHERE id = 'b5'");
    // A cheque number stored as a number reads as its text form.
    store.connection().exec(
        "UPDATE gold_buying_transactions SET domain_draft_json ="
        " json_set(domain_draft_json, '$.input.chequeNo', json('1e2')) WHERE id = 'b6'");

    sale("s1", terminal, "S-1", "2024-03-06 09:00:00", 0);
    sale("s2", terminal, "C-2", "2024-03-02", 1);
    sale("s3", terminal, "S-1", "2024-03-08", 2, true);
    // No date is set here, so s4 keeps the one sellFields gives it, unlike the rows made by
    // sale().
    GoldSellingInput::Fields cheque =
        sellFields(GoldSellingTransactionType::ordinarySupplierGold, 6.6, 0.4, 5300, 20, 7);
    cheque.legacySupplierCode = QStringLiteral("S-3");
    cheque.chequeNo = QStringLiteral("chq-55");
    ledger.insert(goldSellingRecord("s4", terminal, cheque, at(3)));

    // m1 and m2 tie on both date and update time, and their codes differ only in letter case, so
    // they fall to one customer with the order still to be settled.
    movement("m1", Movement::customerPayment, "C-1", 30, "2024-03-03T08:00:00.000Z", 0);
    movement("m2", Movement::customerDebit, "c-1", 15, "2024-03-03T08:00:00.000Z", 0);
    // m3 and m4 both carry C-2, but the first is a customer's movement and the second a
    // supplier's. The movement type has to decide the side.
    movement("m3", Movement::customerCreditEditOrDebitEdit, "C-2", 99, "2024-03-02", 1);
    movement("m4", Movement::supplierPaymentReceived, "C-2", 12.5, "2024-03-07T00:00:00Z", 2);
    GoldAccountMovementInput::Fields grams = movementFields(Movement::supplierDebit, "S-1", 40);
    grams.goldGramsSnapshot = 3.5;
    grams.legacyReferenceNo = QStringLiteral("REF-Ä1");
    ledger.insert(goldAccountMovementRecord("m5", terminal, grams, at(3)));
    GoldAccountMovementInput::Fields volume =
        movementFields(Movement::supplierStandaloneDebit, "S-3", 8);
    volume.goldVolumeSnapshot = 1.5;
    volume.movementAtText = QStringLiteral("2024-03-08 07:00");
    ledger.insert(goldAccountMovementRecord("m6", terminal, volume, at(4)));
    // Copied from m5, so it keeps the grams, the amount of 40 and the reference text. It is the
    // only row for customer c-4, whose account therefore shows at once if a reversed row is
    // counted.
    GoldAccountMovementInput::Fields reversed = grams;
    reversed.movementType = Movement::customerPayment;
    reversed.legacyPartyCode = QStringLiteral("c-4");
    reversed.movementAtText = QStringLiteral("2024-03-09T00:00:00.000Z");
    auto reversedRecord = goldAccountMovementRecord("m7", terminal, reversed, at(5));
    reversedRecord.isReversed = true;
    ledger.insert(reversedRecord);

    // e1 and e2 show the same clock time, one without a zone and one in UTC. They are the same
    // instant when local time is UTC, and three hours apart when local time is three hours ahead.
    expense("e1", "Fuel", 0.125, "2024-03-05 09:15:00", 0);
    expense("e2", "Café", 1.005, "2024-03-05T09:15:00.000Z", 1);
    expense("e3", "Rent", 1000, "2024-03-10", 2, true);
    expense("e4", "Fuel", 0.125, "2024-03-04", 3);

    ledger.insert(datedCapital("c1", terminal, Capital::initialization, "2024-03-01", at(0)));
    ledger.insert(datedCapital("c2", terminal, Capital::addition, "2024-03-04", at(1)));
    ledger.insert(datedCapital("c3", terminal, Capital::deduction, "2024-03-04", at(2)));
    ledger.insert(datedCapital("c4", noBranch, Capital::deduction, "20240305", at(3)));
    // Marks the movement row alone; the row of the same id in gold_capital_state is not touched.
    ledger.setColumn("gold_capital_movements", "c3", "is_reversed", SqlValue(std::int64_t{1}));
  }

  // Everything but type, gross, transfer, code and date is the same for each buying row, so
  // differences between rows come from the arguments.
  GoldBuyingInput::Fields fields(const QString& code, const QString& date, double gross,
                                 double transfer, Buying type = Buying::customerGold) {
    GoldBuyingInput::Fields fields = buyFields(type, gross, 0.5, 5000, 1, transfer, 20);
    fields.legacyPartyCode = code;
    fields.transactionAtText = date;
    return fields;
  }
  // The reversed mark and the business date are set on the finished record, after the draft has
  // been built from the fields.
  void buy(const QString& id, const GoldRowScope& scope, const QString& code, const QString& date,
           double gross, double transfer, int updated, bool reversed = false,
           Buying type = Buying::customerGold) {
    auto record =
        goldBuyingRecord(id, scope, fields(code, date, gross, transfer, type), at(updated));
    record.isReversed = reversed;
    // Written as every write stamps it: the entered day, when it has one.
    if (date.size() >= 10 && date[4] == u'-') record.businessDate = date.left(10);
    // A date such as 2024-03-01T12:00:00+02:00 gives the business date 2024-03-01, cut from the
    // text with no shift to UTC. The eight characters of 20240302 fail the length test, so that
    // record keeps the business date its builder gave it.
    ledger.insert(record);
  }
  // Amounts are fixed, so sales made here differ only in scope, code, date, update time and
  // reversal.
  void sale(const QString& id, const GoldRowScope& scope, const QString& code, const QString& date,
            int updated, bool reversed = false) {
    GoldSellingInput::Fields fields =
        sellFields(GoldSellingTransactionType::supplierGold, 8.8, 0.5, 5200, 3, 2);
    fields.legacySupplierCode = code;
    fields.transactionAtText = date;
    auto record = goldSellingRecord(id, scope, fields, at(updated));
    record.isReversed = reversed;
    ledger.insert(record);
  }
  void movement(const QString& id, Movement type, const QString& code, double amount,
                const QString& date, int updated) {
    ledger.insert(datedMovement(id, terminal, type, code, amount, date, at(updated)));
  }
  void expense(const QString& id, const QString& category, double amount, const QString& date,
               int updated, bool reversed = false) {
    GoldExpenseInput::Fields fields = expenseFields(category, amount);
    fields.expenseDateText = date;
    auto record = goldExpenseRecord(id, terminal, fields, at(updated));
    record.isReversed = reversed;
    // Gives keys such as key-e1, which contain the text key-e that the history test searches for.
    record.idempotencyKey = "key-" + id;
    ledger.insert(record);
  }
  // The id is made from the code, so each customer needs a code of its own; a supplier may reuse
  // it because its id starts differently.
  void customer(const QString& name, const QString& code, std::optional<double> balance,
                bool terminated = false) {
    GoldCustomer::Fields fields = customerFields(name, code);
    fields.legacyBalanceAmount = balance;
    fields.legacyDebitAmount = 1.5;
    fields.isTerminated = terminated;
    ledger.insert(goldCustomerRecord("cust-" + code, terminal, fields, at(0)));
  }
  void supplier(const QString& name, const QString& code) {
    ledger.insert(goldSupplierRecord("sup-" + code, terminal, supplierFields(name, code), at(0)));
  }

  // Names the same four ids as the terminal's rows, which puts b9, of another store, and b10, of
  // another device, outside it.
  GoldLedgerScope scope() const {
    return {terminal.tenantId, terminal.storeId, terminal.branchId, terminal.deviceId};
  }
};

}  // namespace velmorant::testing
