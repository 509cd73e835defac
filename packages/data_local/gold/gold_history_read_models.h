#pragma once

// What the history's detail dialog shows of one saved gold transaction: its
// detail rows, the preview of its receipt, and whether its receipt may be
// printed again. All three are made from one history entry and the scope's
// receipt and report outputs; none writes anything, and none throws: a
// blank text shows as "—", a missing output as "not loaded" (or no output,
// and no reprint). Money is shown with two decimals.

#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_transaction_history.h"

#include "core_domain/audit/audit_event.h"
#include "gold_domain/permissions/gold_permission_decision.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmorant {

// The detail dialog: "<kind> detail" ("Payment/debit detail", ...) and 14
// rows: id, kind, party kind ("customer", "supplier" or "business"), party
// code, display name, legacy table, entered date, business date, amount,
// transfer/payment, balance after, payment mode, reference or description,
// and "Active" or "Reversed".
struct GoldTransactionHistoryDetailReadModel {
  QString title{};
  GoldReportRows rows{};

  static GoldTransactionHistoryDetailReadModel fromEntry(const GoldTransactionHistoryEntry& entry);

  friend bool operator==(const GoldTransactionHistoryDetailReadModel&,
                         const GoldTransactionHistoryDetailReadModel&) = default;
};

// The receipt preview of a saved transaction: the output whose layout it
// follows (selectReceiptDescriptorForEntry: none for expenses and capital)
// and its 15 lines, from "VELMORANT RECEIPT PREVIEW" to whether the
// original row is reversed.
struct GoldPostTransactionReceiptReadModel {
  std::optional<GoldReceiptReportOutputLocalRecord> receiptDescriptor{};
  QStringList previewLines{};

  static GoldPostTransactionReceiptReadModel fromEntry(
      const GoldTransactionHistoryEntry& entry,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors);

  friend bool operator==(const GoldPostTransactionReceiptReadModel&,
                         const GoldPostTransactionReceiptReadModel&) = default;
};

// A reprint asked for from the history, as the controller fills it.
struct GoldReceiptReprintFromHistoryCommand {
  QString reason{};
  QString operatorUserId{};
  // Where the request came from (the history's detail dialog).
  QString sourceSurface{};
  // ISO-8601.
  QString requestedAtText{};
  // The caller's fingerprint of the request.
  QString payloadHashText{};
  QString idempotencyKey{};

  friend bool operator==(const GoldReceiptReprintFromHistoryCommand&,
                         const GoldReceiptReprintFromHistoryCommand&) = default;
};

// Whether a saved transaction's receipt may be printed again: the output
// the reprint would use (selectReprintDescriptorForEntry), the permission
// decision for reprintReceipt, and the audit event once the reprint has been
// recorded. The controller builds it without an event; when
// canRequestReprint() it records the reprint's audit event
// (GoldReceiptReportDao::recordReceiptReprintAuditEvent, with the output's
// contract) and builds it again with the stored event.
class GoldReceiptReprintFromHistoryReadModel {
 public:
  static GoldReceiptReprintFromHistoryReadModel fromEntry(
      const GoldReceiptReprintFromHistoryCommand& command, const GoldTransactionHistoryEntry& entry,
      const GoldPermissionDecision& permissionDecision,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors,
      const std::optional<AuditEvent>& auditEvent = std::nullopt);

  const std::optional<GoldReceiptReportOutputLocalRecord>& reprintDescriptor() const {
    return m_reprintDescriptor;
  }
  const GoldPermissionDecision& permissionDecision() const { return m_permissionDecision; }
  const std::optional<AuditEvent>& auditEvent() const { return m_auditEvent; }
  // The decision allows the reprint and an output was found for it.
  bool canRequestReprint() const;

  friend bool operator==(const GoldReceiptReprintFromHistoryReadModel&,
                         const GoldReceiptReprintFromHistoryReadModel&) = default;

 private:
  GoldReceiptReprintFromHistoryReadModel(
      std::optional<GoldReceiptReportOutputLocalRecord> reprintDescriptor,
      GoldPermissionDecision permissionDecision, std::optional<AuditEvent> auditEvent);

  std::optional<GoldReceiptReportOutputLocalRecord> m_reprintDescriptor;
  GoldPermissionDecision m_permissionDecision;
  std::optional<AuditEvent> m_auditEvent;
};

}  // namespace velmorant
