#pragma once

#include "data_local/sync/sequence_number_runs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {

// The archived sequence numbers (of synced_sync_tasks and
// resolved_sync_tasks together) kept as runs in archived_sync_sequence_runs,
// so that the queue's gap check reads a few runs instead of every archived
// number of its range. Triggers on both archives keep the runs in the same
// statement as every insert, delete or change of an archived number,
// whichever connection writes. Only whole numbers are kept as runs; archived
// numbers stored as reals (only ever written by hand) are counted in
// archived_sync_sequence_run_state, and while any is there the runs are not
// used.

// The creation texts: both tables and the six triggers, in order.
const std::vector<std::string>& archivedSequenceRunSchemaStatements();

// The names of the two tables and of the six triggers.
const std::vector<std::string>& archivedSequenceRunObjectNames();

// Whether every table and trigger is in place with the state row. The runs
// are filled in the same transaction that creates the triggers, so then they
// hold exactly the archived numbers.
bool archivedSequenceRunsAreKept(SQLite::Database& db);
// Its last part: the state row says the runs are current.
bool archivedSequenceRunStateIsCurrent(SQLite::Database& db);

// The start-up step: when the runs are not kept (a file written before they
// existed, or one whose triggers are missing), drops whatever is left of
// them, creates the tables and triggers and fills the runs from both
// archives, all in one transaction (the open one, when there is one).
void ensureArchivedSequenceRuns(SQLite::Database& db);

// The kept runs that meet the range from `from` to `to` (cut to it),
// ascending; nothing when an archived number stored as a real leaves the
// runs short of what the archives read (the caller then reads the archives).
std::optional<std::vector<SequenceNumberRun>> keptArchivedSequenceRuns(SQLite::Database& db,
                                                                       std::int64_t from,
                                                                       std::int64_t to);

}  // namespace velmorant
