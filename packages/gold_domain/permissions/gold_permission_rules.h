#pragma once

#include "gold_domain/permissions/gold_permission_context.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_permission_requirement.h"
#include "gold_domain/permissions/gold_permission_subject.h"
#include "gold_domain/permissions/gold_protected_operation.h"

namespace velmorant {

// Decides whether a subject may carry out a protected gold operation. Pure:
// a constant requirement table and an ordered series of tests.
class GoldPermissionRules {
 public:
  // The requirement of an operation; a StateError for a value without a row.
  static GoldPermissionRequirement requirementFor(GoldProtectedOperation operation);

  // Applies, in order: active subject, same tenant, same branch, support grant
  // for a support delegate, held permission codes, reason, approval by a
  // different user. The first failing test decides the (denied) outcome.
  static GoldPermissionDecision evaluate(const GoldPermissionContext& context,
                                         const GoldPermissionSubject& subject);
};

}  // namespace velmorant
