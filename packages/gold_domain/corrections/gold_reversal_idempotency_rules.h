#pragma once

#include "gold_domain/corrections/gold_reversal_idempotency_record.h"
#include "gold_domain/corrections/gold_side_effect_reversal_plan.h"

namespace velmorant {

// Gives a reversal plan its idempotency key and fingerprints and checks that
// the plan is fit for them. Posts nothing and remembers nothing.
class GoldReversalIdempotencyRules {
 public:
  // A StateError when the reversal id is blank, a metadata-only plan carries
  // lines, another plan carries no compensating line, or two compensating
  // line ids are the same once trimmed.
  static GoldReversalIdempotencyRecord buildRecord(const GoldSideEffectReversalPlan& plan);

  // Builds the record (every check above applies), then accepts the plan as
  // a first use.
  static GoldReversalIdempotencyDecision evaluate(const GoldSideEffectReversalPlan& plan);
};

}  // namespace velmorant
