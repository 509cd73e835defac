/*
 * Checks how the program starts, from the one-copy lock on a loopback port to the main window or
 * the notice shown instead, and how an exception escaping an event handler is reported. The tests
 * of a whole start share a fixture that gives AppStart recording objects and a configuration
 * confined to a temporary folder, so what a start did is read afterwards from lists, exit codes
 * and files. Faults come from files laid down beforehand or from a FaultyVfs armed before the
 * start runs. A start keeps its port until it is destroyed, so a test that starts again on the
 * same port has to let the earlier start go first.
 */
#include "app/app_start.h"
#include "app/single_instance_lock.h"
#include "app/start_notice_window.h"
#include "app/velmorant_main_window.h"
#include "services/uncaught_error_hook.h"

#include "core_domain/errors.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/live_file_mark.h"
#include "design_system/app_theme.h"
#include "design_system/widgets/elided_label.h"

#include "support/faulty_vfs.h"
#include "support/file_permissions.h"
#include "support/recording_process_runner.h"
#include "support/respelled_schema.h"
#include "support/screenshot_dir.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"
#include "widget_probes.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace velmorant {
namespace {

using testing::crashEntries;
using testing::forEachCase;
using testing::permissionBits;
using testing::RecordingProcessRunner;
using testing::RecordingProgramExit;
using testing::TempDataDir;

// A loopback port nobody listens on at the moment of asking.
quint16 freePort() {
  // Port 0 lets the system pick the port, and port() then tells which one it was. The number is
  // read before the release, and the release has to come before the return, or the start given
  // this number would find its own port taken and be refused as a second copy.
  SingleInstanceLock probe(0);
  EXPECT_TRUE(probe.acquire());
  const quint16 port = probe.port();
  probe.release();
  return port;
}

// Finds a label by its object name and gives its text. A missing label yields an empty string, so
// a comparison with the expected words fails as an ordinary test failure and not on a null
// pointer.
QString noticeText(const StartNoticeWindow& window, const char* name) {
  const auto* label = window.findChild<ElidedLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QString();
}

// Lists files and folders alike, hidden ones included, as paths relative to the root. The iterator
// promises no order, so the list is sorted; two listings are then equal when nothing was added,
// removed or renamed between them. A change inside a file does not show.
QStringList filesUnder(const QString& root) {
  QStringList found;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(root).relativeFilePath(it.next());
  found.sort();
  return found;
}

// Like filesUnder but for folders alone, for the restart test, where the folders have to stay as
// they were while the files in them are not compared one by one.
QStringList foldersUnder(const QString& root) {
  QStringList found;
  QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(root).relativeFilePath(it.next());
  found.sort();
  return found;
}

TEST(SingleInstanceLock, ASecondBindFailsWhileTheFirstHoldsAndWorksAfterRelease) {
  SingleInstanceLock first(0);
  ASSERT_TRUE(first.acquire());
  const quint16 port = first.port();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(first.acquire()) << "taking a held lock again changes nothing";

  // Asks for the very port the system gave the first lock, so the two compete for one address.
  SingleInstanceLock second(port);
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.isHeld());
  // The error tells a port already taken from other reasons a bind can fail.
  EXPECT_EQ(second.error(), QAbstractSocket::AddressInUseError);
  EXPECT_TRUE(first.isHeld()) << "the refused copy leaves the first one's lock alone";

  // The refused lock is used again here: a failed acquire() leaves the object fit for another try
  // once the port is free.
  first.release();
  EXPECT_TRUE(second.acquire());
  EXPECT_EQ(second.port(), port);
}

// The listener is a bare QTcpServer that knows nothing of the program. A taken port is enough to
// refuse the lock; no greeting is exchanged to find out who holds it.
TEST(SingleInstanceLock, AnyOtherListenerOnThePortCountsAsAnotherCopy) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  SingleInstanceLock lock(other.serverPort());
  EXPECT_FALSE(lock.acquire());
}

TEST(SingleInstanceLock, AConnectingClientIsNeverTakenAndTheLockHolds) {
  SingleInstanceLock lock(0);
  ASSERT_TRUE(lock.acquire());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, lock.port());
  // The system completes the handshake into the listen queue; the program
  // takes nothing from it, whatever the event loop does meanwhile.
  client.waitForConnected(2000);
  // A few rounds of the event loop give the lock's own listener the chance to act on the waiting
  // connection; the checks after them show that it still holds the port.
  for (int round = 0; round < 5; ++round) QApplication::processEvents();
  EXPECT_TRUE(lock.isHeld());
  SingleInstanceLock second(lock.port());
  EXPECT_FALSE(second.acquire());
}

// GoogleTest builds a new fixture for each test, so the folder, the counter and the lists begin
// empty. They last through the cases of a forEachCase loop, which therefore clears them or
// compares with an earlier count. The callbacks given to a start point back into the fixture, so a
// start must not outlive it.
class AppStartTest : public ::testing::Test {
 protected:
  // One level below the temporary folder and not created here, so a test can tell whether the
  // start made it.
  QString root() const { return dir.filePath(QStringLiteral("shop")); }

