/*
 * Turns the five kinds of saved gold record into one common history entry and holds the rules for
 * searching, ordering and choosing receipt layouts for such entries. Each mapper takes a record's
 * draft, copies the shared record fields and gathers the entry's search tokens, and a search later
 * looks in those tokens and in no other field. The history service judges most rows from stored
 * columns without building an entry, so its column and type token lists have to stay in step with
 * the token lists built here. The scope check, query match, comparison and layout choices keep no
 * state between calls.
 */
#include "data_local/gold/gold_transaction_history.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <array>

namespace velmorant {

namespace {

// `Draft` is deduced from the record, so one body serves all five record types as long as they
// name these fields alike. Kind, party, amounts and texts are left to the calling mapper.
template <typename Draft>
void copyRecordFields(GoldTransactionHistoryEntry& entry,
                      const GoldTransactionLocalRecord<Draft>& record) {
  entry.id = record.id;
  entry.tenantId = record.tenantId;
  entry.storeId = record.storeId;
  entry.branchId = record.branchId;
  entry.deviceId = record.deviceId;
  entry.businessDate = record.businessDate;
  entry.idempotencyKey = record.idempotencyKey;
  entry.auditIntentId = record.auditIntentId;
  entry.isReversed = record.isReversed;
  entry.createdAt = record.createdAt;
  entry.updatedAt = record.updatedAt;
}

// The receipt contract fragments of an entry kind; none for a kind without
// receipts.
const std::array<const char*, 2>* receiptFragments(GoldTransactionHistoryEntryKind kind) {
  // The arrays are static because the function returns a pointer to them, which must outlive the
  // call. The fragments have to stay lower case: receiptChoice lower-cases the contract before
  // looking for them, so a capital letter here would never match.
  static const std::array<const char*, 2> buying = {"customer_buying_receipt",
                                                    "ordinary_customer_buying"};
  static const std::array<const char*, 2> selling = {"supplier_selling", "ordinary_supplier"};
  static const std::array<const char*, 2> movement = {"requested_receipt", "customer_payment"};
  switch (kind) {
    case GoldTransactionHistoryEntryKind::buying:
      return &buying;
    case GoldTransactionHistoryEntryKind::selling:
      return &selling;
    case GoldTransactionHistoryEntryKind::accountMovement:
      return &movement;
    // Listed by name rather than under a default, so that a compiler that checks enum switches can
    // point out a new kind not yet handled here.
    case GoldTransactionHistoryEntryKind::expense:
    case GoldTransactionHistoryEntryKind::capitalMovement:
      break;
  }
  return nullptr;
}

// The receipt choice for the entry among `outputs`.
std::optional<GoldReceiptReportOutputLocalRecord> receiptChoice(
    const GoldTransactionHistoryEntry& entry,
    const std::vector<const GoldReceiptReportOutputLocalRecord*>& outputs) {
  const std::array<const char*, 2>* fragments = receiptFragments(entry.kind);
  // Tested before the outputs are looked at; otherwise an expense or capital entry would reach the
  // fallback at the end and be given the first candidate's layout.
  if (fragments == nullptr) return std::nullopt;
  // Holds pointers into the caller's records, in their given order; the chosen record is copied
  // only on return.
  std::vector<const GoldReceiptReportOutputLocalRecord*> candidates;
  for (const GoldReceiptReportOutputLocalRecord* output : outputs) {
    if (output->descriptor.isReceiptCandidate() &&
        output->descriptor.outputRole() != GoldReceiptReportOutputRole::auditOnly) {
      candidates.push_back(output);
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Candidates are the outer loop, so their order outranks the order of the fragments. For a buy
  // with contracts "ordinary_customer_buying" and then "customer_buying_receipt", the first is
  // chosen although it matches the second fragment.
  for (const GoldReceiptReportOutputLocalRecord* candidate : candidates) {
    const QString contract = candidate->descriptor.outputContract().toLower();
    for (const char* fragment : *fragments) {
      if (contract.contains(QLatin1String(fragment))) return *candidate;
    }
  }
  return *candidates.front();
}

}  // namespace

QString goldTransactionHistoryEntryKindName(GoldTransactionHistoryEntryKind kind) {
  switch (kind) {
    case GoldTransactionHistoryEntryKind::buying:
      return QStringLiteral("buying");
    case GoldTransactionHistoryEntryKind::selling:
      return QStringLiteral("selling");
    case GoldTransactionHistoryEntryKind::accountMovement:
      return QStringLiteral("accountMovement");
    case GoldTransactionHistoryEntryKind::expense:
      return QStringLiteral("expense");
    case GoldTransactionHistoryEntryKind::capitalMovement:
      return QStringLiteral("capitalMovement");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer: 7 gives "7"
  // instead of undefined behaviour from running off the end.
  return QString::number(static_cast<int>(kind));
}

QString goldTransactionHistoryEntryKindText(GoldTransactionHistoryEntryKind kind) {
  return enumValueText(u"GoldTransactionHistoryEntryKind",
                       goldTransactionHistoryEntryKindName(kind));
}

QString goldTransactionHistoryEntryKindDisplayName(GoldTransactionHistoryEntryKind kind) {
  switch (kind) {
    case GoldTransactionHistoryEntryKind::buying:
      return QStringLiteral("Buying");
    case GoldTransactionHistoryEntryKind::selling:
      return QStringLiteral("Selling");
    case GoldTransactionHistoryEntryKind::accountMovement:
      return QStringLiteral("Payment/debit");
    case GoldTransactionHistoryEntryKind::expense:
      return QStringLiteral("Expense");
    case GoldTransactionHistoryEntryKind::capitalMovement:
      return QStringLiteral("Capital");
  }
  return QString::number(static_cast<int>(kind));
}

bool GoldTransactionHistoryEntry::matchesSearch(const QString& text) const {
  const QString needle = trimText(text).toLower();
  // Has to come before the loop: an entry without tokens would otherwise fail a blank search,
  // which is meant to keep everything.
  if (needle.isEmpty()) return true;
  for (const QString& token : searchTokens) {
    // Both sides are lower-cased, so " Cas " becomes "cas" and finds the token "CASH".
    if (token.toLower().contains(needle)) return true;
  }
  return false;
}

QStringList goldHistorySearchTokens(std::initializer_list<std::optional<QString>> values) {
  QStringList tokens;
  for (const std::optional<QString>& value : values) {
    if (value && !isBlank(*value)) tokens.append(*value);
  }
  return tokens;
}

GoldTransactionHistoryEntry goldHistoryEntryFromBuying(
    const GoldBuyingTransactionLocalRecord& record) {
  const GoldBuyingInput& input = record.draft.input();
  const GoldBuyingTransactionTypeFields& type = input.typeFields();
  GoldTransactionHistoryEntry entry;
  entry.kind = GoldTransactionHistoryEntryKind::buying;
  entry.partyKind = GoldAccountMovementPartyKind::customer;
  copyRecordFields(entry, record);
  entry.partyCode = input.legacyPartyCode();
  entry.displayName = input.partyDisplayName();
  entry.workflowName = type.workflowName;
  entry.legacyTable = type.legacyTransactionTable;
  entry.eventDateText = input.transactionAtText();
  entry.amount = record.draft.calculation().amount();
  entry.transferOrPaymentAmount = input.transferOrPaymentAmount();
  entry.balanceAfter = record.draft.customerBalanceAfter();
  entry.paymentMode = input.paymentMode();
  entry.reference = input.legacyReceiptRefNo();
  // The service's plain pass reads these same texts from three places: table columns, the type's
  // fields, and the stored draft for payment mode, cheque number, recipient and description. A
  // token added here alone would be missed there, and the search results would depend on how a row
  // was judged.
  entry.searchTokens = goldHistorySearchTokens(
      {record.id, input.legacyPartyCode(), input.partyDisplayName(),
       goldBuyingTransactionTypeName(input.transactionType()), type.workflowName,
       type.legacyTransactionTable, input.legacyReceiptRefNo(), input.paymentMode(),
       input.chequeNo(), input.recipient(), input.description(), record.idempotencyKey,
       record.auditIntentId, record.businessDate});
  return entry;
}

GoldTransactionHistoryEntry goldHistoryEntryFromSelling(
    const GoldSellingTransactionLocalRecord& record) {
  const GoldSellingInput& input = record.draft.input();
  const GoldSellingTransactionTypeFields& type = input.typeFields();
  GoldTransactionHistoryEntry entry;
  entry.kind = GoldTransactionHistoryEntryKind::selling;
  entry.partyKind = GoldAccountMovementPartyKind::supplier;
  copyRecordFields(entry, record);
  entry.partyCode = input.legacySupplierCode();
  entry.displayName = input.partyDisplayName();
  entry.workflowName = type.workflowName;
  entry.legacyTable = type.legacyTransactionTable;
  entry.eventDateText = input.transactionAtText();
  entry.amount = record.draft.calculation().amount();
  entry.transferOrPaymentAmount = input.transferOrPaymentAmount();
  entry.balanceAfter = record.draft.supplierBalanceAfter();
  entry.paymentMode = input.paymentMode();
  // A sale shows its cheque number as the reference, where a buy shows its legacy receipt number.
  entry.reference = input.chequeNo();
  entry.searchTokens = goldHistorySearchTokens(
      {record.id, input.legacySupplierCode(), input.partyDisplayName(),
       goldSellingTransactionTypeName(input.transactionType()), type.workflowName,
       type.legacyTransactionTable, input.paymentMode(), input.chequeNo(), input.recipient(),
       input.description(), record.idempotencyKey, record.auditIntentId, record.businessDate});
  return entry;
}

GoldTransactionHistoryEntry goldHistoryEntryFromAccountMovement(
    const GoldAccountMovementLocalRecord& record) {
  const GoldAccountMovementInput& input = record.draft.input();
  const GoldAccountMovementTypeFields& type = input.typeFields();
  GoldTransactionHistoryEntry entry;
  entry.kind = GoldTransactionHistoryEntryKind::accountMovement;
  // Unlike buys and sales, whose party kind is fixed, a movement takes it from its type.
  entry.partyKind = type.partyKind;
  copyRecordFields(entry, record);
  entry.partyCode = input.legacyPartyCode();
  entry.displayName = input.partyDisplayName();
  entry.workflowName = type.workflowName;
  // A movement type without a party ledger table shows "MasterFile" instead. The token list below
  // passes the optional itself, so the substitute shown here adds no search token, and the
  // service's type tokens leave it out too.
  entry.legacyTable = type.legacyPartyLedgerTable.value_or(QStringLiteral("MasterFile"));
  entry.eventDateText = input.movementAtText();
  entry.amount = input.movementAmount();
  entry.transferOrPaymentAmount = input.transferAmount();
  entry.balanceAfter = record.draft.balanceAfter();
  entry.paymentMode = input.paymentMode();
  entry.reference = input.legacyReferenceNo();
  entry.searchTokens = goldHistorySearchTokens(
      {record.id, input.legacyPartyCode(), input.partyDisplayName(),
       goldAccountMovementTypeName(input.movementType()), type.workflowName, type.contractTable,
       type.legacyPartyLedgerTable, input.paymentMode(), input.chequeNo(), input.recipient(),
       input.description(), input.legacyReferenceNo(), record.idempotencyKey, record.auditIntentId,
       record.businessDate});
  return entry;
}

GoldTransactionHistoryEntry goldHistoryEntryFromExpense(const GoldExpenseLocalRecord& record) {
  const GoldExpenseInput& input = record.draft.input();
  GoldTransactionHistoryEntry entry;
  entry.kind = GoldTransactionHistoryEntryKind::expense;
  // An expense has no party, so party kind, party code, payment mode, transfer amount and balance
  // keep the entry's defaults. A zero balance here means "not applicable", not a settled account.
  copyRecordFields(entry, record);
  entry.displayName = input.categoryName();
  entry.workflowName = QStringLiteral("Expense workflow");
  entry.legacyTable = QStringLiteral("Expenditure");
  entry.eventDateText = input.expenseDateText();
  entry.amount = record.draft.amount();
  entry.reference = input.description();
  // Four of these tokens are fixed texts, so some searches find every expense: "gold" is part of
  // "gold_expenses". The service keeps the same four texts for its own matching, and the two lists
  // must change together.
  entry.searchTokens = goldHistorySearchTokens(
      {record.id, input.categoryName(), input.description(), input.currentUser(),
       input.legacyMonthLabel(), QStringLiteral("Expenditure"), QStringLiteral("gold_expenses"),
       QStringLiteral("frmExpenditure.frm"), QStringLiteral("SaveMe"), record.idempotencyKey,
       record.auditIntentId, record.businessDate});
  return entry;
}

GoldTransactionHistoryEntry goldHistoryEntryFromCapitalMovement(
    const GoldCapitalMovementLocalRecord& record) {
  const GoldCapitalMovementInput& input = record.draft.input();
  const GoldCapitalMovementTypeFields& type = input.typeFields();
  const QString typeName = goldCapitalMovementTypeName(input.movementType());
  GoldTransactionHistoryEntry entry;
  entry.kind = GoldTransactionHistoryEntryKind::capitalMovement;
  copyRecordFields(entry, record);
  entry.displayName = QStringLiteral("Capital ") + typeName;
  entry.workflowName = QStringLiteral("Capital ") + type.sourceProcedure;
  // The type decides which table name is shown, but both names are search tokens below, so
  // "capitaldetails" finds a capital entry of either sort.
  entry.legacyTable =
      type.writesCapitalDetails ? QStringLiteral("CapitalDetails") : QStringLiteral("Capital");
  entry.eventDateText = input.movementDateText();
  // An entry has room for one amount, so the six amounts of the input are combined into a single
  // total.
  entry.amount =
      goldExactTotal({input.paymentAmount(), input.buyingAmount(), input.expenseAmount(),
                      input.sellingAmount(), input.profitAmount(), input.initialCapitalAmount()});
  // For capital this is the capital left after the movement, not a party's balance.
  entry.balanceAfter = record.draft.currentCapitalAfter();
  entry.reference = type.ruleId;
  // The year is added as decimal text, so "2024" finds that year's entries and "202" those of the
  // whole decade 2020 to 2029.
  entry.searchTokens = goldHistorySearchTokens(
      {record.id, typeName, type.ruleId, type.sourceForm, type.sourceProcedure, type.contractTable,
       QStringLiteral("Capital"), QStringLiteral("CapitalDetails"), input.legacyMonthLabel(),
       QString::number(input.legacyYear()), record.idempotencyKey, record.auditIntentId,
       record.businessDate});
  return entry;
}

void validateGoldHistoryScope(const QString& tenantId, const QString& storeId) {
  const QString message = QStringLiteral("is required for V4D-02 search scope");
  // The tenant is tested first, so with both ids blank the error names tenantId. The service calls
  // this before it builds its scope filter or reads a row.
  if (isBlank(tenantId)) throw ArgumentError(QStringLiteral("tenantId"), message, tenantId);
  if (isBlank(storeId)) throw ArgumentError(QStringLiteral("storeId"), message, storeId);
}

bool goldHistoryEntryMatchesQuery(const GoldTransactionHistoryEntry& entry,
                                  const GoldTransactionHistoryQuery& query) {
  if (entry.isReversed && !query.includeReversed) return false;
  // No search text keeps the entry, and so does a blank one, through matchesSearch.
  return !query.searchText || entry.matchesSearch(*query.searchText);
}

int compareGoldHistoryEntries(const GoldTransactionHistoryEntry& a,
                              const GoldTransactionHistoryEntry& b) {
  // The arguments are swapped to put the newest first: with `a` on 5 March and `b` on 3 March of
  // one year, the result is negative and `a` leads.
  const int byDate = compareGoldDateTexts(b.eventDateText, a.eventDateText);
  if (byDate != 0) return byDate;
  if (a.updatedAt != b.updatedAt) return b.updatedAt < a.updatedAt ? -1 : 1;
  const int byId = QString::compare(a.id, b.id, Qt::CaseSensitive);
  // QString::compare promises only a sign, so it is reduced to -1, 0 or 1. Zero remains possible
  // for entries of different kinds that share date, update time and id; the service's own ordering
  // breaks that tie by kind.
  return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

std::optional<GoldReceiptReportOutputLocalRecord> selectReceiptDescriptorForEntry(
    const GoldTransactionHistoryEntry& entry,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs) {
  // Pointers let this and the reprint choice share receiptChoice without copying records. They
  // stay valid because `outputs` outlives the call and is not changed.
  std::vector<const GoldReceiptReportOutputLocalRecord*> all;
  all.reserve(outputs.size());
  for (const auto& output : outputs) all.push_back(&output);
  return receiptChoice(entry, all);
}

std::optional<GoldReceiptReportOutputLocalRecord> selectReprintDescriptorForEntry(
    const GoldTransactionHistoryEntry& entry,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs) {
  std::vector<const GoldReceiptReportOutputLocalRecord*> reprintCandidates;
  for (const auto& output : outputs) {
    if (output.descriptor.isReprintCandidate()) reprintCandidates.push_back(&output);
  }
  if (reprintCandidates.empty()) return selectReceiptDescriptorForEntry(entry, outputs);
  // receiptChoice filters again, keeping only reprint candidates that are also receipt candidates
  // and not audit-only. It gives nothing when none is left or the kind has no receipts, and then
  // the first reprint candidate is used. An expense can therefore have a reprint layout although
  // its receipt preview has none.
  if (auto chosen = receiptChoice(entry, reprintCandidates)) return chosen;
  return *reprintCandidates.front();
}

}  // namespace velmorant
