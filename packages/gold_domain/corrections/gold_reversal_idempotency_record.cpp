#include "gold_domain/corrections/gold_reversal_idempotency_record.h"

namespace velmorant {

QString goldReversalIdempotencyDecisionKindName(GoldReversalIdempotencyDecisionKind kind) {
  switch (kind) {
    case GoldReversalIdempotencyDecisionKind::acceptFirstUse:
      return QStringLiteral("acceptFirstUse");
    case GoldReversalIdempotencyDecisionKind::duplicateNoOp:
      return QStringLiteral("duplicateNoOp");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(kind));
}

}  // namespace velmorant
