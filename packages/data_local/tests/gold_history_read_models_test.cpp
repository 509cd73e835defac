/*
 * Checks what an operator sees of a stored gold transaction: its detail rows, its receipt preview
 * and whether its receipt may be reprinted. The fixture fills a ledger and the receipt outputs,
 * reads single records back through the store and turns them into history entries, which the read
 * models then take as input. The reprint tests add a command and a permission decision, and the
 * last one follows the full sequence of asking, recording an audit event and building the model
 * again with that event. Texts are compared in full, so wording, order and number format are all
 * fixed here.
 */
#include "data_local/gold/gold_history_read_models.h"
#include "data_local/gold/gold_receipt_reprint_audit.h"
#include "data_local/gold/gold_transaction_history_service.h"

#include "gold_reports_test_support.h"
#include "support/gold_write_requests.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::rowTexts;
using Rows = std::vector<std::pair<QString, QString>>;

// GoogleTest makes a new fixture for each test, so SetUp gives each one its own run of ledger and
// output writes. The outputs have to be there before a preview or reprint can find a receipt
// descriptor.
class GoldHistoryReadModels : public testing::GoldReportLedgerTest {
 protected:
  void SetUp() override {
    writeLedger();
    writeOutputs(testing::reportContracts());
  }

  // Goes through the store's read, so the entry carries what was really stored. A lookup that
  // finds nothing throws with the id, which is easier to trace than a failed comparison on an
  // empty entry.
  GoldTransactionHistoryEntry expenseEntry() {
    for (const auto& expense : store.getGoldExpenses(terminal.filter())) {
      if (expense.id == "exp-1") return goldHistoryEntryFromExpense(expense);
    }
    throw std::logic_error("no exp-1");
  }
  // The store's full read also returns reversed rows, and this lookup depends on that.
  GoldTransactionHistoryEntry reversedSaleEntry() {
    for (const auto& sale : store.getGoldSellingTransactions(terminal.filter())) {
      if (sale.id == "sale-reversed") return goldHistoryEntryFromSelling(sale);
    }
    throw std::logic_error("no sale-reversed");
  }
  GoldTransactionHistoryEntry buyEntry() {
    for (const auto& buy : store.getGoldBuyingTransactions(terminal.filter())) {
      if (buy.id == "buy-1") return goldHistoryEntryFromBuying(buy);
    }
    throw std::logic_error("no buy-1");
  }
  // The order of this list matters: where several outputs fit an entry, the preview takes the
  // first.
  std::vector<GoldReceiptReportOutputLocalRecord> outputs() const {
    return repository.goldReceiptReportDao().listOutputDescriptors(terminal.filter());
  }
  // The id becomes the target of the decision, so callers pass the id of the entry they want to
  // reprint. The callback adjusts the subject before the rules are applied; with active set to
  // false the decision comes out as not allowed.
  GoldPermissionDecision reprintDecision(const QString& id, bool active = true) const {
    return testing::goldWriteDecision(
        GoldProtectedOperation::reprintReceipt, id, terminal,
        UtcDateTime::fromUtcFields(2024, 5, 2, 17),
        [&](GoldPermissionContext&, GoldPermissionSubject& subject) { subject.isActive = active; });
  }
  // The request time is the same 17:00 on 2 May 2024 that reprintDecision uses, so command and
  // decision speak of one moment. The idempotency key is left blank, and the audit request in the
  // last test passes it on like that.
  GoldReceiptReprintFromHistoryCommand command() const {
    return {.reason = "Customer lost the receipt",
            .operatorUserId = testing::kGoldWriteActor,
            .sourceSurface = "history detail",
            .requestedAtText = "2024-05-02T17:00:00.000Z",
            .payloadHashText = "reprint-hash-1",
            .idempotencyKey = ""};
  }
  GoldTransactionHistoryService history() const {
    return GoldTransactionHistoryService(repository.goldTransactionDao(),
                                         repository.goldAccountMovementDao(),
                                         repository.goldExpenseCapitalDao());
  }
};

