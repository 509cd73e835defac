/*
 * Checks how a shop program turns environment variables and a description of the platform into its
 * settings, its folders and, on disk, the folders themselves. Most tests fill a
 * QProcessEnvironment, pass it to AppConfig::fromEnvironment with a made-up Windows or Linux
 * platform, and compare the resolved paths, modes and switches with a table of cases. The tests
 * that reach the disk work in temporary folders and call ensureLocalDirectories, which must either
 * make private folders or refuse with an exact sentence and leave nothing behind. The permission,
 * ownership and link tests are built off Windows alone, and the cases that need another user's
 * files run only for the superuser.
 */
#include "services/app_config.h"

#include "core_domain/errors.h"
#include "hardware/process_runner.h"

#include "support/file_permissions.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmorant {
namespace {

using testing::forEachCase;

using Variables = std::initializer_list<std::pair<const char*, const char*>>;

// Copies the pairs into Qt strings, so the C strings handed in need to live only until this
// returns. Callers rely on that when they pass c_str() or qPrintable() pointers.
QProcessEnvironment environmentOf(Variables variables) {
  QProcessEnvironment environment;
  for (const auto& [name, value] : variables) {
    // insert() replaces a value already stored under the same name, so of two pairs with one name
    // the later wins. The refusal tests use this: they give VELMORANT_DATA_DIR a harmless default
    // first and then the variable under test, which may be VELMORANT_DATA_DIR again.
    environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
  }
  return environment;
}

// Both locations stay empty, so the folders expected on Windows must come from variables such as
// LOCALAPPDATA and USERPROFILE. The working directory is written with forward slashes, while the
// case that uses it expects C:\Shop\testing with backslashes.
AppPlatform windowsShop() {
  return {.windows = true,
          .userDataLocation = {},
          .documentsLocation = {},
          .workingDirectory = QStringLiteral("C:/Shop")};
}

// Nothing here needs to exist on the machine. Tests that make folders with this platform also name
// a data folder in a temporary directory, and receipts and backups then default to places inside
// that folder.
AppPlatform linuxShop() {
  return {.windows = false,
          .userDataLocation = QStringLiteral("/home/ama/.local/share"),
          .documentsLocation = QStringLiteral("/home/ama/Documents"),
          .workingDirectory = QStringLiteral("/srv/shop")};
}

// A Windows user's own variables, to which a test adds the VELMORANT_ ones.
QProcessEnvironment windowsUser(Variables variables = {}) {
  // The caller's pairs go in first and the two profile variables after them, so a LOCALAPPDATA or
  // USERPROFILE passed in would be overwritten. A test that needs another value, or none, changes
  // the returned environment instead.
  QProcessEnvironment environment = environmentOf(variables);
  environment.insert(QStringLiteral("LOCALAPPDATA"),
                     QStringLiteral(R"(C:\Users\ama\AppData\Local)"));
  environment.insert(QStringLiteral("USERPROFILE"), QStringLiteral(R"(C:\Users\ama)"));
  return environment;
}

// The platform is a plain value, so the Windows rules can be checked on any host.
AppConfig windowsConfig(Variables variables = {}) {
  return AppConfig::fromEnvironment(windowsUser(variables), windowsShop());
}

// With no VELMORANT_ variable set, the mode is production, and its name becomes the folder between
// Velmorant and data, receipts or backups.
TEST(AppConfig, DefaultsOnWindowsLieUnderTheProductionFolderOfLocalAppData) {
  const AppConfig config = windowsConfig();
  EXPECT_EQ(config.environmentName, "production");
  EXPECT_EQ(config.environmentMode(), AppEnvironmentMode::production);
  EXPECT_EQ(config.onboardingMode(), OnboardingMode::offlineFirstSaas);
  EXPECT_EQ(config.tenantOperatingMode(), TenantOperatingMode::singleTenant);
  // The field keeps the placeholder as written; the resolved folder below has it replaced by the
  // value of LOCALAPPDATA. Resolving late is what lets a bad placeholder surface at the first use
  // of a folder rather than when the settings are read.
  EXPECT_EQ(config.dataDirectory, R"(%LOCALAPPDATA%\Velmorant\production\data)");
  EXPECT_EQ(config.resolvedDataDirectory(),
            R"(C:\Users\ama\AppData\Local\Velmorant\production\data)");
  EXPECT_EQ(config.resolvedReceiptDirectory(),
            R"(C:\Users\ama\AppData\Local\Velmorant\production\receipts)");
  EXPECT_EQ(config.resolvedBackupDirectory(),
            R"(C:\Users\ama\AppData\Local\Velmorant\production\backups)");
  // Support exports lie inside the backups folder and the crash log inside the data folder, so
  // moving either of those two moves what hangs on it.
  EXPECT_EQ(config.supportExportDirectory(),
            R"(C:\Users\ama\AppData\Local\Velmorant\production\backups\support_exports)");
  EXPECT_EQ(config.crashLogPath(),
            R"(C:\Users\ama\AppData\Local\Velmorant\production\data\support\crash_log.txt)");
  // There is neither a documents location on the platform nor a DOCUMENTS variable here, so the
  // folder is built from USERPROFILE: C:\Users\ama gives C:\Users\ama\Documents and the rest
  // follows.
  EXPECT_EQ(config.documentsBackupDirectory(),
            R"(C:\Users\ama\Documents\Velmorant\production\backups)");
  // These defaults count as placeholders. They do no harm in the default onboarding mode, but a
  // pre-provisioned shop that still has them is blocked by terminalIdentityBlocker, as a later
  // test shows.
  EXPECT_EQ(config.tenantId, "REPLACE_ME_TENANT_ID");
  EXPECT_EQ(config.deviceId, "REPLACE_ME_DEVICE_ID");
  EXPECT_EQ(config.deviceLabel, "Velmorant Terminal");
  // Only the scheme and the ending are pinned, so the host in the default address can change
  // without touching this test.
  EXPECT_TRUE(config.backendBaseUrl.startsWith(u"https://"));
  EXPECT_TRUE(config.backendBaseUrl.endsWith(u"/api"));
  EXPECT_EQ(config.accessToken, "");
  EXPECT_FALSE(config.useNetworkPrinter);
  EXPECT_EQ(config.printerHost, "127.0.0.1");
  EXPECT_EQ(config.printerPort, 9100);
  EXPECT_FALSE(config.enableSampleData);
  EXPECT_FALSE(config.enableCloudTenantProvisioning);
  EXPECT_EQ(config.environmentLabel(), "PRODUCTION");
  EXPECT_EQ(config.tenantOperatingModeLabel(), "Single-shop tenant");
  // The member joinPath takes its separator from the platform the configuration was made for, not
  // from the system running the test.
  EXPECT_EQ(config.joinPath(QStringLiteral("a"), QStringLiteral("b")), R"(a\b)");
}

TEST(AppConfig, DefaultsOffWindowsLieUnderTheUsersDataFolderAndJoinWithSlashes) {
  // The environment is empty, so the folders can come only from the platform's own locations: the
  // data folder starts at userDataLocation and the documents backup at documentsLocation.
  const AppConfig config = AppConfig::fromEnvironment(QProcessEnvironment(), linuxShop());
  EXPECT_EQ(config.resolvedDataDirectory(), "/home/ama/.local/share/Velmorant/production/data");
  EXPECT_EQ(config.resolvedReceiptDirectory(),
            "/home/ama/.local/share/Velmorant/production/receipts");
  EXPECT_EQ(config.crashLogPath(),
            "/home/ama/.local/share/Velmorant/production/data/support/crash_log.txt");
  EXPECT_EQ(config.documentsBackupDirectory(), "/home/ama/Documents/Velmorant/production/backups");
  EXPECT_EQ(config.joinPath(QStringLiteral("a"), QStringLiteral("b")), "a/b");
  // Without a platform argument the configuration describes the real host. Comparing with
  // isWindowsHost() instead of a fixed value lets this line hold on either system.
  EXPECT_EQ(AppConfig::fromEnvironment(QProcessEnvironment()).platform().windows, isWindowsHost());
}

TEST(AppConfig, EachModeKeepsItsOwnFoldersUnlessAVariableIsSet) {
  struct Case {
    const char* name;
    QProcessEnvironment environment;
    QString data;
    QString receipts;
  };
  // The raw string ends in a backslash, so the table can append "testing\data" and the like
  // directly.
  const QString local = QStringLiteral(R"(C:\Users\ama\AppData\Local\Velmorant\)");
  // A data folder of "." is a special value: it stands for a folder named after the mode, placed
  // under APPDATA when that is set and under the working directory otherwise.
  QProcessEnvironment withoutAppData =
      windowsUser({{"VELMORANT_ENV", "staging"}, {"VELMORANT_DATA_DIR", "."}});
  // The copy is taken before APPDATA is added, so the two environments differ in that one
  // variable. The blanks around its value check that it is trimmed before a path is built from it.
  QProcessEnvironment withAppData = withoutAppData;
  withAppData.insert(QStringLiteral("APPDATA"),
                     QStringLiteral(R"( C:\Users\ama\AppData\Roaming )"));
  // The folder names differ from the mode names: staging uses testing, demo uses demo_pilot and
  // dev uses local_development. A named data folder replaces the whole path and draws the receipts
  // into it, so D:\ShopData gives D:\ShopData\receipts. The value "." does not count as such a
  // folder: the receipts stay under LOCALAPPDATA, and the data path ends in testing with no data
  // part after it.
  forEachCase<Case>(
      {
          {"staging", windowsUser({{"VELMORANT_ENV", "staging"}}), local + R"(testing\data)",
           local + R"(testing\receipts)"},
          {"demo", windowsUser({{"VELMORANT_ENV", "demo"}}), local + R"(demo_pilot\data)",
           local + R"(demo_pilot\receipts)"},
          {"development", windowsUser({{"VELMORANT_ENV", "dev"}}),
           local + R"(local_development\data)", local + R"(local_development\receipts)"},
          {"a set data folder wins",
           windowsUser({{"VELMORANT_ENV", "staging"}, {"VELMORANT_DATA_DIR", R"( D:\ShopData )"}}),
           R"(D:\ShopData)", R"(D:\ShopData\receipts)"},
          {"relative receipts follow the data folder",
           windowsUser({{"VELMORANT_DATA_DIR", R"(D:\ShopData)"},
                        {"VELMORANT_RECEIPTS_DIR", "./receipts"}}),
           R"(D:\ShopData)", R"(D:\ShopData\receipts)"},
          {"data folder '.' with APPDATA", withAppData,
           R"(C:\Users\ama\AppData\Roaming\Velmorant\testing)", local + R"(testing\receipts)"},
          {"data folder '.' without APPDATA", withoutAppData, R"(C:\Shop\testing)",
           local + R"(testing\receipts)"},
      },
      [](const Case& c) {
        // The name of the row is added to a failure message, since all rows share the same
        // assertions.
        SCOPED_TRACE(c.name);
        const AppConfig config = AppConfig::fromEnvironment(c.environment, windowsShop());
        EXPECT_EQ(config.resolvedDataDirectory(), c.data);
        EXPECT_EQ(config.resolvedReceiptDirectory(), c.receipts);
      });
}

// Inside the chosen data folder, never beside it: beside "C:\Shop" would be
// the drive root, where every user of a Windows computer may make folders,
// and the backups hold every PIN digest.
TEST(AppConfig, ReceiptsAndBackupsLieInsideANamedDataFolder) {
  // The windows flag picks both the platform and the environment for a row; the three strings are
  // the folders expected from the single data value.
  struct Case {
    const char* name;
    bool windows;
    const char* data;
    QString resolvedData;
    QString receipts;
    QString backups;
  };
  // The data folder comes back trimmed of blanks but otherwise as written, so
  // "/srv/shops/adum/data/" keeps its closing slash, yet the join adds no second one. The same
  // rule keeps "/" from giving "//receipts" and "D:\" from giving a doubled backslash. A relative
  // "shopdata" stays relative and is not joined to the working directory.
  forEachCase<Case>(
      {
          {"a shop folder", false, "/srv/shops/adum/data", "/srv/shops/adum/data",
           "/srv/shops/adum/data/receipts", "/srv/shops/adum/data/backups"},
          {"with a closing slash", false, " /srv/shops/adum/data/ ", "/srv/shops/adum/data/",
           "/srv/shops/adum/data/receipts", "/srv/shops/adum/data/backups"},
          {"a folder at the root", false, "/shopdata", "/shopdata", "/shopdata/receipts",
           "/shopdata/backups"},
          {"the root itself", false, "/", "/", "/receipts", "/backups"},
          {"a relative folder", false, "shopdata", "shopdata", "shopdata/receipts",
           "shopdata/backups"},
          {"a Windows folder", true, R"(D:\Shops\Adum\data\)", R"(D:\Shops\Adum\data\)",
           R"(D:\Shops\Adum\data\receipts)", R"(D:\Shops\Adum\data\backups)"},
          {"a Windows folder in the drive root", true, R"(C:\Shop)", R"(C:\Shop)",
           R"(C:\Shop\receipts)", R"(C:\Shop\backups)"},
          {"a Windows folder with a placeholder", true, R"(%USERPROFILE%\Shop\data)",
           R"(C:\Users\ama\Shop\data)", R"(C:\Users\ama\Shop\data\receipts)",
           R"(C:\Users\ama\Shop\data\backups)"},
          {"a bare drive", true, R"(D:\)", R"(D:\)", R"(D:\receipts)", R"(D:\backups)"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // The Windows rows need the user's own variables as well, because one of them names its
        // folder through %USERPROFILE%. The Linux rows get nothing but the data folder.
        const QProcessEnvironment environment =
            c.windows ? windowsUser({{"VELMORANT_DATA_DIR", c.data}})
                      : environmentOf({{"VELMORANT_DATA_DIR", c.data}});
        const AppConfig config =
            AppConfig::fromEnvironment(environment, c.windows ? windowsShop() : linuxShop());
        EXPECT_EQ(config.resolvedDataDirectory(), c.resolvedData);
        EXPECT_EQ(config.resolvedReceiptDirectory(), c.receipts);
        EXPECT_EQ(config.resolvedBackupDirectory(), c.backups);
        // The expected path is put together with the configuration's own joinPath, so that one
        // line fits both the slash and the backslash rows.
        EXPECT_EQ(config.supportExportDirectory(),
                  config.joinPath(c.backups, QStringLiteral("support_exports")));
      });

  // A folder a variable names still wins over the data folder's own.
  const AppConfig named =
      AppConfig::fromEnvironment(environmentOf({{"VELMORANT_DATA_DIR", "/srv/shops/adum/data"},
                                                {"VELMORANT_RECEIPTS_DIR", "/srv/printouts"},
                                                {"VELMORANT_BACKUPS_DIR", "/mnt/safe/adum"}}),
                                 linuxShop());
  // Neither path lies under /srv/shops/adum/data, which shows that the default inside the data
  // folder is used only when the folder's own variable is absent.
  EXPECT_EQ(named.resolvedReceiptDirectory(), "/srv/printouts");
  EXPECT_EQ(named.resolvedBackupDirectory(), "/mnt/safe/adum");

  // The folders are made there, and nothing under the user's own data folder.
  const testing::TempDataDir dir;
  // Neither shops nor adum is made here, so ensureLocalDirectories has to make the way to the data
  // folder as well.
  const QString shop = dir.filePath(QStringLiteral("shops/adum"));
  // The buffer behind qPrintable lives until the end of this full expression, and environmentOf
  // has copied it into a QString by then. The user data location also points into the temporary
  // folder, so that a folder made there by mistake can be seen below.
  const AppConfig made = AppConfig::fromEnvironment(
      environmentOf({{"VELMORANT_DATA_DIR", qPrintable(shop + QStringLiteral("/data"))}}),
      {.windows = false,
       .userDataLocation = dir.filePath(QStringLiteral("share")),
       .documentsLocation = dir.filePath(QStringLiteral("Documents")),
       .workingDirectory = dir.path()});
  made.ensureLocalDirectories();
  // Every folder the program makes, the ones on the way among them.
  for (const char* folder : {".", "..", "data", "data/receipts", "data/backups", "data/support",
                             "data/backups/support_exports"}) {
    // The names are taken from the shop folder, so "." is shops/adum itself and ".." is shops, the
    // two parents made on the way.
    EXPECT_TRUE(QDir(shop + QLatin1Char('/') + QString::fromLatin1(folder)).exists()) << folder;
#ifndef Q_OS_WIN
    // Bits of exactly 0700 are expected on the parents too. A plain mkpath under the common umask
    // of 022 would leave 0755, so this fails if the folders are made without being narrowed.
    EXPECT_EQ(testing::permissionBits(shop + QLatin1Char('/') + QString::fromLatin1(folder)), 0700)
        << folder;
#endif
  }
  // Receipts would be here if they were placed beside the data folder instead of inside it.
  EXPECT_FALSE(QDir(shop + QStringLiteral("/receipts")).exists());
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("share"))).exists());
}

