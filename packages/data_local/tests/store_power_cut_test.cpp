#include "core_domain/errors.h"
#include "data_local/sqlite_local_store.h"
#include "store_test_support.h"
#include "support/faulty_vfs.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::FaultyVfs;
using testing::queryInt;
using testing::queryText;

const QString kDiskFailurePrefix = QStringLiteral("Velmorant could not save to the disk: ");
const QString kMayHaveBeenSaved = QStringLiteral("The last change may have been saved.");

// A shop's store under a file system whose power can be cut: what a commit
// reported saved must be in the file found after the cut.
class StorePowerCuts : public ::testing::Test {
 protected:
  QString databasePath() const { return dir->filePath(QStringLiteral("velmorant.db")); }

  void openStore() {
    store = std::make_unique<SqliteLocalStore>(databasePath());
    store->setDiskFailureHandler([this](const QString& message) { told.push_back(message); });
  }

  static void insertEvent(SqliteLocalStore& into, const std::string& id,
                          std::size_t detailBytes = 10) {
    SQLite::Statement insert(into.connection(),
                             "INSERT INTO audit_events (id, event_type, occurred_at, detail_json) "
                             "VALUES (?, 'test', '2026-06-01', ?)");
    insert.bind(1, id);
    insert.bind(2, std::string(detailBytes, 'd'));
    insert.exec();
  }

  // The events in the file after the power came back, and whether SQLite
  // finds the file whole.
  struct AfterRestart {
    std::set<std::string> events;
    std::string integrity;
  };
  AfterRestart reopen() {
    SqliteLocalStore reopened(databasePath());
    AfterRestart found;
    found.integrity = queryText(reopened.connection(), "PRAGMA integrity_check").value_or("");
    SQLite::Statement rows(reopened.connection(),
                           "SELECT id FROM audit_events WHERE event_type = 'test'");
    while (rows.executeStep()) found.events.insert(rows.getColumn(0).getString());
    return found;
  }

  std::unique_ptr<testing::TempDataDir> dir = std::make_unique<testing::TempDataDir>();
  std::unique_ptr<SqliteLocalStore> store;
  std::vector<QString> told;
};

TEST_F(StorePowerCuts, EveryCommitReportedSavedSurvivesAPowerCut) {
  FaultyVfs vfs;
  vfs.keepSyncedContent();
  openStore();
  EXPECT_EQ(queryInt(store->connection(), "PRAGMA synchronous"), 2);  // FULL
  for (const std::string id : {"e1", "e2", "e3"}) {
    store->runInImmediateTransaction([&] { insertEvent(*store, id); });
  }
  // No checkpoint ran: the commits are in the log alone.
  vfs.cutPower();
  store->dispose();
  const AfterRestart found = reopen();
  EXPECT_EQ(found.integrity, "ok");
  EXPECT_EQ(found.events, (std::set<std::string>{"e1", "e2", "e3"}));
  EXPECT_TRUE(told.empty());
}

