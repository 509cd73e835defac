#pragma once

#include <QString>

namespace velmorant {

// The deterministic identity of a reversal plan: its idempotency key and the
// fingerprints of its original side effects and of the whole plan, by which
// the same reversal presented twice is recognised.
struct GoldReversalIdempotencyRecord {
  QString idempotencyKey;
  QString planFingerprint;
  QString originalSideEffectFingerprint;

  bool operator==(const GoldReversalIdempotencyRecord&) const = default;
};

enum class GoldReversalIdempotencyDecisionKind {
  acceptFirstUse,
  duplicateNoOp,
};

// The value's name ("acceptFirstUse", "duplicateNoOp").
QString goldReversalIdempotencyDecisionKindName(GoldReversalIdempotencyDecisionKind kind);

// Whether a reversal plan may go on; either kind lets it pass.
struct GoldReversalIdempotencyDecision {
  GoldReversalIdempotencyDecisionKind kind = GoldReversalIdempotencyDecisionKind::acceptFirstUse;
  QString message;

  bool operator==(const GoldReversalIdempotencyDecision&) const = default;
};

}  // namespace velmorant