  // Builds the environment from an empty one, so variables set on the machine running the tests
  // have no effect. The extra pairs go in last and replace a default of the same name: a pair for
  // VELMORANT_ENV takes the place of "development". An invalid value may make this throw, which
  // the failure cases rely on.
  AppConfig config(std::initializer_list<std::pair<const char*, QString>> extra = {}) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VELMORANT_ENV"), QStringLiteral("development"));
    environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), root() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("VELMORANT_RECEIPTS_DIR"),
                       root() + QStringLiteral("/receipts"));
    environment.insert(QStringLiteral("VELMORANT_BACKUPS_DIR"),
                       root() + QStringLiteral("/backups"));
    for (const auto& [name, value] : extra) environment.insert(QString::fromLatin1(name), value);
    // The platform and the standard locations are passed in too, all under root(), so the paths do
    // not depend on the user's own folders.
    return AppConfig::fromEnvironment(environment, {.windows = false,
                                                    .userDataLocation = root(),
                                                    .documentsLocation = root(),
                                                    .workingDirectory = root()});
  }

  // The reader is handed over, not called: the start calls it during run(), once it has the lock.
  // The wrapper counts the call before passing it on, so a reader that throws is counted too, and
  // its exception reaches the start unchanged.
  std::unique_ptr<AppStart> makeStart(quint16 port, std::function<AppConfig()> readConfig) {
    return std::make_unique<AppStart>(AppStartPorts{
        .programExit = programExit,
        .processRunner = runner,
        .lockPort = port,
        .readConfig =
            [this, readConfig] {
              ++configReads;
              return readConfig();
            },
        .installCrashHook = [this](const QString& path) { crashHookPaths << path; },
        .updaterOptions = &AppUpdaterOptions::forConfig,
        .console = [this](const QString& line) { consoleLines << line; },
    });
  }
  // Works out the configuration here, once, and hands the start a copy. A configuration that is
  // meant to throw needs the other overload, or it would throw in the test and not inside the
  // start.
  std::unique_ptr<AppStart> makeStart(quint16 port) {
    const AppConfig chosen = config();
    return makeStart(port, [chosen] { return chosen; });
  }

  TempDataDir dir;
  RecordingProgramExit programExit;
  RecordingProcessRunner runner;
  // Stays 0 when the lock is refused, which shows that the lock is asked for before the
  // configuration is read.
  int configReads = 0;
  // The paths the start wanted a crash hook for. They are noted and no hook is installed, so the
  // test program's own error handling is left alone.
  QStringList crashHookPaths;
  QStringList consoleLines;
};

// Pins the order of the start: the lock comes first, and a copy that is refused has not read the
// configuration, installed the hook or made a folder. Otherwise a second copy could disturb the
// files the first one is working on.
TEST_F(AppStartTest, ARefusedLockLeavesTheDataFolderUntouchedAndCloseExitsZero) {
  QTcpServer firstCopy;
  ASSERT_TRUE(firstCopy.listen(QHostAddress::LocalHost, 0));
  // Taken before the start is made, so that anything it creates, the shop's folder included, shows
  // up as a difference.
  const QStringList before = filesUnder(dir.path());

  auto start = makeStart(firstCopy.serverPort());
  EXPECT_EQ(start->run(), AppStartOutcome::alreadyRunning);

  EXPECT_EQ(configReads, 0);
  EXPECT_TRUE(crashHookPaths.isEmpty());
  EXPECT_EQ(filesUnder(dir.path()), before);
  EXPECT_FALSE(QFileInfo::exists(root()));
  EXPECT_EQ(start->mainWindow(), nullptr);
  EXPECT_TRUE(firstCopy.isListening());

  StartNoticeWindow* notice = start->noticeWindow();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(noticeText(*notice, "startNoticeHeading"), QStringLiteral("Velmorant already running"));
  EXPECT_EQ(noticeText(*notice, "startNoticeMessage"),
            QStringLiteral("Another instance of Velmorant is already open\non this computer. "
                           "Close that window first."));
  EXPECT_EQ(notice->closeButton()->text(), QStringLiteral("Close"));
  // Showing the notice does not end the program; the exit is asked for when the notice is closed.
  EXPECT_TRUE(programExit.exitCodes().empty());
  QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
  // Being refused counts as a normal end, hence 0, where a start that failed ends with 1.
  EXPECT_EQ(programExit.exitCodes(), std::vector<int>{0});
}

TEST_F(AppStartTest, AFirstStartCreatesTheFiveFoldersInstallsTheHookAndShowsTheWindow) {
  // One port serves the three starts of this test: the first takes it, the second is refused on
  // it, and the third gets it after the first is gone.
  const quint16 port = freePort();
  auto start = makeStart(port);
  ASSERT_EQ(start->run(), AppStartOutcome::started);

  // The same call gives the same paths as the start's own configuration, since they depend on
  // root() alone. It does not pass through the counting wrapper, so configReads still tells of the
  // start's reads.
  const AppConfig chosen = config();
  for (const QString& folder : {chosen.resolvedDataDirectory(), chosen.resolvedReceiptDirectory(),
                                chosen.resolvedBackupDirectory(), chosen.supportDirectory(),
                                chosen.supportExportDirectory()}) {
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  }
#ifndef Q_OS_WIN
  // The shop's records, crash log and receipts are the user's alone.
  for (const QString& folder : {chosen.resolvedDataDirectory(), chosen.resolvedReceiptDirectory(),
                                chosen.supportDirectory()}) {
    // 0700 gives the owner full use and everybody else nothing. The backup folder and the export
    // folder are not in this list, so this test sets no rule for their bits.
    EXPECT_EQ(permissionBits(folder), 0700) << folder.toStdString();
  }
#endif
  EXPECT_EQ(crashHookPaths, QStringList{chosen.crashLogPath()});
  EXPECT_EQ(configReads, 1);

  VelmorantMainWindow* window = start->mainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // Maximised, on the screen's free area and no larger.
  EXPECT_TRUE(window->isMaximized());
  ASSERT_NE(window->screen(), nullptr);
  const QRect available = window->screen()->availableGeometry();
  // Lets the events that follow from maximising arrive before the geometry is measured.
  QCoreApplication::processEvents();
  EXPECT_TRUE(available.contains(window->geometry()))
      << window->geometry().width() << "x" << window->geometry().height() << " on "
      << available.width() << "x" << available.height();
  // A minimum size larger than the free area would keep the window from fitting, whatever size it
  // was asked to take.
  EXPECT_LE(window->minimumWidth(), available.width());
  EXPECT_LE(window->minimumHeight(), available.height());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmorant"));
  EXPECT_EQ(window->centralWidget()->objectName(), QStringLiteral("posShellPage"));
  EXPECT_EQ(window->updater().phase(), UpdaterPhase::idle);
  EXPECT_FALSE(window->updater().checksScheduled()) << "a development mode follows no channel";
  EXPECT_TRUE(programExit.exitCodes().empty());
  EXPECT_TRUE(consoleLines.isEmpty());

  // A second copy meanwhile is refused and does not disturb the first.
  auto second = makeStart(port);
  // This copy is refused while the first is still running; the two checks after it show that the
  // first keeps both its lock and its window.
  EXPECT_EQ(second->run(), AppStartOutcome::alreadyRunning);
  EXPECT_TRUE(start->lock().isHeld());
  EXPECT_TRUE(window->isVisible());

  // Once the first copy has ended, a new one starts normally, over the
  // folders and files as they are.
  const QString kept = chosen.resolvedReceiptDirectory() + QStringLiteral("/kept.txt");
  QFile keptFile(kept);
  ASSERT_TRUE(keptFile.open(QIODevice::WriteOnly));
  keptFile.write("shop data");
  keptFile.close();
  second.reset();
  // Destroying the first start releases the port. With it still alive the next run() would return
  // alreadyRunning.
  start.reset();
  const QStringList before = foldersUnder(root());
  auto again = makeStart(port);
  EXPECT_EQ(again->run(), AppStartOutcome::started);
  EXPECT_EQ(foldersUnder(root()), before);
  EXPECT_TRUE(filesUnder(root()).contains(QDir(root()).relativeFilePath(kept)));
  EXPECT_TRUE(QFileInfo::exists(chosen.resolvedDataDirectory() + QStringLiteral("/velmorant.db")));
}

