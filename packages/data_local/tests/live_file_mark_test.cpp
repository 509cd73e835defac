// This computer knows the database file it last ran on by a mark no other
// file carries, kept in the file and beside it: not an earlier copy of that
// very file put back by hand, in whatever journal mode a pragma gave it,
// not another computer's file, not an export; and the file it runs on
// stays its own through a kill after any step of the mark's renewal, a
// disk that fails any write or sync of it, and a power cut.
#include "data_local/store/live_file_mark.h"

#include "data_local/backup/backup_restore.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/sqlite_support.h"
#include "store_test_support.h"
#include "support/faulty_vfs.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace velmorant {
namespace {

using testing::queryInt;
using testing::queryText;

// A row of the shop's, for what a file holds.
void insertMarkTestEvent(SQLite::Database& db, const std::string& id) {
  SQLite::Statement insert(db,
                           "INSERT INTO audit_events (id, event_type, occurred_at, detail_json) "
                           "VALUES (?1, 'test', '2026-06-01', '{}')");
  insert.bind(1, id);
  insert.exec();
}

// A commit the program made and then was killed before any checkpoint: it
// is in the file's log alone.
void commitEventOnlyToTheLog(const QString& databasePath, const std::string& id) {
  testing::commitOnlyToTheLog(databasePath,
                              "INSERT INTO audit_events (id, event_type, occurred_at, "
                              "detail_json) VALUES ('" +
                                  id + "', 'test', '2026-06-01', '{}')");
}

// The start's answer for the file at `databasePath`.
LiveFileAnswer answerFor(const QString& databasePath) {
  return decideLiveFile(databasePath).answer;
}

bool isThisComputersLiveFile(const QString& databasePath) {
  return answerFor(databasePath) == LiveFileAnswer::thisComputers;
}

// A file nothing beside vouches for, taken once its checks passed, as the
// start takes it.
void acceptAsCheckedByTheStart(const QString& databasePath) {
  const LiveFileDecision decision = decideLiveFile(databasePath);
  ASSERT_EQ(decision.answer, LiveFileAnswer::checkFirst);
  const std::optional<QString> markWithItsLog =
      StagedBackupRestore::stageFoundWithItsLog(databasePath)->facts().liveFileMark;
  ASSERT_TRUE(acceptCheckedFileFound(databasePath, decision, markWithItsLog));
}

long long markTestEventsIn(const QString& databasePath, const std::string& id) {
  SqliteLocalStore opened(databasePath);
  EXPECT_EQ(queryText(opened.connection(), "PRAGMA integrity_check"), "ok");
  return queryInt(opened.connection(), "SELECT COUNT(*) FROM audit_events WHERE id = '" + id + "'");
}

class LiveFileMarks : public ::testing::Test {
 protected:
  // A data folder as the program leaves it: its database opened, a row
  // written, the mark renewed, the store closed.
  QString runComputer(const QString& folder) {
    const QString path = dir.filePath(folder + QStringLiteral("/velmorant.db"));
    SqliteLocalStore store(path);
    insertMarkTestEvent(store.connection(), "first");
    EXPECT_TRUE(renewLiveFileMark(store));
    return path;
  }

  // Starts the program again on the file: the opening renews the mark.
  static void startAgain(const QString& path) {
    SqliteLocalStore store(path);
    EXPECT_TRUE(renewLiveFileMark(store));
  }

  static void setJournalMode(const QString& path, const std::string& mode) {
    auto db = testing::openRaw(path);
    EXPECT_EQ(queryText(*db, "PRAGMA journal_mode = " + mode), mode);
  }

