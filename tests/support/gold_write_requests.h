#pragma once

// What the controller hands the gold local write service with a record, for
// tests and benchmarks: the permission decision of the write, its payload
// hash text and the audit event of a master save.
//
//   const auto decision = goldWriteDecision(GoldProtectedOperation::buyGold, id, scope, at);
//   repository.velmorantLocalWriteService().commitBuyingWriteWithSideEffects(
//       record, decision, goldPayloadHashText(id, scope, at), at);

#include "support/gold_ledger_fixture.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/utc_date_time.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_protected_operation.h"

#include <QString>

#include <functional>

namespace velmorant::testing {

// The acting operator of the decisions below.
inline const QString kGoldWriteActor = QStringLiteral("user-owner-1");

// The decision the gold permission rules give an active owner of the scope
// holding the codes `operation` needs, for `targetRecordId` at `at`: with a
// reason and an approval by another user where the operation asks for them.
// `change` edits the context and the subject before the rules run.
GoldPermissionDecision goldWriteDecision(
    GoldProtectedOperation operation, const QString& targetRecordId, const GoldRowScope& scope = {},
    UtcDateTime at = UtcDateTime::fromUtcFields(2024, 3, 5, 10, 30),
    const std::function<void(GoldPermissionContext&, GoldPermissionSubject&)>& change = {});

// "v4c01:" followed by tenant, store, branch, device, record id and the time
// joined by ":".
QString goldPayloadHashText(const QString& recordId, const GoldRowScope& scope = {},
                            UtcDateTime at = UtcDateTime::fromUtcFields(2024, 3, 5, 10, 30));

// The audit event the controller stores with a master save.
AuditEvent goldMasterAuditEvent(const QString& recordId, const QString& entityType,
                                const GoldRowScope& scope = {},
                                UtcDateTime at = UtcDateTime::fromUtcFields(2024, 3, 5, 10, 30));

}  // namespace velmorant::testing
