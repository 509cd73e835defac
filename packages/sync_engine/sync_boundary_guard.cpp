/*
 * Brings a queued task under the active scope and refuses it when it names another one.
 * normalizeTask checks the task's own ids, reads its payload text into a map, passes that map
 * through normalizeOwnedPayload and writes it back into a copy of the task. Inside, the record id
 * is settled first, then the gold envelope, then the ids a few record kinds need, and a last pass
 * compares the scope ids that are present with the scope in force. A failed check throws, so the
 * caller gets a complete copy or none, and the given task stays as it was. checkTaskDevice is a
 * separate test that changes nothing.
 */
#include "sync_engine/sync_boundary_guard.h"

#include "core_domain/compact_json_object.h"
#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "sync_engine/sync_boundary_violation.h"
#include "sync_engine/velmorant_sync_contract.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace velmorant {

namespace {

// Texts inside payloads are compared as UTF-8, which is how they are stored.
struct ContextText {
  // Converts the four ids once, so that the many comparisons of one normalisation work on
  // std::string without converting again.
  explicit ContextText(const SyncContext& context)
      : tenantId(context.tenantId.toStdString()),
        storeId(context.storeId.toStdString()),
        branchId(context.branchId.toStdString()),
        deviceId(context.deviceId.toStdString()) {}
  std::string tenantId;
  std::string storeId;
  std::string branchId;
  std::string deviceId;
};

// Gives a pointer into `map`, or null when the entry is absent, null or not a text. The pointer is
// good only until that entry is changed or the map is moved from, so copy the text if it must last
// longer.
const std::string* textEntry(const JsonMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

bool isBlankUtf8(const std::string& text) {
  return isBlank(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// A text entry that is not blank, as written.
std::optional<QString> nonBlankText(const JsonMap& map, const char* key) {
  const std::string* text = textEntry(map, key);
  if (!text || isBlankUtf8(*text)) return std::nullopt;
  return QString::fromStdString(*text);
}

// A JSON null counts as missing, so inject fills it in and the scope pass skips it.
bool isMissing(const JsonMap& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() || it->is_null();
}

// A version counts when it is an integer above 0, or a text holding one.
std::optional<std::int64_t> positiveVersion(const JsonMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  // The unsigned case must come first: is_number_integer is also true for unsigned numbers, and
  // one above the int64 maximum would not survive being read as an int64. A number with a fraction
  // part, even 3.0, matches neither case nor the text case and gives nothing.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value == 0 || value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    return value > 0 ? std::optional<std::int64_t>(value) : std::nullopt;
  }
  if (!it->is_string()) return std::nullopt;
  const std::string trimmed =
      trimText(QString::fromStdString(it->get<std::string>())).toStdString();
  std::string_view digits = trimmed;
  // from_chars takes no leading plus, so one is removed here: " +12 " gives 12, while "++12" still
  // fails.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be digits within range: "12a" stops before the end, "-3" parses but is not
  // above 0, and a number too large for an int64 sets the error. All of them give nothing rather
  // than throw.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value <= 0)
    return std::nullopt;
  return value;
}

[[noreturn]] void contextMismatch(const QString& label) {
  throw SyncBoundaryViolation(
      QStringLiteral("Sync payload %1 does not match the active sync context.").arg(label));
}

// Sets `key` when it is missing; a present value must be the same text.
void inject(JsonMap& payload, const char* key, const std::string& value) {
  if (isMissing(payload, key)) {
    payload[key] = value;
    return;
  }
  // A value that is not a text is a mismatch as well: the number 5 does not pass for "5".
  const std::string* text = textEntry(payload, key);
  if (!text || *text != value) contextMismatch(QLatin1String(key));
}

// `text` (the payload's entry, null when it is missing or not a text) must be
// a non-empty text equal to `value`.
void requireBoundary(const std::string* text, const std::string& value, const QString& label) {
  if (!text || text->empty()) {
    throw SyncBoundaryViolation(
        QStringLiteral("Sync payload is missing the required %1 boundary.").arg(label));
  }
  if (*text != value) contextMismatch(label);
}

void normalizeGoldEnvelope(JsonMap& payload, const QString& entityId, const QString& entityCode,
                           const SyncContext& context, const ContextText& scope) {
  const VelmorantSyncEntityType entityType = VelmorantSyncContract::parseEntityType(entityCode);
  // An event code in the payload wins over the one derived from the entity type, and the first key
  // wins over the second. A blank code counts as none.
  std::optional<QString> eventCode = nonBlankText(payload, "velmorantWriteEventType");
  if (!eventCode) eventCode = nonBlankText(payload, "velmorantSyncWriteEventType");
  const VelmorantSyncWriteEventType event =
      eventCode ? VelmorantSyncContract::parseWriteEventType(*eventCode)
                : VelmorantSyncContract::writeEventTypeForEntity(entityType);

  // These replace whatever ids the payload held, where inject would refuse a different one. A
  // payload that still names local ids therefore comes out under the cloud ids when `context` is
  // the task's cloud scope.
  payload["tenantId"] = scope.tenantId;
  payload["storeId"] = scope.storeId;
  payload["branchId"] = scope.branchId;
  payload["deviceId"] = scope.deviceId;

  // Must be filled before the payload is moved into the contract call below, since the optional
  // fields are read from it. They hold their own copies, so the move does not disturb them.
  VelmorantSyncEnvelopeFields fields{
      .entityId = entityId,
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .entityType = entityType,
      .writeEventType = event,
      .idempotencyKey = nonBlankText(payload, "velmorantIdempotencyKey"),
      .baseRecordVersion = nonBlankText(payload, "velmorantBaseRecordVersion"),
      .remoteRevision = nonBlankText(payload, "velmorantRemoteRevision"),
      .recordVersion = positiveVersion(payload, "velmorantRecordVersion"),
      .mutationVersion = positiveVersion(payload, "velmorantMutationVersion"),
  };
  payload = VelmorantSyncContract::normalizePayload(std::move(payload), fields);
}

// The cloud scope of a gold task, when it has all four cloud ids.
std::optional<SyncContext> cloudContextOf(const SyncTask& task) {
  const auto id = [](const std::optional<QString>& value) { return trimmedOrAbsent(value); };
  const auto tenant = id(task.cloudTenantId());
  const auto store = id(task.cloudStoreId());
  const auto branch = id(task.cloudBranchId());
  const auto device = id(task.cloudDeviceId());
  // All four or nothing: with three cloud ids the caller falls back to the active context, so one
  // payload does not mix cloud and local ids.
  if (!tenant || !store || !branch || !device) return std::nullopt;
  return SyncContext{*tenant, *store, *branch, *device};
}

// Tenant and store are required: an absent one reads as an empty text and fails against a context
// that has one. Branch and device are compared only when the task has them, since normalizeTask
// fills them in afterwards.
void checkTaskScope(const SyncContext& context, const SyncTask& task) {
  if (task.tenantId().value_or(QString()) != context.tenantId) {
    throw SyncBoundaryViolation(
        QStringLiteral("Sync task tenant does not match the active sync context."));
  }
  if (task.storeId().value_or(QString()) != context.storeId) {
    throw SyncBoundaryViolation(
        QStringLiteral("Sync task store does not match the active sync context."));
  }
  if (task.branchId() && *task.branchId() != context.branchId) {
    throw SyncBoundaryViolation(
        QStringLiteral("Sync task branch does not match the active sync context."));
  }
  if (task.deviceId() && *task.deviceId() != context.deviceId) {
    throw SyncBoundaryViolation(
        QStringLiteral("Sync task device does not match the active sync context."));
  }
}

JsonMap decodePayload(const SyncTask& task, const QByteArray& text) {
  JsonMap payload;
  try {
    payload = JsonMap::parse(text.cbegin(), text.cend());
  } catch (const nlohmann::json::exception& error) {
    // A syntax error, and also a number beyond the range of a double (1e400).
    throw FormatError(QString::fromUtf8(error.what()));
  }
  // Valid JSON such as "[]" or "3" gets past the parser but has no entries to check, so it is
  // refused here.
  if (!payload.is_object()) {
    throw StateError(QStringLiteral("Sync payload for %1:%2 must be a JSON object.")
                         .arg(task.entityType(), task.entityId()));
  }
  return payload;
}

}  // namespace

// The payload is copied into normalizeOwnedPayload's by-value parameter, so the caller's map is
// not changed.
JsonMap SyncBoundaryGuard::normalizePayload(const QString& entityId, const QString& entityType,
                                            const JsonMap& payload,
                                            const SyncContext& context) const {
  return normalizeOwnedPayload(entityId, entityType, payload, context);
}

JsonMap SyncBoundaryGuard::normalizeOwnedPayload(const QString& entityId, const QString& entityType,
                                                 JsonMap payload,
                                                 const SyncContext& context) const {
  // Matters for callers of normalizePayload, as decodePayload already refuses such a value. The
  // empty object then goes through the same checks, so a store still fails for want of its id.
  if (!payload.is_object()) payload = JsonMap::object();
  const ContextText scope(context);
  // A store payload must name its store itself; the entity id filled in
  // below does not count.
  const bool isStore = entityType == QLatin1String("store");
  // Copied rather than kept as a pointer, because the payload is filled in and may be replaced as
  // a whole by the gold step before this is used. For a store queued as "s1" with no id in its
  // payload, "id" becomes "s1" below, yet this stays empty and the store is refused.
  std::optional<std::string> givenId;
  if (const std::string* id = textEntry(payload, "id"); id && isStore) givenId = *id;

  if (isMissing(payload, "id")) {
    payload["id"] = entityId.toStdString();
  } else {
    const std::string* id = textEntry(payload, "id");
    if (!id || *id != entityId.toStdString()) {
      throw SyncBoundaryViolation(
          QStringLiteral("Sync payload id does not match the queued %1 entity id.")
              .arg(entityType));
    }
  }

  // The payload's own code is preferred to the task's entity type, so a record of another kind
  // that carries a code also gets the envelope.
  std::optional<QString> goldCode = nonBlankText(payload, "velmorantSyncEntityType");
  if (!goldCode && VelmorantSyncContract::isVelmorantEntityType(entityType)) goldCode = entityType;
  if (goldCode) normalizeGoldEnvelope(payload, entityId, *goldCode, context, scope);

  // Other kinds get no scope ids filled in here. A sale without a tenantId keeps none, while a
  // sale naming another tenant is refused by the pass below.
  if (entityType == QLatin1String("sale")) {
    inject(payload, "storeId", scope.storeId);
    inject(payload, "branchId", scope.branchId);
  } else if (isStore) {
    requireBoundary(givenId ? &*givenId : nullptr, scope.storeId, QStringLiteral("store id"));
    inject(payload, "tenantId", scope.tenantId);
    inject(payload, "branchId", scope.branchId);
    inject(payload, "deviceId", scope.deviceId);
  } else if (entityType == QLatin1String("terminalProfile")) {
    requireBoundary(textEntry(payload, "deviceId"), scope.deviceId,
                    QStringLiteral("terminal device"));
    inject(payload, "branchId", scope.branchId);
  }

  const struct {
    const char* key;
    const std::string& value;
    const char* label;
  } scopeKeys[] = {{"tenantId", scope.tenantId, "tenant"},
                   {"storeId", scope.storeId, "store"},
                   {"branchId", scope.branchId, "branch"},
                   {"deviceId", scope.deviceId, "device"}};
  // Runs last so that it also covers what the gold step returned and ids that no branch above
  // looked at. For example, a sale with deviceId "d2" under device "d1" is refused here.
  for (const auto& entry : scopeKeys) {
    if (isMissing(payload, entry.key)) continue;
    const std::string* text = textEntry(payload, entry.key);
    if (!text || *text != entry.value) contextMismatch(QLatin1String(entry.label));
  }
  return payload;
}

void SyncBoundaryGuard::checkTaskDevice(const SyncContext& context, const SyncTask& task,
                                        const std::optional<QString>& terminalCloudDeviceId) const {
  if (const std::optional<QString> cloud = trimmedOrAbsent(task.cloudDeviceId())) {
    // Both sides are optionals, so a terminal without a cloud id refuses every task that has one.
    if (cloud != trimmedOrAbsent(terminalCloudDeviceId)) {
      throw SyncBoundaryViolation(
          QStringLiteral("Sync task cloud device is not this terminal's; it is held for a "
                         "manager's review."));
    }
    // A matching cloud id settles the question; the task's local device ids are not looked at.
    return;
  }
  // Call this on the task as queued. normalizeTask writes the context's device id into its copy,
  // which would hide a differing local device id.
  const std::optional<QString>& device = task.deviceId() ? task.deviceId() : task.localDeviceId();
  if (device && *device != context.deviceId) {
    throw SyncBoundaryViolation(
        QStringLiteral("Sync task device is not this terminal's; it is held for a manager's "
                       "review."));
  }
}

SyncTask SyncBoundaryGuard::normalizeTask(const SyncContext& context, const SyncTask& task) const {
  checkTaskScope(context, task);
  const QByteArray text = task.payloadJson().toUtf8();
  std::optional<CompactJsonObject> compact;
  if (m_reading == PayloadReading::topLevelWhenCompact) {
    compact = CompactJsonObject::read(std::string_view(text.data(), text.size()));
  }
  // The whole parse serves both the `whole` reading and a text the compact reader gives nothing
  // for. `compact` is kept after its members are moved out, because it also writes the result.
  JsonMap payload = compact ? std::move(compact->members()) : decodePayload(task, text);

  // Decided before the payload is moved away below, since it reads the payload's own code.
  const bool gold = VelmorantSyncContract::isVelmorantEntityType(task.entityType()) ||
                    nonBlankText(payload, "velmorantSyncEntityType").has_value();
  std::optional<SyncContext> payloadContext;
  if (gold) payloadContext = cloudContextOf(task);

  // The cloud scope applies to the payload alone; the copy's own scope ids below are still the
  // active context's.
  JsonMap normalized = normalizeOwnedPayload(task.entityId(), task.entityType(), std::move(payload),
                                             payloadContext ? *payloadContext : context);
  // The fallback dump has no indentation, and bytes that are not valid UTF-8 become the
  // replacement character instead of making the dump throw.
  const std::string encoded =
      compact ? compact->write(normalized)
              : normalized.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A key the task already has is kept, so normalising the copy again before sending does not
  // change the key the backend recognises a repeat by.
  return task.copyWith({
      .payloadJson = QString::fromUtf8(encoded.data(), static_cast<qsizetype>(encoded.size())),
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .idempotencyKey = task.idempotencyKey() ? *task.idempotencyKey() : task.id(),
  });
}

}  // namespace velmorant
