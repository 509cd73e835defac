#include "data_local/store/immediate_transaction.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace velmorant {

namespace {

// `action` between `begin` and "COMMIT;", rolled back when either fails.
void runInTransactionOn(SQLite::Database& db, const char* begin,
                        const std::function<void()>& action) {
  db.exec(begin);
  try {
    action();
    db.exec("COMMIT;");
  } catch (...) {
    rollbackAndRethrow(&db, std::current_exception());
  }
}

}  // namespace

void runInImmediateTransactionOn(SQLite::Database& db, const std::function<void()>& action) {
  runInTransactionOn(db, "BEGIN IMMEDIATE;", action);
}

void runReadsTogetherOn(SQLite::Database& db, const std::function<void()>& action) {
  if (sqlite3_get_autocommit(db.getHandle()) == 0) {
    action();
  } else {
    runInTransactionOn(db, "BEGIN;", action);
  }
}

void runInImmediateTransactionOrJoinOn(SQLite::Database& db, const std::function<void()>& action) {
  if (sqlite3_get_autocommit(db.getHandle()) == 0) {
    action();
  } else {
    runInImmediateTransactionOn(db, action);
  }
}

void rollbackAndRethrow(SQLite::Database* db, std::exception_ptr error) {
  // SQLite ends the transaction by itself after some failures (a full disk,
  // an interrupted statement); a ROLLBACK then would only fail with "no
  // transaction is active" and hide the cause.
  if (db != nullptr && sqlite3_get_autocommit(db->getHandle()) == 0) {
    if (db->tryExec("ROLLBACK;") != SQLITE_OK) {
      rethrowWithRollbackFailure(error, QString::fromUtf8(db->getErrorMsg()));
    }
  }
  std::rethrow_exception(error);
}

void rethrowWithRollbackFailure(std::exception_ptr error, const QString& rollbackFailure) {
  const QString suffix =
      QStringLiteral(" (rollback failed: ") + rollbackFailure + QStringLiteral(")");
  try {
    std::rethrow_exception(error);
  } catch (const ArgumentError& e) {
    // Keep the shown text whole (name, message and value), with the suffix after it.
    const QString prefix = QStringLiteral("Invalid argument (") + e.name() + QStringLiteral("): ");
    QString shown = e.displayText();
    if (shown.startsWith(prefix)) shown = shown.mid(prefix.size());
    throw ArgumentError(e.name(), shown + suffix);
  } catch (const CommitOutcomeUnknownError& e) {
    throw CommitOutcomeUnknownError(e.message() + suffix);
  } catch (const StateError& e) {
    throw StateError(e.message() + suffix);
  } catch (const FormatError& e) {
    throw FormatError(e.message() + suffix);
  } catch (const RangeError& e) {
    throw RangeError(e.message() + suffix);
  } catch (const SQLite::Exception& e) {
    throw SQLite::Exception(std::string(e.what()) + suffix.toStdString(), e.getErrorCode());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) + suffix.toStdString());
  }
}

}  // namespace velmorant