// Tests the calculation alone, with made-up screen areas and no window, so sizes the test machine
// does not have are covered as well.
TEST(MainWindowPlacement, TheWindowFitsTheScreensFreeAreaAndIsCentredOnIt) {
  struct PlacementCase {
    const char* name;
    QRect available;
    MainWindowPlacement expected;
  };
  // The window is 1280 x 800 at most and keeps 8 pixels free at the sides and 20 above and below.
  // On 1920 x 1040 it fits whole and is centred: (1920 - 1280) / 2 = 320 and (1040 - 800) / 2 =
  // 120. On 1024 x 728 it shrinks to 1024 - 16 = 1008 by 728 - 40 = 688. On 800 x 560 even the
  // minimum of 800 x 600 is too large and drops to 784 x 520. On the second screen the offset
  // counts: 1920 + 43 = 1963.
  forEachCase<PlacementCase>(
      {
          {"a full HD screen keeps 1280 x 800",
           QRect(0, 0, 1920, 1040),
           {QRect(320, 120, 1280, 800), QSize(800, 600)}},
          {"1366 x 768 less the task bar",
           QRect(0, 0, 1366, 728),
           {QRect(43, 20, 1280, 688), QSize(800, 600)}},
          {"1024 x 768 less the task bar",
           QRect(0, 0, 1024, 728),
           {QRect(8, 20, 1008, 688), QSize(800, 600)}},
          {"800 x 600 less the task bar",
           QRect(0, 0, 800, 560),
           {QRect(8, 20, 784, 520), QSize(784, 520)}},
          {"a second screen to the right",
           QRect(1920, 0, 1366, 728),
           {QRect(1963, 20, 1280, 688), QSize(800, 600)}},
      },
      [](const PlacementCase& c) {
        const MainWindowPlacement placement = mainWindowPlacementFor(c.available);
        EXPECT_EQ(placement.normalGeometry, c.expected.normalGeometry);
        EXPECT_EQ(placement.minimumSize, c.expected.minimumSize);
        // Does not lean on the table: a row with a wrong expected rectangle that left the screen
        // would be caught here.
        EXPECT_TRUE(c.available.contains(placement.normalGeometry));
      });
}

// One way for a start to fail. The prepare step is passed as the start's configuration reader, so
// its files are laid down after the lock is taken and before the start turns to the folders.
struct FailureCase {
  const char* name;
  // Prepares the folder and gives the configuration the start reads.
  std::function<AppConfig()> prepare;
  QString expectedText;      // "%1" stands for the shop's folder
  // Tells how far the start got. It is 0 when the configuration or the data folder is refused,
  // since the log lies inside the data folder and is not in use yet, and 1 when the failure comes
  // later, as with the receipts folder.
  int expectedCrashEntries;  // in the configured crash log
};

