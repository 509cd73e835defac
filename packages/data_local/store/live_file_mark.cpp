#include "data_local/store/live_file_mark.h"

#include "data_local/sqlite_local_store.h"
#include "data_local/store/sqlite_support.h"

#include "core_domain/clock.h"
#include "core_domain/file_sync.h"
#include "core_domain/regular_file.h"
#include "core_domain/security/owner_only_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

namespace velmorant {

namespace {

// The one row of the table.
constexpr const char* kLiveMarkRowId = "this_computer";
// The line of the file beside that accepts a file without a mark.
const QByteArray kUnmarkedLine = QByteArrayLiteral("unmarked");
// No file beside the database is larger: a few lines of 64 digits.
constexpr qint64 kMarkFileLimitBytes = 4096;
constexpr int kMarkBytes = 32;
// SQLite's header: its first 100 bytes.
constexpr int kDatabaseHeaderBytes = 100;

std::function<void(LiveFileMarkStep)>& liveMarkStepObserver() {
  static std::function<void(LiveFileMarkStep)> observer;
  return observer;
}

std::atomic<int>& failingLiveMarkReads() {
  static std::atomic<int> count{0};
  return count;
}

bool isMarkLine(const QByteArray& line) {
  if (line.size() != 2 * kMarkBytes) return false;
  for (const char c : line) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The file beside the database as read: missing (it accepts a file without
// a mark of an earlier version), read whole (its lines; none when it is no
// file or holds anything but marks and "unmarked"), or not read: the disk
// (or the user's rights) did not let it be read whole, which says nothing
// of what it accepts.
struct LiveMarkFileRead {
  enum class State { missing, read, notRead };
  State state = State::missing;
  std::set<QByteArray> accepted{};
  // notRead: this user of the computer may not read it.
  bool denied = false;

  bool accepts(const QByteArray& line) const {
    return state == State::missing ? line == kUnmarkedLine : accepted.contains(line);
  }
};

LiveMarkFileRead readLiveMarkFile(const QString& databasePath) {
  const QString path = liveFileMarkPathFor(databasePath);
  LiveMarkFileRead read;
  const auto notRead = [&](bool denied) {
    read = LiveMarkFileRead{.state = LiveMarkFileRead::State::notRead, .denied = denied};
    return read;
  };
  // Missing only when the system says so: a lookup it failed says nothing.
  switch (lookUpPath(path, /*followLink=*/false)) {
    case PathLookup::missing:
      return read;
    case PathLookup::unknown:
      return notRead(false);
    case PathLookup::found:
      break;
  }
  read.state = LiveMarkFileRead::State::read;
  const QFileInfo info(path);
  if (!info.isFile()) return read;
  if (failingLiveMarkReads() > 0) {
    --failingLiveMarkReads();
    return notRead(false);
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return notRead(!info.isReadable());
  const qint64 size = file.size();
  const QByteArray text = file.read(kMarkFileLimitBytes + 1);
  // Fewer bytes than the file holds, as far as it is read, is a short read.
  if (file.error() != QFileDevice::NoError || text.size() < std::min(size, kMarkFileLimitBytes)) {
    return notRead(false);
  }
  if (text.size() > kMarkFileLimitBytes) return read;
  for (const QByteArray& line : text.split('\n')) {
    if (line.isEmpty()) continue;
    if (line != kUnmarkedLine && !isMarkLine(line)) {
      read.accepted.clear();
      return read;
    }
    read.accepted.insert(line);
  }
  return read;
}

// Writes the file beside the database whole: a new file, synced, renamed
// over the old one, and the folder synced. False when the disk refused.
bool writeAcceptedLiveMarks(const QString& databasePath, const std::set<QByteArray>& accepted) {
  const QString path = liveFileMarkPathFor(databasePath);
  const QString written = path + QStringLiteral(".new");
  QFile::remove(written);
  QByteArray text;
  for (const QByteArray& line : accepted) text += line + '\n';
  {
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   kOwnerOnlyFilePermissions)) {
      return false;
    }
    if (file.write(text) != text.size() || !flushToDisk(file)) {
      file.close();
      QFile::remove(written);
      return false;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(std::filesystem::path(written.toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), renameError);
  if (renameError) {
    QFile::remove(written);
    return false;
  }
  return syncFolderEntries(QFileInfo(path).absolutePath());
}

// The mark a database file holds, read on a read-only connection opened
// with `mode` ("immutable=1": the main file as it lies; "mode=ro": the log
// too, nothing written). None in `mark` when the file holds none (no table,
// no row); `markTable` whether the file names the table at all (this
// version's files do, an export among them). `outcome` says whether the
// file was read, could not be read by its bytes (no database, a damaged
// one), or the disk (or the computer) failed the reading.
struct LiveMarkRead {
  enum class Outcome { read, notADatabase, diskFailed };
  Outcome outcome = Outcome::notADatabase;
  bool markTable = false;
  std::optional<QByteArray> mark{};
  // Its header says write-ahead-log mode (bytes 18 and 19 are 2), as this
  // program leaves its live database; read with the main file as it lies.
  bool writeAheadHeader = false;
};

bool isLiveMarkDiskFailure(int resultCode) {
  switch (resultCode & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return true;
    default:
      return false;
  }
}

// The database's header, read through the connection's own file, so it
// meets the disk as every read of the database does: SQLite's result code,
// with `header` none when the file is shorter than a header (no database).
int readDatabaseHeader(SQLite::Database& db, std::optional<QByteArray>& header) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return SQLITE_CANTOPEN;
  }
  QByteArray bytes(kDatabaseHeaderBytes, '\0');
  const int read = file->pMethods->xRead(file, bytes.data(), kDatabaseHeaderBytes, 0);
  if (read == SQLITE_IOERR_SHORT_READ) {
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) == SQLITE_OK && size < kDatabaseHeaderBytes) {
      header.reset();
      return SQLITE_OK;
    }
  }
  if (read == SQLITE_OK) header = bytes;
  return read;
}

LiveMarkRead readLiveMarkOf(const QString& databasePath, const char* mode) {
  LiveMarkRead read;
  const bool withLog = std::string_view(mode) != "immutable=1";
  try {
    const std::string uri = QUrl::fromLocalFile(QFileInfo(databasePath).absoluteFilePath())
                                .toString(QUrl::FullyEncoded)
                                .toStdString() +
                            "?" + mode;
    SQLite::Database db(uri, SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    distrustSchema(db);
    if (!withLog) {
      std::optional<QByteArray> header;
      if (const int failed = readDatabaseHeader(db, header); failed != SQLITE_OK) {
        if (isLiveMarkDiskFailure(failed)) read.outcome = LiveMarkRead::Outcome::diskFailed;
        return read;
      }
      if (!header) return read;
      read.writeAheadHeader = header->startsWith(QByteArrayLiteral("SQLite format 3")) &&
                              header->at(18) == 2 && header->at(19) == 2;
    }
    SQLite::Statement table(db,
                            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = "
                            "'live_file_marks' AND sql NOT LIKE 'CREATE VIRTUAL%'");
    const bool hasTable = table.executeStep() && table.getColumn(0).getInt() > 0;
    // Whatever bears the table's name, in any case of its letters, is
    // this version's (an earlier one never wrote it).
    SQLite::Statement named(db,
                            "SELECT count(*) FROM sqlite_schema WHERE name = 'live_file_marks' "
                            "COLLATE NOCASE OR tbl_name = 'live_file_marks' COLLATE NOCASE");
    read.markTable = hasTable || (named.executeStep() && named.getColumn(0).getInt() > 0);
    if (hasTable) {
      SQLite::Statement row(db,
                            "SELECT CAST(mark AS TEXT) FROM live_file_marks WHERE mark_id = ?1");
      row.bind(1, kLiveMarkRowId);
      if (row.executeStep()) read.mark = QByteArray::fromStdString(row.getColumn(0).getString());
    }
    // A log is taken for this file's only when the file as it makes it is
    // whole: another file's pages laid over it are not.
    if (withLog && db.execAndGet("PRAGMA quick_check").getString() != "ok") {
      return LiveMarkRead{};
    }
    read.outcome = LiveMarkRead::Outcome::read;
  } catch (const SQLite::Exception& error) {
    // A header read whole still says what it said when a page after it
    // cannot be read (one torn during a checkpoint, whole in the log).
    read = LiveMarkRead{.writeAheadHeader = read.writeAheadHeader};
    if (isLiveMarkDiskFailure(error.getExtendedErrorCode())) {
      read.outcome = LiveMarkRead::Outcome::diskFailed;
    }
  } catch (const std::exception&) {
    read = LiveMarkRead{.outcome = LiveMarkRead::Outcome::diskFailed};
  }
  return read;
}

// The file at `databasePath` (a regular file, not empty) as the start reads
// it to decide whose it is: its main file as it lies, or, when that cannot
// be read by its bytes (a page torn by a power cut during a checkpoint),
// with its log, on a connection that writes nothing, counted only when the
// file as that log makes it is whole.
// The file with its log, on a connection that writes nothing. Found
// damaged, it is read once more: a read the disk failed part-way (SQLite
// takes a short one for the end of the log, and its check tells a failed
// one among its findings) reads otherwise the next time.
LiveMarkRead readLiveMarkWithItsLog(const QString& databasePath) {
  LiveMarkRead withLog = readLiveMarkOf(databasePath, "mode=ro");
  if (withLog.outcome == LiveMarkRead::Outcome::notADatabase &&
      readLiveMarkOf(databasePath, "mode=ro").outcome != withLog.outcome) {
    withLog.outcome = LiveMarkRead::Outcome::diskFailed;
  }
  return withLog;
}

LiveMarkRead readLiveMarkInPlace(const QString& databasePath) {
  LiveMarkRead inside = readLiveMarkOf(databasePath, "immutable=1");
  if (inside.outcome != LiveMarkRead::Outcome::notADatabase) return inside;
  const LiveMarkRead withLog = readLiveMarkWithItsLog(databasePath);
  if (withLog.outcome != LiveMarkRead::Outcome::read) return withLog;
  inside.outcome = LiveMarkRead::Outcome::read;
  inside.markTable = withLog.markTable;
  inside.mark = withLog.mark;
  return inside;
}

// The start's words for a read that failed: which file, why, and that the
// start changed nothing.
LiveFileDecision undecided(const QString& databasePath, const QString& unreadPath, bool denied) {
  const QFileInfo unread(unreadPath);
  QString text = (denied ? QStringLiteral("This user of the computer may not read the file ")
                         : QStringLiteral("The disk refused to read the file ")) +
                 unread.fileName() + QStringLiteral(" in ") +
                 QDir::toNativeSeparators(unread.absolutePath());
  text += unreadPath == databasePath
              ? QStringLiteral(
                    ", so Velmorant could not tell whether it is the database this "
                    "computer last ran on.")
              : QStringLiteral(", which tells whether the database ") +
                    QFileInfo(databasePath).fileName() +
                    QStringLiteral(" beside it is the one this computer last ran on.");
  text += QStringLiteral(" Velmorant did not open the database and changed nothing. ");
  text += denied ? QStringLiteral("Let this user read it, then start Velmorant again.")
                 : QStringLiteral("Have the disk checked, then start Velmorant again.");
  return {.answer = LiveFileAnswer::undecided, .diskFailure = text};
}

// The file beside made to accept "unmarked" as well, for a file without a
// mark that this computer takes as its own (a new database, an earlier
// version's checked file): it gets its table at its first opening (an
// upgrade among it) before the renewal marks it, so that a kill in between
// still finds it (the data folder is made for it on a new computer). Only
// from a file beside read whole; false when it could not be read or the
// disk refused.
bool acceptUnmarkedFileHereafter(const QString& databasePath, const LiveMarkFileRead& found) {
  if (found.state == LiveMarkFileRead::State::notRead) return false;
  if (found.state == LiveMarkFileRead::State::read && found.accepted.contains(kUnmarkedLine)) {
    return true;
  }
  if (!makeOwnerOnlyFolder(QFileInfo(databasePath).absolutePath())) return false;
  std::set<QByteArray> written = found.accepted;
  written.insert(kUnmarkedLine);
  return writeAcceptedLiveMarks(databasePath, written);
}

QString freshLiveMark() {
  std::array<quint32, kMarkBytes / 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(words.data()), kMarkBytes).toHex());
}

