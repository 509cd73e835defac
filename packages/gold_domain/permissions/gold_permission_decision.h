#pragma once

#include "gold_domain/permissions/gold_permission_context.h"
#include "gold_domain/permissions/gold_permission_requirement.h"
#include "gold_domain/permissions/gold_permission_subject.h"

#include <QString>
#include <QStringList>

namespace velmorant {

enum class GoldPermissionDecisionKind {
  allowed,
  deniedInactiveUser,
  deniedScopeMismatch,
  deniedSupportGrantRequired,
  deniedMissingPermission,
  deniedReasonRequired,
  deniedApprovalRequired,
};

// The value's name ("allowed", "deniedInactiveUser", ...).
QString goldPermissionDecisionKindName(GoldPermissionDecisionKind kind);

// The outcome of the permission rules for one protected operation, with who
// asked, what was asked and what the operation requires. It travels into the
// gold write and its audit intent.
class GoldPermissionDecision {
 public:
  GoldPermissionDecision(GoldPermissionDecisionKind kind, GoldPermissionSubject subject,
                         GoldPermissionContext context, GoldPermissionRequirement requirement,
                         QStringList missingPermissionCodes, QString message);

  GoldPermissionDecisionKind kind() const { return m_kind; }
  const GoldPermissionSubject& subject() const { return m_subject; }
  const GoldPermissionContext& context() const { return m_context; }
  const GoldPermissionRequirement& requirement() const { return m_requirement; }
  // The required codes the subject lacks, in the requirement's order; empty
  // unless the kind is deniedMissingPermission.
  const QStringList& missingPermissionCodes() const { return m_missingPermissionCodes; }
  const QString& message() const { return m_message; }

  bool denied() const { return m_kind != GoldPermissionDecisionKind::allowed; }
  bool emitsAuditIntentRequired() const { return m_kind == GoldPermissionDecisionKind::allowed; }

  bool operator==(const GoldPermissionDecision&) const = default;

 private:
  GoldPermissionDecisionKind m_kind;
  GoldPermissionSubject m_subject;
  GoldPermissionContext m_context;
  GoldPermissionRequirement m_requirement;
  QStringList m_missingPermissionCodes;
  QString m_message;
};

}  // namespace velmorant
