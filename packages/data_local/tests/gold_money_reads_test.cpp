/*
 * Checks how capital, account movement, expense and category rows read back: their order, the
 * values used when a column is missing, and the errors raised when one can't be read. Tests insert
 * good records first and then spoil single columns, so it is the reading side that meets the bad
 * value. Dated rows come back latest first, so an index into a result runs against the order of
 * insertion. Where a whole record is compared, the expected value is the one handed back by the
 * insert helper.
 */
#include "gold_read_test_support.h"
#include "support/record_ids.h"

#include <vector>

namespace velmorant {
namespace {

using testing::GoldRowScope;
using testing::idsOf;
using testing::readError;
using Movement = GoldAccountMovementType;
using Capital = GoldCapitalMovementType;

// Records compared as the sync payloads see them. A movement reads its
// stored source code back as an override of the same value, and an expense
// its amount at the draft's precision, so their inputs may differ in form
// from the ones written while every map of the record stays the same.
template <typename Record>
std::vector<JsonMap> contractMaps(const std::vector<Record>& records) {
  std::vector<JsonMap> maps;
  for (const Record& record : records) maps.push_back(record.toContractMap());
  return maps;
}

// Adds helpers that insert a record and hand it back, so that a test can compare a read with what
// was really written.
class GoldMoneyReads : public testing::GoldStoreTest {
 protected:
  // Works on its own copy and empties the envelope before the insert. Comparisons must use the
  // returned record, since the caller's argument keeps its old envelope.
  template <typename Record>
  Record stored(Record record) {
    record.sideEffectEnvelope = JsonMap::object();
    ledger.insert(record);
    return record;
  }

  // One insert yields two rows of the same id, one in gold_capital_movements and one in
  // gold_capital_state, and tests change either on its own. The amounts come from capitalFields
  // and depend on the type.
  GoldCapitalMovementLocalRecord capital(const QString& id, Capital type, const QString& date,
                                         int updated) {
    return stored(
        testing::goldCapitalRecord(id, terminal, testing::capitalFields(type, date), at(updated)));
  }
};

TEST_F(GoldMoneyReads, EveryCapitalWriteHasAStateAndOnlyMovementsHaveDetails) {
  // An empty store gives no latest state and empty lists, not an error.
  EXPECT_EQ(repository.goldExpenseCapitalDao().getLatestCapitalState(terminal.filter()),
            std::nullopt);
  EXPECT_TRUE(repository.goldExpenseCapitalDao().listCapitalStates(terminal.filter()).empty());
  EXPECT_TRUE(repository.goldExpenseCapitalDao().listCapitalMovements(terminal.filter()).empty());

  GoldCapitalMovementLocalRecord initial =
      capital("cap-1", Capital::initialization, "2024-03-01", 0);
  GoldCapitalMovementLocalRecord added = capital("cap-2", Capital::addition, "2024-03-04", 1);
  // These two values must match the UPDATE that follows: the record in memory and the stored
  // movement row are changed alike so that they can be compared whole.
  added.idempotencyKey = QStringLiteral("key-2");
  added.businessDate = QStringLiteral("2024-03-04");
  store.connection().exec(
      "UPDATE gold_capital_movements SET idempotency_key = 'key-2', business_date = '2024-03-04'"
      " WHERE id = 'cap-2'");
  // Two writes of one day: the later update comes first.
  const GoldCapitalMovementLocalRecord deducted =
      capital("cap-3", Capital::deduction, "2024-03-04", 2);

  // cap-1 is left out because setting the initial capital is not a movement, though it does have a
  // state below.
  EXPECT_EQ(repository.goldExpenseCapitalDao().listCapitalMovements(terminal.filter()),
            (std::vector{deducted, added}));
  const auto states = repository.goldExpenseCapitalDao().listCapitalStates(terminal.filter());
  EXPECT_EQ(idsOf(states), (std::vector<QString>{"cap-3", "cap-2", "cap-1"}));
  EXPECT_EQ(states[2], initial);
  // State rows carry no write metadata.
  EXPECT_EQ(states[1].idempotencyKey, std::nullopt);
  EXPECT_EQ(states[1].businessDate, std::nullopt);
  EXPECT_EQ(states[1].draft, added.draft);
  // The latest state is the first of the list, so the same tie on 2024-03-04 is settled the same
  // way, by update time.
  EXPECT_EQ(repository.goldExpenseCapitalDao().getLatestCapitalState(terminal.filter())->id,
            QStringLiteral("cap-3"));
  EXPECT_EQ(states[0].draft.currentCapitalAfter(), 500.0);  // 1000 - 200 - 300
}

TEST_F(GoldMoneyReads, AStateWithoutInitialCapitalStartsFromWhatItRecorded) {
  capital("cap-1", Capital::initialization, "2024-03-01", 0);
  capital("cap-2", Capital::addition, "2024-03-02", 1);
  // With no initial capital stored, the reader takes the current capital in its place, so 4200
  // appears below both as the initial amount and as the capital after.
  ledger.setColumn("gold_capital_state", "cap-1", "initial_capital", SqlValue());
  ledger.setColumn("gold_capital_state", "cap-1", "current_capital", SqlValue(4200.0));
  const auto states = store.getGoldCapitalStates();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].draft.input().initialCapitalAmount(), 4200.0);
  EXPECT_EQ(states[1].draft.currentCapitalAfter(), 4200.0);
  // An addition has no initial amount, so it reads as 0. Its result comes from its own row and
  // does not pick up the 4200 now stored for cap-1.
  EXPECT_EQ(states[0].draft.input().initialCapitalAmount(), 0.0);
  EXPECT_EQ(states[0].draft.currentCapitalAfter(), 1600.0);  // 1000 + 150 + 400 + 50

