#pragma once

// This computer knows the database file it last ran on by a mark that no
// other file carries: 32 random bytes, as 64 lower-case hex digits, kept in
// the database's own table `live_file_marks` and, beside the database, in
// the file "<database>.mark" (readable by the user only), which lists the
// marks it accepts, one a line. A backup (its export clears the mark), an
// earlier copy of the very same file put back by hand (its mark was renewed
// since) or another computer's file carries none that file accepts, whatever
// journal mode a pragma gave it.
//
// The mark is renewed at each opening of the store and at a clean close, in
// two phases, so that a kill between any two writes still finds the live
// file: the file beside first accepts the mark the database holds and the
// new one; the new one is committed and checkpointed into the main file
// (only a checkpoint that completed goes on); then the file beside accepts
// the new one only. A restore's placement does the same around its rename.
//
// A file of an earlier version holds no mark, nor the table, and is known
// by its header, as an earlier version left its live file: in
// write-ahead-log mode. The file beside says "unmarked" for such a file
// once this computer has taken it as its own (a new database, or an
// earlier version's file that passed its checks), before its first
// opening gives it the table, so that a kill in between still finds it.
//
// With no file beside at all, nothing vouches for the database: an earlier
// version's file, or one that carries a mark (this computer's own, the file
// beside deleted), is not taken on its word but first gets a restore's
// checks, read as its log makes it; one that names the table but holds no
// mark (an export) is a copy. A read that fails (the file beside, the
// database, its header, or a lookup of either that the system could not
// answer) is the disk's: it answers nothing, and the start changes
// nothing. Only a lookup answered "no such file" finds a file missing.

#include <QString>

#include <functional>
#include <optional>

namespace SQLite {
class Database;
}

namespace velmorant {

class SqliteLocalStore;

// "<database>.mark".
QString liveFileMarkPathFor(const QString& databasePath);

// What the start makes of the file at `databasePath`, decided before any
// connection replays a log beside it.
enum class LiveFileAnswer {
  // The one this computer last ran on, or one it is about to make (no
  // file, or an empty one): it opens with its log. Its mark, read from the
  // main file as it lies, is one the file beside accepts; or it holds none,
  // its header is in write-ahead-log mode and the file beside says
  // "unmarked". When the main file alone cannot be read by its bytes (a
  // page torn by a power cut during a checkpoint), it is read with its log,
  // on a connection that writes nothing, and the answer counts only when
  // the file as that log makes it is whole: a log of another file laid
  // over it is not.
  thisComputers,
  // No file beside lies there to say: a file of an earlier version (no
  // table of marks, its header in write-ahead-log mode), or a file that
  // carries a mark. It gets a restore's checks, read as its log makes it,
  // before anything writes to it; once it passes, acceptCheckedFileFound
  // makes it this computer's and it opens with its log.
  checkFirst,
  // Any other file (a backup or another computer's file put in place by
  // hand, an earlier copy of this one, a file that is no database): staged
  // from its own bytes and checked; a log beside it is never replayed.
  another,
  // The disk did not let it tell: a lookup or a read of the file beside,
  // of the database or of its header failed (an I/O error, a short read, a
  // permission refused). Nothing may change.
  undecided,
};

struct LiveFileDecision {
  LiveFileAnswer answer = LiveFileAnswer::another;
  // checkFirst: the mark the file carries; none for an earlier version's.
  std::optional<QString> markFound{};
  // undecided: what the disk refused, in the start's words.
  QString diskFailure{};
};

// Whenever it takes a file without a mark as this computer's (a new
// database), it first has the file beside say "unmarked" (making the data
// folder if need be), so that a kill while the store makes the file still
// finds the file this computer's.
LiveFileDecision decideLiveFile(const QString& databasePath);

// A checkFirst file that passed its checks: the file beside made to accept
// it (its mark, or "unmarked" for an earlier version's file, which its
// upgrade gives the table) and `markWithItsLog`, the mark its checks read
// in it as its log makes it (a renewal stopped after its commit leaves a
// newer one in the log, which the first checkpoint here writes into the
// file), written whole and synced, so that a kill during its first opening
// here, or its first checkpoint, still finds it this computer's. False
// when the disk refused.
bool acceptCheckedFileFound(const QString& databasePath, const LiveFileDecision& decision,
                            const std::optional<QString>& markWithItsLog);

// Renews the mark of the open store's database (see above). Best effort:
// false when it stopped part-way (a checkpoint that could not complete, a
// write the disk refused), with the file still this computer's at every
// point; a disk failure met is the store's to tell. Never throws.
bool renewLiveFileMark(SqliteLocalStore& store);

// A fresh mark committed into `store` (a restore's staged copy), in place of
// any it held. Errors propagate.
QString writeFreshLiveFileMark(SqliteLocalStore& store);

// How a change of the file beside ended.
enum class LiveFileMarkChange {
  saved,
  // What it accepts could not be read whole: nothing was written.
  notRead,
  // It was missing, and the database in place, whose mark it was to keep
  // accepting, could not be read: nothing was written.
  inPlaceNotRead,
  // The disk refused the write.
  notSaved,
};

// The file beside the database at `databasePath` made to accept `mark` as
// well as what it accepts now, written whole and synced, folder included;
// only from a file beside read whole. A missing one is made to accept
// "unmarked" and the mark of the database in place, read as the start
// reads it.
LiveFileMarkChange acceptLiveFileMarkAlso(const QString& databasePath, const QString& mark);

// The same, accepting `mark` only.
bool acceptLiveFileMarkOnly(const QString& databasePath, const QString& mark);

// Removes every mark from a copy of the database (inside the caller's
// transaction, if any); a copy without the table is left as it is.
void clearLiveFileMarks(SQLite::Database& copy);

// The mark a database holds, read on its connection; none when it holds
// none (no table, no row, no mark of 64 digits).
std::optional<QString> liveFileMarkIn(SQLite::Database& db);

// The steps after which a renewal, a restore's placement or the start's
// acceptance of a checked file has written something, for tests that stop
// the program right there.
enum class LiveFileMarkStep {
  // The renewal's first checkpoint: the main file holds what its log held.
  renewalLogCheckpointed,
  renewalAcceptsBoth,
  renewalCommitted,
  renewalCheckpointed,
  renewalAcceptsNewOnly,
  placementCopyMarked,
  placementAcceptsBoth,
  placementSafetyCopiesMoved,
  placementLogsRemoved,
  placementRenamed,
  placementAcceptsNewOnly,
  // The file beside accepts a checked file found without one.
  checkedFileAccepted,
};

// Called after each of those steps (none by default).
void setLiveFileMarkStepObserver(std::function<void(LiveFileMarkStep)> observer);
void noteLiveFileMarkStep(LiveFileMarkStep step);

// A seam for tests alone: while it lives, the next `count` reads of a file
// beside a database fail as a disk's read fails, whatever the file holds;
// none does once it is gone, whether they were made or not.
class FailingLiveFileMarkReadsForTests {
 public:
  explicit FailingLiveFileMarkReadsForTests(int count);
  ~FailingLiveFileMarkReadsForTests();
  FailingLiveFileMarkReadsForTests(const FailingLiveFileMarkReadsForTests&) = delete;
  FailingLiveFileMarkReadsForTests& operator=(const FailingLiveFileMarkReadsForTests&) = delete;
};

}  // namespace velmorant