#ifndef Q_OS_WIN
// The receipts folder takes the scripts the program runs and the backups
// every PIN digest: one that is a link, another user's or writable by
// others stops the start with a sentence naming it, and nothing is made.
TEST(AppConfig, AReceiptsOrBackupsFolderOthersCouldChangeIsRefused) {
  // Each row names the variable to set, the way to spoil the folder it points to, and the words
  // the refusal must use.
  struct Case {
    const char* name;
    const char* variable;
    const char* what;
    // Makes the folder at the path given; false when this machine cannot.
    std::function<bool(const QString&, const testing::TempDataDir&)> make;
    // Compared as the text that directly follows the folder's path, hence the leading blank. It
    // may stop early, since only the start of the message is matched against it.
    QString problem;
  };
  // Returns a maker for one set of bits. The inner function captures the number by value because
  // it runs long after this call has ended.
  const auto withBits = [](int bits) {
    return [bits](const QString& path, const testing::TempDataDir&) {
      // The bits are set in a second step because the mode given when a folder is made is cut down
      // by the umask, which would turn 0777 into 0755 on many machines and leave nothing to
      // refuse.
      return QDir().mkpath(path) && testing::setPermissionBits(path, bits);
    };
  };
  // The link leads to a real folder of the same user, so the link itself is the one reason left to
  // refuse it.
  const auto linkToOwnFolder = [](const QString& path, const testing::TempDataDir& dir) {
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    return QFile::link(dir.filePath(QStringLiteral("elsewhere")), path);
  };
  // The user check comes first and && stops there, so without superuser rights nothing is made and
  // the row is passed over.
  const auto otherUsersFolder = [](const QString& path, const testing::TempDataDir&) {
    // Only the superuser gives a folder away.
    return ::geteuid() == 0 && QDir().mkpath(path) && ::chown(qPrintable(path), 65534, 65534) == 0;
  };
  // The three folders follow the same rules, and write permission for the group (0770) is refused
  // just as write permission for everybody (0777) is. The first data row also pins the advice to
  // run chmod 700.
  forEachCase<Case>(
      {
          {"receipts open to everybody", "VELMORANT_RECEIPTS_DIR", "The receipts folder",
           withBits(0777), " may be changed by other users of this computer."},
          {"receipts open to the group", "VELMORANT_RECEIPTS_DIR", "The receipts folder",
           withBits(0770), " may be changed by other users of this computer."},
          {"receipts as a link", "VELMORANT_RECEIPTS_DIR", "The receipts folder", linkToOwnFolder,
           " is a link to another folder."},
          {"receipts of another user", "VELMORANT_RECEIPTS_DIR", "The receipts folder",
           otherUsersFolder, " belongs to another user of this computer."},
          {"backups open to everybody", "VELMORANT_BACKUPS_DIR", "The backups folder",
           withBits(0777), " may be changed by other users of this computer."},
          {"backups as a link", "VELMORANT_BACKUPS_DIR", "The backups folder", linkToOwnFolder,
           " is a link to another folder."},
          {"data open to everybody", "VELMORANT_DATA_DIR", "The data folder", withBits(0777),
           " may be changed by other users of this computer. Make it writable by you alone "
           "(chmod 700)"},
          {"data open to the group", "VELMORANT_DATA_DIR", "The data folder", withBits(0770),
           " may be changed by other users of this computer."},
          {"data as a link", "VELMORANT_DATA_DIR", "The data folder", linkToOwnFolder,
           " is a link to another folder."},
          {"data of another user", "VELMORANT_DATA_DIR", "The data folder", otherUsersFolder,
           " belongs to another user of this computer."},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row, so that a link or an open folder left by one row cannot
        // decide the outcome of the next.
        const testing::TempDataDir dir;
        const QString folder = dir.filePath(QStringLiteral("shared"));
        // Giving a folder away needs the superuser; the other cases still run.
        if (!c.make(folder, dir)) return;
        // Kept in named variables because the list below holds bare pointers from c_str(), which
        // would dangle if they came from a temporary that had already gone.
        const std::string folderValue = folder.toStdString();
        const std::string dataValue = dir.filePath(QStringLiteral("data")).toStdString();
        // The variable named last wins (the data folder's own case).
        const AppConfig config = AppConfig::fromEnvironment(
            environmentOf({{"VELMORANT_DATA_DIR", dataValue.c_str()},
                           {c.variable, folderValue.c_str()}}),
            linuxShop());
        // A try block is used because the message has to be examined. If no error comes,
        // ADD_FAILURE records that and the checks after the block still run; an error of another
        // type leaves the function and fails the test.
        try {
          config.ensureLocalDirectories();
          ADD_FAILURE() << "not refused";
        } catch (const PlainError& error) {
          // For the link row this expects "The receipts folder", a blank, the full path of the
          // shared folder and then " is a link to another folder."
          EXPECT_TRUE(error.message().startsWith(QString::fromLatin1(c.what) + QLatin1Char(' ') +
                                                 folder + c.problem))
              << error.message().toStdString();
          EXPECT_TRUE(error.message().endsWith(QStringLiteral("nothing was written there.")))
              << error.message().toStdString();
        }
        // In the receipts and backups rows the data folder itself is fit for use, so its absence
        // shows that all three folders are examined before the first one is made.
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("data"))).exists());
        // In the data rows the folder at fault exists already, so the sign of a write would be the
        // support folder inside it. For a link this looks through to the folder it leads to.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/support")));
      });
}

