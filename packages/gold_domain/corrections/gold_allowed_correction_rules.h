#pragma once

#include "gold_domain/corrections/gold_correction_decision.h"
#include "gold_domain/corrections/gold_correction_request.h"

namespace velmorant {

// Decides whether a correction of a saved gold record may go ahead. Saved
// records are never overwritten or deleted; each target kind accepts only its
// own audit-preserving actions.
class GoldAllowedCorrectionRules {
 public:
  // Never throws: a refusal is a decision with allowed false.
  static GoldCorrectionDecision evaluate(const GoldCorrectionRequest& request);
};

}  // namespace velmorant