// An expense has no party code or payment mode, so both show a dash, and its party kind reads
// "business". The name "Fuel" fills both the display name and the party line of the preview.
TEST_F(GoldHistoryReadModels, DetailAndPreviewOfAnExpense) {
  const GoldTransactionHistoryEntry entry = expenseEntry();
  const auto detail = GoldTransactionHistoryDetailReadModel::fromEntry(entry);
  EXPECT_EQ(detail.title, "Expense detail");
  EXPECT_EQ(rowTexts(detail.rows), (Rows{{"Transaction id", "exp-1"},
                                         {"Transaction kind", "Expense"},
                                         {"Party kind", "business"},
                                         {"Party code", "\u2014"},
                                         {"Display name", "Fuel"},
                                         {"Legacy table", "Expenditure"},
                                         {"Event date/time", "2024-05-02 13:00:00"},
                                         {"Business date", "2024-05-02"},
                                         {"Amount", "15.00"},
                                         {"Transfer/payment", "0.00"},
                                         {"Balance after", "0.00"},
                                         {"Payment mode", "\u2014"},
                                         {"Reference/description", "Generator diesel"},
                                         {"Reversal state", "Active"}}));

  // Expenses print no receipt, whatever outputs are set up.
  const auto preview = GoldPostTransactionReceiptReadModel::fromEntry(entry, outputs());
  // The outputs are passed in and still no descriptor is chosen, which is why the preview lines
  // below say "not loaded" for both the descriptor and the contract.
  EXPECT_FALSE(preview.receiptDescriptor);
  EXPECT_EQ(
      preview.previewLines,
      (QStringList{"VELMORANT RECEIPT PREVIEW",
                   "Preview only - no printer transport, no DataReport runtime, no SQL "
                   "execution.",
                   "Workflow: Expense workflow", "Transaction: exp-1", "Date: 2024-05-02 13:00:00",
                   "Party: Fuel", "Party code: \u2014", "Reference: Generator diesel",
                   "Amount: 15.00", "Transfer/payment: 0.00", "Balance after: 0.00",
                   "Payment mode: \u2014", "Receipt descriptor: not loaded",
                   "Output contract: not loaded", "Original row retained: active row"}));
}

// The legacy table and workflow name are compared with the entry's own values, so this test checks
// that they are carried over, not what they are. The event time keeps its stored ISO form, whereas
// the expense above shows a date and time parted by a blank.
TEST_F(GoldHistoryReadModels, DetailAndPreviewOfAReversedSale) {
  const GoldTransactionHistoryEntry entry = reversedSaleEntry();
  const auto detail = GoldTransactionHistoryDetailReadModel::fromEntry(entry);
  EXPECT_EQ(detail.title, "Selling detail");
  EXPECT_EQ(rowTexts(detail.rows), (Rows{{"Transaction id", "sale-reversed"},
                                         {"Transaction kind", "Selling"},
                                         {"Party kind", "supplier"},
                                         {"Party code", "S-099"},
                                         {"Display name", "Kofi Boateng"},
                                         {"Legacy table", entry.legacyTable},
                                         {"Event date/time", "2024-05-02T12:00:00.000Z"},
                                         {"Business date", "2024-05-02"},
                                         {"Amount", "1000.00"},
                                         {"Transfer/payment", "0.00"},
                                         {"Balance after", "1000.00"},
                                         {"Payment mode", "Cheque"},
                                         {"Reference/description", "\u2014"},
                                         {"Reversal state", "Reversed"}}));

  // A reversed sale still gets a descriptor; the reversal only shows in the last preview line. The
  // two heading lines are skipped here because the expense test compares them.
  const auto preview = GoldPostTransactionReceiptReadModel::fromEntry(entry, outputs());
  ASSERT_TRUE(preview.receiptDescriptor);
  // Of the two selling outputs the first in the catalogue's order.
  EXPECT_EQ(
      preview.previewLines.mid(2),
      (QStringList{"Workflow: " + entry.workflowName, "Transaction: sale-reversed",
                   "Date: 2024-05-02T12:00:00.000Z", "Party: Kofi Boateng", "Party code: S-099",
                   "Reference: \u2014", "Amount: 1000.00", "Transfer/payment: 0.00",
                   "Balance after: 1000.00", "Payment mode: Cheque", "Receipt descriptor: Receipts",
                   "Output contract: gold_ordinary_supplier_selling_output_contract",
                   "Original row retained: reversed row marker visible"}));
}