// Whoever may change a folder above the data, receipts or backups folder
// can swap that folder for their own: such a folder up the way stops the
// start as well, where a link leads too. A sticky folder (as /tmp is, where
// these tests' own folders lie) lets nobody move another's folder.
TEST(AppConfig, AFolderAboveThatOthersCouldChangeIsRefusedUnlessItIsSticky) {
  // The prepared state has three outcomes: no value passes the row over, an empty path means the
  // start must succeed, and any other path is the folder the refusal must name.
  struct Case {
    const char* name;
    const char* variable;
    const char* what;
    // Sets up the shop's folder "shop/<leaf>" and gives the path of the
    // folder expected in the refusal (empty: accepted); nothing when this
    // machine cannot set it up.
    std::function<std::optional<QString>(const testing::TempDataDir&)> prepare;
    QString problem;
  };
  // Sets the bits on shop, the direct parent of the folder the variable names, which does not
  // exist yet.
  const auto shopWithBits = [](int bits) {
    return [bits](const testing::TempDataDir& dir) -> std::optional<QString> {
      const QString shop = dir.makeDir(QStringLiteral("shop"));
      if (!testing::setPermissionBits(shop, bits)) return std::nullopt;
      return shop;
    };
  };
  // This test compares the whole message, so the sentence is given to its end. The advice differs
  // from the one for the folder itself: go-w takes away only the others' write permission, and
  // does not close a parent folder to readers.
  const QString openAbove = QStringLiteral(
      " may be changed by other users of this computer. Make it writable by its owner alone "
      "(chmod go-w) or choose another folder; nothing was written there.");
  // The last three rows are the accepted ones. They differ from the refused rows in a single
  // point, the sticky bit or who may write where the link leads, so a check that simply turned
  // away every link or every 0777 folder would fail here.
  forEachCase<Case>(
      {
          {"data under a folder everybody may write in", "VELMORANT_DATA_DIR", "data folder",
           shopWithBits(0777), openAbove},
          {"receipts under a folder the group may write in", "VELMORANT_RECEIPTS_DIR",
           "receipts folder", shopWithBits(0775), openAbove},
          {"backups two folders below one open to everybody", "VELMORANT_BACKUPS_DIR",
           "backups folder",
           [](const testing::TempDataDir& dir) -> std::optional<QString> {
             // The folder shop keeps its ordinary bits and the one above it is opened, so the
             // check has to go on past the direct parent: for shop/backups the folder at fault is
             // two steps up.
             dir.makeDir(QStringLiteral("shop"));
             if (!testing::setPermissionBits(dir.path(), 0777)) return std::nullopt;
             return dir.path();
           },
           openAbove},
          {"data through a link to a folder everybody may write in", "VELMORANT_DATA_DIR",
           "data folder",
           [](const testing::TempDataDir& dir) -> std::optional<QString> {
             // The link shop leads to elsewhere/open. The refusal has to name that real folder and
             // not the path through the link, since it is the real folder whose permissions need
             // changing.
             const QString open = dir.makeDir(QStringLiteral("elsewhere/open"));
             if (!testing::setPermissionBits(open, 0777)) return std::nullopt;
             QFile::link(open, dir.filePath(QStringLiteral("shop")));
             return open;
           },
           openAbove},
          {"data under another user's folder", "VELMORANT_DATA_DIR", "data folder",
           [](const testing::TempDataDir& dir) -> std::optional<QString> {
             // Only the superuser gives a folder away.
             const QString shop = dir.makeDir(QStringLiteral("shop"));
             // Without superuser rights the first half is already true, so chown is not tried and
             // the row is passed over.
             if (::geteuid() != 0 || ::chown(qPrintable(shop), 65534, 65534) != 0) {
               return std::nullopt;
             }
             return shop;
           },
           QStringLiteral(" belongs to another user of this computer. Choose a folder of your "
                          "own for the %1; nothing was written there.")},
          {"data under a sticky folder everybody may write in",
           "VELMORANT_DATA_DIR",
           "data folder",
           [](const testing::TempDataDir& dir) -> std::optional<QString> {
             // As the system's temporary folder is (Qt sets no sticky bit).
             const QString shop = dir.makeDir(QStringLiteral("shop"));
             // The leading 1 in 01777 is the sticky bit; the other digits alone would make this
             // the refused 0777 case.
             if (::chmod(qPrintable(shop), 01777) != 0) return std::nullopt;
             return QString();
           },
           {}},
          {"data through a link to a folder of the user's own",
           "VELMORANT_DATA_DIR",
           "data folder",
           [](const testing::TempDataDir& dir) -> std::optional<QString> {
             // The link and the folder behind it both belong to the user running the test, and
             // nobody else may write in that folder, so the way through it is accepted.
             QFile::link(dir.makeDir(QStringLiteral("elsewhere/own")),
                         dir.filePath(QStringLiteral("shop")));
             return QString();
           },
           {}},
          {"data through a link of the user's own in a sticky folder everybody may write in",
           "VELMORANT_DATA_DIR",
           "data folder",
           [](const testing::TempDataDir& dir) -> std::optional<QString> {
             // Here the sticky folder is the temporary folder itself, the one holding the link.
             // What matters in such a folder is who owns the link, and this one is the user's own.
             if (::chmod(qPrintable(dir.path()), 01777) != 0) return std::nullopt;
             QFile::link(dir.makeDir(QStringLiteral("elsewhere/own")),
                         dir.filePath(QStringLiteral("shop")));
             return QString();
           },
           {}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const testing::TempDataDir dir;
        const std::optional<QString> atFault = c.prepare(dir);
        // No value means the machine could not set the row up. An empty path is a value and goes
        // on to the accepted branch.
        if (!atFault) return;
        // Takes the first word, so "backups folder" gives "backups" and the folder tested is
        // shop/backups. The text in a row therefore has to start with the name of the folder.
        const QString leaf = QString::fromLatin1(c.what).section(QLatin1Char(' '), 0, 0);
        const QString folder = dir.filePath(QStringLiteral("shop/") + leaf);
        const std::string folderValue = folder.toStdString();
        // The data folder lies apart unless it is the one looked at.
        const testing::TempDataDir home;
        const std::string dataValue = home.filePath(QStringLiteral("data")).toStdString();
        const AppConfig config =
            AppConfig::fromEnvironment(environmentOf({{"VELMORANT_DATA_DIR", dataValue.c_str()},
                                                      {c.variable, folderValue.c_str()}}),
                                       linuxShop());
        // For an accepted row it is not enough that no error comes: the folder must also have been
        // made, through the link where there is one, and be private. The return keeps the refusal
        // checks below from running.
        if (atFault->isEmpty()) {
          ASSERT_NO_THROW(config.ensureLocalDirectories());
          EXPECT_EQ(testing::permissionBits(folder), 0700);
          return;
        }
        try {
          config.ensureLocalDirectories();
          ADD_FAILURE() << "not refused";
        } catch (const PlainError& error) {
          // The sentence is built from the row: folder at fault, folder it lies above, and the
          // ending. QString(c.problem) makes a copy because replace() changes the string in place
          // and the row is const; endings without %1 pass through unchanged.
          EXPECT_EQ(
              error.message(),
              QStringLiteral("The folder ") + *atFault + QStringLiteral(" above the ") +
                  QString::fromLatin1(c.what) +
                  QString(c.problem).replace(QStringLiteral("%1"), QString::fromLatin1(c.what)));
        }
        // The refusal must come before anything is made, both on the way at fault and in the
        // separate data folder.
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists(dataValue.c_str()));
      });
}