std::optional<QByteArray> storedLiveMark(SQLite::Database& db) {
  SQLite::Statement row(db, "SELECT mark FROM live_file_marks WHERE mark_id = ?1");
  row.bind(1, kLiveMarkRowId);
  if (!row.executeStep()) return std::nullopt;
  return QByteArray::fromStdString(row.getColumn(0).getString());
}

void storeLiveMark(SqliteLocalStore& store, const QString& mark) {
  store.runInImmediateTransaction([&] {
    SQLite::Statement upsert(store.connection(),
                             "INSERT INTO live_file_marks (mark_id, mark, renewed_at) VALUES (?1, "
                             "?2, ?3) ON CONFLICT(mark_id) DO UPDATE SET mark = excluded.mark, "
                             "renewed_at = excluded.renewed_at");
    upsert.bind(1, kLiveMarkRowId);
    upsert.bind(2, mark.toStdString());
    upsert.bind(3, Clock::now().toIsoString().toStdString());
    upsert.exec();
  });
}

}  // namespace

QString liveFileMarkPathFor(const QString& databasePath) {
  return databasePath + QStringLiteral(".mark");
}

LiveFileDecision decideLiveFile(const QString& databasePath) {
  const QString markPath = liveFileMarkPathFor(databasePath);
  const LiveMarkFileRead beside = readLiveMarkFile(databasePath);
  if (beside.state == LiveMarkFileRead::State::notRead) {
    return undecided(databasePath, markPath, beside.denied);
  }
  const PathLookup lookup = lookUpPath(databasePath, /*followLink=*/true);
  if (lookup == PathLookup::unknown) return undecided(databasePath, databasePath, false);
  const QFileInfo file(databasePath);
  // A database this computer is about to make: should the program be
  // stopped while it makes it, the file beside says whose it is.
  if (lookup == PathLookup::missing || (file.isFile() && file.size() == 0)) {
    acceptUnmarkedFileHereafter(databasePath, beside);
    return {.answer = LiveFileAnswer::thisComputers};
  }
  // A folder or another kind of file in its place: the checks tell what it is.
  if (!file.isFile()) return {};
  if (!file.isReadable()) return undecided(databasePath, databasePath, true);
  const LiveMarkRead inside = readLiveMarkInPlace(databasePath);
  if (inside.outcome == LiveMarkRead::Outcome::diskFailed) {
    return undecided(databasePath, databasePath, false);
  }
  // No database, a damaged one: the checks tell what it is.
  if (inside.outcome != LiveMarkRead::Outcome::read) return {};
  if (beside.state == LiveMarkFileRead::State::missing) {
    // Nothing here says whose it is: a file that carries a mark (this
    // computer's own, its file beside deleted, or another computer's) and
    // an earlier version's file get the checks first. One that names the
    // table but holds no mark (an export) is a copy.
    if (inside.mark && isMarkLine(*inside.mark)) {
      return {.answer = LiveFileAnswer::checkFirst, .markFound = QString::fromLatin1(*inside.mark)};
    }
    if (!inside.mark && !inside.markTable && inside.writeAheadHeader) {
      return {.answer = LiveFileAnswer::checkFirst};
    }
    return {};
  }
  const bool accepted = inside.mark ? isMarkLine(*inside.mark) && beside.accepts(*inside.mark)
                                    : beside.accepts(kUnmarkedLine) && inside.writeAheadHeader;
  return {.answer = accepted ? LiveFileAnswer::thisComputers : LiveFileAnswer::another};
}

