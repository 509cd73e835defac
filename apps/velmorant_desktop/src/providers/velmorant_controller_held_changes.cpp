// The queued changes held for a manager's review: what they are, who may
// adopt them, and their adoption by this computer.

#include "core_domain/clock.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/sync/held_sync_task_adoption.h"
#include "providers/held_sync_change_list.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace velmorant {

namespace {

const QString kAdoptHeldChangesAction = QStringLiteral("Adopt held changes");

// How many of the changes that stay held the adoption's message names.
constexpr std::size_t kNamedHeldBack = 3;

// "1 stays held: Staff account Kwame Cashier (Kwame Cashier's account here
// differs: role owner (here cashier), another PIN)." for the rows of `list`
// that an adoption leaves held, the first few named.
QString heldBackText(const HeldSyncChangeList& list) {
  const std::size_t count = list.staysHeldCount();
  if (count == 0) return {};
  QStringList named;
  for (std::size_t row = 0; row < list.rowCount() && named.size() < qsizetype(kNamedHeldBack);
       ++row) {
    const std::optional<HeldBackReason>& reason = list.heldBackReason(row);
    if (!reason) continue;
    const HeldSyncChange& change = list.change(row);
    named << change.kind + QLatin1Char(' ') + change.record + QStringLiteral(" (") + reason->why +
                 (reason->who
                      ? QStringLiteral("; ") + *reason->who + QStringLiteral(" may adopt it")
                      : QString()) +
                 QLatin1Char(')');
  }
  QString text = QString::number(count) +
                 (count == 1 ? QStringLiteral(" stays held: ") : QStringLiteral(" stay held: ")) +
                 named.join(QStringLiteral("; "));
  if (count > static_cast<std::size_t>(named.size())) {
    text += QStringLiteral("; and ") + QString::number(count - named.size()) +
            QStringLiteral(" more (see Review held changes)");
  }
  return text + QLatin1Char('.');
}

// " 2 of their queued changes were already in the cloud, so they were not
// sent again; this computer sent 7." of an adoption whose sync found
// `alreadyInCloud` of its changes sent by another computer.
QString alreadyInCloudText(std::int64_t alreadyInCloud, std::int64_t sent) {
  QString text = QLatin1Char(' ') + QString::number(alreadyInCloud) +
                 QStringLiteral(
                     " of their queued changes were already in the cloud, so they "
                     "were not sent again");
  if (sent > 0) text += QStringLiteral("; this computer sent ") + QString::number(sent);
  return text + QLatin1Char('.');
}

}  // namespace

std::unique_ptr<HeldSyncChangeList> VelmorantController::heldSyncChangeList() const {
  const QPointer<const VelmorantController> alive(this);
  HeldSyncChangeList::Source source;
  // Read from the store the controller holds when asked: a list kept open
  // over a restore reads the shop that is there, or nothing.
  source.heads = [alive](const std::vector<std::int64_t>& rowIds) {
    if (!alive) return std::vector<HeldSyncTaskHead>();
    return alive->m_state->store->heldSyncTaskHeads(rowIds,
                                                    HeldSyncChangeList::payloadEntityTypes());
  };
  source.taskAt = [alive](std::int64_t rowId) -> std::optional<SyncTask> {
    if (!alive) return std::nullopt;
    return alive->m_state->store->getSyncTaskAtRow(rowId);
  };
  source.record = [alive](HeldChangeRecordTable table,
                          const QString& id) -> std::optional<JsonMap> {
    if (!alive) return std::nullopt;
    return heldChangeRecord(*alive->m_state->store, table, id);
  };
  source.readTogether = [alive](const std::function<void()>& read) {
    if (!alive) return read();
    alive->m_state->store->runReadsTogether(read);
  };
  PinSignInRule signIn = signInRule();
  std::vector<UserAccount> staff = signIn.accounts();
  HeldAccountChangeCheck accountCheck(std::move(signIn), m_state->currentUser, setUpAdminId());
  return std::make_unique<HeldSyncChangeList>(m_state->store->heldSyncTaskRowIds(syncScopeFilter()),
                                              std::move(source), std::move(accountCheck),
                                              std::move(staff));
}