// Whoever owns a link on the way may point it elsewhere at any time, so that
// the shop's files land in a folder of their choosing: a link of another
// user stops the start, in a sticky folder (where anybody may make a part of
// the way not made yet), further up, or where a link of the user's own leads.
TEST(AppConfig, ALinkOnTheWayThatAnotherUserOwnsIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "Only the superuser can make a link that belongs to another user.";
  }
  // A row describes a way to a folder that passes through a link, and the user who is to own the
  // link at fault.
  struct Case {
    const char* name;
    const char* variable;
    const char* what;
    // Sets up the way to the folder "<dir>/<way>" through links leading to
    // the user's own folder "<dir>/own", the one at fault given to `owner`;
    // gives that link.
    const char* way;
    uid_t owner;
    std::function<QString(const testing::TempDataDir&, uid_t)> prepare;
  };
  // A link at `path` to `target`, given to `owner`.
  const auto link = [](const QString& target, const QString& path, uid_t owner) {
    // EXPECT is used because the function returns a value, and the ASSERT forms work only in
    // functions returning void. The target is stored as text, so a relative one is read from the
    // folder the link lies in.
    EXPECT_EQ(::symlink(qPrintable(target), qPrintable(path)), 0) << qPrintable(path);
    // lchown changes the owner of the link itself. Plain chown would follow it and give away the
    // folder it leads to, which is a different case with a different message.
    EXPECT_EQ(::lchown(qPrintable(path), owner, owner), 0) << qPrintable(path);
    return path;
  };
  const auto stickyFolder = [](const testing::TempDataDir& dir) {
    const QString sticky = dir.makeDir(QStringLiteral("sticky"));
    EXPECT_EQ(::chmod(qPrintable(sticky), 01777), 0);
    return sticky;
  };
  // The name the system gives the user, as the refusal names the owner.
  const auto ownerText = [](uid_t owner) {
    const passwd* entry = ::getpwuid(owner);
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name)
                            : QStringLiteral("user ") + QString::number(owner);
  };
  // In each row the folder that the links lead to belongs to the user running the test and is open
  // to nobody else, so the owner of one link is the sole reason to refuse. The functions capture
  // the helpers by reference, which holds because they run before this test returns.
  forEachCase<Case>(
      {
          {"data through another user's link in a sticky folder", "VELMORANT_DATA_DIR",
           "data folder", "sticky/shop/data", 65534,
           [&](const testing::TempDataDir& dir, uid_t owner) {
             return link(dir.filePath(QStringLiteral("own")),
                         stickyFolder(dir) + QStringLiteral("/shop"), owner);
           }},
          {"receipts through another user's link further up", "VELMORANT_RECEIPTS_DIR",
           "receipts folder", "mine/up/shop/receipts", 54321,
           [&](const testing::TempDataDir& dir, uid_t owner) {
             // Here the link lies in an ordinary folder and not a sticky one, and two parts of the
             // way, shop and receipts, come after it. Looking only at the direct parent would miss
             // it.
             return link(dir.filePath(QStringLiteral("own")),
                         dir.makeDir(QStringLiteral("mine")) + QStringLiteral("/up"), owner);
           }},
          {"backups through a link of the user's own leading through another user's",
           "VELMORANT_BACKUPS_DIR", "backups folder", "sticky/shop/backups", 65534,
           [&](const testing::TempDataDir& dir, uid_t owner) {
             const QString sticky = stickyFolder(dir);
             // The links form a chain: sticky/shop leads to relay beside it, and relay leads to
             // ../own, which from sticky is the folder own. The first link is the user's own and
             // passes, so each step must be examined and not just the first link or the final
             // folder.
             const QString relay =
                 link(QStringLiteral("../own"), sticky + QStringLiteral("/relay"), owner);
             link(QStringLiteral("relay"), sticky + QStringLiteral("/shop"), ::geteuid());
             return relay;
           }},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const testing::TempDataDir dir;
        // Made before the links so that they lead to a folder that exists. It also serves as the
        // witness at the end.
        const QString own = dir.makeDir(QStringLiteral("own"));
        const QString atFault = c.prepare(dir, c.owner);
        const QString folder = dir.filePath(QString::fromLatin1(c.way));
        const std::string folderValue = folder.toStdString();
        // The data folder lies apart unless it is the one looked at.
        const testing::TempDataDir home;
        const std::string dataValue = home.filePath(QStringLiteral("data")).toStdString();
        const AppConfig config =
            AppConfig::fromEnvironment(environmentOf({{"VELMORANT_DATA_DIR", dataValue.c_str()},
                                                      {c.variable, folderValue.c_str()}}),
                                       linuxShop());
        const QString what = QString::fromLatin1(c.what);
        try {
          config.ensureLocalDirectories();
          ADD_FAILURE() << "not refused";
        } catch (const PlainError& error) {
          // The message names the link, not the folder it leads to, and tells who owns it, so that
          // the user knows what to have removed.
          EXPECT_EQ(error.message(),
                    QStringLiteral("The link ") + atFault + QStringLiteral(" above the ") + what +
                        QStringLiteral(" belongs to another user of this computer (") +
                        ownerText(c.owner) +
                        QStringLiteral("), who may point it elsewhere at any time. Choose a "
                                       "folder of your own for the ") +
                        what +
                        QStringLiteral(" or have the link removed; nothing was written "
                                       "there."));
        }
        // Folders made through the links would appear here, so an empty list shows that the
        // refusal came first.
        EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_FALSE(QFileInfo::exists(dataValue.c_str()));
      });
}

