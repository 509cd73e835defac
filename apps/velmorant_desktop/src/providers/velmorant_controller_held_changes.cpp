// The queued changes held for a manager's review: what they are, who may
// adopt them, and their adoption by this computer.

#include "core_domain/clock.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "data_local/sync/held_sync_task_adoption.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"
#include "sales/receipt_text.h"

#include <QCoroSignal>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace velmorant {

namespace {

const QString kAdoptHeldChangesAction = QStringLiteral("Adopt held changes");

// The readable kind of each entity type the queue carries.
struct HeldChangeKind {
  const char* entityType;
  const char* label;
};
constexpr std::array<HeldChangeKind, 25> kHeldChangeKinds{{
    {"sale", "Sale"},
    {"stock_movement", "Stock movement"},
    {"product", "Product"},
    {"category", "Category"},
    {"unit_type", "Unit type"},
    {"customer", "Customer"},
    {"user", "Staff account"},
    {"staff", "Staff account"},
    {"session", "Shift"},
    {"systemSettings", "Shop settings"},
    {"system_settings", "Shop settings"},
    {"store", "Shop details"},
    {"tenant", "Shop set-up"},
    {"tenant_onboarding", "Shop set-up"},
    {"terminalProfile", "Computer details"},
    {"receipt_event", "Receipt"},
    {"gold_customer", "Gold customer"},
    {"gold_supplier", "Gold supplier"},
    {"gold_buying_transaction", "Gold purchase"},
    {"gold_selling_transaction", "Gold sale"},
    {"gold_account_movement", "Payment or debit"},
    {"gold_expense_category", "Expense category"},
    {"gold_expense", "Expense"},
    {"gold_capital_state", "Capital"},
    {"gold_capital_movement", "Capital movement"},
}};

// How long a kind or a record id may run on its line.
constexpr qsizetype kShownKindLimit = 40;
constexpr qsizetype kWholeRecordId = 36;
constexpr qsizetype kRecordIdEnd = 18;

// "Sale" for "sale"; an entity type the table does not name reads as its
// words: "price_list" and "priceList" give "Price list", on one short line
// whatever the file held.
QString heldChangeKindLabel(const QString& entityType) {
  for (const HeldChangeKind& kind : kHeldChangeKinds) {
    if (entityType == QLatin1String(kind.entityType)) return QString::fromLatin1(kind.label);
  }
  if (entityType.startsWith(QLatin1String("gold_receipt_report"))) {
    return QStringLiteral("Gold report");
  }
  QString words;
  for (const QChar c : entityType) {
    if (c == QLatin1Char('_') || c == QLatin1Char('-')) {
      words += QLatin1Char(' ');
    } else if (c.isUpper() && !words.isEmpty() && !words.endsWith(QLatin1Char(' '))) {
      words += QLatin1Char(' ') + c.toLower();
    } else {
      words += c.toLower();
    }
  }
  words = oneLineShownText(words, kShownKindLimit);
  if (words.isEmpty()) return QStringLiteral("Shop record");
  words[0] = words[0].toUpper();
  return words;
}

// A name or number a person reads, as the change holds it: one short line
// of text with no control characters.
bool isPlainLabel(const QString& text) { return !text.isEmpty() && !oneLineTextFault(text, 60); }

// The first plain name or number among the members of `object` a person
// knows a record by.
std::optional<QString> plainRecordName(const JsonMap& object) {
  // Gold records travel with their table's column names.
  for (const char* key : {"receiptNumber", "legacyReceiptRefNo", "legacy_receipt_ref_no",
                          "displayName", "display_name", "partyDisplayName", "party_display_name",
                          "name", "customerName", "username", "productName", "legacyCustomerCode",
                          "legacy_customer_code", "legacySupplierCode", "legacy_supplier_code"}) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) continue;
    const QString text = trimText(QString::fromStdString(it->get<std::string>()));
    if (isPlainLabel(text)) return text;
  }
  return std::nullopt;
}

// A record id as a line shows it, on one line: whole when short, else its
// end (the ids this program makes end in their distinct part), the whole id
// being kept for its tooltip.
QString shownRecordId(const QString& id) {
  const QString line = oneLineShownText(id, id.size());
  if (line.size() <= kWholeRecordId) return line;
  qsizetype from = line.size() - kRecordIdEnd;
  if (line.at(from).isLowSurrogate()) ++from;
  return QStringLiteral("\u2026") + line.mid(from);
}

