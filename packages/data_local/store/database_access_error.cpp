/*
 * Sorts SQLite's errors by result code and words them for the person using the shop's database.
 * The two run functions wrap an action: a read failure gets one fixed sentence whatever was being
 * done, while other failures of a step are worded with the step, the path and what the file system
 * says about it. The result code travels on in DatabaseAccessError, so callers further up can
 * still decide by it.
 */
#include "data_local/store/database_access_error.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>

namespace velmorant {

namespace {

QString verbOf(DatabaseAccessStep step) {
  switch (step) {
    case DatabaseAccessStep::open:
      return QStringLiteral("open");
    case DatabaseAccessStep::create:
      return QStringLiteral("create");
    case DatabaseAccessStep::write:
      return QStringLiteral("write");
    case DatabaseAccessStep::check:
      return QStringLiteral("check");
  }
  // Reached only by a value outside the enumerators; each named step returns above.
  return QStringLiteral("use");
}

// Compares primary codes, so extended variants count as well: 1032 & 0xFF is 8, SQLITE_READONLY.
bool isAccessFailure(int resultCode) {
  switch (resultCode & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return true;
    default:
      return false;
  }
}

QString folderOf(const QString& databasePath) {
  return QDir::toNativeSeparators(QFileInfo(databasePath).absolutePath());
}

}  // namespace

std::optional<QString> databaseReadFailureReason(int resultCode) {
  // The whole extended code is compared here, not its low byte. SQLITE_IOERR_WRITE shares the
  // primary code SQLITE_IOERR with the reads but must not be told as a read failure, and a bare
  // SQLITE_IOERR doesn't say which operation failed, so it gives none too.
  switch (resultCode) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
    case SQLITE_IOERR_FSTAT:
    case SQLITE_IOERR_ACCESS:
      return QString::fromUtf8(sqlite3_errstr(resultCode));
    default:
      return std::nullopt;
  }
}

int sqliteResultCode(const SQLite::Exception& error) {
  const int extended = error.getExtendedErrorCode();
  // SQLiteCpp sets the extended code to -1 when an exception is built from a message and a code,
  // hence the fallback to the primary one.
  return extended >= 0 ? extended : error.getErrorCode();
}

std::optional<int> sqliteResultCodeOf(const std::exception& error) {
  if (const auto* refused = dynamic_cast<const SQLite::Exception*>(&error)) {
    return sqliteResultCode(*refused);
  }
  if (const auto* access = dynamic_cast<const DatabaseAccessError*>(&error)) {
    return access->resultCode();
  }
  return std::nullopt;
}

std::optional<QString> databaseReadFailureReason(const SQLite::Exception& error) {
  return databaseReadFailureReason(sqliteResultCode(error));
}

QString databaseReadFailureMessage(const QString& databasePath, const QString& reason) {
  return QStringLiteral("The database ") + databasePath + QStringLiteral(" could not be read: ") +
         reason;
}

void throwIfReadFailure(const QString& databasePath, const SQLite::Exception& error) {
  if (const std::optional<QString> reason = databaseReadFailureReason(error)) {
    throw DatabaseAccessError(databaseReadFailureMessage(databasePath, *reason),
                              sqliteResultCode(error));
  }
}

QString databaseFailureText(const QString& databasePath, const std::exception& error) {
  if (const auto* refused = dynamic_cast<const SQLite::Exception*>(&error)) {
    if (const std::optional<QString> reason = databaseReadFailureReason(*refused)) {
      return databaseReadFailureMessage(databasePath, *reason);
    }
  }
  return errorPlainText(error);
}

QString sqliteFailureReason(const SQLite::Exception& error) {
  const int resultCode = sqliteResultCode(error);
  // Wider than the read failure test: failed writes and syncs also get the text of their code.
  if ((resultCode & 0xFF) == SQLITE_IOERR) return QString::fromUtf8(sqlite3_errstr(resultCode));
  return QString::fromUtf8(error.what());
}

DatabasePathAccess DatabasePathAccess::of(const QString& databasePath) {
  const QFileInfo file(databasePath);
  const QFileInfo folder(file.absolutePath());
  // A missing file counts as not writable, so fileWritable means something only together with
  // fileExists.
  return DatabasePathAccess{.fileExists = file.exists(),
                            .fileWritable = file.exists() && file.isWritable(),
                            .folderWritable = folder.isDir() && folder.isWritable()};
}

QString databaseAccessFailureMessage(const QString& databasePath, DatabaseAccessStep step,
                                     const DatabasePathAccess& access, const QString& reason) {
  QString message = QStringLiteral("Could not ") + verbOf(step) + QStringLiteral(" the database ") +
                    databasePath + QStringLiteral(": ") + reason;
  // A check doesn't need to write, so read-only access would not explain its failure.
  if (step == DatabaseAccessStep::check) return message;
  // The file is looked at first: when both it and its folder are read-only, only the file is
  // named. A file that doesn't exist yet falls through to the folder.
  if (access.fileExists && !access.fileWritable) {
    message += QStringLiteral("; the file is read-only");
  } else if (!access.folderWritable) {
    message +=
        QStringLiteral("; its folder ") + folderOf(databasePath) + QStringLiteral(" is read-only");
  }
  return message;
}

void runDatabaseRead(const QString& databasePath, const std::function<void()>& action) {
  try {
    action();
  } catch (const SQLite::Exception& error) {
    throwIfReadFailure(databasePath, error);
    // Reached only when the error was no read failure; the original exception goes on unchanged.
    throw;
  }
}

void runDatabaseStep(const QString& databasePath, DatabaseAccessStep step,
                     const std::function<void()>& action, bool accessFailuresOnly) {
  try {
    action();
  } catch (const VelmorantError&) {
    throw;
  } catch (const SQLite::Exception& error) {
    // Comes before the accessFailuresOnly test, so that read failures are turned under either
    // setting.
    throwIfReadFailure(databasePath, error);
    if (accessFailuresOnly && !isAccessFailure(error.getErrorCode())) throw;
    throw DatabaseAccessError(
        databaseAccessFailureMessage(databasePath, step, DatabasePathAccess::of(databasePath),
                                     sqliteFailureReason(error)),
        sqliteResultCode(error));
  } catch (const std::exception& error) {
    if (accessFailuresOnly) throw;
    throw StateError(databaseAccessFailureMessage(
        databasePath, step, DatabasePathAccess::of(databasePath), QString::fromUtf8(error.what())));
  }
}

}  // namespace velmorant