// A folder in the program's own default place that others may write in (a
// release that made it with the default permissions) is made the user's
// alone, and the start goes on; a folder there that is a link is refused
// still.
TEST(AppConfig, TheProgramsOwnFoldersThatOthersMayWriteInAreMadePrivate) {
  const testing::TempDataDir dir;
  const AppPlatform platform{.windows = false,
                             .userDataLocation = dir.filePath(QStringLiteral("share")),
                             .documentsLocation = dir.filePath(QStringLiteral("Documents")),
                             .workingDirectory = dir.path()};
  // The mode staging keeps its files under testing, so these are the default folders the
  // configuration below resolves to.
  const QString mode = dir.filePath(QStringLiteral("share/Velmorant/testing"));
  // The empty name is the mode folder itself. The backups folder is left out on purpose of this
  // list: it is made during the start and checked with the others afterwards.
  for (const char* folder : {"", "/data", "/receipts"}) {
    const QString path = mode + QString::fromLatin1(folder);
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(testing::setPermissionBits(path, 0777));
  }
  // Set outright so that the umask of the machine does not decide what the check on this folder
  // finds later.
  ASSERT_TRUE(testing::setPermissionBits(dir.filePath(QStringLiteral("share")), 0755));
  const AppConfig config =
      AppConfig::fromEnvironment(environmentOf({{"VELMORANT_ENV", "staging"}}), platform);
  // Guards the test itself: if the defaults moved, the folders opened above would not be the ones
  // in use and the rest would prove nothing.
  ASSERT_EQ(config.resolvedDataDirectory(), mode + QStringLiteral("/data"));

  ASSERT_NO_THROW(config.ensureLocalDirectories());

  // The three folders opened to 0777 must have been narrowed, and the backups folder, made just
  // now, must be as private as they are.
  for (const char* folder : {"", "/data", "/receipts", "/backups"}) {
    EXPECT_EQ(testing::permissionBits(mode + QString::fromLatin1(folder)), 0700) << folder;
  }
  // The user's own data folder above it is not the program's to change.
  EXPECT_EQ(testing::permissionBits(dir.filePath(QStringLiteral("share"))), 0755);

  // The folder has to go first, since a link cannot be made under a name already in use.
  ASSERT_TRUE(QDir(mode + QStringLiteral("/backups")).removeRecursively());
  ASSERT_TRUE(
      QFile::link(dir.makeDir(QStringLiteral("elsewhere")), mode + QStringLiteral("/backups")));
  try {
    // A second call on the same configuration looks at the disk again, so a folder swapped for a
    // link since the first call is noticed. Narrowing the permissions would not help here, as a
    // link may lead anywhere.
    config.ensureLocalDirectories();
    ADD_FAILURE() << "not refused";
  } catch (const PlainError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("The backups folder ") + mode +
                                   QStringLiteral("/backups is a link to another folder. Choose "
                                                  "a real folder of your own for it; nothing was "
                                                  "written there."));
  }
}
#endif