bool acceptCheckedFileFound(const QString& databasePath, const LiveFileDecision& decision,
                            const std::optional<QString>& markWithItsLog) {
  // Its opening replays its log, and a checkpoint then writes into the main
  // file whatever mark that log holds: that one is accepted as well, until
  // the first renewal here narrows the list.
  std::set<QByteArray> accepted = {decision.markFound ? decision.markFound->toLatin1()
                                                      : kUnmarkedLine};
  if (markWithItsLog) accepted.insert(markWithItsLog->toLatin1());
  if (!writeAcceptedLiveMarks(databasePath, accepted)) return false;
  noteLiveFileMarkStep(LiveFileMarkStep::checkedFileAccepted);
  return true;
}

bool renewLiveFileMark(SqliteLocalStore& store) {
  try {
    if (store.isDisposed() || store.diskFailure()) return false;
    const QString& path = store.databasePath();
    // The main file holds what the connection reads, the mark among it: the
    // file beside then accepts what a kill would leave in the main file.
    if (!store.checkpoint()) return false;
    noteLiveFileMarkStep(LiveFileMarkStep::renewalLogCheckpointed);
    const std::optional<QByteArray> held = storedLiveMark(store.connection());
    const QString fresh = freshLiveMark();
    const QByteArray current = held && isMarkLine(*held) ? *held : kUnmarkedLine;
    if (!writeAcceptedLiveMarks(path, {current, fresh.toLatin1()})) return false;
    noteLiveFileMarkStep(LiveFileMarkStep::renewalAcceptsBoth);
    storeLiveMark(store, fresh);
    noteLiveFileMarkStep(LiveFileMarkStep::renewalCommitted);
    if (!store.checkpoint()) return false;
    noteLiveFileMarkStep(LiveFileMarkStep::renewalCheckpointed);
    if (!writeAcceptedLiveMarks(path, {fresh.toLatin1()})) return false;
    noteLiveFileMarkStep(LiveFileMarkStep::renewalAcceptsNewOnly);
    return true;
  } catch (...) {
    return false;
  }
}

