#pragma once

// A restored shop file on the computer that restores it. Every record of the
// shop is kept under the device that made it: its staff, shifts, sales,
// stock, settings and gold records carry that device's id, and the reads of
// a terminal see its own device's rows. The computer that restores a copy
// is another device (the copy carries no terminal identity), so the rows of
// the device the copy came from are moved to this one; the history of what
// that device did and sent (the audit log, the sync archives and
// acknowledgements) keeps its id, and so do the queued changes it had not
// sent, which stay held for a manager's review.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;

// Moves every row of `fromDeviceId` to `toDeviceId` in each table of the
// shop's records that has a device column (any table this program makes,
// today's and those of later versions alike), leaving the history tables,
// the queue, the terminal and store profiles and the gold figures alone;
// the gold figures, which key their rows by device, are marked for making
// again (the reads take the plain pass until they are). Inside the caller's
// transaction. Returns the number of rows moved.
std::int64_t moveDeviceRows(SqliteLocalStore& store, const QString& fromDeviceId,
                            const QString& toDeviceId);

// The device most of the shop's records (`tenantId`, `storeId`) were kept
// under, in the tables moveDeviceRows moves, for a file that names its
// device nowhere else (an earlier version's copy whose staff carry none);
// none when no record names one.
std::optional<QString> mostRecordsDevice(SqliteLocalStore& store, const QString& tenantId,
                                         const QString& storeId);

// The queued tasks (rows of `sync_tasks`) that a copy holds otherwise than
// as an exported backup holds every one: their review flag is anything but
// the integer 1 (the sync sends a task whose flag is 0, 2, -1 or 'x'), or
// they carry a manager's adoption, given on the computer the copy came from.
inline constexpr const char* kSyncTaskNotHeldCondition =
    "(typeof(requires_manager_review) <> 'integer' OR requires_manager_review <> 1 OR "
    "review_adopted_at IS NOT NULL OR review_adopted_by_user_id IS NOT NULL OR "
    "review_adopted_by_role IS NOT NULL)";

// The SET assignments that hold a queued task as an exported backup holds
// every one: the review flag the integer 1, whatever it was, and no
// adoption.
inline constexpr const char* kSyncTaskHeldAssignments =
    "requires_manager_review = 1, review_adopted_at = NULL, review_adopted_by_user_id = NULL, "
    "review_adopted_by_role = NULL";

// Holds every queued sync task not held yet for a manager's review, as an
// exported backup holds them (the review flag the integer 1, no adoption):
// none of them is this computer's to send until a manager here says so.
// Inside the caller's transaction. Returns the number it held.
std::int64_t holdQueuedSyncTasksForReview(SqliteLocalStore& store);

// The start of the id (and key) of a change a restore queues, held, for a
// record of the copy whose own queue holds none (a copy whose queue was
// emptied): this computer queued it, but for the computer the copy came
// from.
inline constexpr const char* kRestoredSyncTaskIdPrefix = "restored-sync:";

// The audit event a restore records when this computer takes a copy of a
// shop as its own, and the members of its details that name the device the
// copy came from: its local device id and, when the copy's shop was linked
// to the cloud, its cloud device id (under which that device sent its
// changes).
inline constexpr const char* kRestorePlacedEventType = "backup.restore_placed";
inline constexpr const char* kRestoredFromDeviceKey = "restoredFromDeviceId";
inline constexpr const char* kRestoredFromCloudDeviceKey = "restoredFromCloudDeviceId";
// When a restore replaces this computer's file of the same shop: the devices
// that file had been (devicesOfShopFile), under which this computer sent
// changes the copy may hold again.
inline constexpr const char* kReplacedShopDevicesKey = "replacedShopDeviceIds";

// The most devices devicesRestoredFrom gives: a copy restored again and
// again names a few; a log changed by hand cannot make every sync look
// under thousands.
inline constexpr std::size_t kRestoredFromDeviceLimit = 16;

// The devices the shop file open in `store` came from, by the restores
// recorded in its audit log for the shop `tenantId` and `storeId` (those
// of earlier restores of the same shop included, which the log of a copy
// keeps): the newest restore first, each one's cloud device id before its
// local one and then the devices of the file it replaced, every id once,
// at most kRestoredFromDeviceLimit. Empty for a shop never restored. A
// change such a device sent before the copy was restored here is found
// among its receipts.
std::vector<QString> devicesRestoredFrom(SqliteLocalStore& store, const QString& tenantId,
                                         const QString& storeId);

// The devices the shop file open in `store`, of the shop `tenantId` and
// `storeId` on the device `deviceId`, has sent changes under: its cloud
// device (by its identity mapping, when linked), `deviceId`, then
// devicesRestoredFrom; every id once, at most kRestoredFromDeviceLimit.
std::vector<QString> devicesOfShopFile(SqliteLocalStore& store, const QString& tenantId,
                                       const QString& storeId, const QString& deviceId);

// The details (JSON text) of the audit event at `row` of the log, as
// latestAuditEventRow finds it; none when there is no such event or it
// has none. What the restore recorded when it put a copy in place is read
// back so at its first sign-in.
std::optional<QString> auditEventDetailsAtRow(SqliteLocalStore& store, std::int64_t row);

}  // namespace velmorant
