/*
 * Checks how buys, sales and account movements are classed as cash in, cash out or a change of
 * balance only. The domain services prepare real drafts, which go to the connection rules; these
 * take the source amount, choose a movement type and derive the signed effect, the in and out
 * figures and a status, and the contract map repeats the result for export. The first tests fix
 * the constant table and the enum names that the map draws on. Towards the end the rules are given
 * hand-made classifications, to reach their own refusals directly.
 */
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/cash/gold_cash_entry_connection.h"
#include "gold_domain/cash/gold_cash_entry_connection_rules.h"
#include "gold_domain/cash/gold_cash_movement_rules.h"
#include "gold_domain/cash/gold_cash_movement_type.h"
#include "gold_domain/payments/gold_payment_debit_domain_service.h"
#include "gold_domain/selling/gold_selling_domain_service.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "gold_trade_test_support.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::buyFields;
using testing::expectEntries;
using testing::forEachCase;
using testing::sellFields;
using testing::shownError;
using Cash = GoldCashMovementType;
using Direction = GoldCashMovementDirection;
using Area = GoldCashMovementSourceArea;
using Status = GoldCashEntryConnectionStatus;
using Rules = GoldCashEntryConnectionRules;

// Compared with the map's runtime_scope in full, so a single changed word fails the test. The
// literals are joined without a separator, so the space at the end of each piece is part of the
// text.
const QString kRuntimeScope =
    "connection-plan-only; no persistence, sync, UI, receipt/report rendering, printer, schema "
    "migration, cash drawer/session mutation, ledger posting, installer, deployment, production "
    "release, formula, precision or golden-output change";

// A buy of 100 grams with water 5.5 and rate 1000, worth 12502, so the transfer is the one figure
// that varies between tests. A transfer of 1000 leaves a balance of 11502.
GoldBuyingTransactionDraft buy(GoldBuyingTransactionType type, double transfer) {
  return GoldBuyingDomainService::prepare(
      GoldBuyingInput(buyFields(type, 100, 5.5, 1000, 0, transfer, 0)));
}

// The same weight, water and rate as a sale, again with the transfer as the varying figure. The
// amount is 12502 for supplierGold and 12501.78 for ordinarySupplierGold.
GoldSellingTransactionDraft sell(GoldSellingTransactionType type, double transfer) {
  return GoldSellingDomainService::prepare(
      GoldSellingInput(sellFields(type, 100, 5.5, 1000, transfer, 2000)));
}

// Starts from an opening balance of 100, which a payment lowers and a debit raises: paying 250
// leaves -150, a debit of 40.5 leaves 140.5. The explicit balance after matters to the customer
// edit type; the payments and debits work out their own even when one is given.
GoldAccountMovementDraft movement(GoldAccountMovementType type, double amount,
                                  std::optional<double> explicitBalanceAfter = std::nullopt) {
  GoldAccountMovementInput::Fields fields;
  fields.movementType = type;
  // The spaces around the code are intended: the expected references end in C001 without them, so
  // trimming is tested along the way.
  fields.legacyPartyCode = " C001 ";
  fields.partyDisplayName = "Ama Mensah";
  fields.movementAtText = "2024-03-05T10:00:00Z";
  fields.paymentMode = "Cash";
  fields.movementAmount = amount;
  // A figure unlike the others, so that it would stand out if the rules took cash from the
  // transfer instead of the movement amount.
  fields.transferAmount = 5;  // never a cash figure here
  fields.openingBalance = 100;
  fields.explicitBalanceAfter = explicitBalanceAfter;
  return GoldPaymentDebitDomainService::prepare(GoldAccountMovementInput(fields));
}

// The three displays of a connection: signed effect, cash in, cash out.
struct Displays {
  QString signedEffect, cashIn, cashOut;
  // Lets EXPECT_EQ compare the three texts in one step, so no test can check one figure and forget
  // the others.
  bool operator==(const Displays&) const = default;
};