TEST_F(AppStartTest, AStartFailingAfterTheLockShowsTheSafeTextAndCloseExitsOne) {
  std::vector<FailureCase> cases = {
      {"the data folder is a file",
       [this] {
         // A plain file where the folder belongs stops the folder from being made even for the
         // superuser, whom permission bits would not hold back.
         dir.writeFile(QStringLiteral("shop/data"), "not a folder");
         return config();
       },
       QStringLiteral("Could not create the folder %1/data."), 0},
      {"the receipts folder is a file",
       [this] {
         dir.writeFile(QStringLiteral("shop/receipts"), "not a folder");
         return config();
       },
       QStringLiteral("Could not create the folder %1/receipts."), 1},
      {"a path with an unknown placeholder",
       [this] {
         // The placeholder sits in the backup path alone, and the data folder is good. By the time
         // this path is refused the crash log is in use, hence the one entry.
         return config({{"VELMORANT_BACKUPS_DIR", QStringLiteral("%NOWHERE%/backups")}});
       },
       QStringLiteral("Configured path contains unsupported or unavailable Windows "
                      "environment variable %NOWHERE%."),
       1},
      {"an unknown mode",
       [this] {
         // The spaces around the value are trimmed: the expected text says "got qa".
         return config({{"VELMORANT_ENV", QStringLiteral(" qa ")}});
       },
       QStringLiteral("VELMORANT_ENV must be production, staging, demo or development (got qa)"),
       0},
      // A file found in place of the shop's database gets a restore's
      // checks; the refusal reads whole on the notice.
      {"a file in place of the database that is no database",
       [this] {
         dir.writeFile(QStringLiteral("shop/data/velmorant.db"), "a shopping list\n");
         return config();
       },
       QStringLiteral(
           "Velmorant found the file velmorant.db in %1/data in place of its database "
           "and did not open it. The file velmorant.db is not a Velmorant backup: it "
           "is not a database at all. The file was left as it is. Put this "
           "computer's own database back in its place, or move the file out of that "
           "folder, start Velmorant again and choose \"Restore from backup\" on its first "
           "screen, with a backup made by Velmorant itself, such as the copy on the "
           "pendrive."),
       1},
      {"the configuration itself, with a secret in its text",
       []() -> AppConfig {
         // Thrown by the reader itself, so no path is known and no log is written. The word after
         // "Bearer" has to be masked on the notice and on the console alike, as both are compared
         // with the same text.
         throw StateError(QStringLiteral("Backend refused Bearer abc.def-123"));
       },
       QStringLiteral("Backend refused Bearer [redacted]"), 0},
#ifndef Q_OS_WIN
      // A data folder others may change is refused before anything, the
      // crash log included, is written in it.
      {"a data folder everybody may write in",
       [this] {
         // The bits are set on the finished folder, since bits asked for while a folder is being
         // made are cut down by the process's umask.
         testing::setPermissionBits(dir.makeDir(QStringLiteral("shop/data")), 0777);
         return config();
       },
       QStringLiteral("The data folder %1/data may be changed by other users of this computer. "
                      "Make it writable by you alone (chmod 700) or choose another folder; "
                      "nothing was written there."),
       0},
      {"a data folder in a folder the group may write in",
       [this] {
         // Whoever may write in the parent folder can rename the data folder and put another in
         // its place, so the folder above is held to the rule too. The data folder does not exist
         // yet in this case.
         testing::setPermissionBits(dir.makeDir(QStringLiteral("shop")), 0770);
         return config();
       },
       QStringLiteral("The folder %1 above the data folder may be changed by other users of this "
                      "computer. Make it writable by its owner alone (chmod go-w) or choose "
                      "another folder; nothing was written there."),
       0},
#endif
  };
#ifndef Q_OS_WIN
  // Only the superuser gives a file away.
  if (::geteuid() == 0) {
    // Added at the end on purpose: each case wipes the shop's folder before it begins, and the
    // check after the loop looks at what the last one left behind.
    cases.push_back(
        {"a database file of another user",
         [this] {
           const QString file = dir.writeFile(QStringLiteral("shop/data/velmorant.db"), "");
           // Gives the folder bits that pass the check on the data folder, so that the start gets
           // as far as the database and stops at its owner.
           testing::setPermissionBits(QFileInfo(file).path(), 0700);
           EXPECT_EQ(::chown(qPrintable(file), 65534, 65534), 0);
           return config();
         },
         QStringLiteral("The database %1/data/velmorant.db belongs to another user of this "
                        "computer and was left unopened. Choose a data folder of your own."),
         1});
  }
#endif
  forEachCase(cases, [this](const FailureCase& c) {
    SCOPED_TRACE(c.name);
    const QString shop = root();
    // The case before may have left a file where this one needs a folder, so each begins with no
    // shop folder at all.
    QDir(shop).removeRecursively();
    consoleLines.clear();
    crashHookPaths.clear();
    // The recorded exit codes cannot be told apart by case, so the number there before is kept and
    // exactly one more is expected after the click.
    const std::size_t exitsBefore = programExit.exitCodes().size();

    auto start = makeStart(freePort(), c.prepare);
    EXPECT_EQ(start->run(), AppStartOutcome::failed);
    EXPECT_EQ(start->mainWindow(), nullptr);
    // A failed start keeps the lock while its notice is open, so a further copy on that port would
    // be refused meanwhile.
    EXPECT_TRUE(start->lock().isHeld());

    QString expected = c.expectedText;
    // Most texts name the folder and some do not. replace() leaves the latter as they are, where
    // arg() would warn that the marker is missing.
    expected.replace(QStringLiteral("%1"), shop);
    StartNoticeWindow* notice = start->noticeWindow();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(noticeText(*notice, "startNoticeHeading"),
              QStringLiteral("Velmorant could not start"));
    EXPECT_EQ(noticeText(*notice, "startNoticeMessage"), expected);
    EXPECT_EQ(consoleLines, QStringList{QStringLiteral("Velmorant could not start: ") + expected});
    // Where the data folder could not be used there is no log file at all, and that counts as 0
    // entries.
    EXPECT_EQ(crashEntries(shop + QStringLiteral("/data/support/crash_log.txt")),
              c.expectedCrashEntries);

    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    ASSERT_EQ(programExit.exitCodes().size(), exitsBefore + 1);
    EXPECT_EQ(programExit.exitCodes().back(), 1);
  });
#ifndef Q_OS_WIN
  if (::geteuid() == 0) {
    // The other user's database, the last case, is left as it was.
    const QFileInfo database(root() + QStringLiteral("/data/velmorant.db"));
    // The file was made empty, so any write would show in its size. The missing "-wal" file shows
    // that no write-ahead log was begun beside it either.
    EXPECT_EQ(database.size(), 0);
    EXPECT_EQ(database.ownerId(), 65534u);
    EXPECT_FALSE(QFileInfo::exists(database.filePath() + QStringLiteral("-wal")));
  }
#endif
}