// The disk fails one sync, at each sync point in turn of a run of commits,
// checkpoints (after a commit, asked for, and the closing one), then the
// power is cut. The failure is told once, in the system's words; nothing
// more is written or checkpointed on that connection; every commit reported
// saved is in the file found after the restart, and the file is whole. The
// commit whose sync failed is told as one that may have been saved (it may
// stand after the restart); a change refused before its commit is not there.
TEST_F(StorePowerCuts, AFailedSyncAnywhereIsToldStopsTheWritesAndLosesNoReportedCommit) {
  struct Outcome {
    std::set<std::string> saved;
    std::set<std::string> unknown;
    std::set<std::string> refused;
    int failures = 0;
  };
  // One run on a fresh shop; the armed fault lets `skip` syncs through.
  const auto run = [&](int autoCheckpointPages, int skip, int* syncs) -> Outcome {
    store.reset();
    dir = std::make_unique<testing::TempDataDir>();
    told.clear();
    FaultyVfs vfs;
    vfs.keepSyncedContent();
    openStore();
    if (autoCheckpointPages != 0) store->setAutoCheckpointPages(autoCheckpointPages);
    vfs.arm({.call = FaultyVfs::Call::sync, .resultCode = SQLITE_IOERR_FSYNC, .skip = skip});
    Outcome outcome;
    bool stopped = false;
    const auto step = [&](const std::function<void()>& action, const std::string& saving) {
      try {
        action();
      } catch (const CommitOutcomeUnknownError& error) {
        // Only the commit that met the failure: later ones are refused first.
        EXPECT_FALSE(stopped);
        EXPECT_TRUE(error.message().startsWith(kDiskFailurePrefix))
            << error.message().toStdString();
        stopped = true;
        outcome.unknown.insert(saving);
        return;
      } catch (const StateError& error) {
        EXPECT_TRUE(error.message().startsWith(kDiskFailurePrefix))
            << error.message().toStdString();
        stopped = true;
        if (!saving.empty()) outcome.refused.insert(saving);
        return;
      } catch (const SQLite::Exception& error) {
        // A statement's own commit fails with SQLite's error, the store
        // stops all the same; once stopped, SQLite refuses such a statement
        // in the store's words, never as a read-only database.
        const int code = error.getErrorCode() & 0xFF;
        EXPECT_TRUE(code == SQLITE_IOERR ||
                    (stopped && QString::fromUtf8(error.what()) == store->diskFailure()))
            << error.what();
        (code == SQLITE_IOERR ? outcome.unknown : outcome.refused).insert(saving);
        stopped = true;
        return;
      }
      EXPECT_FALSE(stopped) << "written after the disk failed";
      if (!saving.empty()) outcome.saved.insert(saving);
    };
    for (int i = 0; i < 6; ++i) {
      const std::string id = "e" + std::to_string(i);
      // The second commit is long enough for SQLite's own checkpoint; the
      // fifth is a statement committing by itself.
      const std::size_t detailBytes = i == 1 && autoCheckpointPages == 0 ? 4500000 : 10;
      if (i == 4) {
        step([&] { insertEvent(*store, id); }, id);
      } else {
        step(
            [&] {
              store->runInImmediateTransaction([&] { insertEvent(*store, id, detailBytes); });
            },
            id);
      }
      if (i == 2) step([&] { store->checkpoint(); }, {});
    }
    store->dispose();
    outcome.failures = vfs.failures();
    if (syncs != nullptr) *syncs = vfs.seen();
    vfs.disarm();
    vfs.cutPower();

    if (outcome.failures > 0) {
      // Told once, in the status line's words, whichever sync it was.
      EXPECT_EQ(told.size(), 1u);
      if (told.empty()) return outcome;
      EXPECT_TRUE(told.front().startsWith(kDiskFailurePrefix + QStringLiteral("disk I/O error.")))
          << told.front().toStdString();
      // It says the last change may stand only when a commit met it.
      EXPECT_EQ(told.front().contains(kMayHaveBeenSaved), !outcome.unknown.empty())
          << told.front().toStdString();
    } else {
      EXPECT_TRUE(told.empty());
    }
    const AfterRestart found = reopen();
    EXPECT_EQ(found.integrity, "ok");
    for (const std::string& id : outcome.saved) EXPECT_TRUE(found.events.contains(id)) << id;
    for (const std::string& id : outcome.refused) EXPECT_FALSE(found.events.contains(id)) << id;
    return outcome;
  };

  // Commits, one of which makes the log long enough for the automatic
  // checkpoint; then commits that leave every checkpoint to the one asked
  // for and the close.
  int unknownRuns = 0;
  for (const int autoCheckpointPages : {0, INT_MAX}) {
    SCOPED_TRACE(autoCheckpointPages);
    int syncs = 0;
    const Outcome clean = run(autoCheckpointPages, INT_MAX, &syncs);
    EXPECT_EQ(clean.saved.size(), 6u);
    EXPECT_EQ(clean.failures, 0);
    // A sync per commit at least, and the checkpoints' own.
    ASSERT_GT(syncs, 6);
    for (int skip = 0; skip < syncs; ++skip) {
      SCOPED_TRACE(skip);
      const Outcome outcome = run(autoCheckpointPages, skip, nullptr);
      EXPECT_EQ(outcome.failures, 1);
      if (!outcome.unknown.empty()) ++unknownRuns;
      // The last sync is the closing checkpoint's: every commit was saved.
      if (skip == syncs - 1) {
        EXPECT_EQ(outcome.saved.size(), 6u);
      }
    }
  }
  // Each commit's own sync was among the points.
  EXPECT_GE(unknownRuns, 6);
}

// Why a commit whose sync failed is not told "not saved": the log's pages
// written before the sync stay in the system's cache, and the next opening
// recovers the transaction from them.
TEST_F(StorePowerCuts, ACommitWhoseSyncFailedMayStandAfterTheRestart) {
  FaultyVfs vfs;
  openStore();
  vfs.arm({.call = FaultyVfs::Call::sync, .resultCode = SQLITE_IOERR_FSYNC});
  EXPECT_THROW(store->runInImmediateTransaction([&] { insertEvent(*store, "e1"); }),
               CommitOutcomeUnknownError);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told.front().contains(kMayHaveBeenSaved)) << told.front().toStdString();
  store->dispose();
  vfs.disarm();
  EXPECT_EQ(reopen().events, std::set<std::string>{"e1"});
}

}  // namespace
}  // namespace velmorant