// The values are matched to the members of Displays by position, and all three are texts, so a
// changed order would compile and mix up cash in and cash out.
Displays displaysOf(const GoldCashEntryConnection& connection) {
  return {connection.signedCashEffectDisplay(), connection.cashInDisplay(),
          connection.cashOutDisplay()};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Displays. Without it a mismatch would print the raw bytes of the object instead of the three
// texts.
void PrintTo(const Displays& d, std::ostream* os) {
  *os << d.signedEffect.toStdString() << " / " << d.cashIn.toStdString() << " / "
      << d.cashOut.toStdString();
}

// The legacy source code does not identify a movement: 3 stands for buyingPaymentOut,
// customerDebitBalanceOnly and customerEditBalanceOnly, and 4 for three other types. Code that
// needs to tell movements apart has to use the type or its rule id. Table lists are single texts
// joined by a semicolon and a space, so their order and spacing count.
TEST(GoldCashMovementType, CarriesItsConstantAttributes) {
  struct Case {
    Cash type;
    QString name, ruleId;
    Area area;
    Direction direction;
    QString phase, workflow, legacyTables, contractTables, amountSource;
    int code;
  };
  // A trade takes its cash figure from the transfer, not from the value of the gold, while the
  // account movements other than the customer edit name the movement amount as their source.
  const QString trade = "transfer_or_payment_amount / legacy mTransfer";
  const QString party = "movement_amount / legacy mAmount";
  const QString customerTables = "MasterFile; MasterFileCustomer; Customers";
  const QString customerContracts =
      "gold_global_account_movements; gold_customer_account_movements";
  const QString supplierTables = "MasterFile; MasterFileSupplier; Suppliers";
  const QString supplierContracts =
      "gold_global_account_movements; gold_supplier_account_movements";
  forEachCase<Case>(
      {
          {Cash::buyingPaymentOut, "buyingPaymentOut", "V3E01-CASH-BUYING-PAYMENT-OUT",
           Area::buying, Direction::cashOut, "3D",
           "CustomerGold and OrdinaryCustomerGold buying workflows",
           "CustomerGold; OrdinaryCustomerGold; MasterFileCustomer",
           "gold_buying_transactions; gold_customer_ledger_entries", trade, 3},
          {Cash::sellingPaymentIn, "sellingPaymentIn", "V3E01-CASH-SELLING-PAYMENT-IN",
           Area::selling, Direction::cashIn, "3E",
           "SupplierGold and OrdinarySupplierGold selling workflows",
           "SupplierGold; OrdinarySupplierGold; MasterFileSupplier",
           "gold_selling_transactions; gold_supplier_ledger_entries", trade, 4},
          {Cash::customerPaymentIn, "customerPaymentIn", "V3E01-CASH-CUSTOMER-PAYMENT-IN",
           Area::customerAccount, Direction::cashIn, "3F", "Customer payment workflow",
           customerTables, customerContracts, party, 1},
          {Cash::customerDebitBalanceOnly, "customerDebitBalanceOnly",
           "V3E01-CASH-CUSTOMER-DEBIT-BALANCE-ONLY", Area::customerAccount, Direction::balanceOnly,
           "3F", "Customer debit workflow", customerTables, customerContracts, party, 3},
          {Cash::customerEditBalanceOnly, "customerEditBalanceOnly",
           "V3E01-CASH-CUSTOMER-EDIT-BALANCE-ONLY", Area::customerAccount, Direction::balanceOnly,
           "3F", "Customer credit/debit edit workflow", "MasterFile; Customers",
           "gold_global_account_movements", "explicit balance-after / legacy mBalance", 3},
          {Cash::supplierPaymentIn, "supplierPaymentIn", "V3E01-CASH-SUPPLIER-PAYMENT-IN",
           Area::supplierAccount, Direction::cashIn, "3G", "Supplier payment received workflow",
           supplierTables, supplierContracts, party, 2},
          {Cash::supplierDebitBalanceOnly, "supplierDebitBalanceOnly",
           "V3E01-CASH-SUPPLIER-DEBIT-BALANCE-ONLY", Area::supplierAccount, Direction::balanceOnly,
           "3G", "Supplier debit workflow", supplierTables, supplierContracts, party, 4},
          {Cash::supplierStandaloneDebitBalanceOnly, "supplierStandaloneDebitBalanceOnly",
           "V3E01-CASH-SUPPLIER-STANDALONE-DEBIT-BALANCE-ONLY", Area::supplierAccount,
           Direction::balanceOnly, "3G", "Standalone supplier debit workflow",
           "MasterFile; Suppliers", "gold_global_account_movements", party, 4},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(goldCashMovementTypeName(c.type), c.name);
        const GoldCashMovementTypeFields& f = goldCashMovementTypeFields(c.type);
        EXPECT_EQ(f.movementRuleId, c.ruleId);
        EXPECT_EQ(f.sourceArea, c.area);
        EXPECT_EQ(f.direction, c.direction);
        EXPECT_EQ(f.phase, c.phase);
        EXPECT_EQ(f.workflow, c.workflow);
        EXPECT_EQ(f.legacyTables, c.legacyTables);
        EXPECT_EQ(f.contractTables, c.contractTables);
        EXPECT_EQ(f.amountSource, c.amountSource);
        EXPECT_EQ(f.legacySourceCode, c.code);
      });
  // A type added to the list fails here until this count is raised, which is the reminder to give
  // it a row in the table above.
  EXPECT_EQ(kGoldCashMovementTypes.size(), 8u);
}

// These names go into the contract map as text, so renaming an enumerator together with its name
// would change exported data, not just code.
TEST(GoldCashMovementType, EnumNames) {
  EXPECT_EQ(goldCashMovementDirectionName(Direction::cashIn), "cashIn");
  EXPECT_EQ(goldCashMovementDirectionName(Direction::cashOut), "cashOut");
  EXPECT_EQ(goldCashMovementDirectionName(Direction::balanceOnly), "balanceOnly");
  EXPECT_EQ(goldCashMovementSourceAreaName(Area::buying), "buying");
  EXPECT_EQ(goldCashMovementSourceAreaName(Area::selling), "selling");
  EXPECT_EQ(goldCashMovementSourceAreaName(Area::customerAccount), "customerAccount");
  EXPECT_EQ(goldCashMovementSourceAreaName(Area::supplierAccount), "supplierAccount");
  EXPECT_EQ(goldCashEntryConnectionStatusName(Status::cashLedgerEntryCandidate),
            "cashLedgerEntryCandidate");
  EXPECT_EQ(goldCashEntryConnectionStatusName(Status::balanceOnlyNoCashLedgerEntry),
            "balanceOnlyNoCashLedgerEntry");
  EXPECT_EQ(goldCashEntryConnectionStatusName(Status::capitalStateOnlyNoCashLedgerEntry),
            "capitalStateOnlyNoCashLedgerEntry");
}

// Follows one payment from the draft to the complete map. 250 against an opening balance of 100
// leaves -150.0000, and the reference is the movement type's name, a colon and the party code.
// Cash in and cash out are separate unsigned figures, so the side that is not used reads 0.0000.
TEST(GoldCashEntryConnectionRules, CustomerPaymentOf250TakesCashIn) {
  const GoldCashEntryConnection connection =
      Rules::fromAccountMovementDraft(movement(GoldAccountMovementType::customerPayment, 250));
  EXPECT_EQ(connection.classification(),
            (GoldCashMovementClassification{.movementType = Cash::customerPaymentIn,
                                            .sourceAmountDisplay = "250.0000",
                                            .sourceReference = "customerPayment:C001",
                                            .balanceDisplayAfter = "-150.0000"}));
  EXPECT_EQ(connection.direction(), Direction::cashIn);
  EXPECT_EQ(connection.status(), Status::cashLedgerEntryCandidate);
  // source_entry_contract_table and contract_tables name the same two tables in opposite order:
  // the first describes the source entry, the second comes from the movement type's constants.
  // Both are compared as plain text, so neither may be sorted. The legacy code is a number and
  // creates_cash_ledger_entry a boolean, not texts.
  expectEntries(
      connection.toContractMap(),
      {
          {"contractId", "V3E-02_CASH_ENTRY_CONNECTION_CONTRACT"},
          {"movement_contract_id", "V3E-01_CASH_MOVEMENT_TYPE_CONTRACT"},
          {"movement_type", "customerPaymentIn"},
          {"movement_rule_id", "V3E01-CASH-CUSTOMER-PAYMENT-IN"},
          {"direction", "cashIn"},
          {"source_area", "customerAccount"},
          {"source_entry_kind", "payment_debit_application_plan"},
          {"source_entry_contract_table",
           "gold_customer_account_movements; gold_global_account_movements"},
          {"source_reference", "customerPayment:C001"},
          {"source_amount_display", "250.0000"},
          {"signed_cash_effect_display", "250.0000"},
          {"cash_in_display", "250.0000"},
          {"cash_out_display", "0.0000"},
          {"balance_display_after", "-150.0000"},
          {"legacy_tables", "MasterFile; MasterFileCustomer; Customers"},
          {"contract_tables", "gold_global_account_movements; gold_customer_account_movements"},
          {"legacy_source_code", 1},
          {"connection_status", "cashLedgerEntryCandidate"},
          {"creates_cash_ledger_entry", true},
          {"runtime_scope", kRuntimeScope.toStdString()},
      });
}

// The cash figure is the transfer of 1000, not the 12502 the gold is worth. Money leaves, so the
// signed effect is -1000.0000 while the cash out figure itself stays positive. Both buying types
// lead to the same movement type, and the prefix of the reference keeps them apart.
TEST(GoldCashEntryConnectionRules, BuyPaysItsTransferOut) {
  struct Case {
    GoldBuyingTransactionType type;
    QString reference;
  };
  forEachCase<Case>(
      {
          {GoldBuyingTransactionType::customerGold, "CustomerGold:R-1001"},
          {GoldBuyingTransactionType::ordinaryCustomerGold, "OrdinaryCustomerGold:R-1001"},
      },
      [](const Case& c) {
        const GoldCashEntryConnection connection = Rules::fromBuyingDraft(buy(c.type, 1000));
        // The balance after keeps the draft's own form (whole units for a buy).
        EXPECT_EQ(connection.classification(),
                  (GoldCashMovementClassification{.movementType = Cash::buyingPaymentOut,
                                                  .sourceAmountDisplay = "1000.0000",
                                                  .sourceReference = c.reference,
                                                  .balanceDisplayAfter = "11502"}));
        EXPECT_EQ(displaysOf(connection), (Displays{"-1000.0000", "0.0000", "1000.0000"}));
        EXPECT_EQ(connection.direction(), Direction::cashOut);
        EXPECT_EQ(connection.status(), Status::cashLedgerEntryCandidate);
        EXPECT_EQ(connection.sourceEntryKind(), "buying_transaction_and_customer_ledger_draft");
        EXPECT_EQ(connection.sourceEntryContractTable(),
                  "gold_buying_transactions; gold_customer_ledger_entries");
        const JsonMap map = connection.toContractMap();
        EXPECT_EQ(map["source_area"], "buying");
        EXPECT_EQ(map["legacy_source_code"], 3);
        EXPECT_EQ(map["creates_cash_ledger_entry"], true);
        EXPECT_EQ(map["balance_display_after"], "11502");
      });
}

// Mirrors the buy: the transfer of 500 comes in, so the signed effect and cash in are the same
// positive figure and cash out is zero.
TEST(GoldCashEntryConnectionRules, SaleTakesItsTransferIn) {
  struct Case {
    GoldSellingTransactionType type;
    QString reference, balanceAfter;
  };
  // The two balances are built differently: 14502 is the amount 12502 plus the 2000 given to the
  // sale, while 12001.78 is the amount 12501.78 less the transfer of 500. The connection has to
  // carry either text unchanged, whole units or two decimals.
  forEachCase<Case>(
      {
          {GoldSellingTransactionType::supplierGold, "SupplierGold:S-010", "14502"},
          {GoldSellingTransactionType::ordinarySupplierGold, "OrdinarySupplierGold:S-010",
           "12001.78"},
      },
      [](const Case& c) {
        const GoldSellingTransactionDraft draft = sell(c.type, 500);
        // Checked on the draft before the connection is made, so that a wrong balance is traced to
        // the selling service and not to the cash rules.
        ASSERT_EQ(draft.supplierBalanceAfterText(), c.balanceAfter);
        const GoldCashEntryConnection connection = Rules::fromSellingDraft(draft);
        EXPECT_EQ(connection.classification(),
                  (GoldCashMovementClassification{.movementType = Cash::sellingPaymentIn,
                                                  .sourceAmountDisplay = "500.0000",
                                                  .sourceReference = c.reference,
                                                  .balanceDisplayAfter = c.balanceAfter}));
        EXPECT_EQ(displaysOf(connection), (Displays{"500.0000", "500.0000", "0.0000"}));
        EXPECT_EQ(connection.status(), Status::cashLedgerEntryCandidate);
        EXPECT_EQ(connection.sourceEntryKind(), "selling_transaction_and_supplier_ledger_draft");
        EXPECT_EQ(connection.sourceEntryContractTable(),
                  "gold_selling_transactions; gold_supplier_ledger_entries");
        EXPECT_EQ(connection.toContractMap()["legacy_source_code"], 4);
      });
}

// Of the six types only the two payments move cash; the three debits and the customer edit change
// a balance and nothing else. A balance-only connection still records its source amount of
// 40.5000, so that amount must not be read as cash without looking at the status or the direction.
TEST(GoldCashEntryConnectionRules, EveryPaymentAndDebitType) {
  using T = GoldAccountMovementType;
  struct Case {
    T type;
    Cash cash;
    QString table;
    Displays displays;
    Status status;
    QString balanceAfter;
  };
  const QString global = "gold_global_account_movements";
  const Displays none{"0.0000", "0.0000", "0.0000"};
  forEachCase<Case>(
      {
          {T::customerPayment,
           Cash::customerPaymentIn,
           "gold_customer_account_movements; " + global,
           {"40.5000", "40.5000", "0.0000"},
           Status::cashLedgerEntryCandidate,
           "59.5000"},
          {T::customerDebit, Cash::customerDebitBalanceOnly,
           "gold_customer_account_movements; " + global, none, Status::balanceOnlyNoCashLedgerEntry,
           "140.5000"},
          // The edit takes its source amount from the movement amount, its
          // balance after from the stated one.
          {T::customerCreditEditOrDebitEdit, Cash::customerEditBalanceOnly, global, none,
           Status::balanceOnlyNoCashLedgerEntry, "75.2500"},
          {T::supplierPaymentReceived,
           Cash::supplierPaymentIn,
           "gold_supplier_account_movements; " + global,
           {"40.5000", "40.5000", "0.0000"},
           Status::cashLedgerEntryCandidate,
           "59.5000"},
          {T::supplierDebit, Cash::supplierDebitBalanceOnly,
           "gold_supplier_account_movements; " + global, none, Status::balanceOnlyNoCashLedgerEntry,
           "140.5000"},
          {T::supplierStandaloneDebit, Cash::supplierStandaloneDebitBalanceOnly, global, none,
           Status::balanceOnlyNoCashLedgerEntry, "140.5000"},
      },
      [](const Case& c) {
        SCOPED_TRACE(goldAccountMovementTypeName(c.type).toStdString());
        // 75.25 is handed to every type on purpose. The customer edit alone takes it as the
        // balance after; the payments must still show 100 less 40.5, which is 59.5000, and the
        // debits 140.5000.
        const GoldCashEntryConnection connection =
            Rules::fromAccountMovementDraft(movement(c.type, 40.5, 75.25));
        EXPECT_EQ(connection.classification(),
                  (GoldCashMovementClassification{
                      .movementType = c.cash,
                      .sourceAmountDisplay = "40.5000",
                      .sourceReference = goldAccountMovementTypeName(c.type) + ":C001",
                      .balanceDisplayAfter = c.balanceAfter}));
        EXPECT_EQ(connection.sourceEntryKind(), "payment_debit_application_plan");
        EXPECT_EQ(connection.sourceEntryContractTable(), c.table);
        EXPECT_EQ(displaysOf(connection), c.displays);
        EXPECT_EQ(connection.status(), c.status);
        // The flag in the map has to agree with the status: true for a cash ledger candidate,
        // false for a balance-only movement.
        EXPECT_EQ(connection.toContractMap()["creates_cash_ledger_entry"],
                  c.status == Status::cashLedgerEntryCandidate);
      });
}

// Leaves out the explicit balance after, unlike the table above, and reads the outcome from the
// map, where direction, status and flag must all tell the reader of the export that the 40 moved
// no cash.
TEST(GoldCashEntryConnectionRules, SupplierDebitOf40IsBalanceOnly) {
  const GoldCashEntryConnection connection =
      Rules::fromAccountMovementDraft(movement(GoldAccountMovementType::supplierDebit, 40));
  EXPECT_EQ(connection.classification().sourceAmountDisplay, "40.0000");
  EXPECT_EQ(displaysOf(connection), (Displays{"0.0000", "0.0000", "0.0000"}));
  EXPECT_EQ(connection.status(), Status::balanceOnlyNoCashLedgerEntry);
  const JsonMap map = connection.toContractMap();
  EXPECT_EQ(map["direction"], "balanceOnly");
  EXPECT_EQ(map["connection_status"], "balanceOnlyNoCashLedgerEntry");
  EXPECT_EQ(map["creates_cash_ledger_entry"], false);
}

// A buy turns its amount negative for the signed effect, so a payment of nothing could come out as
// -0.0000; the expected figure has no sign. The status stays that of a cash entry even at zero,
// because it follows the movement type and not the amount.
TEST(GoldCashEntryConnectionRules, ZeroAmountsCarryNoSign) {
  const Displays zero{"0.0000", "0.0000", "0.0000"};
  struct Case {
    const char* name;
    // A callable lets rows start from different kinds of draft and still share one table, and the
    // draft is not built until its row runs.
    std::function<GoldCashEntryConnection()> connect;
    QString sourceAmount;
  };
  forEachCase<Case>(
      {
          {"buy, nothing paid",
           [] { return Rules::fromBuyingDraft(buy(GoldBuyingTransactionType::customerGold, 0)); },
           "0.0000"},
          // The source display keeps the double's sign; the cash figures do not.
          {"buy, negative zero paid",
           [] {
             // Negative zero passes the check for non-negative input because it compares equal to
             // zero, and formatting then keeps its sign.
             return Rules::fromBuyingDraft(buy(GoldBuyingTransactionType::customerGold, -0.0));
           },
           "-0.0000"},
          {"sale, nothing received",
           [] {
             return Rules::fromSellingDraft(sell(GoldSellingTransactionType::supplierGold, 0));
           },
           "0.0000"},
          {"customer payment of nothing",
           [] {
             return Rules::fromAccountMovementDraft(
                 movement(GoldAccountMovementType::customerPayment, 0));
           },
           "0.0000"},
          {"amount below the fourth decimal",
           [] {
             // 0.00004 is below half of the last decimal kept, so the payment is real but shows as
             // zero and must behave like one.
             return Rules::fromBuyingDraft(buy(GoldBuyingTransactionType::customerGold, 0.00004));
           },
           "0.0000"},
      },
      [&zero](const Case& c) {
        SCOPED_TRACE(c.name);
        const GoldCashEntryConnection connection = c.connect();
        EXPECT_EQ(connection.classification().sourceAmountDisplay, c.sourceAmount);
        EXPECT_EQ(displaysOf(connection), zero);
        EXPECT_EQ(connection.status(), Status::cashLedgerEntryCandidate);
      });
}

// Rounding works on the value the double really holds, not on the decimal written in the source,
// so a literal that looks like a tie can go down. The signed effect and the cash out figure must
// agree after rounding, or the two would differ in the last decimal.
TEST(GoldCashEntryConnectionRules, AmountsAreTakenAtFourDecimalsHalfAwayFromZero) {
  const GoldCashEntryConnection connection =
      Rules::fromBuyingDraft(buy(GoldBuyingTransactionType::customerGold, 1234.56785));
  // 1234.56785 is just below the tie in binary.
  EXPECT_EQ(displaysOf(connection), (Displays{"-1234.5678", "0.0000", "1234.5678"}));
  // 0.00005 goes up to 0.0001, the smallest cash figure four decimals can show.
  const GoldCashEntryConnection paid =
      Rules::fromAccountMovementDraft(movement(GoldAccountMovementType::customerPayment, 0.00005));
  EXPECT_EQ(displaysOf(paid), (Displays{"0.0001", "0.0001", "0.0000"}));
}

TEST(GoldCashEntryConnectionRules, FromClassificationRefusesInOrder) {
  // Each fault is added on top of all the later ones, so every check is seen
  // to come before the ones after it.
  struct Fault {
    QString message;
    // Takes the classification, table and kind by reference, so a fault stays in place when the
    // next one is added.
    std::function<void(GoldCashMovementClassification&, QString& table, QString& kind)> apply;
  };
  // The three blank-text refusals differ only in the field they name, so the label is the one part
  // that varies.
  const auto nonEmpty = [](const char* label) {
    return "Bad state: Gold cash entry connection requires non-empty " + QString::fromUtf8(label) +
           ".";
  };
  // Listed in the order the rules make their checks. Two spaces and a tab stand in for missing
  // texts, so a text of nothing but white space has to count as empty.
  const std::vector<Fault> faults{
      {nonEmpty("sourceEntryKind"), [](auto&, QString&, QString& kind) { kind = "  "; }},
      {nonEmpty("sourceEntryContractTable"), [](auto&, QString& table, QString&) { table = ""; }},
      {nonEmpty("sourceReference"), [](auto& c, QString&, QString&) { c.sourceReference = "\t"; }},
      {"Bad state: Cash entry connections expect non-negative source amounts; direction supplies "
       "the sign.",
       [](auto& c, QString&, QString&) { c.sourceAmountDisplay = "-0.0001"; }},
  };
  // Starts out valid and is changed step by step in the loop below, so the accepted case has to be
  // checked before the loop begins.
  GoldCashMovementClassification classification{.movementType = Cash::supplierPaymentIn,
                                                .sourceAmountDisplay = "12.5",
                                                .sourceReference = "supplierPaymentReceived:S1",
                                                .balanceDisplayAfter = "0.0000"};
  QString table = "gold_supplier_account_movements";
  QString kind = "payment_debit_application_plan";
  // A shorter amount text is read at 4 decimals; the kind and table are kept
  // as given.
  const GoldCashEntryConnection ok = Rules::fromClassification(classification, table, kind);
  EXPECT_EQ(displaysOf(ok), (Displays{"12.5000", "12.5000", "0.0000"}));
  EXPECT_EQ(ok.sourceEntryContractTable(), table);
  // The classification keeps the amount text it was given, 12.5, while the displays derived from
  // it read 12.5000.
  EXPECT_EQ(ok.classification(), classification);
  // Goes from the last check to the first. The negative amount stands alone at first; then a blank
  // reference joins it and its message has to win, and in the final round all four faults are
  // present and the kind is named. Going forwards would prove nothing, as the blank kind would be
  // reported every time.
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    SCOPED_TRACE(fault->message.toStdString());
    fault->apply(classification, table, kind);
    EXPECT_EQ(
        shownError<StateError>([&] { Rules::fromClassification(classification, table, kind); }),
        fault->message);
  }
}