  testing::TempDataDir dir;
};

TEST_F(LiveFileMarks, OnlyTheFileThisComputerRanOnLastIsItsLiveFile) {
  constexpr LiveFileAnswer kOwn = LiveFileAnswer::thisComputers;
  constexpr LiveFileAnswer kCheckFirst = LiveFileAnswer::checkFirst;
  constexpr LiveFileAnswer kAnother = LiveFileAnswer::another;
  struct Case {
    const char* name;
    // Leaves a file (or none) at the path given; what the start makes of it.
    std::function<void(const QString& path)> make;
    LiveFileAnswer answer;
  };
  const QString other = runComputer(QStringLiteral("other"));
  const auto copyOver = [](const QString& copy, const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(copy, path));
  };
  // The shop's own file as it was before its last start, copied aside.
  const auto earlierCopyInMode = [&](const std::string& mode) {
    return [&, mode](const QString& path) {
      const QString earlier = path + QStringLiteral(".earlier");
      ASSERT_TRUE(QFile::copy(path, earlier));
      setJournalMode(earlier, mode);
      startAgain(path);
      commitEventOnlyToTheLog(path, "after-the-copy");
      copyOver(earlier, path);
    };
  };
  std::vector<Case> cases = {
      {"this computer's file", [](const QString&) {}, kOwn},
      {"this computer's file with commits only in its log",
       [](const QString& path) { commitEventOnlyToTheLog(path, "in-the-log"); }, kOwn},
      {"no file at all", [](const QString& path) { QFile::remove(path); }, kOwn},
      {"an empty file",
       [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
       },
       kOwn},
      {"another computer's live file, its log beside",
       [&](const QString& path) {
         commitEventOnlyToTheLog(other, "other-in-the-log");
         copyOver(other, path);
       },
       kAnother},
      {"an export of this very file, made write-ahead by a pragma",
       [&](const QString& path) {
         QString exported;
         {
           SqliteLocalStore store(path);
           exported = store.exportBackup(dir.filePath(QStringLiteral("usb")));
         }
         setJournalMode(exported, "wal");
         copyOver(exported, path);
       },
       kAnother},
      // Every file of this version has the table, an export among them:
      // the file beside gone makes none of them an earlier version's.
      {"an export of this very file, made write-ahead, the file beside it removed",
       [&](const QString& path) {
         QString exported;
         {
           SqliteLocalStore store(path);
           exported = store.exportBackup(dir.filePath(QStringLiteral("usb")));
         }
         setJournalMode(exported, "wal");
         copyOver(exported, path);
         QFile::remove(liveFileMarkPathFor(path));
       },
       kAnother},
      {"an unmarked write-ahead file where this version ran, the file beside it removed",
       [](const QString& path) {
         {
           auto db = testing::openRaw(path);
           db->exec("DELETE FROM live_file_marks");
         }
         QFile::remove(liveFileMarkPathFor(path));
       },
       kAnother},
      {"an earlier version's file but for a view named as the table, the file beside it removed",
       [](const QString& path) {
         {
           auto db = testing::openRaw(path);
           db->exec("DROP TABLE live_file_marks; CREATE VIEW LIVE_FILE_MARKS AS SELECT 1");
         }
         QFile::remove(liveFileMarkPathFor(path));
       },
       kAnother},
      // Its mark is all it has to say: it gets the checks.
      {"this computer's file with the file beside it removed",
       [](const QString& path) { QFile::remove(liveFileMarkPathFor(path)); }, kCheckFirst},
      // A folder in its place is no file beside: it accepts nothing.
      {"this computer's file with a folder in place of the file beside it",
       [](const QString& path) {
         QFile::remove(liveFileMarkPathFor(path));
         ASSERT_TRUE(QDir().mkpath(liveFileMarkPathFor(path)));
       },
       kAnother},
      {"this computer's file with the file beside it changed",
       [](const QString& path) {
         QFile beside(liveFileMarkPathFor(path));
         ASSERT_TRUE(beside.open(QIODevice::Append));
         beside.write("a line of another kind\n");
       },
       kAnother},
      // An earlier version's file holds no mark, nor is there a file beside.
      {"a file of an earlier version, write-ahead",
       [](const QString& path) {
         {
           auto db = testing::openRaw(path);
           db->exec("DROP TABLE live_file_marks");
         }
         QFile::remove(liveFileMarkPathFor(path));
         commitEventOnlyToTheLog(path, "in-the-log");
       },
       kCheckFirst},
      {"a file of an earlier version, in rollback mode",
       [&](const QString& path) {
         {
           auto db = testing::openRaw(path);
           db->exec("DROP TABLE live_file_marks");
         }
         QFile::remove(liveFileMarkPathFor(path));
         setJournalMode(path, "delete");
       },
       kAnother},
      // Once this version ran, a file without a mark is not its file.
      {"an unmarked write-ahead file where this version ran",
       [](const QString& path) {
         auto db = testing::openRaw(path);
         db->exec("DELETE FROM live_file_marks");
       },
       kAnother},
  };
  // An earlier copy of the computer's own file, in each journal mode, with
  // the log of the file it replaced beside it or without.
  for (const char* mode : {"delete", "wal", "truncate", "persist"}) {
    for (const bool withLog : {true, false}) {
      cases.push_back({mode,
                       [=](const QString& path) {
                         earlierCopyInMode(mode)(path);
                         if (!withLog) {
                           for (const char* side : {"-wal", "-shm"}) {
                             QFile::remove(path + QString::fromLatin1(side));
                           }
                         }
                       },
                       kAnother});
    }
  }
  int run = 0;
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = runComputer(QStringLiteral("computer%1").arg(++run));
    c.make(path);
    EXPECT_EQ(answerFor(path), c.answer);
  });
}