// The entry is built by hand, since it needs blanks and amounts that the ledger rows do not
// supply. The reference and the reversed flag are left unset and must show as a dash and as
// "Active".
TEST_F(GoldHistoryReadModels, TextsAreTrimmedOrShownAsADash) {
  GoldTransactionHistoryEntry entry;
  entry.kind = GoldTransactionHistoryEntryKind::accountMovement;
  entry.partyKind = GoldAccountMovementPartyKind::customer;
  entry.id = "mv-7";
  entry.partyCode = "  ";
  entry.displayName = " Ama Mensah ";
  entry.legacyTable = "MasterFileCustomer";
  entry.eventDateText = " 2024-05-02 ";
  entry.amount = 12.5;
  // Rounded to two decimals this is zero, but plain formatting would keep the minus sign.
  entry.transferOrPaymentAmount = -0.004;
  // The nearest double is about 1.00499999999999989, so rounding that value directly would give
  // 1.00 instead of the expected 1.01.
  entry.balanceAfter = 1.005;
  entry.businessDate = "";
  entry.paymentMode = " Cash ";
  const auto detail = GoldTransactionHistoryDetailReadModel::fromEntry(entry);
  EXPECT_EQ(detail.title, "Payment/debit detail");
  EXPECT_EQ(rowTexts(detail.rows), (Rows{{"Transaction id", "mv-7"},
                                         {"Transaction kind", "Payment/debit"},
                                         {"Party kind", "customer"},
                                         {"Party code", "\u2014"},
                                         {"Display name", "Ama Mensah"},
                                         {"Legacy table", "MasterFileCustomer"},
                                         // Shown as stored.
                                         {"Event date/time", " 2024-05-02 "},
                                         {"Business date", "\u2014"},
                                         {"Amount", "12.50"},
                                         // Never "-0.00".
                                         {"Transfer/payment", "0.00"},
                                         // The decimal 1.005, not the double below it.
                                         {"Balance after", "1.01"},
                                         {"Payment mode", "Cash"},
                                         {"Reference/description", "\u2014"},
                                         {"Reversal state", "Active"}}));
}

// The first case meets every condition and each of the others takes away one, so a failure points
// to the condition that is no longer honoured.
TEST_F(GoldHistoryReadModels, AReprintNeedsAnAllowedDecisionAndAnOutput) {
  struct Case {
    const char* name;
    bool active;
    bool withOutputs;
    bool expense;
    bool canRequest;
  };
  forEachCase<Case>(
      {
          {"allowed, outputs set up", true, true, false, true},
          {"allowed, no catalogue loaded", true, false, false, false},
          {"denied to an inactive operator", false, true, false, false},
          {"an expense prints no receipt", true, true, true, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const GoldTransactionHistoryEntry entry = c.expense ? expenseEntry() : buyEntry();
        const auto model = history().buildReceiptReprintFromHistory(
            command(), entry, reprintDecision(entry.id, c.active),
            c.withOutputs ? outputs() : std::vector<GoldReceiptReportOutputLocalRecord>{});
        EXPECT_EQ(model.canRequestReprint(), c.canRequest);
        // No event was handed to the builder, so none may appear, even where the reprint is
        // allowed: building the model does not record anything by itself.
        EXPECT_FALSE(model.auditEvent());
        // The decision is kept as given also when the reprint is refused for another cause. With
        // no catalogue loaded, for instance, the decision stays allowed while canRequestReprint is
        // false.
        EXPECT_EQ(model.permissionDecision().kind() == GoldPermissionDecisionKind::allowed,
                  c.active);
      });
}

// The order of the steps matters: the audit request needs the output contract that the first model
// chose, and the second model needs the event that the request returned.
TEST_F(GoldHistoryReadModels, AnAllowedReprintIsRecordedAndCarried) {
  // As the controller drives it: the model without an event, the audit event
  // of the output it chose, the model again with the stored event.
  const GoldTransactionHistoryEntry entry = buyEntry();
  const GoldPermissionDecision decision = reprintDecision(entry.id);
  const auto asked =
      history().buildReceiptReprintFromHistory(command(), entry, decision, outputs());
  // Has to stop the test on failure, because the descriptor is dereferenced right after it.
  ASSERT_TRUE(asked.canRequestReprint());
  EXPECT_EQ(asked.reprintDescriptor()->descriptor.outputContract(),
            "gold_customer_buying_receipt_output_contract");

  // The decision was made for entry.id, which is also the target here. Taking the contract from
  // the first model ties the recorded event to the output that was offered. Branch and device are
  // optional in the scope, so the terminal must have both set.
  const AuditEvent event =
      repository.goldReceiptReportDao().recordReceiptReprintAuditEvent(GoldReceiptReprintRequest{
          .tenantId = terminal.tenantId,
          .storeId = terminal.storeId,
          .branchId = *terminal.branchId,
          .deviceId = *terminal.deviceId,
          .targetRecordId = entry.id,
          .permissionDecision = decision,
          .requestedAtText = command().requestedAtText,
          .payloadHashText = command().payloadHashText,
          .idempotencyKey = command().idempotencyKey,
          .outputContract = asked.reprintDescriptor()->descriptor.outputContract()});
  const auto recorded =
      history().buildReceiptReprintFromHistory(command(), entry, decision, outputs(), event);
  EXPECT_EQ(recorded.auditEvent(), event);
  // Exactly one event is stored, so neither the ledger setup nor the two model builds may write
  // one.
  EXPECT_EQ(store.getAuditEvents(), std::vector{event});
  // Supplying the event must not alter which output is chosen.
  EXPECT_EQ(recorded.reprintDescriptor(), asked.reprintDescriptor());
}

}  // namespace
}  // namespace velmorant