// A file found in place of the shop's database that its checks refuse: the
// notice tells of the file put there, not of a backup chosen to restore,
// and says what to do at the start (a copy a pragma made write-ahead, as
// the live file is, is checked all the same; a full disk is freed and the
// program started again, since nothing was being restored; a file of a
// newer version asks for this one to be updated). Only a file refused for
// what it is asks for this computer's own database or a backup instead.
TEST_F(AppStartTest, AFileFoundInPlaceOfTheDatabaseIsToldOnTheNoticeAsTheFileItIs) {
  const QString data = root() + QStringLiteral("/data");
  const QString database = data + QStringLiteral("/velmorant.db");
  // A backup of another shop, as any copy of Velmorant writes it.
  QString backup;
  {
    SqliteLocalStore other(root() + QStringLiteral("/other/velmorant.db"));
    // The backup goes to a folder beside the data folder, not inside it: each case below removes
    // the data folder and still needs the backup. The store is closed at the end of this block,
    // before its backup is copied.
    backup = other.exportBackup(root() + QStringLiteral("/usb"));
  }
  struct Case {
    const char* name;
    // What was done to the backup before it was put in place.
    std::string changed;
    // The disk's fault while the file is checked, if any.
    std::optional<testing::FaultyVfs::Fault> fault;
    QString why;
    // It asks for another file in its place.
    bool otherFileAsked = true;
  };
  // The expected notice is put together from parts: where the file was found, the reason of the
  // case, that it was left alone and, where another file is asked for, what to do about it. A full
  // disk or a newer version leaves that last part out, since the file itself may be good.
  const QString refusedAt = QStringLiteral("Velmorant found the file velmorant.db in ") + data +
                            QStringLiteral(" in place of its database and did not open it. ");
  const QString leftAsItIs = QStringLiteral(" The file was left as it is.");
  const QString otherFile = QStringLiteral(
      " Put this computer's own database back in its place, or move the file out of that "
      "folder, start Velmorant again and choose \"Restore from backup\" on its first screen, "
      "with a backup made by Velmorant itself, such as the copy on the pendrive.");
  // The disk fault is aimed at "velmorant.db.restoring", the copy the checks work on, so the file
  // in place is not what fails. The version case uses 24, one above the newest this program reads,
  // the smallest number that has to be refused.
  forEachCase<Case>(
      {
          {"a stranger's trigger in a copy made write-ahead by a pragma",
           "CREATE TRIGGER stranger AFTER INSERT ON categories BEGIN DELETE FROM sales; END; "
           "PRAGMA journal_mode = WAL;",
           std::nullopt,
           QStringLiteral("The file velmorant.db holds a trigger \"stranger\" that Velmorant "
                          "does not make: a file put in place of the database may have been "
                          "changed by whoever held it, and this one was changed.")},
          {"a full disk while the file is checked", "",
           testing::FaultyVfs::Fault{
               .call = testing::FaultyVfs::Call::write,
               .resultCode = SQLITE_FULL,
               .file = testing::FaultyVfs::fileNamed("velmorant.db.restoring")},
           QStringLiteral("The file velmorant.db could not be copied into ") + data +
               QStringLiteral(": there is no room left on the disk. Free some space on it, then "
                              "start Velmorant again."),
           false},
          {"a file of a newer version", "PRAGMA user_version = 24;", std::nullopt,
           QStringLiteral("The file velmorant.db was made by a newer Velmorant (schema version "
                          "24); this Velmorant reads schema version 23 and older. Update "
                          "Velmorant on this computer, then start it again."),
           false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QDir(data).removeRecursively();
        {
          // The shop's own file, as the program leaves it.
          SqliteLocalStore own(database);
          // The folder first gets a database of its own, opened and marked. That file is then
          // swapped for the other, so the start meets a foreign file in a folder that was already
          // in use.
          ASSERT_TRUE(renewLiveFileMark(own));
        }
        const QString copy = root() + QStringLiteral("/changed.db");
        // QFile::copy() does not overwrite, so what an earlier case left under this name has to go
        // first. The database is removed below for the same reason.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(backup, copy));
        if (!c.changed.empty()) {
          // The connection closes at the end of this block, before the file is copied. On closing,
          // SQLite moves the write-ahead log into the main file, so copying that one file takes
          // the whole change along.
          SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
          db.exec(c.changed);
        }
        ASSERT_TRUE(QFile::remove(database));
        ASSERT_TRUE(QFile::copy(copy, database));
        // Made after the files are prepared, so the fault cannot strike the preparation, and
        // before the start, so that the start is destroyed first when the case ends.
        testing::FaultyVfs vfs;
        if (c.fault) vfs.arm(*c.fault);

        auto start = makeStart(freePort());
        ASSERT_EQ(start->run(), AppStartOutcome::failed);
        StartNoticeWindow* notice = start->noticeWindow();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(noticeText(*notice, "startNoticeMessage"),
                  refusedAt + c.why + leftAsItIs + (c.otherFileAsked ? otherFile : QString()));
        QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
        EXPECT_EQ(programExit.exitCodes().back(), 1);
      });
}

// An upgrade of the shop's file whose record cannot be written stops the
// start with a notice that says so whole, in plain words; the next start
// records the upgrade and goes on.
TEST_F(AppStartTest, AnUpgradeWhoseRecordCannotBeWrittenStopsTheStartAndTheNextRecordsIt) {
  const QString database = root() + QStringLiteral("/data/velmorant.db");
  // SQLite creates a missing database file but not the folder it belongs in.
  ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/data")));
  {
    // In write-ahead-log mode, as the earlier release left its live file,
    // with tables of its own.
    SQLite::Database earlier(database.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    earlier.exec("PRAGMA journal_mode = WAL;");
    testing::writeRespelledSchema(earlier, {}, {"users", "categories"});
    // The version number is what makes the start take this file for an older one: 20 here against
    // the 23 it upgrades to.
    earlier.exec(
        "INSERT INTO categories (id, name) VALUES ('c1', 'Rings'); PRAGMA user_version = "
        "20;");
  }
  // The fault waits for a write whose bytes hold "migration_20_23_", the text of the upgrade's
  // record. The upgrade's own writes do not match, so the file reaches version 23 and the record
  // alone is lost.
  testing::FaultyVfs vfs;
  // The file itself, not the copy its checks read first.
  vfs.arm({.call = testing::FaultyVfs::Call::write,
           .resultCode = SQLITE_IOERR_WRITE,
           .file =
               [](const std::string& name) {
                 // Searches for part of the path and not for the exact name, so the files SQLite
                 // keeps beside the database, such as "velmorant.db-wal", match too. In
                 // write-ahead mode a change is written there first.
                 return name.find("/data/velmorant.db") != std::string::npos &&
                        name.find(".restoring") == std::string::npos;
               },
           .bytesHolding = "migration_20_23_"});
  {
    auto start = makeStart(freePort());
    ASSERT_EQ(start->run(), AppStartOutcome::failed);
    // Shows that the fault was really met; with a count of 0 the start would have failed for some
    // other reason.
    EXPECT_EQ(vfs.failures(), 1);
    StartNoticeWindow* notice = start->noticeWindow();
    ASSERT_NE(notice, nullptr);
    const QString shown = noticeText(*notice, "startNoticeMessage");
    // Only the end is compared here, so words in front of it do not matter to this test.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Could not record the upgrade of the database ") +
                               database +
                               QStringLiteral(" from schema version 20 to 23: disk I/O error. The "
                                              "database itself was upgraded; the next start "
                                              "records the upgrade.")))
        << shown.toStdString();
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    EXPECT_EQ(programExit.exitCodes().back(), 1);
  }
  // Without this the second start could meet the same fault when it writes the record again.
  vfs.disarm();
  auto start = makeStart(freePort());
  ASSERT_EQ(start->run(), AppStartOutcome::started);
  SQLite::Database file(database.toStdString(), SQLite::OPEN_READONLY);
  // The file was already at version 23 when this start opened it, yet the record has to tell of
  // the upgrade from 20, be marked complete and name the backup made before it. Exactly one such
  // row may exist after the two starts.
  EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM schema_migration_events WHERE from_version = 20 "
                            "AND completed_at IS NOT NULL AND backup_path LIKE "
                            "'%pre_migration_v20_to_v23_%'")
                .getInt(),
            1);
}