// The log replayed onto this computer's own file keeps its commits, and a
// file of an earlier version gets its mark at its first opening.
TEST_F(LiveFileMarks, TheFileOfAnEarlierVersionIsMarkedAtItsFirstOpeningWithItsLogRowsKept) {
  const QString path = runComputer(QStringLiteral("computer"));
  {
    auto db = testing::openRaw(path);
    db->exec("DROP TABLE live_file_marks");
  }
  QFile::remove(liveFileMarkPathFor(path));
  commitEventOnlyToTheLog(path, "in-the-log");
  const QString earlier = dir.filePath(QStringLiteral("earlier.db"));
  ASSERT_TRUE(QFile::copy(path, earlier));
  acceptAsCheckedByTheStart(path);

  startAgain(path);
  EXPECT_TRUE(isThisComputersLiveFile(path));
  EXPECT_EQ(markTestEventsIn(path, "in-the-log"), 1);
  // Its copy from before the update, put back, no longer passes for it.
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(earlier, path));
  EXPECT_FALSE(isThisComputersLiveFile(path));
}

#ifndef Q_OS_WIN
// A file taken as this computer's without a mark (a new database, an
// earlier version's file) is made and upgraded by the store's opening, its
// table of marks checkpointed into it before the renewal marks it: the
// program killed right then finds the file its own at the next start, with
// the commits of the earlier version's log.
TEST_F(LiveFileMarks, AFileWithoutAMarkStaysThisComputersThroughAKillDuringItsFirstOpening) {
  struct Case {
    const char* name;
    // Leaves the file (or none) at the path given.
    std::function<void(const QString& path)> make;
    // A row its log alone held.
    const char* inTheLog;
  };
  const std::vector<Case> cases = {
      {"a new database",
       [](const QString& path) { QDir(QFileInfo(path).path()).removeRecursively(); }, nullptr},
      {"a file of an earlier version, write-ahead, its log beside",
       [](const QString& path) {
         {
           auto db = testing::openRaw(path);
           db->exec("DROP TABLE live_file_marks");
         }
         QFile::remove(liveFileMarkPathFor(path));
         commitEventOnlyToTheLog(path, "in-the-log");
       },
       "in-the-log"},
  };
  int run = 0;
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = runComputer(QStringLiteral("computer%1").arg(++run));
    c.make(path);
    if (c.inTheLog != nullptr) {
      acceptAsCheckedByTheStart(path);
    } else {
      ASSERT_TRUE(isThisComputersLiveFile(path));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SqliteLocalStore store(path);
      store.checkpoint();
      ::kill(::getpid(), SIGKILL);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The table of marks is in the main file, empty.
    {
      const QString look = path + QStringLiteral(".look");
      ASSERT_TRUE(QFile::copy(path, look));
      auto db = testing::openRaw(look);
      EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM live_file_marks"), 0);
    }

    EXPECT_TRUE(isThisComputersLiveFile(path));
    if (c.inTheLog != nullptr) {
      EXPECT_EQ(markTestEventsIn(path, c.inTheLog), 1);
    }
    startAgain(path);
    EXPECT_TRUE(isThisComputersLiveFile(path));
  });
}
#endif

