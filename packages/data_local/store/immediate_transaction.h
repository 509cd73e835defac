#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace SQLite {
class Database;
}

namespace velmorant {

// Runs `action` inside "BEGIN IMMEDIATE;" ... "COMMIT;" on `db`. When the
// action or the commit fails, the transaction is rolled back and the failure
// propagates (see rollbackAndRethrow). A failing begin propagates as it is.
// This is the transaction that single operations open for themselves; it
// does not count towards the store's transaction depth.
void runInImmediateTransactionOn(SQLite::Database& db, const std::function<void()>& action);

// Inside the transaction already open on `db`, runs `action` as part of it;
// otherwise as runInImmediateTransactionOn.
void runInImmediateTransactionOrJoinOn(SQLite::Database& db, const std::function<void()>& action);

// Runs `action`, which only reads, inside the transaction already open on
// `db`, else between a "BEGIN;" and a "COMMIT;" of its own: its statements
// see one state of the file and take its lock once, not each for itself.
void runReadsTogetherOn(SQLite::Database& db, const std::function<void()>& action);

// Rolls back the open transaction of `db` (when SQLite has not already done
// so) and rethrows `error`. When the rollback itself fails, the error raised
// is still `error`'s kind and text, with the rollback failure added.
// A null `db` (closed connection) rethrows `error` unchanged.
[[noreturn]] void rollbackAndRethrow(SQLite::Database* db, std::exception_ptr error);

// Rethrows `error` with " (rollback failed: <rollbackFailure>)" added to its
// text, keeping its kind: the four failure kinds of the system, SQLite's
// exception (with its result code), any other std::exception as a
// std::runtime_error. Anything else is rethrown unchanged.
[[noreturn]] void rethrowWithRollbackFailure(std::exception_ptr error,
                                             const QString& rollbackFailure);

}  // namespace velmorant