  // The capital is required even where the type does not use it.
  ledger.setColumn("gold_capital_state", "cap-2", "current_capital", SqlValue(std::string("n/a")));
  // Text that is not a number is treated as null. One such row fails the whole list, even though
  // cap-1 could still be read.
  EXPECT_EQ(readError([&] { store.getGoldCapitalStates(); }),
            "state: Bad state: Required Velmorant numeric field was null.");
}

TEST_F(GoldMoneyReads, OnlyTypesThatStateTheirBalanceFallBackOnTheStoredBalance) {
  // The edit has the earlier update time, so it is the second row of each read below and the
  // payment the first.
  const auto edit = stored(testing::goldAccountMovementRecord(
      "mv-edit", terminal,
      testing::movementFields(Movement::customerCreditEditOrDebitEdit, "C-1", 30), at(0)));
  const auto payment = stored(testing::goldAccountMovementRecord(
      "mv-pay", terminal, testing::movementFields(Movement::customerPayment, "C-1", 30), at(1)));
  EXPECT_EQ(contractMaps(store.getGoldAccountMovements()),
            contractMaps(std::vector{payment, edit}));

  // An empty draft takes away the balance the edit stated, leaving the balance_after column as its
  // only source. Both rows get 77 so that the two types can be told apart by who uses it.
  for (const char* id : {"mv-edit", "mv-pay"}) {
    ledger.setColumn("gold_account_movements", id, "domain_draft_json", SqlValue("{}"));
    ledger.setColumn("gold_account_movements", id, "balance_after", SqlValue(77.0));
  }
  const auto read = store.getGoldAccountMovements();
  EXPECT_EQ(read[1].draft.input().explicitBalanceAfter(), 77.0);
  EXPECT_EQ(read[1].draft.balanceAfter(), 77.0);
  EXPECT_EQ(read[0].draft.input().explicitBalanceAfter(), std::nullopt);
  EXPECT_EQ(read[0].draft.balanceAfter(), 70.0);  // 100 - 30, the stored 77 ignored

  // Only the edit needs this column, so spoiling it there is enough to fail the read of both rows.
  ledger.setColumn("gold_account_movements", "mv-edit", "balance_after",
                   SqlValue(std::string("?")));
  EXPECT_EQ(readError([&] { store.getGoldAccountMovements(); }),
            "state: Bad state: Required Velmorant numeric field was null.");
}