// The remembered schema check is a cache the opening writes last: a start
// whose only failure is that write, or its sync, goes on without it, and
// the next start writes it. A start the disk stops at a write of its own
// cannot go on, and its notice says so in the store's words, which send
// the shop to a restart and the disk (never to a read-only file); the next
// start, the disk well again, goes on.
TEST_F(AppStartTest, AStartTheDiskStopsSaysSoInTheStoresWordsAndOnlyTheSchemaCacheIsLeftBehind) {
  const QString database = root() + QStringLiteral("/data/velmorant.db");
  const QString crashLog = root() + QStringLiteral("/data/support/crash_log.txt");
  // The start is a temporary, destroyed at the end of this statement, so the port and the window
  // are gone before the database is looked at. It creates the database the cases below work on.
  ASSERT_EQ(makeStart(freePort())->run(), AppStartOutcome::started);
  // Opens a connection of its own for each call and closes it again, so it counts what is in the
  // file and keeps nothing open while a start runs.
  const auto remembered = [&] {
    SQLite::Database file(database.toStdString(), SQLite::OPEN_READONLY);
    return file.execAndGet("SELECT COUNT(*) FROM local_schema_check").getInt();
  };
  ASSERT_EQ(remembered(), 1);
  struct Case {
    const char* name;
    testing::FaultyVfs::Fault fault;
  };
  forEachCase<Case>(
      {
          {"its write fails",
           {.call = testing::FaultyVfs::Call::write,
            .resultCode = SQLITE_IOERR_WRITE,
            .file = testing::FaultyVfs::fileNamed("velmorant.db")}},
          {"its sync fails",
           {.call = testing::FaultyVfs::Call::sync,
            .resultCode = SQLITE_IOERR_FSYNC,
            .file = testing::FaultyVfs::fileNamed("velmorant.db")}},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // The check's row gone: the opening checks the schema and writes it
        // again, its first write.
        {
          // Closed at the end of its block, before the fault is armed, so that the deletion itself
          // goes through.
          SQLite::Database file(database.toStdString(), SQLite::OPEN_READWRITE);
          file.exec("DELETE FROM local_schema_check");
        }
        testing::FaultyVfs vfs;
        vfs.arm(c.fault);
        {
          auto start = makeStart(freePort());
          // The text after << is built only when the assertion fails, which is when there is a
          // notice to read; after a good start it is not evaluated.
          ASSERT_EQ(start->run(), AppStartOutcome::started)
              << noticeText(*start->noticeWindow(), "startNoticeMessage").toStdString();
        }
        // The start has been destroyed by now, so the count covers its closing as well as its
        // opening.
        EXPECT_EQ(vfs.failures(), 1);
        vfs.disarm();
        // The row is still missing, which shows that the write was lost and the start went on
        // regardless. Neither the console nor the crash log mentions it, as a lost cache harms
        // nothing.
        EXPECT_EQ(remembered(), 0);
        EXPECT_TRUE(consoleLines.isEmpty());
        EXPECT_EQ(crashEntries(crashLog), 0);
        // The next start writes the row again, which also puts the database back in order for the
        // following case.
        ASSERT_EQ(makeStart(freePort())->run(), AppStartOutcome::started);
        EXPECT_EQ(remembered(), 1);
      });

  // A fresh shop whose first write of the start, the terminal's profile,
  // the disk fails.
  QDir(root()).removeRecursively();
  const QString stopped = QStringLiteral(
      "Velmorant could not save to the disk: disk I/O error. The last change may have been "
      "saved. Nothing more is saved until Velmorant is restarted: restart it, have the disk "
      "checked and look over the last change.");
  {
    // The fault is tied to a write that holds "Velmorant Terminal", the text of the terminal's
    // profile. The writes that create the database before it do not match and go through.
    testing::FaultyVfs vfs;
    vfs.arm({.call = testing::FaultyVfs::Call::write,
             .resultCode = SQLITE_IOERR_WRITE,
             .file = testing::FaultyVfs::fileNamed("velmorant.db"),
             .bytesHolding = "Velmorant Terminal"});
    auto start = makeStart(freePort());
    ASSERT_EQ(start->run(), AppStartOutcome::failed);
    EXPECT_EQ(vfs.failures(), 1);
    StartNoticeWindow* notice = start->noticeWindow();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(noticeText(*notice, "startNoticeMessage"), stopped);
    EXPECT_EQ(consoleLines, QStringList{QStringLiteral("Velmorant could not start: ") + stopped});
    // The store's own entry, then the start's.
    EXPECT_EQ(crashEntries(crashLog), 2);
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    EXPECT_EQ(programExit.exitCodes().back(), 1);
  }
  // With the fault gone a new start on the same folder succeeds. The count of 1 below shows that
  // the profile was neither lost for good nor saved twice.
  ASSERT_EQ(makeStart(freePort())->run(), AppStartOutcome::started);
  SQLite::Database file(database.toStdString(), SQLite::OPEN_READONLY);
  EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM terminal_profile").getInt(), 1);
}