// The amount is read as a fixed decimal with four places. An exponent, a fifth decimal and a text
// without digits are each refused, and 1.00005 is not rounded to fit. The error is a FormatError,
// not the StateError of the rule checks, so code that handles one does not catch the other by
// naming it.
TEST(GoldCashEntryConnectionRules, AmountTextThatIsNoDecimalAtFourPlacesFailsToParse) {
  struct Case {
    QString amount;
    QString shown;
  };
  forEachCase<Case>(
      {
          {"1e21", "GoldSafeDecimal expected a fixed numeric decimal string; got \"1e21\"."},
          {"1.00005",
           "GoldSafeDecimal input \"1.00005\" has 5 fractional digits, exceeding fixed scale 4."},
          {"", "GoldSafeDecimal cannot parse an empty decimal value."},
      },
      [](const Case& c) {
        const GoldCashMovementClassification classification{.movementType = Cash::buyingPaymentOut,
                                                            .sourceAmountDisplay = c.amount,
                                                            .sourceReference = "CustomerGold:R-1",
                                                            .balanceDisplayAfter = "0"};
        const QString shown = shownError<FormatError>([&] {
          Rules::fromClassification(classification, "gold_buying_transactions", "buying");
        });
        // Only the end of the text is compared, so whatever the error puts in front of the
        // parser's message does not matter here.
        EXPECT_TRUE(shown.endsWith(c.shown)) << shown.toStdString();
      });
}