// The record a held change names: a sale by its receipt number; anything
// else by the first plain name or number of its change (or of a record the
// change carries inside it), a shift by its operator's name; else by its
// record id. Never the change's JSON itself.
QString heldChangeRecordLabel(const SyncTask& task, const std::vector<UserAccount>& staff) {
  JsonMap payload;
  try {
    payload = json::decode(task.payloadJson());
  } catch (...) {
    return shownRecordId(task.entityId());
  }
  if (!payload.is_object()) return shownRecordId(task.entityId());
  if (task.entityType() == QLatin1String("sale")) {
    try {
      return receiptNumberFor(Sale::fromMap(payload));
    } catch (...) {
      // A sale the queue holds in another form is named by its id.
    }
  }
  if (std::optional<QString> name = plainRecordName(payload)) return *name;
  for (const auto& member : payload.items()) {
    if (!member.value().is_object()) continue;
    if (std::optional<QString> name = plainRecordName(member.value())) return *name;
  }
  if (auto it = payload.find("operatorId"); it != payload.end() && it->is_string()) {
    const QString operatorId = QString::fromStdString(it->get<std::string>());
    for (const UserAccount& user : staff) {
      if (user.id == operatorId && isPlainLabel(trimText(user.displayName))) {
        return trimText(user.displayName);
      }
    }
  }
  return shownRecordId(task.entityId());
}

}  // namespace

std::vector<VelmorantController::HeldSyncChange> VelmorantController::heldSyncChanges() const {
  std::vector<HeldSyncChange> changes;
  const std::vector<SyncTask> held = m_state->store->getHeldSyncTasks(syncScopeFilter());
  if (held.empty()) return changes;
  // A shift is named after an account of this shop only.
  const std::vector<UserAccount> staff = staffUsers();
  for (const SyncTask& task : held) {
    changes.push_back({.taskId = task.id(),
                       .kind = heldChangeKindLabel(task.entityType()),
                       .record = heldChangeRecordLabel(task, staff),
                       .recordId = task.entityId(),
                       .madeAt = task.createdAtLocal()});
  }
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

std::vector<QString> VelmorantController::adoptHeldSyncTasksNow(const QString& action) {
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
  std::vector<QString> ids;
  // The adoption and its audit event: all of it or none.
  store.runInImmediateTransaction([&] {
    ids.clear();
    const std::vector<SyncTask> adopted = store.adoptHeldSyncTasks(syncScopeFilter(), adoption);
    if (adopted.empty()) {
      throw StateError(QStringLiteral("There are no held changes to adopt."));
    }
    JsonMap taskIds = JsonMap::array();
    for (const SyncTask& task : adopted) {
      ids.push_back(task.id());
      taskIds.push_back(task.id().toStdString());
    }
    JsonMap details = JsonMap::object();
    details["count"] = static_cast<std::int64_t>(adopted.size());
    details["taskIds"] = std::move(taskIds);
    details["deviceId"] = context.deviceId.toStdString();
    details["adoptedAt"] = json::time(adoption.adoptedAt);
    m_state->repository->saveAuditEvent(
        buildAuditEvent(details, std::nullopt, QStringLiteral("sync_queue"),
                        QStringLiteral("sync_queue.held_changes_adopted")));
  });
  return ids;
}

QCoro::Task<bool> VelmorantController::adoptHeldSyncChanges() {
  auto adopted = std::make_shared<std::vector<QString>>();
  BusyOperationBody body = [this, adopted]() -> QCoro::Task<QString> {
    *adopted = adoptHeldSyncTasksNow(kAdoptHeldChangesAction);
    co_return QString::number(adopted->size()) +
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
  std::int64_t waiting = 0;
  for (const QString& id : *adopted) {
    if (m_state->store->getLiveSyncTask(id)) ++waiting;
  }
  const QString count = QString::number(adopted->size());
  if (waiting == 0) {
    finishPlainOperation(count + QStringLiteral(" held change(s) adopted and sent from this "
                                                "computer."));
  } else {
    finishPlainOperation(count + QStringLiteral(" held change(s) adopted; ") +
                         QString::number(waiting) +
                         QStringLiteral(" of them wait for the next sync from this computer."));
  }
  co_return true;
}

}  // namespace velmorant
