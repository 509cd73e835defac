#pragma once

#include "core_domain/errors.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace SQLite {
class Exception;
}

namespace velmorant {

// The store's sentence for SQLite's refusal to reach the database file (a
// read, a write, an opening), with SQLite's extended result code kept, so
// a caller tells the person what it means by the code, never by the words.
class DatabaseAccessError : public StateError {
 public:
  DatabaseAccessError(const QString& message, int resultCode)
      : StateError(message), m_resultCode(resultCode) {}
  int resultCode() const { return m_resultCode; }

 private:
  int m_resultCode;
};

// What the store was doing with its database file when SQLite refused.
enum class DatabaseAccessStep { open, create, write, check };

// What the file system says about a database path, for telling a read-only
// file from a read-only folder.
struct DatabasePathAccess {
  bool fileExists = false;
  bool fileWritable = false;
  bool folderWritable = false;

  static DatabasePathAccess of(const QString& databasePath);
};

// "Could not <step> the database <path>: <reason>", followed, when the step
// needs to write and the path's access explains it, by "; the file is
// read-only" or "; its folder <folder> is read-only" (SQLite keeps its
// journal files beside the database, so a read-only folder refuses writes
// too).
QString databaseAccessFailureMessage(const QString& databasePath, DatabaseAccessStep step,
                                     const DatabasePathAccess& access, const QString& reason);

// SQLite's reason ("disk I/O error") when `resultCode`, an extended result
// code, says the database file could not be read: a read the disk refused
// or cut short, or the file's size or presence that could not be learnt.
// None for any other failure: a write or a sync the disk refused, a full
// disk, a damaged file, a statement the schema refuses.
std::optional<QString> databaseReadFailureReason(int resultCode);
std::optional<QString> databaseReadFailureReason(const SQLite::Exception& error);

// SQLite's extended result code of `error`, or its primary one when the
// exception was made again from a message and kept that alone.
int sqliteResultCode(const SQLite::Exception& error);

// SQLite's result code carried by `error`: a SQLite::Exception's
// (sqliteResultCode) or a DatabaseAccessError's; none for any other error.
std::optional<int> sqliteResultCodeOf(const std::exception& error);

// How a read failure of the shop's database is told, wherever it is met:
// "The database <path> could not be read: <reason>", as a copy of it that
// could not be read is.
QString databaseReadFailureMessage(const QString& databasePath, const QString& reason);

// Throws the DatabaseAccessError with that message when `error` is a read failure of
// the database at `databasePath`; returns for any other failure.
void throwIfReadFailure(const QString& databasePath, const SQLite::Exception& error);

// What a person is told of a failure met on the shop's database at
// `databasePath`: a read failure in the words above; any other failure its
// plain text (errorPlainText).
QString databaseFailureText(const QString& databasePath, const std::exception& error);

// SQLite's reason for a failure: its own text for the result code when the
// disk failed (not the words of the statement or table that met it, such as
// a search table's "vtable constructor failed"), else the error's text.
QString sqliteFailureReason(const SQLite::Exception& error);

// Runs `action`; a read failure of the database (above) becomes a
// StateError with the read-failure message; every other error passes.
void runDatabaseRead(const QString& databasePath, const std::function<void()>& action);

// Runs `action`; a read failure of the database (above) becomes a
// StateError with the read-failure message, whatever the step; any other
// failure reported by SQLite (or any error that is not one of the system's
// own) a StateError with the step's message, SQLite's reason in it. The
// system's own errors pass unchanged. With `accessFailuresOnly`, only
// SQLite's failures to reach the file (read-only, cannot open, input/output,
// permission, full disk, not a database, damaged) are turned; SQLite's
// other errors (a statement the schema refuses) pass unchanged too.
void runDatabaseStep(const QString& databasePath, DatabaseAccessStep step,
                     const std::function<void()>& action, bool accessFailuresOnly = false);

}  // namespace velmorant
