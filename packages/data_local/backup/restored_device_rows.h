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

// Holds every queued sync task not held yet for a manager's review, as an
// exported backup holds them: none of them is this computer's to send.
// Inside the caller's transaction. Returns the number it held.
std::int64_t holdQueuedSyncTasksForReview(SqliteLocalStore& store);

// The details (JSON text) of the audit event at `row` of the log, as
// latestAuditEventRow finds it; none when there is no such event or it
// has none. What the restore recorded when it put a copy in place is read
// back so at its first sign-in.
std::optional<QString> auditEventDetailsAtRow(SqliteLocalStore& store, std::int64_t row);

}  // namespace velmorant