// A power cut during a checkpoint can leave a page of the main file torn,
// its whole form still in the log: the main file alone cannot be read, and
// the mark is read through the log, with nothing written. Its header,
// whole, still says the file is write-ahead: an earlier version's file
// this computer took as its own is still its own, and one nothing beside
// vouches for still gets the checks.
TEST_F(LiveFileMarks, AMainFileTornDuringACheckpointIsKnownThroughItsLog) {
  const auto withoutTheTable = [](const QString& path) {
    {
      auto db = testing::openRaw(path);
      db->exec("DROP TABLE live_file_marks");
    }
    QFile::remove(liveFileMarkPathFor(path));
  };
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    LiveFileAnswer answer;
  };
  const std::vector<Case> cases = {
      {"this computer's file", [](const QString&) {}, LiveFileAnswer::thisComputers},
      {"an earlier version's file this computer took as its own",
       [&](const QString& path) {
         withoutTheTable(path);
         acceptAsCheckedByTheStart(path);
       },
       LiveFileAnswer::thisComputers},
      {"an earlier version's file, nothing beside it", withoutTheTable, LiveFileAnswer::checkFirst},
  };
  int run = 0;
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = runComputer(QStringLiteral("torn%1").arg(++run));
    c.make(path);
    // A change of the schema writes the first page into the log.
    testing::commitOnlyToTheLog(path, "CREATE TABLE torn_test (id INTEGER)");
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.seek(100));
      file.write(QByteArray(512, '\x5a'));
    }
    const QByteArray mainFile = [&] {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      return file.readAll();
    }();
    EXPECT_EQ(answerFor(path), c.answer);
    // Nothing was written into the main file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), mainFile);
    file.close();
    // The opening replays the log onto it.
    EXPECT_EQ(markTestEventsIn(path, "first"), 1);
  });
}

// Exports and the copies taken before an update carry no mark.
TEST_F(LiveFileMarks, ACopyTheProgramMakesCarriesNoMark) {
  const QString path = runComputer(QStringLiteral("computer"));
  QString exported;
  {
    SqliteLocalStore store(path);
    ASSERT_EQ(queryInt(store.connection(), "SELECT COUNT(*) FROM live_file_marks"), 1);
    exported = store.exportBackup(dir.filePath(QStringLiteral("usb")));
  }
  const QString preUpdate = SqliteLocalStore::createPreUpdateBackup(
      path, dir.filePath(QStringLiteral("updates")), QStringLiteral("stable"));
  for (const QString& copy : {exported, preUpdate}) {
    SCOPED_TRACE(copy.toStdString());
    auto db = testing::openRaw(copy);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM live_file_marks"), 0);
  }
}

