/*
 * Moves its by-value arguments into the members, so a decision owns its request and texts
 * independently of the caller's.
 */
#include "gold_domain/corrections/gold_correction_decision.h"

#include <utility>

namespace velmorant {

GoldCorrectionDecision::GoldCorrectionDecision(GoldCorrectionRequest request, bool allowed,
                                               QString reasonCode, QString message)
    : m_request(std::move(request)),
      m_allowed(allowed),
      m_reasonCode(std::move(reasonCode)),
      m_message(std::move(message)) {}

}  // namespace velmorant
