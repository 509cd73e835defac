/*
 * Turns one history entry into display text and a reprint answer. Each fromEntry is a pure
 * assembly step: it reads the entry and the arguments beside it, formats optional texts through
 * detailValue and money through figureText, and returns a value that holds its own copies. The
 * receipt preview and the reprint model pick their output through two different selectors, so a
 * change to one choice does not carry over to the other. No state is shared between the three
 * models.
 */
#include "data_local/gold/gold_history_read_models.h"

#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "gold_domain/payments/gold_account_movement_type.h"

namespace velmorant {

namespace {

// A text as the dialogs show it: trimmed, "—" when blank or missing.
QString detailValue(const std::optional<QString>& text) {
  // The missing case is tested first, because the text may only be dereferenced once it is known
  // to be there. A text of "  " gives the dash, and " A12 " gives "A12".
  if (!text || isBlank(*text)) return QStringLiteral("\u2014");
  return trimText(*text);
}

// The explicit optional picks the overload above; passing the plain QString on would call this
// same function again without end.
QString detailValue(const QString& text) { return detailValue(std::optional<QString>(text)); }

}  // namespace

GoldTransactionHistoryDetailReadModel GoldTransactionHistoryDetailReadModel::fromEntry(
    const GoldTransactionHistoryEntry& entry) {
  // Made once, so the title and the "Transaction kind" row carry the same wording.
  const QString kind = goldTransactionHistoryEntryKindDisplayName(entry.kind);
  // Id, legacy table and event date go in exactly as the entry holds them, so a blank one stays
  // blank instead of becoming a dash. An entry without a party kind reads "business".
  return GoldTransactionHistoryDetailReadModel{
      .title = kind + QStringLiteral(" detail"),
      .rows = {
          {QStringLiteral("Transaction id"), entry.id},
          {QStringLiteral("Transaction kind"), kind},
          {QStringLiteral("Party kind"), entry.partyKind
                                             ? goldAccountMovementPartyKindName(*entry.partyKind)
                                             : QStringLiteral("business")},
          {QStringLiteral("Party code"), detailValue(entry.partyCode)},
          {QStringLiteral("Display name"), detailValue(entry.displayName)},
          {QStringLiteral("Legacy table"), entry.legacyTable},
          {QStringLiteral("Event date/time"), entry.eventDateText},
          {QStringLiteral("Business date"), detailValue(entry.businessDate)},
          {QStringLiteral("Amount"), figureText(entry.amount)},
          {QStringLiteral("Transfer/payment"), figureText(entry.transferOrPaymentAmount)},
          {QStringLiteral("Balance after"), figureText(entry.balanceAfter)},
          {QStringLiteral("Payment mode"), detailValue(entry.paymentMode)},
          {QStringLiteral("Reference/description"), detailValue(entry.reference)},
          {QStringLiteral("Reversal state"),
           entry.isReversed ? QStringLiteral("Reversed") : QStringLiteral("Active")},
      }};
}

GoldPostTransactionReceiptReadModel GoldPostTransactionReceiptReadModel::fromEntry(
    const GoldTransactionHistoryEntry& entry,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors) {
  // Looked up before the lines are built, since two of them read it; with no match both say "not
  // loaded" and the preview still has all its lines.
  std::optional<GoldReceiptReportOutputLocalRecord> descriptor =
      selectReceiptDescriptorForEntry(entry, outputDescriptors);
  const QString notLoaded = QStringLiteral("not loaded");
  // The conditionals need their parentheses: + binds tighter than ?:, so without them the joined
  // text would become the condition. Equality of the model compares these lines, so their wording
  // and order count.
  QStringList lines = {
      QStringLiteral("VELMORANT RECEIPT PREVIEW"),
      QStringLiteral(
          "Preview only - no printer transport, no DataReport runtime, no SQL execution."),
      QStringLiteral("Workflow: ") + entry.workflowName,
      QStringLiteral("Transaction: ") + entry.id,
      QStringLiteral("Date: ") + entry.eventDateText,
      QStringLiteral("Party: ") + detailValue(entry.displayName),
      QStringLiteral("Party code: ") + detailValue(entry.partyCode),
      QStringLiteral("Reference: ") + detailValue(entry.reference),
      QStringLiteral("Amount: ") + figureText(entry.amount),
      QStringLiteral("Transfer/payment: ") + figureText(entry.transferOrPaymentAmount),
      QStringLiteral("Balance after: ") + figureText(entry.balanceAfter),
      QStringLiteral("Payment mode: ") + detailValue(entry.paymentMode),
      QStringLiteral("Receipt descriptor: ") +
          (descriptor ? descriptor->descriptor.reportGroup() : notLoaded),
      QStringLiteral("Output contract: ") +
          (descriptor ? descriptor->descriptor.outputContract() : notLoaded),
      QStringLiteral("Original row retained: ") +
          (entry.isReversed ? QStringLiteral("reversed row marker visible")
                            : QStringLiteral("active row")),
  };
  // The descriptor is moved only here, after the lines have taken their texts from it.
  return GoldPostTransactionReceiptReadModel{.receiptDescriptor = std::move(descriptor),
                                             .previewLines = std::move(lines)};
}

// Takes its arguments by value and moves them in, so fromEntry's const references are copied just
// once.
GoldReceiptReprintFromHistoryReadModel::GoldReceiptReprintFromHistoryReadModel(
    std::optional<GoldReceiptReportOutputLocalRecord> reprintDescriptor,
    GoldPermissionDecision permissionDecision, std::optional<AuditEvent> auditEvent)
    : m_reprintDescriptor(std::move(reprintDescriptor)),
      m_permissionDecision(std::move(permissionDecision)),
      m_auditEvent(std::move(auditEvent)) {}

GoldReceiptReprintFromHistoryReadModel GoldReceiptReprintFromHistoryReadModel::fromEntry(
    const GoldReceiptReprintFromHistoryCommand& /*command*/,
    const GoldTransactionHistoryEntry& entry, const GoldPermissionDecision& permissionDecision,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors,
    const std::optional<AuditEvent>& auditEvent) {
  // The decision and the event are stored as given; the event has no part in canRequestReprint(),
  // so adding one later does not alter that answer.
  return GoldReceiptReprintFromHistoryReadModel(
      selectReprintDescriptorForEntry(entry, outputDescriptors), permissionDecision, auditEvent);
}

bool GoldReceiptReprintFromHistoryReadModel::canRequestReprint() const {
  // Both halves are needed: an allowed decision without an output gives false, as does a found
  // output with any other decision kind.
  return m_permissionDecision.kind() == GoldPermissionDecisionKind::allowed &&
         m_reprintDescriptor.has_value();
}

}  // namespace velmorant
