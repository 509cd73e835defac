/*
 * Holds the result of a permission check together with the inputs that led to it, and gives each
 * outcome a name. The kind drives the rest: a decision counts as denied, or as needing an audit
 * intent, purely by whether its kind is allowed.
 */
#include "gold_domain/permissions/gold_permission_decision.h"

#include <utility>

namespace velmorant {

QString goldPermissionDecisionKindName(GoldPermissionDecisionKind kind) {
  switch (kind) {
    case GoldPermissionDecisionKind::allowed:
      return QStringLiteral("allowed");
    case GoldPermissionDecisionKind::deniedInactiveUser:
      return QStringLiteral("deniedInactiveUser");
    case GoldPermissionDecisionKind::deniedScopeMismatch:
      return QStringLiteral("deniedScopeMismatch");
    case GoldPermissionDecisionKind::deniedSupportGrantRequired:
      return QStringLiteral("deniedSupportGrantRequired");
    case GoldPermissionDecisionKind::deniedMissingPermission:
      return QStringLiteral("deniedMissingPermission");
    case GoldPermissionDecisionKind::deniedReasonRequired:
      return QStringLiteral("deniedReasonRequired");
    case GoldPermissionDecisionKind::deniedApprovalRequired:
      return QStringLiteral("deniedApprovalRequired");
  }
  // A value outside the enumerators comes out as its integer instead of a name.
  return QString::number(static_cast<int>(kind));
}

// The arguments are taken by value and moved into the members, so a decision owns its data and
// does not depend on the caller's objects. Nothing is cross-checked here: the caller must pass
// missing codes only with the matching kind.
GoldPermissionDecision::GoldPermissionDecision(GoldPermissionDecisionKind kind,
                                               GoldPermissionSubject subject,
                                               GoldPermissionContext context,
                                               GoldPermissionRequirement requirement,
                                               QStringList missingPermissionCodes, QString message)
    : m_kind(kind),
      m_subject(std::move(subject)),
      m_context(std::move(context)),
      m_requirement(std::move(requirement)),
      m_missingPermissionCodes(std::move(missingPermissionCodes)),
      m_message(std::move(message)) {}

}  // namespace velmorant
