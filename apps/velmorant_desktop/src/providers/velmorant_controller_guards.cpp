// The terminal's effective identity, the scope guard, permission checks and
// the controller's audit events.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QRegularExpression>

namespace velmorant {

namespace {

// The entity id of a refused action: lower case, every run of characters
// other than a-z and 0-9 made one "_" ("Staff save" gives staff_save).
QString actionEntityId(const QString& action) {
  // Static, so the pattern is built on the first call and reused by later ones.
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  // Lower-casing has to come before the replacement, because the pattern counts capitals as
  // "other" characters: "Staff save" would otherwise give _taff_save.
  return action.toLower().replace(others, QStringLiteral("_"));
}

// Callers dereference the optional straight after a true result, so a missing value must count as
// blank here.
bool hasText(const std::optional<QString>& value) { return !isBlank(value); }

}  // namespace

// ---- Local identity

QString VelmorantController::createLocalIdentity(const QString& kind) const {
  // The kind ends up in the prefix, so "tenant" asks for a local_tenant id. The current time is
  // part of the request, which is why effectiveIdentity keeps the first result instead of calling
  // this again.
  return ScopedIdFactory::create(QStringLiteral("local_") + kind, {QStringLiteral("offline_first")},
                                 {.now = Clock::now()});
}

// True for a missing or blank id and for one that still holds the placeholder. The value is
// upper-cased first, so "replace_me_store" matches as well.
bool VelmorantController::requiresGeneratedOfflineFirstIdentity(
    const std::optional<QString>& value) {
  return isBlank(value) || value->toUpper().contains(QLatin1String("REPLACE_ME"));
}

// One unset id among the four is enough to put the terminal in this mode, but only if the
// configuration allows offline-first onboarding. Without that permission even a blank id is used
// as configured.
bool VelmorantController::usesOfflineFirstLocalIdentity() const {
  const AppConfig& config = m_state->config;
  if (!config.allowsOfflineFirstOnboarding()) return false;
  for (const QString* configured :
       {&config.tenantId, &config.storeId, &config.branchId, &config.deviceId}) {
    if (requiresGeneratedOfflineFirstIdentity(*configured)) return true;
  }
  return false;
}

// Decides id by id: with tenant "t1" configured and the store id blank, the tenant stays "t1" and
// only the store gets a generated id. `generated` is the slot in m_state that belongs to this id,
// and it is filled on first use.
QString VelmorantController::effectiveIdentity(const QString& configured,
                                               std::optional<QString>& generated,
                                               const QString& kind) {
  if (!usesOfflineFirstLocalIdentity() || !requiresGeneratedOfflineFirstIdentity(configured)) {
    return configured;
  }
  // Generating only into an empty slot keeps the id the same for later calls; without the check,
  // records written moments apart could carry different ids.
  if (!generated) generated = createLocalIdentity(kind);
  return *generated;
}

// This and the three getters below are not const, since the first call may fill the slot. Each
// must pass its own slot, or two kinds of id would share one value.
QString VelmorantController::effectiveTenantId() {
  return effectiveIdentity(m_state->config.tenantId, m_state->offlineFirstTenantId,
                           QStringLiteral("tenant"));
}

QString VelmorantController::effectiveStoreId() {
  return effectiveIdentity(m_state->config.storeId, m_state->offlineFirstStoreId,
                           QStringLiteral("store"));
}

QString VelmorantController::effectiveBranchId() {
  return effectiveIdentity(m_state->config.branchId, m_state->offlineFirstBranchId,
                           QStringLiteral("branch"));
}

QString VelmorantController::effectiveDeviceId() {
  return effectiveIdentity(m_state->config.deviceId, m_state->offlineFirstDeviceId,
                           QStringLiteral("device"));
}

// ---- Scope guard and permissions

void VelmorantController::assertOperationalContext() const {
  const StoreProfile& store = m_state->storeProfile;
  const TerminalProfile& terminal = m_state->terminalProfile;
  const SyncContext& context = m_state->syncContext;
  // A store profile without a tenant passes, as does one without a device below; a value that is
  // present must match exactly.
  if (hasText(store.tenantId) && *store.tenantId != context.tenantId) {
    throw StateError(QStringLiteral("Tenant boundary mismatch for current store context."));
  }
  // Compared with the terminal rather than the context. The last check ties the terminal to the
  // context, so the three device ids agree once all checks have passed.
  if (hasText(store.deviceId) && *store.deviceId != terminal.deviceId) {
    throw StateError(QStringLiteral("Device boundary mismatch for current store context."));
  }
  // Unlike the tenant and device checks above, this one has no exemption for a blank id.
  if (store.id != context.storeId) {
    throw StateError(QStringLiteral("Store boundary mismatch for current sync context."));
  }
  if (terminal.deviceId != context.deviceId) {
    throw StateError(QStringLiteral("Terminal boundary mismatch for current sync context."));
  }
}

bool VelmorantController::hasPermission(StaffPermission permission) const {
  // With nobody signed in, every permission is refused.
  return m_state->currentUser && m_state->currentUser->hasPermission(permission);
}

bool VelmorantController::canManageUsers() const {
  return hasPermission(StaffPermission::userManagement);
}

bool VelmorantController::canManageSettings() const {
  return hasPermission(StaffPermission::settings);
}

bool VelmorantController::canManageShifts() const {
  return hasPermission(StaffPermission::shiftManagement);
}

void VelmorantController::requirePermission(StaffPermission permission, const QString& action) {
  // Runs before the permission test, so a scope mismatch ends in a StateError and no refusal is
  // written to the audit log under mixed ids.
  assertOperationalContext();
  if (hasPermission(permission)) return;
  JsonMap details = JsonMap::object();
  details["action"] = action.toStdString();
  details["requiredPermission"] = staffPermissionName(permission).toStdString();
  // With nobody signed in the role is written as an explicit null, so the key is present in each
  // refusal.
  details["operatorRole"] = m_state->currentUser
                                ? JsonMap(userRoleName(m_state->currentUser->role).toStdString())
                                : JsonMap(nullptr);
  // The audit event is recorded while the exception's argument is evaluated, so before the throw.
  // The returned text becomes the error message and also tells of a failed audit write.
  throw AccessDeniedError(
      recordAuditEventAlone(action + QStringLiteral(" requires ") +
                                staffPermissionLabel(permission) + QStringLiteral(" permission"),
                            details, actionEntityId(action), QStringLiteral("authorization"),
                            QStringLiteral("access.denied")));
}

// ---- Audit events

AuditEvent VelmorantController::buildAuditEvent(const JsonMap& details,
                                                const std::optional<QString>& entityId,
                                                const QString& entityType,
                                                const QString& eventType) {
  // Only builds the event; saving it is left to the caller.
  return buildAuditEventFor(m_state->syncContext, m_state->currentUser, details, entityId,
                            entityType, eventType);
}

AuditEvent VelmorantController::buildAuditEventFor(
    const SyncContext& context, const std::optional<UserAccount>& actor, const JsonMap& details,
    const std::optional<QString>& entityId, const QString& entityType, const QString& eventType) {
  UtcDateTime occurredAt = Clock::now();
  // Keeps audit times strictly increasing even if the clock stands still or steps back: with the
  // last event at microsecond 500 and the clock at 500 or 480, the new one gets 501.
  if (m_state->lastAuditAt && occurredAt <= *m_state->lastAuditAt) {
    occurredAt = m_state->lastAuditAt->addMicroseconds(1);
  }
  // Moved on when an event is built, not when it is saved, so several events built before one save
  // still get distinct, ordered times.
  m_state->lastAuditAt = occurredAt;

  // The id is made from the same adjusted time as occurredAt. "na" stands in for a blank entity
  // only inside the id; the entityId field keeps what was passed. Without an actor, both actor
  // fields stay empty.
  return AuditEvent{
      .id = ScopedIdFactory::create(
          QStringLiteral("audit"),
          {eventType, entityType, hasText(entityId) ? *entityId : QStringLiteral("na")},
          {.tenantId = context.tenantId,
           .storeId = context.storeId,
           .deviceId = context.deviceId,
           .now = occurredAt}),
      .eventType = eventType,
      .occurredAt = occurredAt,
      .tenantId = hasText(m_state->storeProfile.tenantId) ? m_state->storeProfile.tenantId
                                                          : std::optional(context.tenantId),
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .actorUserId = actor ? std::optional(actor->id) : std::nullopt,
      .actorRole = actor ? std::optional(userRoleName(actor->role)) : std::nullopt,
      .entityType = entityType,
      .entityId = entityId,
      .detailJson = json::encode(details),
  };
}

void VelmorantController::recordAuditEvent(const JsonMap& details,
                                           const std::optional<QString>& entityId,
                                           const QString& entityType, const QString& eventType) {
  // A failed save reaches the caller as an exception, whereas recordAuditEventAlone turns it into
  // text.
  m_state->repository->saveAuditEvent(buildAuditEvent(details, entityId, entityType, eventType));
}

QString VelmorantController::recordAuditEventAlone(const QString& message, const JsonMap& details,
                                                   const std::optional<QString>& entityId,
                                                   const QString& entityType,
                                                   const QString& eventType) {
  // Covers both building and saving the event. A std::exception from either is added to the
  // message, so a refusal still reaches the operator when the log cannot be written.
  try {
    recordAuditEvent(details, entityId, entityType, eventType);
    return message;
  } catch (const std::exception& error) {
    // Final full stops are removed because one is added at the end: "Disk full." after the message
    // "Not allowed" gives "Not allowed. The audit log could not record this: Disk full."
    QString reason = trimText(operationErrorText(error));
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    const QString text = trimText(message);
    // An empty message gets no lead, so the text does not start with a stray full stop.
    const QString lead = text.isEmpty()                    ? QString()
                         : text.endsWith(QLatin1Char('.')) ? text + QLatin1Char(' ')
                                                           : text + QStringLiteral(". ");
    return lead + QStringLiteral("The audit log could not record this: ") + reason +
           QLatin1Char('.');
  }
}

// ---- Queued changes of mutable records

PreparedMutableSyncMutation VelmorantController::prepareOperatorMutation(const QString& entityId,
                                                                         const QString& entityType,
                                                                         SyncOperation operation,
                                                                         const JsonMap& payload) {
  const std::optional<UserAccount>& actor = m_state->currentUser;
  // The role goes before the id, and both are empty when nobody is signed in.
  return m_state->syncCoordinator->prepareMutableMutation(
      entityId, entityType, operation, payload,
      actor ? std::optional(userRoleName(actor->role)) : std::nullopt,
      actor ? std::optional(actor->id) : std::nullopt);
}

std::vector<AuditEvent> VelmorantController::withSupersededAudit(
    std::vector<AuditEvent> events, const QString& entityId, const QString& entityType,
    const PreparedMutableSyncMutation& mutation) {
  // With nothing superseded, the caller's events come back unchanged.
  if (mutation.supersededRecords.empty()) return events;
  JsonMap details = JsonMap::object();
  details["supersededCount"] = static_cast<std::int64_t>(mutation.supersededRecords.size());
  // Links the superseded records to the task that takes their place.
  details["replacementTaskId"] = mutation.task.id().toStdString();
  // One event covers the whole mutation: three superseded records give a single event with
  // supersededCount 3. It is built last, so its time is later than that of events this controller
  // built before it. The caller still has to save the returned list.
  events.push_back(
      buildAuditEvent(details, entityId, entityType, QStringLiteral("sync_queue.superseded")));
  return events;
}

}  // namespace velmorant
