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
// A file of an earlier version holds no mark, nor the table; the file
// beside then says "unmarked" (or is missing, which stands for it), and the
// file is known as the live one by its header alone, as an earlier version
// left it: in write-ahead-log mode. A missing file beside stands for
// "unmarked" only for such a file: one that has the table (every file of
// this version, exports among them) needs the line itself, which is
// written before a file without a mark is first opened.

#include <QString>

#include <functional>

namespace SQLite {
class Database;
}

namespace velmorant {

class SqliteLocalStore;

// "<database>.mark".
QString liveFileMarkPathFor(const QString& databasePath);

// Whether the file at `databasePath` is the one this computer last ran on,
// decided before any connection replays its log: a missing or empty file is
// (a new database, or one adopted from the earlier product); otherwise the
// mark the main file holds, read as it lies (its -wal ignored), or, when the
// main file alone cannot be read (a page torn by a power cut during a
// checkpoint), on a read-only connection that reads the log but writes
// nothing into the file, must be one the file beside accepts. A file whose
// bytes cannot be read either way (no database, a damaged one) is not; one
// the disk refuses to read is, for the store's opening to tell the disk's
// failure. A file without a mark is when its header is in write-ahead-log
// mode and the file beside says "unmarked", or is missing and the file has
// no table of marks (an earlier version's).
//
// Whenever it takes a file without a mark as this computer's (a new
// database, an earlier version's file), it first has the file beside say
// "unmarked" (making the data folder if need be), so that a kill while the
// store makes the file, or upgrades it, before the mark's renewal, still
// finds the file this computer's.
bool isThisComputersLiveFile(const QString& databasePath);

// Renews the mark of the open store's database (see above). Best effort:
// false when it stopped part-way (a checkpoint that could not complete, a
// write the disk refused), with the file still this computer's at every
// point; a disk failure met is the store's to tell. Never throws.
bool renewLiveFileMark(SqliteLocalStore& store);

// A fresh mark committed into `store` (a restore's staged copy), in place of
// any it held. Errors propagate.
QString writeFreshLiveFileMark(SqliteLocalStore& store);

// The file beside the database at `databasePath` made to accept `mark` as
// well as what it accepts now (a missing file accepts "unmarked"), written
// whole and synced, folder included. False when the disk refused.
bool acceptLiveFileMarkAlso(const QString& databasePath, const QString& mark);

// The same, accepting `mark` only.
bool acceptLiveFileMarkOnly(const QString& databasePath, const QString& mark);

// Removes every mark from a copy of the database (inside the caller's
// transaction, if any); a copy without the table is left as it is.
void clearLiveFileMarks(SQLite::Database& copy);

// The steps after which a renewal or a restore's placement has written
// something, for tests that stop the program right there.
enum class LiveFileMarkStep {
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
};

// Called after each of those steps (none by default).
void setLiveFileMarkStepObserver(std::function<void(LiveFileMarkStep)> observer);
void noteLiveFileMarkStep(LiveFileMarkStep step);

}  // namespace velmorant
