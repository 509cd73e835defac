#include "data_local/store/live_file_mark.h"

#include "data_local/sqlite_local_store.h"
#include "data_local/store/sqlite_support.h"

#include "core_domain/clock.h"
#include "core_domain/file_sync.h"
#include "core_domain/security/owner_only_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <array>
#include <filesystem>
#include <optional>
#include <set>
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

std::function<void(LiveFileMarkStep)>& liveMarkStepObserver() {
  static std::function<void(LiveFileMarkStep)> observer;
  return observer;
}

bool isMarkLine(const QByteArray& line) {
  if (line.size() != 2 * kMarkBytes) return false;
  for (const char c : line) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// What the file beside the database accepts: its lines. A missing file
// accepts a file without a mark; one that cannot be read, or holds anything
// but marks and "unmarked", accepts nothing.
std::set<QByteArray> acceptedLiveMarks(const QString& databasePath) {
  const QString path = liveFileMarkPathFor(databasePath);
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return {kUnmarkedLine};
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = file.read(kMarkFileLimitBytes + 1);
  if (text.size() > kMarkFileLimitBytes || file.error() != QFileDevice::NoError) return {};
  std::set<QByteArray> accepted;
  for (const QByteArray& line : text.split('\n')) {
    if (line.isEmpty()) continue;
    if (line != kUnmarkedLine && !isMarkLine(line)) return {};
    accepted.insert(line);
  }
  return accepted;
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
// version's files do, an export among them); `readable` false when the file
// could not be read, `diskFailed` too when the disk (or the computer)
// failed the reading rather than the file's bytes.
struct LiveMarkRead {
  bool readable = false;
  bool diskFailed = false;
  bool markTable = false;
  std::optional<QByteArray> mark;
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

LiveMarkRead readLiveMarkOf(const QString& databasePath, const char* mode) {
  LiveMarkRead read;
  try {
    const std::string uri = QUrl::fromLocalFile(QFileInfo(databasePath).absoluteFilePath())
                                .toString(QUrl::FullyEncoded)
                                .toStdString() +
                            "?" + mode;
    SQLite::Database db(uri, SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    distrustSchema(db);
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
    read.readable = true;
  } catch (const SQLite::Exception& error) {
    read = LiveMarkRead{};
    read.diskFailed = isLiveMarkDiskFailure(error.getExtendedErrorCode());
  } catch (const std::exception&) {
    read = LiveMarkRead{};
    read.diskFailed = true;
  }
  return read;
}

// Whether the file's header says write-ahead-log mode (bytes 18 and 19 are
// 2), as this program leaves its live database.
bool hasLiveJournalHeader(const QString& databasePath) {
  QFile file(databasePath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray header = file.read(20);
  return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3")) &&
         header.at(18) == 2 && header.at(19) == 2;
}

bool liveMarkFileMissing(const QString& databasePath) {
  const QFileInfo info(liveFileMarkPathFor(databasePath));
  return !info.exists() && !info.isSymLink();
}

// A file taken as this computer's without a mark (one it makes, or an
// earlier version's) gets its table at its first opening (an upgrade among
// it) before the renewal marks it: the file beside says "unmarked" first,
// so that a kill in between still finds it (the data folder is made for
// it on a new computer). Should the disk refuse, the store's opening meets
// the disk's refusal and tells it.
void acceptUnmarkedFileHereafter(const QString& databasePath) {
  const std::set<QByteArray> accepted = acceptedLiveMarks(databasePath);
  if (!liveMarkFileMissing(databasePath) && accepted.contains(kUnmarkedLine)) return;
  if (!makeOwnerOnlyFolder(QFileInfo(databasePath).absolutePath())) return;
  std::set<QByteArray> written = accepted;
  written.insert(kUnmarkedLine);
  writeAcceptedLiveMarks(databasePath, written);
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

bool isThisComputersLiveFile(const QString& databasePath) {
  {
    QFile file(databasePath);
    // A database this computer is about to make: should the program be
    // stopped while it makes it, the file beside says whose it is.
    if (!file.exists() || file.size() == 0) {
      acceptUnmarkedFileHereafter(databasePath);
      return true;
    }
    // The store's opening tells why it cannot be read.
    if (!file.open(QIODevice::ReadOnly)) return true;
  }
  LiveMarkRead inside = readLiveMarkOf(databasePath, "immutable=1");
  if (!inside.readable) {
    const bool diskFailed = inside.diskFailed;
    inside = readLiveMarkOf(databasePath, "mode=ro");
    // A disk that refuses to read the file refuses the store's opening
    // too, which tells it; a file that is no database, or a damaged one,
    // gets the checks, which tell what it is.
    if (!inside.readable) return diskFailed || inside.diskFailed;
  }
  if (!inside.mark && liveMarkFileMissing(databasePath)) {
    // Only a file no version with marks has written yet: one that names
    // the table is this version's (an export, with its mark cleared), and
    // its mark is missing beside it as well as inside.
    if (inside.markTable || !hasLiveJournalHeader(databasePath)) return false;
    acceptUnmarkedFileHereafter(databasePath);
    return true;
  }
  const std::set<QByteArray> accepted = acceptedLiveMarks(databasePath);
  if (!inside.mark) return accepted.contains(kUnmarkedLine) && hasLiveJournalHeader(databasePath);
  return isMarkLine(*inside.mark) && accepted.contains(*inside.mark);
}

bool renewLiveFileMark(SqliteLocalStore& store) {
  try {
    if (store.isDisposed() || store.diskFailure()) return false;
    const QString& path = store.databasePath();
    // The main file holds what the connection reads, the mark among it: the
    // file beside then accepts what a kill would leave in the main file.
    if (!store.checkpoint()) return false;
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

bool acceptLiveFileMarkAlso(const QString& databasePath, const QString& mark) {
  std::set<QByteArray> accepted = acceptedLiveMarks(databasePath);
  accepted.insert(mark.toLatin1());
  return writeAcceptedLiveMarks(databasePath, accepted);
}

bool acceptLiveFileMarkOnly(const QString& databasePath, const QString& mark) {
  return writeAcceptedLiveMarks(databasePath, {mark.toLatin1()});
}

void clearLiveFileMarks(SQLite::Database& copy) {
  if (tableExists(copy, "live_file_marks")) copy.exec("DELETE FROM live_file_marks;");
}

void setLiveFileMarkStepObserver(std::function<void(LiveFileMarkStep)> observer) {
  liveMarkStepObserver() = std::move(observer);
}

void noteLiveFileMarkStep(LiveFileMarkStep step) {
  if (liveMarkStepObserver()) liveMarkStepObserver()(step);
}

}  // namespace velmorant
