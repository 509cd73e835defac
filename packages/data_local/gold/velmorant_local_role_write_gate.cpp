/*
 * Checks a supplied role decision against the operation a gold write needs and hands back a newly
 * evaluated one. Comparisons on the supplied decision come first; the permission rules then judge
 * its context and subject again, and the result is compared with the required operation once more.
 * The caller must carry on with the returned decision, not with the one it passed in.
 */
#include "data_local/gold/velmorant_local_role_write_gate.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/permissions/gold_permission_rules.h"

namespace velmorant {

GoldPermissionDecision VelmorantLocalRoleWriteGate::enforceBeforeWrite(
    GoldProtectedOperation requiredOperation, const GoldPermissionDecision& decision,
    const QString& recordId, const QString& recordType) {
  const QString required = goldProtectedOperationName(requiredOperation);
  // Builds the error without throwing it, so the throw, and with it the end of the method, stays
  // visible at each check.
  const auto refuse = [&](const QString& ending) {
    return StateError("V4E-02 rejects Velmorant " + recordType + " write " + recordId +
                      " before persistence because " + ending);
  };

  const QString& roleCode = decision.subject().roleCode;
  if (isBlank(roleCode)) throw refuse(QStringLiteral("local role code is empty."));
  // The role code is refused, not repaired: " owner" does not become "owner". A code made of
  // blanks has already failed the check above.
  if (trimText(roleCode) != roleCode) {
    throw ArgumentError(
        QStringLiteral("permissionDecision.subject.roleCode"),
        QStringLiteral("V4E-02 rejects unnormalized Velmorant local role codes before writes."),
        ErrorValue(roleCode));
  }
  // Comes before the kind check, so a denied decision for another operation is reported as a
  // mismatch, not as a denial.
  if (decision.context().operation != requiredOperation) {
    throw refuse("operation " + goldProtectedOperationName(decision.context().operation) +
                 " does not match required " + required + ".");
  }
  if (decision.kind() != GoldPermissionDecisionKind::allowed) {
    throw refuse("supplied local role decision is denied: " +
                 goldPermissionDecisionKindName(decision.kind()) + ".");
  }
  if (decision.requirement().operation !=
      GoldPermissionRules::requirementFor(requiredOperation).operation) {
    throw refuse("permission requirement does not match " + required + ".");
  }
  GoldPermissionDecision reevaluated =
      GoldPermissionRules::evaluate(decision.context(), decision.subject());
  if (reevaluated.denied()) {
    throw refuse("local role re-evaluation returned " +
                 goldPermissionDecisionKindName(reevaluated.kind()) + ": " + reevaluated.message());
  }
  if (reevaluated.context().operation != requiredOperation ||
      reevaluated.requirement().operation != requiredOperation) {
    throw refuse("re-evaluated role decision drifted from " + required + ".");
  }
  return reevaluated;
}

}  // namespace velmorant