TEST(AppConfig, ReadsVariablesByExactNameFirstThenInAnyLetterCase) {
  // The mode stands in for all variables, as its value shows which of two names was read.
  struct Case {
    const char* name;
    QProcessEnvironment environment;
    AppEnvironmentMode mode;
  };
  // A value is trimmed, its letter case is ignored and a dash is accepted between words, so "
  // Demo-Pilot " is the demo mode. An exact name hides the same name in other letters, but a blank
  // value does not: with "   " under the exact name, "stage" under the other one is used.
  forEachCase<Case>(
      {
          {"other letter case, mixed value, dash",
           environmentOf({{"Velmorant_Env", " Demo-Pilot "}}), AppEnvironmentMode::demoPilot},
          {"exact name wins", environmentOf({{"VELMORANT_ENV", "prod"}, {"velmorant_env", "demo"}}),
           AppEnvironmentMode::production},
          {"blank exact value counts as unset",
           environmentOf({{"VELMORANT_ENV", "   "}, {"velmorant_env", "stage"}}),
           AppEnvironmentMode::staging},
          {"blank everywhere gives the default", environmentOf({{"velmorant_env", " "}}),
           AppEnvironmentMode::production},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppConfig::fromEnvironment(c.environment, linuxShop()).environmentMode(), c.mode);
      });

  // A mode the program does not know is no development mode (which would
  // drop the https rule and allow sample data): the program refuses it.
  for (const char* value : {"qa", " Prodution ", "staging2"}) {
    SCOPED_TRACE(value);
    // The error comes from fromEnvironment itself, unlike a bad folder, which is reported only
    // when it is resolved.
    try {
      AppConfig::fromEnvironment(environmentOf({{"VELMORANT_ENV", value}}), linuxShop());
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      // The value is quoted back without its outer blanks but with its letters as typed, so "
      // Prodution " reads "(got Prodution)".
      EXPECT_EQ(error.displayText(),
                QStringLiteral("VELMORANT_ENV must be production, staging, demo or development "
                               "(got %1)")
                    .arg(QString::fromUtf8(value).trimmed()));
    }
  }
}

TEST(AppConfig, ModeNamesAreReadLeniently) {
  // One text goes to all three parsers, so a row also shows that a word meant for one setting
  // leaves the others at their defaults.
  struct Case {
    const char* text;
    std::optional<AppEnvironmentMode> environment;
    OnboardingMode onboarding;
    TenantOperatingMode tenant;
  };
  using E = AppEnvironmentMode;
  using O = OnboardingMode;
  using T = TenantOperatingMode;
  // Only the environment parser reports an unknown word, by giving no value, which lets the caller
  // refuse it. The other two fall back to offline first and single tenant, so "qa" is accepted by
  // both. The word "dev" is understood by two parsers at once.
  forEachCase<Case>(
      {
          {"staging", E::staging, O::offlineFirstSaas, T::singleTenant},
          {"Stage", E::staging, O::offlineFirstSaas, T::singleTenant},
          {" TESTING ", E::staging, O::offlineFirstSaas, T::singleTenant},
          {"test", E::staging, O::offlineFirstSaas, T::singleTenant},
          {"Demo", E::demoPilot, O::offlineFirstSaas, T::singleTenant},
          {"pilot", E::demoPilot, O::offlineFirstSaas, T::singleTenant},
          {"PROD", E::production, O::offlineFirstSaas, T::singleTenant},
          {"", std::nullopt, O::offlineFirstSaas, T::singleTenant},
          {"qa", std::nullopt, O::offlineFirstSaas, T::singleTenant},
          {"pre-provisioned", std::nullopt, O::preprovisionedSaas, T::singleTenant},
          {"strict_saas", std::nullopt, O::preprovisionedSaas, T::singleTenant},
          {"Local Development", E::localDevelopment, O::localDevelopment, T::singleTenant},
          {"dev", E::localDevelopment, O::localDevelopment, T::singleTenant},
          {"multi-shop", std::nullopt, O::offlineFirstSaas, T::multiTenant},
          {"Cloud", std::nullopt, O::offlineFirstSaas, T::saasTenant},
          {"saas_tenant", std::nullopt, O::offlineFirstSaas, T::saasTenant},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(parseAppEnvironmentMode(text), c.environment);
        EXPECT_EQ(parseOnboardingMode(text), c.onboarding);
        EXPECT_EQ(parseTenantOperatingMode(text), c.tenant);
      });
  EXPECT_EQ(tenantOperatingModeLabel(TenantOperatingMode::multiTenant), "Multi-tenant desktop");
  EXPECT_EQ(tenantOperatingModeLabel(TenantOperatingMode::saasTenant), "SaaS tenant");
  EXPECT_EQ(environmentLabel(AppEnvironmentMode::localDevelopment), "LOCAL DEV");
  EXPECT_EQ(environmentLabel(AppEnvironmentMode::staging), "STAGING");
  EXPECT_EQ(environmentLabel(AppEnvironmentMode::demoPilot), "DEMO PILOT");
}

