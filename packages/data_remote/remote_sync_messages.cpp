/*
 * Turns a queued task into the request the backend receives and derives its contract id, wire
 * operation and fingerprint. The payload travels as its stored text; it is decoded only to look up
 * single members. Overloads that take a map spare a second decoding, and those without one decode
 * payloadJson on each call and can therefore throw FormatError.
 */
#include "data_remote/remote_sync_messages.h"

#include "core_domain/errors.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"

namespace velmorant {

namespace {

// A blank cloud id counts as missing. The chosen id is returned untrimmed, and the result is empty
// when neither side has one.
QString cloudOrLocal(const std::optional<QString>& cloud, const std::optional<QString>& local) {
  if (cloud && !isBlank(*cloud)) return *cloud;
  return local.value_or(QString());
}

JsonMap decodeObjectOrEmpty(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  JsonMap value;
  try {
    value = JsonMap::parse(bytes.cbegin(), bytes.cend());
  } catch (const nlohmann::json::exception& error) {
    // A syntax error, and also a number beyond the range of a double (1e400).
    throw FormatError(QString::fromUtf8(error.what()));
  }
  // Valid JSON such as [1] or null ends here as an empty object, so callers can search for members
  // without checking the type.
  return value.is_object() ? value : JsonMap::object();
}

}  // namespace

RemoteSyncRequest RemoteSyncRequest::fromTask(const SyncTask& task, JsonMap* decodedPayload) {
  JsonMap payload = decodeObjectOrEmpty(task.payloadJson());
  RemoteSyncRequest request = fromTask(task, payload);
  // The move has to follow the building of the request, which still reads the payload. When
  // decoding throws, the caller's map is left untouched.
  if (decodedPayload) *decodedPayload = std::move(payload);
  return request;
}

RemoteSyncRequest RemoteSyncRequest::fromTask(const SyncTask& task, const JsonMap& payload) {
  QString restoredFrom;
  // A member of another type is ignored, which leaves the field empty instead of failing the
  // request.
  if (auto it = payload.find("restoredFromDeviceId"); it != payload.end() && it->is_string()) {
    restoredFrom = QString::fromStdString(it->get<std::string>());
  }
  RemoteSyncRequest request{
      .entityType = task.entityType(),
      .payloadJson = task.payloadJson(),
      .operation = syncOperationName(task.operation()),
      .tenantId = cloudOrLocal(task.cloudTenantId(), task.tenantId()),
      .storeId = cloudOrLocal(task.cloudStoreId(), task.storeId()),
      .branchId = cloudOrLocal(task.cloudBranchId(), task.branchId()),
      .deviceId = cloudOrLocal(task.cloudDeviceId(), task.deviceId()),
      .restoredFromDeviceId = restoredFrom,
      .reviewAdoptedAt = task.reviewAdoptedAt() ? task.reviewAdoptedAt()->toIsoString() : QString(),
      .reviewAdoptedByUserId = task.reviewAdoptedByUserId().value_or(QString()),
      .reviewAdoptedByRole = task.reviewAdoptedByRole().value_or(QString()),
      .idempotencyKey = task.idempotencyKey() ? *task.idempotencyKey() : task.id(),
      .createdAtLocal = task.createdAtLocal().toIsoString(),
  };
  return request;
}

JsonMap RemoteSyncRequest::decodedPayload() const { return decodeObjectOrEmpty(payloadJson); }

QString RemoteSyncRequest::entityIdForContract() const {
  return entityIdForContract(decodedPayload());
}

QString RemoteSyncRequest::entityIdForContract(const JsonMap& payload) const {
  // A numeric id such as 42 is not a string, so the idempotency key is used in its place.
  if (auto it = payload.find("id"); it != payload.end() && it->is_string()) {
    const QString id = QString::fromStdString(it->get<std::string>());
    if (!isBlank(id)) return id;
  }
  return idempotencyKey;
}

QString RemoteSyncRequest::wireOperation() const {
  return operation == QLatin1String("delete") ? QStringLiteral("delete") : QStringLiteral("upsert");
}

QString RemoteSyncRequest::requestFingerprint() const {
  return requestFingerprint(decodedPayload());
}

// An example is product|p1|upsert|{"id":"p1"}. The map supplies only the id and must come from
// this request's payloadJson. Since the stored text is used, different spacing gives a different
// fingerprint, while create and update of the same payload give the same one.
QString RemoteSyncRequest::requestFingerprint(const JsonMap& payload) const {
  return entityType + QLatin1Char('|') + entityIdForContract(payload) + QLatin1Char('|') +
         wireOperation() + QLatin1Char('|') + payloadJson;
}

}  // namespace velmorant
