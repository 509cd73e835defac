#pragma once

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace velmorant {

// A manager's adoption of the queued changes held for review (those a
// restored backup brought from the computer it was made on, or that the
// queue held for breaking its scope): who adopts them, when, and the
// computer they are sent from from now on.
struct HeldSyncTaskAdoption {
  UtcDateTime adoptedAt{};
  QString userId{};
  QString role{};
  // This computer's local device id: the task's device and local device.
  QString deviceId{};
  // This computer's cloud device id, when it has one: a task keeps a cloud
  // device id only when it is this one; any other is cleared, so the next
  // cloud-id backfill gives it this computer's.
  std::optional<QString> cloudDeviceId{};
};

// The audit event of a change a manager adopted here that the cloud held
// already, sent by another computer that held a copy of it: the flush
// completes it so, and its details name the task ("taskId") and the cloud's
// answer.
inline constexpr const char* kAlreadyInCloudEventType = "sync_queue.already_in_cloud";

// What the review of the held changes reads of one held task before it
// shows it: enough to tell which record it belongs to, without its payload
// (kilobytes of JSON for a gold write, read only for the rows on screen).
struct HeldSyncTaskHead {
  // The row's key in the queue table, for reading the whole task later.
  std::int64_t rowId = 0;
  QString id{};
  QString entityType{};
  QString entityId{};
  // A receipt event's or a stock movement's sale, as its payload names it.
  std::optional<QString> saleId{};
  // The payload as stored (UTF-8), only for the entity types asked for.
  std::optional<std::string> payloadJson{};
  // Its operation as the row holds it, and the key the sync sends it under
  // (its idempotency key, else its id).
  QString operation{};
  QString sentKey{};
};

// The records whose shown facts the review of the held changes compares
// with the changes that name them (SqliteLocalStore::heldChangeRecord).
enum class HeldChangeRecordTable {
  goldBuying,
  goldSelling,
  goldAccountMovement,
  goldExpense,
  // A capital movement's state row, kept for every capital movement.
  goldCapital,
  sale,
};

class SqliteLocalStore;

// The columns of the record `id` of `table` that the review of a held change
// shows (its id, party, reference, amount, date...), each under its column's
// name: a number as a number, a text as a text, NULL as null. Nothing when
// the file holds no such record.
std::optional<JsonMap> heldChangeRecord(SqliteLocalStore& store, HeldChangeRecordTable table,
                                        const QString& id);

}  // namespace velmorant