std::vector<VelmorantController::HeldSyncChange> VelmorantController::heldSyncChanges() const {
  const std::unique_ptr<HeldSyncChangeList> list = heldSyncChangeList();
  list->readAll();
  std::vector<HeldSyncChange> changes;
  changes.reserve(list->rowCount());
  for (std::size_t row = 0; row < list->rowCount(); ++row) changes.push_back(list->change(row));
  return changes;
}

std::int64_t VelmorantController::heldSyncChangeCount() const {
  return syncTaskStateCounts().awaitingAdoption;
}

bool VelmorantController::mayAdoptHeldSyncChanges() const {
  const std::optional<UserAccount>& user = m_state->currentUser;
  return user && user->isActive && isManagerOrAbove(*user);
}

void VelmorantController::requireHeldChangesAdopter(const QString& action) {
  assertOperationalContext();
  if (mayAdoptHeldSyncChanges()) return;
  JsonMap details = JsonMap::object();
  details["action"] = action.toStdString();
  details["requiredRoles"] = JsonMap::array({"owner", "admin", "manager"});
  details["operatorRole"] = m_state->currentUser
                                ? JsonMap(userRoleName(m_state->currentUser->role).toStdString())
                                : JsonMap(nullptr);
  throw AccessDeniedError(recordAuditEventAlone(
      QStringLiteral("Only an owner, admin or manager can adopt the held changes. Ask one of "
                     "them to sign in and adopt them."),
      details, QStringLiteral("adopt_held_changes"), QStringLiteral("authorization"),
      QStringLiteral("access.denied")));
}

VelmorantController::HeldChangesAdoption VelmorantController::adoptHeldSyncTasksNow(
    const QString& action) {
  requireHeldChangesAdopter(action);
  const UserAccount& adopter = *m_state->currentUser;  // checked just above
  const SyncContext& context = m_state->syncContext;
  const std::optional<QString> cloudDeviceId =
      terminalCloudDeviceId(m_state->repository->getLocalCloudIdentityMapping(), context.deviceId);
  const HeldSyncTaskAdoption adoption{
      .adoptedAt = Clock::now(),
      .userId = adopter.id,
      .role = userRoleName(adopter.role),
      .deviceId = context.deviceId,
      .cloudDeviceId = cloudDeviceId,
  };
  SqliteLocalStore& store = *m_state->store;
  HeldChangesAdoption result;
  // What stays held, the adoption of the rest and its audit event: all of
  // it or none.
  store.runInImmediateTransaction([&] {
    result = HeldChangesAdoption{};
    result.adoptedAt = adoption.adoptedAt;
    const std::unique_ptr<HeldSyncChangeList> list = heldSyncChangeList();
    list->readAll();
    const QStringList kept = list->staysHeldTaskIds();
    result.taskIds = store.adoptHeldSyncTasks(syncScopeFilter(), adoption, kept);
    result.changes = list->rowCount() - list->staysHeldCount();
    result.heldBack = heldBackText(*list);
    if (result.taskIds.empty()) {
      if (kept.isEmpty()) throw StateError(QStringLiteral("There are no held changes to adopt."));
      throw StateError(QStringLiteral("Nothing was adopted: ") + result.heldBack);
    }
    JsonMap taskIds = JsonMap::array();
    for (const QString& id : result.taskIds) taskIds.push_back(id.toStdString());
    JsonMap keptHeld = JsonMap::array();
    for (std::size_t row = 0; row < list->rowCount(); ++row) {
      const std::optional<HeldBackReason>& reason = list->heldBackReason(row);
      if (!reason) continue;
      const HeldSyncChange& change = list->change(row);
      JsonMap held = JsonMap::object();
      held["taskId"] = change.taskId.toStdString();
      held["kind"] = change.kind.toStdString();
      held["recordId"] = change.recordId.toStdString();
      held["reason"] = reason->why.toStdString();
      held["mayAdopt"] = reason->who ? JsonMap(reason->who->toStdString()) : JsonMap(nullptr);
      keptHeld.push_back(std::move(held));
    }
    JsonMap keptIds = JsonMap::array();
    for (const QString& id : kept) keptIds.push_back(id.toStdString());
    JsonMap details = JsonMap::object();
    details["count"] = static_cast<std::int64_t>(result.taskIds.size());
    details["taskIds"] = std::move(taskIds);
    details["changeCount"] = static_cast<std::int64_t>(result.changes);
    details["keptHeldCount"] = static_cast<std::int64_t>(kept.size());
    details["keptHeldTaskIds"] = std::move(keptIds);
    details["keptHeld"] = std::move(keptHeld);
    details["deviceId"] = context.deviceId.toStdString();
    details["adoptedAt"] = json::time(adoption.adoptedAt);
    m_state->repository->saveAuditEvent(
        buildAuditEvent(details, std::nullopt, QStringLiteral("sync_queue"),
                        QStringLiteral("sync_queue.held_changes_adopted")));
  });
  return result;
}