QString writeFreshLiveFileMark(SqliteLocalStore& store) {
  const QString fresh = freshLiveMark();
  storeLiveMark(store, fresh);
  return fresh;
}

LiveFileMarkChange acceptLiveFileMarkAlso(const QString& databasePath, const QString& mark) {
  const LiveMarkFileRead found = readLiveMarkFile(databasePath);
  if (found.state == LiveMarkFileRead::State::notRead) return LiveFileMarkChange::notRead;
  std::set<QByteArray> accepted = found.accepted;
  if (found.state == LiveMarkFileRead::State::missing) {
    // Nothing lists the mark of the file in place (the file beside deleted
    // while the program ran): it is read as the start reads it, and stays
    // accepted until the rename.
    accepted.insert(kUnmarkedLine);
    const PathLookup lookup = lookUpPath(databasePath, /*followLink=*/true);
    if (lookup == PathLookup::unknown) return LiveFileMarkChange::inPlaceNotRead;
    const QFileInfo inPlace(databasePath);
    if (lookup == PathLookup::found && inPlace.isFile() && inPlace.size() > 0) {
      const LiveMarkRead carried = readLiveMarkInPlace(databasePath);
      if (carried.outcome == LiveMarkRead::Outcome::diskFailed) {
        return LiveFileMarkChange::inPlaceNotRead;
      }
      if (carried.mark && isMarkLine(*carried.mark)) accepted.insert(*carried.mark);
    }
  }
  accepted.insert(mark.toLatin1());
  return writeAcceptedLiveMarks(databasePath, accepted) ? LiveFileMarkChange::saved
                                                        : LiveFileMarkChange::notSaved;
}