TEST(GoldCashEntryConnectionRules, NegativeTradePaymentIsRefusedBeforeAnyDraftExists) {
  // A buy or sale cannot carry a negative transfer into the cash rules: its
  // input refuses it with the non-negative message.
  EXPECT_EQ(shownError<ArgumentError>([] {
              // Constructing the input is the whole test: it must throw before a draft could be
              // prepared. The object is never used, and the attribute keeps the compiler from
              // warning about that.
              [[maybe_unused]] const GoldBuyingInput input(
                  buyFields(GoldBuyingTransactionType::customerGold, 100, 5.5, 1000, 0, -1, 0));
            }),
            "Invalid argument (transferOrPaymentAmount): must be finite and greater than or "
            "equal to zero: -1.0");
  EXPECT_EQ(shownError<ArgumentError>([] {
              [[maybe_unused]] const GoldSellingInput input(
                  sellFields(GoldSellingTransactionType::supplierGold, 100, 5.5, 1000, -1, 0));
            }),
            "Invalid argument (transferOrPaymentAmount): must be finite and greater than or "
            "equal to zero: -1.0");
}

// Builds the connection through its constructor to reach a status that the rules tested above do
// not give. Its flag is false like that of a balance-only movement, so of the three statuses
// cashLedgerEntryCandidate alone gives true; a new status should be weighed against this flag. The
// constructor takes its texts as they come, here a source amount of 1.0000 beside cash figures of
// zero.
TEST(GoldCashEntryConnection, ContractMapOfAStatusNoRuleGivesCreatesNoEntry) {
  const GoldCashEntryConnection connection(
      GoldCashMovementClassification{.movementType = Cash::customerDebitBalanceOnly,
                                     .sourceAmountDisplay = "1.0000",
                                     .sourceReference = "x:y",
                                     .balanceDisplayAfter = "1.0000"},
      Status::capitalStateOnlyNoCashLedgerEntry, "kind", "table", "0.0000", "0.0000", "0.0000");
  const JsonMap map = connection.toContractMap();
  EXPECT_EQ(map["connection_status"], "capitalStateOnlyNoCashLedgerEntry");
  EXPECT_EQ(map["creates_cash_ledger_entry"], false);
}

}  // namespace
}  // namespace velmorant