TEST(AppConfig, SwitchesAndThePrinterPortFallBackOnMalformedValues) {
  struct Case {
    const char* printer;
    const char* port;
    bool useNetworkPrinter;
    int printerPort;
  };
  // Yes, on, 1 and true switch the printer on in any letter case and with blanks around them; "2"
  // and "off" do not. A port must be a whole number from end to end: "91.5" gives the default
  // 9100, not 91.
  forEachCase<Case>(
      {
          {"Yes", "9200", true, 9200},
          {" on ", " 9101 ", true, 9101},
          {"1", "letters", true, 9100},
          {"TRUE", "91.5", true, 9100},
          {"2", "", false, 9100},
          {"off", "-", false, 9100},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.printer);
        const AppConfig config =
            AppConfig::fromEnvironment(environmentOf({{"VELMORANT_USE_NETWORK_PRINTER", c.printer},
                                                      {"VELMORANT_PRINTER_PORT", c.port}}),
                                       linuxShop());
        EXPECT_EQ(config.useNetworkPrinter, c.useNetworkPrinter);
        EXPECT_EQ(config.printerPort, c.printerPort);
      });
}

TEST(AppConfig, SampleDataAndCloudProvisioningDependOnTheModes) {
  struct Case {
    const char* name;
    // An initializer_list does not own its pairs, it points to an array elsewhere. The arrays
    // written in the table below last for the call, so a row must not be kept for use after it.
    Variables variables;
    bool sampleData;
    bool offlineFirst;
    bool provisioning;
  };
  // Sample data needs both its switch and a mode other than production, and the first row is
  // production by default. Cloud provisioning needs its switch and an onboarding mode that allows
  // working offline first, which local development does and pre-provisioned does not.
  forEachCase<Case>(
      {
          {"nothing set", {}, false, true, false},
          {"sample data in staging",
           {{"VELMORANT_ENV", "staging"}, {"VELMORANT_ENABLE_SAMPLE_DATA", "yes"}},
           true,
           true,
           false},
          {"sample data never in production",
           {{"VELMORANT_ENV", "production"}, {"VELMORANT_ENABLE_SAMPLE_DATA", "1"}},
           false,
           true,
           false},
          {"provisioning offline first",
           {{"VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING", "true"}},
           false,
           true,
           true},
          {"provisioning in local development",
           {{"VELMORANT_ONBOARDING_MODE", "local"},
            {"VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING", "on"}},
           false,
           true,
           true},
          {"no provisioning when pre-provisioned",
           {{"VELMORANT_ONBOARDING_MODE", "preprovisioned"},
            {"VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING", "on"}},
           false,
           false,
           false},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const AppConfig config =
            AppConfig::fromEnvironment(environmentOf(c.variables), linuxShop());
        // The method is asked, not the enableSampleData field, because the answer combines the
        // switch with the mode.
        EXPECT_EQ(config.allowsSampleData(), c.sampleData);
        EXPECT_EQ(config.allowsOfflineFirstOnboarding(), c.offlineFirst);
        EXPECT_EQ(config.cloudTenantProvisioningCanRun(), c.provisioning);
      });
}

TEST(AppConfig, ExpandsTheFourPlaceholdersAndRefusesEveryOther) {
  struct Case {
    const char* name;
    QProcessEnvironment environment;
    QString path;
    QString expected;  // or the state error's message
    // Tells which branch a row must take. Without it, a row expecting an error could not be told
    // from one whose expected path happens to be wrong.
    bool fails;
  };
  QProcessEnvironment documents = windowsUser();
  documents.insert(QStringLiteral("DOCUMENTS"), QStringLiteral(R"(E:\Docs)"));
  // The name is still one the program knows but has no value now, which must be an error: an empty
  // replacement would turn %LOCALAPPDATA%\x into \x, a path at the root of the drive.
  QProcessEnvironment noLocalAppData = windowsUser();
  noLocalAppData.remove(QStringLiteral("LOCALAPPDATA"));
  const QString unsupported = QStringLiteral(
      "Configured path contains unsupported or unavailable Windows environment variable ");
  // Names between percent signs are matched without regard to blanks or letter case, so "%
  // localappdata %" expands. The error repeats the name trimmed but in its own letters: "%Temp %"
  // becomes "%Temp%". Percent signs must come in pairs; in "%USERPROFILE%\100%" the first two form
  // a placeholder and the third is left over, so the whole path is refused.
  forEachCase<Case>(
      {
          {"plain path", windowsUser(), QStringLiteral(R"(  D:\Shop  )"),
           QStringLiteral(R"(D:\Shop)"), false},
          {"empty", windowsUser(), QStringLiteral("   "), QString(), false},
          {"two placeholders", windowsUser(), QStringLiteral(R"(%LOCALAPPDATA%\x\%UserProfile%)"),
           QStringLiteral(R"(C:\Users\ama\AppData\Local\x\C:\Users\ama)"), false},
          {"token with blanks", windowsUser(), QStringLiteral(R"(% localappdata %\V)"),
           QStringLiteral(R"(C:\Users\ama\AppData\Local\V)"), false},
          {"documents from the profile", windowsUser(),
           QStringLiteral(R"(%documents%\Velmorant\b)"),
           QStringLiteral(R"(C:\Users\ama\Documents\Velmorant\b)"), false},
          {"documents variable", documents, QStringLiteral(R"(%DOCUMENTS%\b)"),
           QStringLiteral(R"(E:\Docs\b)"), false},
          {"other variable", windowsUser(), QStringLiteral(R"(%Temp %\x)"),
           unsupported + QStringLiteral("%Temp%."), true},
          {"known but unset", noLocalAppData, QStringLiteral(R"(%LOCALAPPDATA%\x)"),
           unsupported + QStringLiteral("%LOCALAPPDATA%."), true},
          {"one percent sign", windowsUser(), QStringLiteral(R"(%LOCALAPPDATA\x)"),
           QStringLiteral(
               "Configured path contains an invalid Windows environment variable placeholder."),
           true},
          {"a stray percent after a placeholder", windowsUser(),
           QStringLiteral(R"(%USERPROFILE%\100%)"),
           QStringLiteral(
               "Configured path contains an invalid Windows environment variable placeholder."),
           true},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        try {
          const QString expanded =
              AppConfig::expandConfiguredPath(c.path, c.environment, windowsShop());
          // Reached only when no error was thrown. In a row that should fail, this prints the path
          // that came out instead.
          EXPECT_FALSE(c.fails) << expanded.toStdString();
          EXPECT_EQ(expanded, c.expected);
        } catch (const StateError& error) {
          EXPECT_TRUE(c.fails);
          EXPECT_EQ(error.message(), c.expected);
        }
      });
}

