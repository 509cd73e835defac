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
  return QStringLiteral("use");
}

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

DatabasePathAccess DatabasePathAccess::of(const QString& databasePath) {
  const QFileInfo file(databasePath);
  const QFileInfo folder(file.absolutePath());
  return DatabasePathAccess{.fileExists = file.exists(),
                            .fileWritable = file.exists() && file.isWritable(),
                            .folderWritable = folder.isDir() && folder.isWritable()};
}

QString databaseAccessFailureMessage(const QString& databasePath, DatabaseAccessStep step,
                                     const DatabasePathAccess& access, const QString& reason) {
  QString message = QStringLiteral("Could not ") + verbOf(step) + QStringLiteral(" the database ") +
                    databasePath + QStringLiteral(": ") + reason;
  if (step == DatabaseAccessStep::check) return message;
  if (access.fileExists && !access.fileWritable) {
    message += QStringLiteral("; the file is read-only");
  } else if (!access.folderWritable) {
    message +=
        QStringLiteral("; its folder ") + folderOf(databasePath) + QStringLiteral(" is read-only");
  }
  return message;
}

void runDatabaseStep(const QString& databasePath, DatabaseAccessStep step,
                     const std::function<void()>& action, bool accessFailuresOnly) {
  try {
    action();
  } catch (const VelmorantError&) {
    throw;
  } catch (const SQLite::Exception& error) {
    if (accessFailuresOnly && !isAccessFailure(error.getErrorCode())) throw;
    throw StateError(databaseAccessFailureMessage(
        databasePath, step, DatabasePathAccess::of(databasePath), QString::fromUtf8(error.what())));
  } catch (const std::exception& error) {
    if (accessFailuresOnly) throw;
    throw StateError(databaseAccessFailureMessage(
        databasePath, step, DatabasePathAccess::of(databasePath), QString::fromUtf8(error.what())));
  }
}

}  // namespace velmorant