// Makes the two notices directly, without a start behind them, to show that the exit code belongs
// to the window: 0 for a copy already running, 1 for a failure.
TEST_F(AppStartTest, ClosingANoticeWindowEndsWithItsOwnExitCode) {
  auto running = makeAlreadyRunningWindow(programExit);
  auto failed = makeStartFailureWindow(QStringLiteral("Disk full."), programExit);
  running->show();
  failed->show();
  running->close();
  failed->close();
  EXPECT_EQ(programExit.exitCodes(), (std::vector<int>{0, 1}));

  // From the keyboard: Enter on the focused Close button, or Escape.
  QTest::keyClick(running->closeButton(), Qt::Key_Return);
  QTest::keyClick(failed.get(), Qt::Key_Escape);
  EXPECT_EQ(programExit.exitCodes(), (std::vector<int>{0, 1, 0, 1}));
}

// A QObject whose handler of one event type fails.
class FailingHandler : public QObject {
 public:
  // The type is registered on the first call and kept in the static, so later calls give the same
  // number. Qt hands out a new number at each registration, which keeps this type apart from
  // plainType().
  static QEvent::Type failingType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  static QEvent::Type plainType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  // Has to be set before a failing event is sent; calling an empty std::function throws an error
  // of its own and the test would see the wrong message.
  std::function<void()> fail;
  int handled = 0;

 protected:
  // The exception leaves straight from here through Qt's dispatch, and nothing below it runs. A
  // plain event is counted and answered with true, the value deliver() is expected to hand back
  // for it.
  bool event(QEvent* event) override {
    if (event->type() == failingType()) fail();
    if (event->type() == plainType()) {
      ++handled;
      return true;
    }
    return QObject::event(event);
  }
};

// One kind of thrown value and the words that have to be reported for it. For the password case
// the expected message stops at "password=", since what follows must be masked.
struct HookCase {
  const char* name;
  std::function<void()> fail;
  QString expectedMessage;
  QString secret;  // must appear nowhere
};

TEST(UncaughtErrorHook, AFailingHandlerGivesOneCrashEntryAndOneConsoleLineAndTheProgramRunsOn) {
  const std::vector<HookCase> cases = {
      {"a state error",
       [] { throw StateError(QStringLiteral("Drawer is closed")); },
       QStringLiteral("Bad state: Drawer is closed"),
       {}},
      {"a standard exception with a password",
       [] { throw std::runtime_error("login failed password=hunter2"); },
       QStringLiteral("login failed password="), QStringLiteral("hunter2")},
      {"something that is not an exception", [] { throw 42; }, QStringLiteral("Unknown error"), {}},
  };
  forEachCase(cases, [](const HookCase& c) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    // The test makes no "support" folder itself; the hook has to get the log written there all the
    // same.
    const QString log = dir.filePath(QStringLiteral("support/crash_log.txt"));
    QStringList console;
    UncaughtErrorHook hook([&console](const QString& line) { console << line; });
    hook.setCrashLogPath(log);

    FailingHandler receiver;
    receiver.fail = c.fail;
    // Delivered by the toolkit's own dispatch, as the application's notify()
    // does it.
    QEvent failing(FailingHandler::failingType());
    // The call names QApplication::notify outright, so an override in a derived application class
    // is passed by and this hook alone meets the exception. The false result says that the event
    // was not handled.
    EXPECT_FALSE(hook.deliver(&receiver, &failing,
                              [&] { return qApp->QApplication::notify(&receiver, &failing); }));

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_EQ(entry.count(QStringLiteral("--- crash ")), 1);
    EXPECT_TRUE(entry.contains(c.expectedMessage)) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("while delivering"))) << entry.toStdString();
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console.front().startsWith(QStringLiteral("Velmorant: uncaught error: ") +
                                           c.expectedMessage))
        << console.front().toStdString();
    // Skipped where a case has no secret: an empty text is found in any string, so the check would
    // fail there for no reason.
    if (!c.secret.isEmpty()) {
      EXPECT_FALSE(entry.contains(c.secret));
      EXPECT_FALSE(console.front().contains(c.secret));
    }

    // The next event is delivered as usual, and nothing more is logged.
    QEvent plain(FailingHandler::plainType());
    // The same receiver gets this event, so a failure before does not shut it out. The counts
    // after it are still those of the first event.
    EXPECT_TRUE(hook.deliver(&receiver, &plain,
                             [&] { return qApp->QApplication::notify(&receiver, &plain); }));
    EXPECT_EQ(receiver.handled, 1);
    EXPECT_EQ(crashEntries(log), 1);
    EXPECT_EQ(console.size(), 1);
  });
}

