#pragma once

#include "data_local/store/record_rows.h"

#include <array>
#include <string>

namespace SQLite {
class Statement;
}

namespace velmorant {

class SyncTask;

// The row format of a sync task in `sync_tasks`, shared by the queue's
// operations (defined in sync_queue_store.cpp) and the finalisations.

// The 33 columns of a queue row, in their fixed order.
inline constexpr std::array<const char*, 33> kSyncTaskColumns{
    "id",
    "entity_type",
    "entity_id",
    "operation",
    "payload_json",
    "tenant_id",
    "store_id",
    "branch_id",
    "device_id",
    "local_record_id",
    "cloud_record_id",
    "local_tenant_id",
    "cloud_tenant_id",
    "local_store_id",
    "cloud_store_id",
    "local_branch_id",
    "cloud_branch_id",
    "local_device_id",
    "cloud_device_id",
    "created_by_device_id",
    "created_at_local",
    "conflict_status",
    "idempotency_key",
    "sequence_number",
    "retry_count",
    "requires_manager_review",
    "review_adopted_at",
    "review_adopted_by_user_id",
    "review_adopted_by_role",
    "state",
    "created_at",
    "next_attempt_at",
    "last_error",
};

// "id, entity_type, ..., last_error": the select list of a hydrating query.
const std::string& syncTaskSelectList();

// The values the queue writes for a task, one per column of kSyncTaskColumns:
// the local scope ids fall back to the plain ones, the creating device to the
// local device and then to the device, times as ISO texts, enums by name.
std::array<SqlValue, 33> syncTaskColumnValues(const SyncTask& task);

// The reader of a query's sync rows (queue or archive) for hydrating them: a
// column the query does not select fails with SQLite's own error.
RecordRowReader syncTaskRows(SQLite::Statement& query, const char* table = "sync_tasks");

// The task of the current row of a query that selects the queue's columns by
// name. Columns with a read default (local ids, creating device, local
// creation time, conflict status, state) take it when NULL. Fails with a
// FormatError for a required value that is missing or mistyped, an operation
// that is not named exactly or a text that is not a date-time.
SyncTask hydrateSyncTask(const RecordRowReader& row);

}  // namespace velmorant