#ifndef Q_OS_WIN
// The program killed after each step of a renewal, with commits in the
// log alone when it began: the next start finds the file as its own, with
// those commits; once the renewal ended, the copy taken before it does not
// pass for it. So too for a file accepted once its checks passed, its file
// beside deleted after a renewal that was killed once its new mark was in
// the log alone: the renewal's first checkpoint puts that mark in the
// main file.
TEST_F(LiveFileMarks, ARenewalKilledAfterAnyStepLeavesTheFileThisComputersWithItsLog) {
  int run = 0;
  for (const bool checked : {false, true}) {
    for (const LiveFileMarkStep step :
         {LiveFileMarkStep::renewalLogCheckpointed, LiveFileMarkStep::renewalAcceptsBoth,
          LiveFileMarkStep::renewalCommitted, LiveFileMarkStep::renewalCheckpointed,
          LiveFileMarkStep::renewalAcceptsNewOnly}) {
      SCOPED_TRACE(::testing::Message()
                   << "step " << static_cast<int>(step) << (checked ? ", checked first" : ""));
      const QString path = runComputer(QStringLiteral("computer%1").arg(++run));
      const QString earlier = path + QStringLiteral(".earlier");
      ASSERT_TRUE(QFile::copy(path, earlier));
      commitEventOnlyToTheLog(path, "in-the-log");
      if (checked) {
        testing::commitOnlyToTheLog(
            path, "UPDATE live_file_marks SET mark = '" + std::string(64, 'a') + "'");
        QFile::remove(liveFileMarkPathFor(path));
        acceptAsCheckedByTheStart(path);
      }
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        setLiveFileMarkStepObserver([step](LiveFileMarkStep reached) {
          if (reached == step) ::kill(::getpid(), SIGKILL);
        });
        SqliteLocalStore store(path);
        renewLiveFileMark(store);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));

      EXPECT_TRUE(isThisComputersLiveFile(path));
      EXPECT_EQ(markTestEventsIn(path, "in-the-log"), 1);
      startAgain(path);
      EXPECT_TRUE(isThisComputersLiveFile(path));
      QFile::remove(path);
      for (const char* side : {"-wal", "-shm"}) QFile::remove(path + QString::fromLatin1(side));
      ASSERT_TRUE(QFile::copy(earlier, path));
      EXPECT_FALSE(isThisComputersLiveFile(path));
    }
  }
}
#endif

// A restore's placing makes the file beside accept the restored copy's
// mark as well as the one of the file in place. With the file beside
// deleted while the program ran, that mark is read from the file in place,
// so that a kill before the rename leaves it this computer's; a read of it
// that fails writes nothing.
TEST_F(LiveFileMarks, APlacingWithTheFileBesideMissingKeepsTheFileInPlaceAccepted) {
  const QString restoredMark(64, QLatin1Char('b'));
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    std::optional<testing::FaultyVfs::Fault> fault;
    LiveFileMarkChange change;
  };
  const std::vector<Case> cases = {
      {"this computer's file", [](const QString&) {}, std::nullopt, LiveFileMarkChange::saved},
      {"this computer's file, its read failed", [](const QString&) {},
       testing::FaultyVfs::Fault{.call = testing::FaultyVfs::Call::read,
                                 .resultCode = SQLITE_IOERR_READ,
                                 .file = testing::FaultyVfs::fileNamed("velmorant.db")},
       LiveFileMarkChange::inPlaceNotRead},
#ifndef Q_OS_WIN
      {"a link to itself in its place",
       [](const QString& path) {
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_TRUE(QFile::link(path, path));
       },
       std::nullopt, LiveFileMarkChange::inPlaceNotRead},
#endif
  };
  int run = 0;
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = runComputer(QStringLiteral("placing%1").arg(++run));
    ASSERT_TRUE(QFile::remove(liveFileMarkPathFor(path)));
    c.make(path);
    LiveFileMarkChange change = LiveFileMarkChange::notSaved;
    {
      testing::FaultyVfs vfs;
      if (c.fault) vfs.arm(*c.fault);
      change = acceptLiveFileMarkAlso(path, restoredMark);
    }
    EXPECT_EQ(change, c.change);
    if (change != LiveFileMarkChange::saved) {
      EXPECT_FALSE(QFileInfo::exists(liveFileMarkPathFor(path)));
      return;
    }
    // What a kill before the rename leaves.
    EXPECT_TRUE(isThisComputersLiveFile(path));
  });
}