QCoro::Task<bool> VelmorantController::adoptHeldSyncChanges() {
  auto adopted = std::make_shared<HeldChangesAdoption>();
  BusyOperationBody body = [this, adopted]() -> QCoro::Task<QString> {
    *adopted = adoptHeldSyncTasksNow(kAdoptHeldChangesAction);
    co_return QString::number(adopted->changes) +
        QStringLiteral(" held change(s) adopted; sending them from this computer.");
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(kAdoptHeldChangesAction, std::move(body));
  if (outcome != BusyOperationOutcome::succeeded) co_return false;

  // Sent at once, as after any other write. A background run already under
  // way read its queue before the adoption: the adopted changes go with a
  // run of their own once it has ended.
  const QPointer<VelmorantController> alive(this);
  while (alive && m_state->periodicSyncRunning) {
    co_await qCoro(this, &VelmorantController::changed);
  }
  if (!alive) co_return true;
  co_await syncAfterWrite();
  if (!alive) co_return true;
  // Counted by their ids' index (the adopted tasks may be tens of
  // thousands), never by the times the clocks gave: each task was adopted
  // once, by this adoption.
  const std::int64_t waiting = m_state->store->countLiveSyncTasks(adopted->taskIds);
  // A change the cloud refused for good left the queue with its answer:
  // it was not delivered, and the message says so.
  const SqliteLocalStore::ResolvedSyncTaskCount refused =
      m_state->store->countResolvedSyncTasks(adopted->taskIds);
  // A change another computer holding a copy of it had sent was done
  // without being sent from here.
  const std::int64_t alreadyInCloud =
      m_state->store->countSyncTasksAlreadyInCloud(adopted->taskIds);
  const QString count = QString::number(adopted->changes);
  QString message;
  if (waiting == 0 && refused.count == 0 && alreadyInCloud == 0) {
    message = count + QStringLiteral(" held change(s) adopted and sent from this computer.");
  } else if (waiting == 0) {
    message = count + QStringLiteral(" held change(s) adopted.");
  } else {
    message = count + QStringLiteral(" held change(s) adopted; ") + QString::number(waiting) +
              QStringLiteral(
                  " of their queued changes wait for the next sync from this "
                  "computer.");
  }
  if (alreadyInCloud > 0) {
    const std::int64_t sent =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(adopted->taskIds.size()) - waiting -
                                      refused.count - alreadyInCloud);
    message += alreadyInCloudText(alreadyInCloud, sent);
  }
  if (refused.count > 0) {
    message += QStringLiteral(" The cloud refused ") + QString::number(refused.count) +
               QStringLiteral(" of their queued changes for good, so they were not sent: ") +
               oneLineShownText(refused.firstReason.value_or(QString()), 200);
    if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
  }
  if (!adopted->heldBack.isEmpty()) message += QLatin1Char(' ') + adopted->heldBack;
  finishPlainOperation(message);
  co_return true;
}

}  // namespace velmorant