TEST(AppConfig, ABadDataFolderStopsEveryFolderThatDependsOnIt) {
  // Reading the settings does not throw, though the placeholder is not one the program expands.
  // The error comes from each call that needs the data folder.
  const AppConfig config = windowsConfig({{"VELMORANT_DATA_DIR", R"(%PROGRAMDATA%\Velmorant)"}});
  EXPECT_THROW(config.resolvedDataDirectory(), StateError);
  // No backups folder is named, so it is derived from the data folder and fails with it instead of
  // falling back to a default place.
  EXPECT_THROW(config.resolvedBackupDirectory(), StateError);
  EXPECT_THROW(config.crashLogPath(), StateError);
  EXPECT_THROW(config.ensureLocalDirectories(), StateError);
}

TEST(AppConfig, CreatesTheLocalFoldersWithTheirParents) {
  const testing::TempDataDir dir;
  // All locations point into the temporary folder, so the defaults can be made on disk without
  // touching the real user's folders.
  const AppConfig config = AppConfig::fromEnvironment(
      environmentOf({{"VELMORANT_DATA_DIR", ""}, {"VELMORANT_ENV", "staging"}}),
      {.windows = false,
       .userDataLocation = dir.filePath(QStringLiteral("share")),
       .documentsLocation = dir.filePath(QStringLiteral("Documents")),
       .workingDirectory = dir.path()});
  config.ensureLocalDirectories();
  const QString root = dir.filePath(QStringLiteral("share/Velmorant/testing/"));
  // None of the parents exists beforehand, so share, Velmorant and testing have to be made on the
  // way, along with the two folders nested inside data and backups.
  for (const char* folder :
       {"data", "receipts", "backups", "data/support", "backups/support_exports"}) {
    EXPECT_TRUE(QDir(root + QString::fromLatin1(folder)).exists()) << folder;
  }
  // The mode must be settled before any folder is made, or the production folder would appear as
  // well.
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("share/Velmorant/production"))).exists());
}

TEST(AppConfig, TerminalIdentityIsCheckedOnlyForPreprovisionedShops) {
  struct Case {
    const char* name;
    Variables variables;
    bool blocked;
  };
  // The array behind this list lives as long as realIds does, because the list is initialized
  // straight from the braces. The row that copies realIds points to the same array.
  const Variables realIds = {{"VELMORANT_ONBOARDING_MODE", "preprovisioned_saas"},
                             {"VELMORANT_TENANT_ID", "tenant_1"},
                             {"VELMORANT_STORE_ID", "store_1"},
                             {"VELMORANT_BRANCH_ID", "branch_1"},
                             {"VELMORANT_DEVICE_ID", "device_1"}};
  // A single bad id is enough to block: the tenant_demo row has three real ids beside it, and so
  // does the last row. The words preprovisioned, preprovisioned_saas and strictsaas all select the
  // mode that is checked.
  forEachCase<Case>(
      {
          {"offline first with placeholders", {}, false},
          {"pre-provisioned with placeholders",
           {{"VELMORANT_ONBOARDING_MODE", "preprovisioned"}},
           true},
          {"pre-provisioned with real ids", realIds, false},
          {"pre-provisioned with a demo tenant",
           {{"VELMORANT_ONBOARDING_MODE", "preprovisioned_saas"},
            {"VELMORANT_TENANT_ID", "tenant_demo"},
            {"VELMORANT_STORE_ID", "store_1"},
            {"VELMORANT_BRANCH_ID", "branch_1"},
            {"VELMORANT_DEVICE_ID", "device_1"}},
           true},
          {"pre-provisioned with a placeholder device",
           {{"VELMORANT_ONBOARDING_MODE", "strictsaas"},
            {"VELMORANT_TENANT_ID", "tenant_1"},
            {"VELMORANT_STORE_ID", "store_1"},
            {"VELMORANT_BRANCH_ID", "branch_1"},
            {"VELMORANT_DEVICE_ID", "my_replace_me_device"}},
           true},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto blocker = AppConfig::fromEnvironment(environmentOf(c.variables), linuxShop())
                                 .terminalIdentityBlocker();
        EXPECT_EQ(blocker.has_value(), c.blocked);
        // Rows that are not blocked hold no message, and reading an empty optional would be
        // undefined behaviour.
        if (blocker) {
          EXPECT_EQ(
              *blocker,
              "Terminal identity is not ready. Use the in-app setup flow or contact support for "
              "a prepared installer before live use.");
        }
      });
  // A missing or blank id counts as a placeholder. Demo ids are compared as a whole in any letter
  // case, so Device_Demo is one and device_demo_2 is not, whereas replace_me is found even in the
  // middle, as in my_replace_me_device above.
  EXPECT_TRUE(AppConfig::isPlaceholderIdentityValue(std::nullopt));
  EXPECT_TRUE(AppConfig::isPlaceholderIdentityValue(QStringLiteral(" ")));
  EXPECT_TRUE(AppConfig::isPlaceholderIdentityValue(QStringLiteral("Device_Demo")));
  EXPECT_FALSE(AppConfig::isPlaceholderIdentityValue(QStringLiteral("device_demo_2")));
}

TEST(AppConfig, PathsJoinWithTheCallersSeparatorUnlessOneIsThere) {
  // The last argument asks for a backslash, but it is used only if the first part does not already
  // end in a separator. That is why "/srv/" keeps its slash even with the Windows choice. For "E:"
  // the backslash matters: "E:b" would mean a file in the current folder of that drive.
  EXPECT_EQ(AppConfig::joinPath(QStringLiteral(R"(E:\)"), QStringLiteral("b"), true), R"(E:\b)");
  EXPECT_EQ(AppConfig::joinPath(QStringLiteral("/srv/"), QStringLiteral("b"), true), "/srv/b");
  EXPECT_EQ(AppConfig::joinPath(QStringLiteral("E:"), QStringLiteral("b"), true), R"(E:\b)");
  EXPECT_EQ(AppConfig::joinPath(QStringLiteral("/srv"), QStringLiteral("b"), false), "/srv/b");
}

TEST(AppConfig, TheProcessConfigurationIsReadOnce) {
  // The addresses are compared because equal contents would not tell one shared object from two
  // built alike.
  EXPECT_EQ(&AppConfig::current(), &AppConfig::current());
}

}  // namespace
}  // namespace velmorant