// Only a lookup the system answers "no such file" finds a file missing;
// one it cannot answer is the disk's like a read that fails: the start
// decides nothing and writes nothing.
TEST_F(LiveFileMarks, ALookupTheSystemCannotAnswerLeavesTheStartUndecided) {
  struct Case {
    const char* name;
    // Leaves the database at the path given; the path the start is given.
    std::function<QString(const QString& path)> make;
  };
  const std::vector<Case> cases = {
      {"a file beside whose name is too long to look up",
       [](const QString& path) {
         const QString longer =
             QFileInfo(path).dir().filePath(QString(248, QLatin1Char('x')) + QStringLiteral(".db"));
         EXPECT_TRUE(QFile::rename(path, longer));
         return longer;
       }},
#ifndef Q_OS_WIN
      {"a database that is a link to itself",
       [](const QString& path) {
         EXPECT_TRUE(QFile::remove(path));
         EXPECT_TRUE(QFile::link(path, path));
         return path;
       }},
#endif
  };
  int run = 0;
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = c.make(runComputer(QStringLiteral("lookup%1").arg(++run)));
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray markFile = [&] {
      QFile file(QDir(folder).filePath(QStringLiteral("velmorant.db.mark")));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const LiveFileDecision decision = decideLiveFile(path);
    EXPECT_EQ(decision.answer, LiveFileAnswer::undecided);
    EXPECT_TRUE(
        decision.diskFailure.startsWith(QStringLiteral("The disk refused to read the file ")))
        << decision.diskFailure.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QFile file(QDir(folder).filePath(QStringLiteral("velmorant.db.mark")));
    EXPECT_EQ(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), markFile);
  });
}

// The disk fails one write or one sync at each point of a renewal in turn,
// with the power cut right then or not: the file is still this computer's,
// with every commit it held, at the next start.
TEST_F(LiveFileMarks, ARenewalMetByAFailingDiskOrAPowerCutLeavesTheFileThisComputers) {
  const auto renew = [&](testing::FaultyVfs::Call call, int skip, bool cutPower, int* seen) {
    const QString path = runComputer(QStringLiteral("computer"));
    {
      testing::FaultyVfs vfs;
      vfs.keepSyncedContent();
      auto store = std::make_unique<SqliteLocalStore>(path);
      store->runInImmediateTransaction([&] { insertMarkTestEvent(store->connection(), "saved"); });
      vfs.arm({.call = call,
               .resultCode =
                   call == testing::FaultyVfs::Call::sync ? SQLITE_IOERR_FSYNC : SQLITE_IOERR_WRITE,
               .skip = skip});
      renewLiveFileMark(*store);
      if (seen != nullptr) *seen = vfs.seen();
      vfs.disarm();
      if (cutPower) vfs.cutPower();
      store->dispose();
      store.reset();
      EXPECT_TRUE(isThisComputersLiveFile(path));
      EXPECT_EQ(markTestEventsIn(path, "saved"), 1);
      EXPECT_EQ(markTestEventsIn(path, "first"), 1);
    }
    QDir(QFileInfo(path).path()).removeRecursively();
  };
  for (const auto call : {testing::FaultyVfs::Call::write, testing::FaultyVfs::Call::sync}) {
    SCOPED_TRACE(call == testing::FaultyVfs::Call::write ? "write" : "sync");
    int seen = 0;
    renew(call, INT_MAX, /*cutPower=*/true, &seen);
    ASSERT_GT(seen, 2);
    for (int skip = 0; skip < seen; ++skip) {
      for (const bool cutPower : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "skip " << skip << (cutPower ? ", power cut" : ""));
        renew(call, skip, cutPower, nullptr);
      }
    }
  }
}

}  // namespace
}  // namespace velmorant