// Covers a failure so early in the start that no log path is known: the exception is still caught
// and told on the console, and no file is made.
TEST(UncaughtErrorHook, BeforeACrashLogIsSetOnlyTheConsoleLineIsWritten) {
  TempDataDir dir;
  QStringList console;
  UncaughtErrorHook hook([&console](const QString& line) { console << line; });
  FailingHandler receiver;
  receiver.fail = [] { throw StateError(QStringLiteral("early")); };
  QEvent failing(FailingHandler::failingType());
  EXPECT_FALSE(hook.deliver(&receiver, &failing,
                            [&] { return qApp->QApplication::notify(&receiver, &failing); }));
  EXPECT_EQ(console.size(), 1);
  EXPECT_TRUE(filesUnder(dir.path()).isEmpty());
}

TEST(StartNoticeScreenshots, EveryNoticeReadsWholeAsItOpensAndAtEachWindowSize) {
  // The sizes measured below depend on the theme's fonts and spacing, so it is applied before a
  // window is made. The cast needs the test program to run a QApplication, not a bare
  // QCoreApplication.
  AppTheme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
  RecordingProgramExit programExit;
  // An empty size is the window as the program opens it; the last is a
  // window made smaller than the card.
  const QList<QSize> sizes = {QSize(), QSize(1366, 768), QSize(800, 600), QSize(640, 300)};
  // Holds functions that make the windows and not the windows themselves, so each size gets a new
  // one that was not resized or scrolled before. Four sizes by four notices give 16 pictures.
  const QList<QPair<QString, std::function<std::unique_ptr<StartNoticeWindow>()>>> windows = {
      {QStringLiteral("already_running"),
       [&programExit] { return makeAlreadyRunningWindow(programExit); }},
      {QStringLiteral("could_not_start"),
       [&programExit] {
         return makeStartFailureWindow(
             QStringLiteral("Could not create the folder "
                            "/home/shop/.local/share/Velmorant/production/data/support."),
             programExit);
       }},
      // One of the longest: a copy put in place of the database, refused.
      {QStringLiteral("could_not_start_refused_copy"),
       [&programExit] {
         return makeStartFailureWindow(
             QStringLiteral(
                 "Velmorant found the file velmorant.db in "
                 "/home/shop/.local/share/Velmorant/production/data in place of its database and "
                 "did not open it. The file velmorant.db holds a trigger \"promote_cashiers\" "
                 "that Velmorant does not make: a file put in place of the database may have "
                 "been changed by whoever held it, and this one was changed. The file was left "
                 "as it is. Put "
                 "this computer's own database back in its place, or move the file out of that "
                 "folder, start Velmorant again and choose \"Restore from backup\" on its first "
                 "screen, with a backup made by Velmorant itself, such as the copy on the "
                 "pendrive."),
             programExit);
       }},
      // What a start that went on found: a copy put in place, and who can
      // sign in to it now.
      {QStringLiteral("start_findings_placed_copy"),
       [&programExit] {
         return makeStartFindingsWindow(
             QStringLiteral(
                 "Velmorant found the file velmorant.db in "
                 "/home/shop/.local/share/Velmorant/production/data in place of its database. It "
                 "passed every check and opens as a restored shop, recorded as it was found.\n\n"
                 "The log files that were beside it, left by the file it replaced, were not "
                 "applied: they are kept in /home/shop/.local/share/Velmorant/production/data/"
                 "velmorant.db.replaced-logs/2026-06-01T08-00-00.000Z.\n\nIts first sign-in can "
                 "be made by:\n\u2022 Kwame Cashier (owner)\n\nYou, Ama Mensah, cannot sign in "
                 "to the restored shop: your account in this backup is switched off. After the "
                 "restore you can no longer sign in on this computer; only those named above "
                 "can."),
             programExit);
       }},
  };
  for (const QSize& size : sizes) {
    for (const auto& [name, make] : windows) {
      auto window = make();
      if (size.isValid()) window->resize(size);
      window->show();
      // Laying out wrapped text in a scroll area can take more than one pass, so the events are
      // worked through several times before the picture is taken and heights are measured.
      for (int round = 0; round < 8; ++round) QApplication::processEvents();
      const QString sizeName = size.isValid() ? testing::sizeText(size) : QStringLiteral("opened");
      SCOPED_TRACE((name + QLatin1Char(' ') + sizeName).toStdString());
      const QString file =
          testing::screenshotPath(QStringLiteral("app_%1_%2.png").arg(name, sizeName));
      ASSERT_TRUE(window->grab().save(file)) << file.toStdString();
      // Every line of the message is given its room.
      const auto* message = window->findChild<ElidedLabel*>(QStringLiteral("startNoticeMessage"));
      ASSERT_NE(message, nullptr);
      EXPECT_FALSE(message->isElided());
      // A wrapped text needs more height the narrower it is, so the need is worked out for the
      // width the label really has.
      EXPECT_GE(message->height(), message->heightForWidth(message->width()));
      // The Close button is in view: at once where the window has the room
      // (as it opens, it has), else once the page is scrolled to it.
      auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("startNoticeScroll"));
      ASSERT_NE(scroll, nullptr);
      // QSize() has a width of -1, so the window as it opens has to be let in by the second
      // condition. Of the sizes above, 640 x 300 alone is left out, being the one that may need
      // scrolling.
      if (size.width() >= 800 || !size.isValid()) {
        EXPECT_TRUE(testing::shownWhole(window->closeButton()));
      }
      scroll->ensureWidgetVisible(window->closeButton());
      EXPECT_TRUE(testing::shownWhole(window->closeButton()));
    }
  }
}

}  // namespace
}  // namespace velmorant
