#pragma once

// Whether a saved gold transaction may be reversed or corrected, and the
// compensating lines a reversal would post. Saved rows are never edited in
// place or deleted: from the history detail the operator asks for one of
// two controlled paths, and this model answers through the gold correction
// and reversal rules. It writes, posts and queues nothing.

#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_transaction_history.h"

#include "gold_domain/permissions/gold_permission_decision.h"

#include <QString>

namespace velmorant {

enum class GoldTransactionCorrectionReversalPath {
  // Post compensating lines that cancel the original's side effects.
  compensatingReversal,
  // Replace the original by a new record (its side effects compensated too).
  supersedingCorrection,
};

// "compensatingReversal", "supersedingCorrection".
QString goldTransactionCorrectionReversalPathName(GoldTransactionCorrectionReversalPath path);
// "GoldTransactionCorrectionReversalPath.compensatingReversal".
QString goldTransactionCorrectionReversalPathText(GoldTransactionCorrectionReversalPath path);

// What the operator asks for. The approving user must be another user than
// the operator, or the correction rules refuse the request.
struct GoldTransactionCorrectionReversalCommand {
  GoldTransactionCorrectionReversalPath path =
      GoldTransactionCorrectionReversalPath::compensatingReversal;
  QString reason{};
  QString operatorUserId{};
  QString approvingUserId{};
  // "YYYY-MM-DD".
  QString businessDate{};
  // ISO-8601.
  QString occurredAtText{};

  friend bool operator==(const GoldTransactionCorrectionReversalCommand&,
                         const GoldTransactionCorrectionReversalCommand&) = default;
};

// The answer for one history entry: whether the path is available and, when
// it is, one row per compensating line: the side effect's kind as label
// ("globalLedger") and "<original> -> <compensating> (<instruction>)" as
// value, both amounts with two decimals.
struct GoldTransactionCorrectionReversalReadModel {
  bool allowed = false;
  GoldReportRows compensatingRows{};

  // Plans the path for the entry with the permission decision the
  // controller obtained for it (reverseTransaction for a reversal,
  // editFinancialRecord for a correction). Blocked, with no rows, when the
  // entry is already reversed, when the decision does not allow it, when
  // the correction rules refuse the request, or when any rule refuses the
  // audit entry, the reversal plan or its idempotency (a blank text, the
  // operator approving their own request, a malformed business date, an
  // entry whose amounts are all zero, ...). Throws nothing.
  static GoldTransactionCorrectionReversalReadModel fromEntry(
      const GoldTransactionCorrectionReversalCommand& command,
      const GoldTransactionHistoryEntry& entry, const GoldPermissionDecision& permissionDecision);

  friend bool operator==(const GoldTransactionCorrectionReversalReadModel&,
                         const GoldTransactionCorrectionReversalReadModel&) = default;
};

// The form of a text that the correction identifiers carry: trimmed, every
// run of characters other than ASCII letters, digits, "_" and "-" made one
// "-", runs of "-" made one, no "-" at either end ("buy 12/a" gives
// "buy-12-a").
QString goldCorrectionSafeIdPart(const QString& text);

}  // namespace velmorant
