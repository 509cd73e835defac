/*
 * Runs SQLite's own integrity check over a copy and sorts the outcome into three: passed, damaged,
 * or not readable. Failure to read can surface either as a thrown exception or as text inside a
 * check message, so both routes end in the same result code test.
 */
#include "data_local/store/copy_integrity.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QRegularExpression>

namespace velmorant {

namespace {

// The low byte of an extended code is its primary code: 266 (SQLITE_IOERR_READ) gives 10,
// SQLITE_IOERR. The text is still looked up with the full code.
std::optional<QString> readFailureReasonOf(int resultCode) {
  switch (resultCode & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return QString::fromUtf8(sqlite3_errstr(resultCode));
    default:
      return std::nullopt;
  }
}

[[noreturn]] void throwUnreadable(const QString& copy, const QString& reason) {
  throw StateError(copy + QStringLiteral(" could not be read: ") + reason);
}

}  // namespace

std::optional<QString> readFailureReason(const SQLite::Exception& error) {
  return readFailureReasonOf(error.getExtendedErrorCode());
}

void requireIntactCopy(SQLite::Database& db, const QString& copy, const QString& damagePrefix,
                       IntegrityCheckDepth depth) {
  // A page the check could not fetch is reported as one of its messages:
  // a tree page with the fetch's result code, an overflow or free-list page
  // without one.
  static const QRegularExpression pageNotRead(
      QStringLiteral("unable to get the page\\. error code=(\\d+)"));
  static const QRegularExpression chainPageNotRead(QStringLiteral("failed to get page \\d+"));
  bool seen = false;
  std::optional<QString> first;
  try {
    SQLite::Statement check(
        db, depth == IntegrityCheckDepth::full ? "PRAGMA integrity_check;" : "PRAGMA quick_check;");
    while (check.executeStep()) {
      const SQLite::Column value = check.getColumn(0);
      const QString message =
          value.isNull() ? QString() : QString::fromStdString(value.getString());
      // Only the first row can supply the message; a NULL there leaves it empty, reported below as
      // "unknown".
      if (!seen && !value.isNull()) first = message;
      seen = true;
      const QRegularExpressionMatch notRead = pageNotRead.match(message);
      if (notRead.hasMatch()) {
        // Other codes, such as 11 for a corrupt page, give no reason here and so count as damage.
        // The loop goes on through the remaining rows, because a read failure reported after a
        // damage message must still win.
        if (const auto reason = readFailureReasonOf(notRead.captured(1).toInt())) {
          throwUnreadable(copy, *reason);
        }
      }
      if (chainPageNotRead.match(message).hasMatch()) {
        throwUnreadable(copy, *readFailureReasonOf(SQLITE_IOERR));
      }
    }
  } catch (const SQLite::Exception& error) {
    if (const auto reason = readFailureReason(error)) throwUnreadable(copy, *reason);
    throw StateError(damagePrefix + QString::fromUtf8(error.what()));
  }
  // An empty optional differs from "ok", so a check that returns no row fails too.
  if (first != QStringLiteral("ok")) {
    throw StateError(damagePrefix + first.value_or(QStringLiteral("unknown")));
  }
}

}  // namespace velmorant
