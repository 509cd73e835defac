/*
 * Checks what the store's transaction calls leave behind: the rows, the depth the store reports
 * and the error the caller sees. The fixture's tests run actions against a real database file, let
 * them commit or fail, and read the table back through the same connection. The last test needs no
 * store: it hands errors straight to rethrowWithRollbackFailure and looks at the type and text
 * that come out.
 */
#include "core_domain/errors.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/immediate_transaction.h"
#include "store_test_support.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace velmorant {
namespace {

using testing::queryInt;

class StoreTransactions : public ::testing::Test {
 protected:
  void insertAudit(const std::string& id) {
    SQLite::Statement insert(
        store.connection(),
        "INSERT INTO audit_events (id, event_type, occurred_at) VALUES (?, 'test', '2026-06-01')");
    insert.bind(1, id);
    insert.exec();
  }
  long long auditCount() {
    return queryInt(store.connection(), "SELECT COUNT(*) FROM audit_events");
  }

  // The order counts: store opens its file in dir and repository works over store, so each is
  // built after, and destroyed before, what it rests on.
  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
};

TEST_F(StoreTransactions, CommitKeepsTheRowsAndCountsTheDepthWhileOpen) {
  // -1 is not a depth a count can have, so an action that did not run would fail the check below.
  std::int64_t depthInside = -1;
  repository.runInImmediateTransaction([&] {
    depthInside = store.transactionDepth();
    insertAudit("a1");
    insertAudit("a2");
  });
  EXPECT_EQ(depthInside, 1);
  EXPECT_EQ(store.transactionDepth(), 0);
  EXPECT_EQ(auditCount(), 2);
}

TEST_F(StoreTransactions, FailingActionRollsBackEverythingWithItsOwnError) {
  try {
    store.runInImmediateTransaction([&] {
      insertAudit("a1");
      throw ArgumentError(QStringLiteral("amount"), QStringLiteral("must not be negative"), -5);
    });
    FAIL() << "no error";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.displayText(),
              QStringLiteral("Invalid argument (amount): must not be negative: -5"));
  }
  EXPECT_EQ(store.transactionDepth(), 0);
  EXPECT_EQ(auditCount(), 0);

  // A database error inside the action: same outcome.
  EXPECT_THROW(store.runInImmediateTransaction([&] {
    insertAudit("a1");
    // The second insert repeats the id and fails; the first, which had succeeded, has to go with
    // it.
    insertAudit("a1");
  }),
               SQLite::Exception);
  EXPECT_EQ(store.transactionDepth(), 0);
  EXPECT_EQ(auditCount(), 0);
}

TEST_F(StoreTransactions, TransactionsDoNotNest) {
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    // The inner call's error passes through the outer action uncaught, so the outer transaction
    // rolls back as well and neither row stays. Variant 0 nests the same call, variant 1 the one
    // that asks for its own transaction.
    EXPECT_THROW(store.runInImmediateTransaction([&] {
      insertAudit("outer");
      if (variant == 0) {
        store.runInImmediateTransaction([&] { insertAudit("inner"); });
      } else {
        store.runInOwnImmediateTransaction([&] { insertAudit("inner"); });
      }
    }),
                 SQLite::Exception);
    EXPECT_EQ(store.transactionDepth(), 0);
    EXPECT_EQ(auditCount(), 0);
  }
}

TEST_F(StoreTransactions, JoiningWriteFollowsTheCallersTransaction) {
  // Inside a transaction: no second begin, and the write goes when the outer action fails.
  EXPECT_THROW(store.runInImmediateTransaction([&] {
    store.runInImmediateTransactionOrJoin([&] { insertAudit("joined"); });
    throw StateError(QStringLiteral("later step failed"));
  }),
               StateError);
  EXPECT_EQ(auditCount(), 0);
  // Outside: a transaction of its own, which leaves the depth alone.
  std::int64_t depthInside = -1;
  store.runInImmediateTransactionOrJoin([&] {
    depthInside = store.transactionDepth();
    insertAudit("own");
  });
  // runInImmediateTransaction would show 1 here, as in the first test.
  EXPECT_EQ(depthInside, 0);
  EXPECT_EQ(auditCount(), 1);
}

TEST_F(StoreTransactions, TransactionEndedBySqliteItselfKeepsTheOriginalError) {
  // "OR ROLLBACK" makes SQLite end the transaction on its own; a second
  // ROLLBACK would only fail and must not replace the cause.
  try {
    store.runInImmediateTransaction([&] {
      insertAudit("a1");
      store.connection().exec(
          "INSERT OR ROLLBACK INTO audit_events (id, event_type, occurred_at) VALUES ('a1', 'x', "
          "'y')");
    });
    FAIL() << "no error";
  } catch (const SQLite::Exception& error) {
    EXPECT_NE(std::string(error.what()).find("UNIQUE"), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("rollback failed"), std::string::npos) << error.what();
  }
  EXPECT_EQ(store.transactionDepth(), 0);
  EXPECT_EQ(auditCount(), 0);
  // A further commit shows that neither SQLite nor the store was left inside the ended
  // transaction.
  store.runInImmediateTransaction([&] { insertAudit("a2"); });
  EXPECT_EQ(auditCount(), 1);
}

TEST(RollbackFailure, ActionErrorKeepsItsKindAndGainsTheRollbackText) {
  const QString rollback = QStringLiteral("disk I/O error");
  // Turns whatever is thrown into a pointer, so that each block below can rethrow it and name the
  // type it expects in its catch; an error of another type would escape the block and fail the
  // test.
  const auto raised = [&](std::exception_ptr error) -> std::exception_ptr {
    try {
      rethrowWithRollbackFailure(error, rollback);
    } catch (...) {
      return std::current_exception();
    }
  };
  try {
    std::rethrow_exception(
        raised(std::make_exception_ptr(StateError(QStringLiteral("Sale s1 failed.")))));
  } catch (const StateError& e) {
    EXPECT_EQ(e.displayText(),
              QStringLiteral("Bad state: Sale s1 failed. (rollback failed: disk I/O error)"));
  }
  try {
    std::rethrow_exception(raised(std::make_exception_ptr(ArgumentError(
        QStringLiteral("name"), QStringLiteral("must not be blank"), QStringLiteral(" ")))));
  } catch (const ArgumentError& e) {
    EXPECT_EQ(
        e.displayText(),
        QStringLiteral(
            "Invalid argument (name): must not be blank: \" \" (rollback failed: disk I/O error)"));
    EXPECT_EQ(e.name(), QStringLiteral("name"));
  }
  try {
    std::rethrow_exception(
        raised(std::make_exception_ptr(SQLite::Exception("UNIQUE constraint failed", 19))));
  } catch (const SQLite::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "UNIQUE constraint failed (rollback failed: disk I/O error)");
    // The code is carried over beside the longer text; 19 is SQLite's constraint error.
    EXPECT_EQ(e.getErrorCode(), 19);
  }
  try {
    // std::logic_error is not one of the kinds kept: it comes out as std::runtime_error, with its
    // text preserved.
    std::rethrow_exception(raised(std::make_exception_ptr(std::logic_error("bad step"))));
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "bad step (rollback failed: disk I/O error)");
  }
}

}  // namespace
}  // namespace velmorant