TEST_F(GoldMoneyReads, APartyCodeSharedByACustomerAndASupplierReturnsBoth) {
  ledger.insert(testing::goldAccountMovementRecord(
      "mv-c", terminal, testing::movementFields(Movement::customerPayment, "P-7", 30), at(0)));
  ledger.insert(testing::goldAccountMovementRecord(
      "mv-s", terminal, testing::movementFields(Movement::supplierDebit, "p-7", 10), at(1)));
  ledger.insert(testing::goldAccountMovementRecord(
      "mv-x", terminal, testing::movementFields(Movement::supplierDebit, "P-8", 10), at(2)));
  // The code is asked for with spaces around it and in upper case, yet it finds the row stored as
  // p-7 as well as P-7. The supplier's row comes first because it was updated later, and P-8 stays
  // out.
  const auto movements = repository.goldAccountMovementDao().listAccountMovementsForParty(
      QStringLiteral(" P-7 "), terminal.filter());
  EXPECT_EQ(idsOf(movements), (std::vector<QString>{"mv-s", "mv-c"}));
  EXPECT_EQ(movements[0].movementType(), Movement::supplierDebit);
}

TEST_F(GoldMoneyReads, CategoriesByNameWithoutCaseAndExpensesByDate) {
  // Compared by bytes the order would be Fuel, Rent, fuel; without case both fuels come before
  // Rent. cat-f2 is inserted before cat-f1 with the same update time, so neither insertion order
  // nor time explains the result.
  for (const auto& [id, name, code] : std::vector<std::tuple<QString, QString, QString>>{
           {"cat-r", "Rent", "R1"}, {"cat-f2", "fuel", "F2"}, {"cat-f1", "Fuel", "F1"}}) {
    ledger.insert(testing::goldExpenseCategoryRecord(id, terminal, name, code, at(0)));
  }
  EXPECT_EQ(idsOf(repository.goldExpenseCapitalDao().listExpenseCategories(terminal.filter())),
            (std::vector<QString>{"cat-f1", "cat-f2", "cat-r"}));

  GoldExpenseInput::Fields later = testing::expenseFields("Fuel", 12.34567);
  later.expenseDateText = QStringLiteral("2024-03-06 08:00:00");
  const auto first = stored(
      testing::goldExpenseRecord("ex-1", terminal, testing::expenseFields("Rent", 300), at(0)));
  const auto second = stored(testing::goldExpenseRecord("ex-2", terminal, later, at(1)));
  const auto expenses = repository.goldExpenseCapitalDao().listExpenses(terminal.filter());
  EXPECT_EQ(contractMaps(expenses), contractMaps(std::vector{second, first}));
  // The amount written was 12.34567; four decimals are kept, and the fifth, a 7, rounds the fourth
  // up from 6 to 7.
  EXPECT_EQ(expenses[0].draft.amount(), 12.3457);

  // A blank category name is refused when the record is rebuilt, so this one row fails the whole
  // list of expenses.
  ledger.setColumn("gold_expenses", "ex-1", "category_name", SqlValue(std::string(" ")));
  EXPECT_EQ(readError([&] { store.getGoldExpenses(); }),
            "argument: Invalid argument (categoryName): must not be blank: \" \"");
}

TEST_F(GoldMoneyReads, StoredAmountsTheRulesNowRefuseFailTheRead) {
  capital("cap-1", Capital::addition, "2024-03-01", 0);
  // With all three amounts at zero the addition adds nothing, and the checks run on building a
  // record also run on reading it, so the stored row is refused.
  for (const char* column : {"payment_amount", "selling_amount", "profit_amount"}) {
    ledger.setColumn("gold_capital_movements", "cap-1", column, SqlValue(0.0));
  }
  const QString error = readError([&] { store.getGoldCapitalMovements(); });
  EXPECT_TRUE(error.startsWith("argument: Invalid argument")) << error.toStdString();
  EXPECT_EQ(store.getGoldCapitalStates().size(), 1u);  // the state row is untouched
}

}  // namespace
}  // namespace velmorant