bool acceptLiveFileMarkOnly(const QString& databasePath, const QString& mark) {
  return writeAcceptedLiveMarks(databasePath, {mark.toLatin1()});
}

void clearLiveFileMarks(SQLite::Database& copy) {
  if (tableExists(copy, "live_file_marks")) copy.exec("DELETE FROM live_file_marks;");
}

std::optional<QString> liveFileMarkIn(SQLite::Database& db) {
  if (!tableExists(db, "live_file_marks")) return std::nullopt;
  const std::optional<QByteArray> held = storedLiveMark(db);
  if (!held || !isMarkLine(*held)) return std::nullopt;
  return QString::fromLatin1(*held);
}

void setLiveFileMarkStepObserver(std::function<void(LiveFileMarkStep)> observer) {
  liveMarkStepObserver() = std::move(observer);
}

void noteLiveFileMarkStep(LiveFileMarkStep step) {
  if (liveMarkStepObserver()) liveMarkStepObserver()(step);
}

FailingLiveFileMarkReadsForTests::FailingLiveFileMarkReadsForTests(int count) {
  failingLiveMarkReads() = count;
}

FailingLiveFileMarkReadsForTests::~FailingLiveFileMarkReadsForTests() {
  failingLiveMarkReads() = 0;
}

}  // namespace velmorant
