/*
 * Drives the desktop updater through check, download and apply against a local HTTPS release feed,
 * and pins the PowerShell script that finishes an update. A fixture builds the updater from a
 * configuration and an options struct that a test may tune, with a recording process runner and
 * program exit, so no installer starts and the test process survives. The order matters: a check
 * must make an offer before a download, and a download must stage the package before an apply.
 * Tests then read the updater's phase and messages, the feed's request list and the files on disk,
 * so both results and side effects are covered.
 */
#include "services/app_updater_service.h"
#include "services/desktop_update_status.h"
#include "services/desktop_updater_script.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"

#include "support/fixed_clock.h"
#include "support/recording_process_runner.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"
#include "support/test_release_feed.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::FeedRouteSwitches;
using testing::forEachCase;
using testing::RecordingProcessRunner;
using testing::TestReleaseFeed;

const QString kStableChannel = QStringLiteral("stable");
// Quite different causes share this text: a rejected manifest, a broken body, a refused redirect
// and an untrusted certificate. Tests that need to tell causes apart must look at more than the
// message, for example at the feed's request list.
const QString kCheckFailed = QStringLiteral(
    "Update check failed. Velmorant can continue offline; check the network or install "
    "manually.");

// The version goes in unchanged, so 0.0.1+7 gives Velmorant_Setup_0.0.1+7.exe. The ending matters,
// because the update script throws for a package whose extension is not .exe.
QString packageName(const QString& version) {
  return QStringLiteral("Velmorant_Setup_") + version + QStringLiteral(".exe");
}

// Fills the buffer with a fixed pattern, so two calls with the same size give equal bytes and
// equal hashes, and a test can rebuild the expected content instead of keeping it. The i / 7 term
// stops the pattern from simply repeating after 256 bytes. Bytes 0 and 1 are 0x00 and 0x1f, which
// the tests that alter the start of a package rely on being changed.
QByteArray packageBytes(qsizetype size = 96 * 1024) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 7) & 0xff);
  return bytes;
}

// Creates missing parent folders first, since a test may write a status file before anything has
// made the data folder. A failed ASSERT_TRUE only leaves this helper: the test is marked as
// failed, but its body goes on running.
void overwrite(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// toHex gives lower-case digits, and the updater's integrity messages are compared with this text
// character by character.
QString sha256Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A production terminal whose folders, temporary folder and executable all
// have a single quote, a dollar sign and a backtick in their paths.
class Updater : public ::testing::Test {
 protected:
  // The initializers call dir, so dir has to stay declared above these three strings. The
  // temporary folder is made here with makeDir, while root and executable are only paths built
  // with filePath.
  Updater()
      : root(dir.filePath(QStringLiteral("shop's $data `x"))),
        temporary(dir.makeDir(QStringLiteral("tmp 'a' $b `c"))),
        executable(dir.filePath(QStringLiteral("Velmorant's $app `1.exe"))) {}

  // The extra pairs are inserted last and replace a default of the same name: passing
  // VELMORANT_ENV as staging overrides production. Both data and backups lie under root, which is
  // why tests can spell out the expected paths themselves.
  AppConfig config(std::initializer_list<std::pair<const char*, QString>> extra = {}) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VELMORANT_ENV"), QStringLiteral("production"));
    environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("VELMORANT_BACKUPS_DIR"), root + QStringLiteral("/backups"));
    for (const auto& [name, value] : extra) environment.insert(QString::fromLatin1(name), value);
    return AppConfig::fromEnvironment(environment, {.windows = false,
                                                    .userDataLocation = root,
                                                    .documentsLocation = root,
                                                    .workingDirectory = root});
  }

  // Points the updater at the fixture's feed instead of the addresses that
  // AppUpdaterOptions::forConfig would choose. Both update hosts are the feed's host, so staging
  // and production modes can work with the same server.
  AppUpdaterOptions options() const {
    AppUpdaterOptions options;
    options.manifestUrl = feed.manifestUrl(kStableChannel);
    options.updateHosts = {TestReleaseFeed::host(), TestReleaseFeed::host()};
    // The feed's certificate is accepted only through this configuration; the certificate test
    // swaps in Qt's default one and the check then fails.
    options.tlsConfiguration = TestReleaseFeed::trustingClientConfiguration();
    options.temporaryDirectory = temporary;
    options.executablePath = executable;
    // The tests start each check themselves; the automatic first one would
    // come at a moment that depends on the machine's speed.
    options.firstCheckDelay = std::chrono::hours(1);
    return options;
  }

  // The tune function runs on a full set of options just before construction, so a test changes
  // one setting and keeps the rest. It must happen here because the constructor already acts on
  // the options, for instance by rejecting a plain HTTP manifest address. The runner and exit
  // recorder are fixture members, which lets the test read them after the updater has acted.
  std::unique_ptr<AppUpdaterService> makeUpdater(
      const AppConfig& appConfig, const std::function<void(AppUpdaterOptions&)>& tune = {}) {
    AppUpdaterOptions chosen = options();
    if (tune) tune(chosen);
    return std::make_unique<AppUpdaterService>(appConfig, chosen, runner, programExit);
  }
  // Uses the default production configuration, for tests that change only options or nothing at
  // all.
  std::unique_ptr<AppUpdaterService> makeUpdater(
      const std::function<void(AppUpdaterOptions&)>& tune = {}) {
    return makeUpdater(config(), tune);
  }

  // Publishes a version with its package on the stable channel.
  void publish(const QString& version, const QByteArray& bytes = packageBytes(),
               int rolloutPercent = 100) {
    // The package is stored before its manifest is built, as in the other tests that call
    // validManifest, because that call receives the package's name but not its bytes. Publishing
    // again replaces the channel's manifest, which is how a test moves the feed from 0.0.2 to
    // 0.0.3.
    feed.setPackage(kStableChannel, packageName(version), bytes);
    feed.setManifest(kStableChannel,
                     feed.validManifest(kStableChannel, version, packageName(version), rolloutPercent));
  }

  // waitFor runs an event loop until the coroutine ends, so timers and network events keep being
  // handled and the phase is final when the helper returns.
  static void check(AppUpdaterService& updater) { QCoro::waitFor(updater.checkForUpdate()); }
  static void download(AppUpdaterService& updater) { QCoro::waitFor(updater.downloadAndStage()); }
  static void apply(AppUpdaterService& updater) { QCoro::waitFor(updater.applyUpdate()); }

  // Every file left in the download folders.
  QStringList downloadedFiles() const {
    // Gives entries as folder/file and adds nothing for a folder without files. An empty result
    // therefore means that no file is left, not that no folder is left.
    QStringList files;
    const QDir tmp(temporary);
    for (const QString& folder : tmp.entryList({QStringLiteral("velmorant_upd_*")}, QDir::Dirs)) {
      for (const QString& file : QDir(tmp.filePath(folder)).entryList(QDir::Files)) {
        files << folder + QLatin1Char('/') + file;
      }
    }
    return files;
  }

  // The store is closed again when the function returns, leaving a database file for apply to back
  // up. The path matches VELMORANT_DATA_DIR in config(); a test that skips this call gets the
  // refusal for a missing backup source.
  void createDatabase() { SqliteLocalStore store(root + QStringLiteral("/data/velmorant.db")); }

  // Declared first and so destroyed last, after the members whose paths lie inside it.
  testing::TempDataDir dir;
  // Nothing in the fixture passes this on, yet the status file's startedAt and installedAt are
  // expected to show exactly this time, written with milliseconds as 09:00:00.000Z.
  testing::FixedClock clock{QStringLiteral("2026-03-03T09:00:00Z")};
  TestReleaseFeed feed;
  RecordingProcessRunner runner;
  testing::RecordingProgramExit programExit;
  QString root;
  QString temporary;
  QString executable;
};

// The three parts are compared as numbers: 0.0.10 beats 0.0.9, though as text "10" sorts before
// "9". What follows a plus sign is ignored, so 0.0.1+7 is not newer than 0.0.1. If either side is
// not exactly three numbers the answer is false, so a malformed version is never offered.
TEST(UpdaterVersions, OnlyTheThreeNumbersCount) {
  struct Case {
    const char* version;
    const char* current;
    bool newer;
  };
  forEachCase<Case>(
      {
          {"0.0.1+7", "0.0.1", false},
          {"0.0.1", "0.0.1", false},
          {"0.1.0", "0.0.1", true},
          {"0.0.10", "0.0.9", true},
          {"0.0.9", "0.0.10", false},
          {"1.0.0+1", "0.9.9+99", true},
          {"0.0.0", "0.0.1", false},
          {"1.0", "0.0.1", false},
          {"1.0.0.0", "0.0.1", false},
          {"a.b.c", "0.0.1", false},
          {"0.0.2", "bad", false},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(AppUpdaterService::isNewerVersion(QString::fromLatin1(c.version),
                                                    QString::fromLatin1(c.current)),
                  c.newer);
      });
  // With one argument the comparison is against the running program's own version, which the user
  // agent and status file tests show as 0.0.1.
  EXPECT_TRUE(AppUpdaterService::isNewerVersion(QStringLiteral("0.0.2")));
}

// The bucket is the XOR of the id's character codes, and a device is inside when bucket % 100 is
// below the percentage. For "A" the bucket is 65, so 65 percent leaves it out and 66 lets it in.
// For "~~~" it is 126 ^ 126 ^ 126 = 126, which reduces to 26, so 27 percent is the first that
// includes it. Zero percent includes no device and 100 includes every one, since the remainder is
// at most 99.
TEST_F(Updater, RolloutBucketsComeFromTheDeviceId) {
  struct Case {
    const char* deviceId;
    int bucket;
    int percent;
    bool inside;
  };
  forEachCase<Case>(
      {
          {"AA", 0, 1, true},   // "A" xor "A"
          {"A", 65, 1, false},  // 65 % 100
          {"A", 65, 65, false},
          {"A", 65, 66, true},
          {"A", 65, 0, false},
          {"A", 65, 100, true},
          {"device-7", AppUpdaterService::rolloutBucket(QStringLiteral("device-7")), 100, true},
          {"~~~", 126, 27, true},  // 126 % 100 = 26
          {"~~~", 126, 26, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.deviceId);
        const QString deviceId = QString::fromLatin1(c.deviceId);
        EXPECT_EQ(AppUpdaterService::rolloutBucket(deviceId), c.bucket);
        EXPECT_EQ(AppUpdaterService::rolloutBucket(deviceId),
                  AppUpdaterService::rolloutBucket(deviceId));
        // The id travels through the configuration here, which also shows that isInRollout uses
        // the configured device id rather than one passed in.
        const auto updater = makeUpdater(config({{"VELMORANT_DEVICE_ID", deviceId}}));
        EXPECT_EQ(updater->isInRollout(c.percent), c.inside);
      });
}

// An unsuitable manifest is a normal outcome: the phase returns to idle with no error, so the user
// sees nothing alarming. The rows reject one by one an equal version, a foreign channel and a
// rollout that leaves the device out.
TEST_F(Updater, CheckOffersOnlyANewerVersionOfItsChannelInsideTheRollout) {
  struct Case {
    const char* name;
    QString version;
    QString channel;
    int rollout;
    UpdaterPhase phase;
    QString label;
  };
  forEachCase<Case>(
      {
          {"newer", QStringLiteral("0.0.2"), kStableChannel, 100, UpdaterPhase::updateAvailable,
           QStringLiteral("Update 0.0.2 available")},
          {"numeric order", QStringLiteral("0.0.10"), kStableChannel, 100, UpdaterPhase::updateAvailable,
           QStringLiteral("Update 0.0.10 available")},
          {"only a new build", QStringLiteral("0.0.1+7"), kStableChannel, 100, UpdaterPhase::idle,
           QStringLiteral("No update pending")},
          {"other channel", QStringLiteral("0.0.2"), QStringLiteral("testing"), 100,
           UpdaterPhase::idle, QStringLiteral("No update pending")},
          {"outside the rollout", QStringLiteral("0.0.2"), kStableChannel, 1, UpdaterPhase::idle,
           QStringLiteral("No update pending")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        feed.setPackage(c.channel, packageName(c.version), packageBytes(16));
        // Whatever the channel, the manifest is served at this terminal's address.
        feed.setManifest(
            kStableChannel, feed.validManifest(c.channel, c.version, packageName(c.version), c.rollout));
        // Device "A" has bucket 65, so the row with a rollout of 1 percent excludes it while the
        // rows with 100 percent include it.
        const auto updater = makeUpdater(config({{"VELMORANT_DEVICE_ID", QStringLiteral("A")}}));
        QSignalSpy changes(updater.get(), &AppUpdaterService::changed);
        check(*updater);
        EXPECT_EQ(updater->phase(), c.phase);
        EXPECT_EQ(updater->updateStatusLabel(), c.label);
        // The offer must exist exactly when the phase says so; a rejected manifest may not be left
        // behind as an offer.
        EXPECT_EQ(updater->offeredManifest().has_value(), c.phase == UpdaterPhase::updateAvailable);
        EXPECT_FALSE(updater->errorMessage());
        EXPECT_GE(changes.count(), 2);  // checking, then the outcome
      });
  ASSERT_FALSE(feed.requests().empty());
  EXPECT_EQ(feed.requests().back().path, TestReleaseFeed::manifestPath(kStableChannel));
  // The user agent carries the running version, 0.0.1, not the version on offer.
  EXPECT_EQ(feed.requests().back().userAgent, "Velmorant-Desktop/0.0.1 updater/1");
}

// Splits feed trouble in two. A missing manifest or an HTTP 503 counts as nothing to offer and
// stays idle without an error, while a body that arrives but is broken, cut short or unacceptable
// puts the updater in the error phase.
TEST_F(Updater, AManifestThatIsNotThereLeavesIdleAndABadOneFailsTheCheck) {
  struct Case {
    const char* name;
    std::function<void(TestReleaseFeed&)> serve;
    UpdaterPhase phase;
    std::optional<QString> error;
  };
  forEachCase<Case>(
      {
          {"no manifest", [](TestReleaseFeed&) {}, UpdaterPhase::idle, std::nullopt},
          {"server error",
           [](TestReleaseFeed& f) { f.setManifestSwitches(kStableChannel, {.status = 503}); },
           UpdaterPhase::idle, std::nullopt},
          {"token in the notes",
           [](TestReleaseFeed& f) {
             f.setPackage(kStableChannel, packageName(QStringLiteral("0.0.2")), packageBytes(16));
             JsonMap manifest = f.validManifest(kStableChannel, QStringLiteral("0.0.2"),
                                                packageName(QStringLiteral("0.0.2")));
             // The rest of this manifest is valid, so the word Token in the notes is the one thing
             // that can fail the check.
             manifest["notes"] = "Refreshes the sync Token.";
             f.setManifest(kStableChannel, manifest);
           },
           UpdaterPhase::error, kCheckFailed},
          {"not UTF-8",
           [](TestReleaseFeed& f) {
             // The byte 0xff never occurs in UTF-8, so the text cannot be decoded even though its
             // JSON structure looks complete.
             f.setManifestBody(kStableChannel, QByteArray("{\"notes\":\"\xff\"}"));
           },
           UpdaterPhase::error, kCheckFailed},
          {"not JSON", [](TestReleaseFeed& f) { f.setManifestBody(kStableChannel, "<html>"); },
           UpdaterPhase::error, kCheckFailed},
          {"stalled body",
           [](TestReleaseFeed& f) {
             f.setManifestBody(kStableChannel, "{\"channel\":\"stable\"}");
             // Only 5 of the 20 bytes are sent and then the connection goes quiet, so nothing but
             // the body timeout can end this check.
             f.setManifestSwitches(kStableChannel, {.stallAfterBytes = 5});
           },
           UpdaterPhase::error, kCheckFailed},
          {"body shorter than declared",
           [](TestReleaseFeed& f) {
             f.setManifestBody(kStableChannel, "{}");
             // Two bytes arrive where 400 were announced. The "{}" that did arrive would parse as
             // JSON.
             f.setManifestSwitches(kStableChannel, {.declaredLength = 400});
           },
           UpdaterPhase::error, kCheckFailed},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // A new feed for each row keeps switches such as the 503 status or the stall from leaking
        // into the next one.
        TestReleaseFeed local;
        c.serve(local);
        const auto updater = makeUpdater([&](AppUpdaterOptions& o) {
          o.manifestUrl = local.manifestUrl(kStableChannel);
          // Shortened so that the stalled row fails after 300 ms rather than after the normal
          // timeout.
          o.manifestTimeouts.body = 300ms;
        });
        check(*updater);
        EXPECT_EQ(updater->phase(), c.phase);
        EXPECT_EQ(updater->errorMessage(), c.error);
        EXPECT_EQ(updater->updateStatusLabel(),
                  c.error.value_or(QStringLiteral("No update pending")));
      });
}

// A redirect is followed only within the feed's own host over HTTPS; the
// feed's certificate is good for "localhost" too, so only the rule keeps
// the updater from following a redirect there.
TEST_F(Updater, RedirectsAreFollowedOnlyToTheFeedsOwnHttpsHost) {
  struct Case {
    const char* name;
    std::function<QString(const TestReleaseFeed&)> location;
    bool followed;
  };
  const QString moved = TestReleaseFeed::manifestPath(QStringLiteral("moved"));
  // A second server on its own port. It publishes nothing, because the point is that its request
  // list stays empty to the end of the table.
  TestReleaseFeed elsewhere;
  forEachCase<Case>(
      {
          {"same host, another path",
           [&](const TestReleaseFeed& f) { return f.url(moved).toString(); }, true},
          {"a relative path", [&](const TestReleaseFeed&) { return moved; }, true},
          {"another host name for the same server",
           [&](const TestReleaseFeed& f) {
             // Reaches the same server under another name. If the updater followed it, the request
             // would appear in this feed's list and the offer would succeed, so the row isolates
             // the host rule.
             return QStringLiteral("https://localhost:%1%2").arg(f.port()).arg(moved);
           },
           false},
          {"plain http",
           [&](const TestReleaseFeed& f) {
             return QStringLiteral("http://127.0.0.1:%1%2").arg(f.port()).arg(moved);
           },
           false},
          {"another port", [&](const TestReleaseFeed&) { return elsewhere.url(moved).toString(); },
           false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        TestReleaseFeed local;
        local.setPackage(kStableChannel, packageName("0.0.2"), packageBytes(16));
        // Stored under the "moved" path but describing the stable channel, so that following the
        // redirect ends in a real offer instead of a channel mismatch.
        local.setManifest(
            QStringLiteral("moved"),
            local.validManifest(kStableChannel, QStringLiteral("0.0.2"), packageName("0.0.2")));
        local.setManifestSwitches(kStableChannel, {.status = 302, .redirectTo = c.location(local)});
        const auto updater =
            makeUpdater([&](AppUpdaterOptions& o) { o.manifestUrl = local.manifestUrl(kStableChannel); });
        check(*updater);
        std::vector<QString> paths;
        // The recorded paths show when a redirect is refused: two entries if it was followed, but
        // a single one if not, so the updater stopped before asking for the target.
        for (const auto& request : local.requests()) paths.push_back(request.path);
        if (c.followed) {
          EXPECT_EQ(updater->phase(), UpdaterPhase::updateAvailable);
          EXPECT_EQ(paths, (std::vector<QString>{TestReleaseFeed::manifestPath(kStableChannel), moved}));
        } else {
          EXPECT_EQ(updater->phase(), UpdaterPhase::error);
          EXPECT_EQ(updater->errorMessage(), kCheckFailed);
          EXPECT_EQ(paths, std::vector<QString>{TestReleaseFeed::manifestPath(kStableChannel)});
        }
      });
  EXPECT_TRUE(elsewhere.requests().empty());

  // The package likewise: a redirect to another host ends the download.
  publish(QStringLiteral("0.0.2"));
  feed.setPackageSwitches(
      kStableChannel, packageName("0.0.2"),
      {.status = 302,
       .redirectTo = QStringLiteral("https://localhost:%1%2")
                         .arg(feed.port())
                         .arg(TestReleaseFeed::packagePath(kStableChannel, packageName("0.0.2")))});
  const auto updater = makeUpdater();
  check(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::updateAvailable);
  download(*updater);
  EXPECT_EQ(updater->phase(), UpdaterPhase::error);
  // A redirected download has its own message, unlike a redirected check, which reports the
  // general failure.
  EXPECT_EQ(updater->errorMessage(),
            QStringLiteral("The update server redirected to another address."));
  EXPECT_TRUE(downloadedFiles().isEmpty());
}

// A release manifest is small: a body above 1 MiB, declared or sent without
// a length, is refused with its own message before it is read whole.
TEST_F(Updater, AManifestAboveOneMiBFailsTheCheckWithItsOwnMessage) {
  const QString tooLarge = QStringLiteral(
      "Update check failed: the release manifest is larger than 1 MiB. Velmorant can continue "
      "offline; install updates manually.");
  // The padding alone is 1,048,576 bytes and the JSON around it adds 31, so the body is just past
  // the limit. It is well-formed JSON, so a parse error cannot be what stops it.
  QByteArray padded = "{\"channel\":\"stable\",\"notes\":\"";
  padded += QByteArray(1024 * 1024, 'x');
  padded += "\"}";
  // The first row announces the length, so the size can be judged from the header. The second
  // leaves it out, and the updater has to count the bytes as they come.
  forEachCase<FeedRouteSwitches>({{}, {.omitLength = true}}, [&](const FeedRouteSwitches& c) {
    TestReleaseFeed local;
    local.setManifestBody(kStableChannel, padded);
    local.setManifestSwitches(kStableChannel, c);
    const auto updater =
        makeUpdater([&](AppUpdaterOptions& o) { o.manifestUrl = local.manifestUrl(kStableChannel); });
    check(*updater);
    EXPECT_EQ(updater->phase(), UpdaterPhase::error);
    EXPECT_EQ(updater->errorMessage(), tooLarge);
  });
}

// The published release is good and only the TLS configuration differs, so the failure must come
// from certificate verification.
TEST_F(Updater, VerifiesTheFeedsCertificate) {
  publish(QStringLiteral("0.0.2"));
  const auto updater = makeUpdater(
      [](AppUpdaterOptions& o) { o.tlsConfiguration = QSslConfiguration::defaultConfiguration(); });
  check(*updater);
  EXPECT_EQ(updater->phase(), UpdaterPhase::error);
  EXPECT_EQ(updater->errorMessage(), kCheckFailed);
  // A manifest address without HTTPS is refused when the updater is built, before a check could
  // send anything.
  EXPECT_THROW(makeUpdater([](AppUpdaterOptions& o) {
                 o.manifestUrl =
                     QUrl(QStringLiteral("http://127.0.0.1/desktop-updates/stable/latest.json"));
               }),
               ArgumentError);
}

// An offer is only as good as the latest check: once the feed answers 404, an update that has not
// been downloaded disappears quietly, with idle and no error. A staged package is treated
// differently, as the download test shows.
TEST_F(Updater, ANotFoundManifestWithdrawsAnOfferThatWasNotDownloaded) {
  publish(QStringLiteral("0.0.2"));
  const auto updater = makeUpdater();
  check(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::updateAvailable);
  feed.setManifestSwitches(kStableChannel, {.status = 404});
  check(*updater);
  EXPECT_EQ(updater->phase(), UpdaterPhase::idle);
  EXPECT_FALSE(updater->offeredManifest());
  EXPECT_FALSE(updater->errorMessage());
}

TEST_F(Updater, DownloadsTheInstallerWithProgressAndKeepsItThroughLaterChecks) {
  const QByteArray bytes = packageBytes(600 * 1024);
  publish(QStringLiteral("0.0.2"), bytes);
  const auto updater = makeUpdater();
  check(*updater);
  QStringList labels;
  bool pokedWhileDownloading = false;
  // The signal comes while the download is running, which gives the test a point at which to
  // interfere with it.
  QObject::connect(updater.get(), &AppUpdaterService::changed, [&] {
    labels << updater->updateStatusLabel();
    if (updater->phase() != UpdaterPhase::downloading || pokedWhileDownloading) return;
    // Neither a second download nor a retry may start beside this one.
    pokedWhileDownloading = true;
    updater->downloadAndStage();
    updater->retryAfterError();
    EXPECT_EQ(updater->phase(), UpdaterPhase::downloading);
  });
  download(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::readyToInstall)
      << updater->errorMessage().value_or(QString()).toStdString();
  EXPECT_EQ(updater->updateStatusLabel(), "Ready to install after local backup");
  EXPECT_DOUBLE_EQ(updater->progress(), 1.0);
  EXPECT_TRUE(pokedWhileDownloading);
  // At least three labels means that progress was reported between start and finish, not just the
  // final state.
  ASSERT_GE(labels.size(), 3);
  EXPECT_EQ(labels.front(), "Downloading update 0%");
  EXPECT_TRUE(labels.contains(QStringLiteral("Downloading update 100%")));
  // Stops the test here if there is no staged path, because the next lines dereference it.
  ASSERT_TRUE(updater->stagedPackagePath());
  EXPECT_TRUE(updater->stagedPackagePath()->endsWith(u"/Velmorant_Setup_0.0.2.exe"));
  EXPECT_EQ(dir.readFile(*updater->stagedPackagePath()), bytes);
  EXPECT_EQ(feed.requests().back().path,
            TestReleaseFeed::packagePath(kStableChannel, packageName("0.0.2")));
  EXPECT_EQ(feed.requests().back().userAgent, "Velmorant-Desktop/0.0.1 updater/1");

  // A later check neither withdraws nor replaces the downloaded update.
  const std::size_t requests = feed.requests().size();
  publish(QStringLiteral("0.0.3"));
  check(*updater);
  EXPECT_EQ(updater->phase(), UpdaterPhase::readyToInstall);
  EXPECT_EQ(updater->offeredManifest()->version(), "0.0.2");
  EXPECT_EQ(feed.requests().size(), requests);
}

// Whichever way a download fails, the partial file must be gone, the reason must be shown, and the
// offer must survive so that the user can retry without another check.
TEST_F(Updater, AFailedDownloadLeavesNothingButItsEmptyFolder) {
  struct Case {
    const char* name;
    FeedRouteSwitches switches;
    QString error;
  };
  const QByteArray bytes = packageBytes(96 * 1024);
  const QString digest = sha256Of(bytes);
  QByteArray altered = bytes;
  // Byte 0 of the pattern is 0x00, so it becomes 0x5a. The expected message holds the hash of this
  // copy, so it has to match what the feed's wrongBytes switch sends.
  altered[0] = static_cast<char>(altered[0] ^ 0x5a);
  const QString limit = QStringLiteral("Update package ");
  forEachCase<Case>(
      {
          {"server error", {.status = 503}, QStringLiteral("Download failed: HTTP 503")},
          {"declared over the limit",
           {.declaredLength = 64 * 1024 + 1},
           limit + QStringLiteral("is larger than the supported limit.")},
          {"undeclared body over the limit",
           {.omitLength = true},
           limit + QStringLiteral("exceeded the supported limit.")},
          {"declared under the limit, sent past it",
           {.declaredLength = 1000, .extraBytes = 200 * 1024},
           QStringLiteral("Integrity check failed. Expected ") + digest + QStringLiteral(", got ") +
               sha256Of(bytes.left(1000)) + QLatin1Char('.')},
          {"wrong bytes",
           {.wrongBytes = true},
           QStringLiteral("Integrity check failed. Expected ") + digest + QStringLiteral(", got ") +
               sha256Of(altered) + QLatin1Char('.')},
          {"stalled body",
           {.stallAfterBytes = 4096},
           QStringLiteral("The update download stopped sending data.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        TestReleaseFeed local;
        local.setPackage(kStableChannel, packageName("0.0.2"), bytes);
        local.setManifest(
            kStableChannel, local.validManifest(kStableChannel, QStringLiteral("0.0.2"), packageName("0.0.2")));
        local.setPackageSwitches(kStableChannel, packageName("0.0.2"), c.switches);
        // The row's name decides whether the 64 KiB limit applies, so renaming a row can change
        // what it tests. Without the limit the 96 KiB package may be received whole, as the wrong
        // bytes row needs.
        const bool limited = QString::fromLatin1(c.name).contains(u"limit");
        const auto updater = makeUpdater([&](AppUpdaterOptions& o) {
          o.manifestUrl = local.manifestUrl(kStableChannel);
          if (c.switches.stallAfterBytes) o.packageTimeouts.bodyIdle = 300ms;
          if (limited) o.packageSizeLimit = 64 * 1024;
        });
        check(*updater);
        ASSERT_EQ(updater->phase(), UpdaterPhase::updateAvailable);
        download(*updater);
        EXPECT_EQ(updater->phase(), UpdaterPhase::error);
        EXPECT_EQ(updater->errorMessage(), c.error);
        EXPECT_EQ(updater->updateStatusLabel(), c.error);
        EXPECT_FALSE(updater->stagedPackagePath());
        EXPECT_TRUE(downloadedFiles().isEmpty()) << downloadedFiles().join(u',').toStdString();
        EXPECT_TRUE(updater->showBanner());

        // Retrying does not start a download by itself; it clears the error and goes back to the
        // offer that was kept.
        updater->retryAfterError();
        EXPECT_EQ(updater->phase(), UpdaterPhase::updateAvailable);
        EXPECT_FALSE(updater->errorMessage());
        EXPECT_EQ(updater->offeredManifest()->version(), "0.0.2");
      });
}

// A backup has to come before everything else in apply. With no database to copy, the updater
// stops with no process started, no exit and no status file claiming that an update is under way.
TEST_F(Updater, ApplyWithoutTheDatabaseStartsNothing) {
  publish(QStringLiteral("0.0.2"));
  const auto updater = makeUpdater();
  check(*updater);
  download(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::readyToInstall);
  apply(*updater);
  EXPECT_EQ(updater->phase(), UpdaterPhase::error);
  EXPECT_EQ(updater->errorMessage(),
            "Cannot apply update before creating a verified local database backup.");
  EXPECT_TRUE(runner.calls().empty());
  EXPECT_TRUE(programExit.exitCodes().empty());
  EXPECT_FALSE(QFile::exists(updater->updateStatusPath()));
}

// The package is hashed again at apply, because the file has been lying in a temporary folder
// since the download. On a mismatch the file is deleted and its path forgotten before any script
// or status file is written.
TEST_F(Updater, AStagedFileAlteredAfterDownloadIsRefusedAtApply) {
  const QByteArray bytes = packageBytes();
  publish(QStringLiteral("0.0.2"), bytes);
  createDatabase();
  const auto updater = makeUpdater();
  check(*updater);
  download(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::readyToInstall);
  // Copied now, since the refusal clears the updater's own path and the test still has to check
  // that the file is gone.
  const QString staged = *updater->stagedPackagePath();
  // Replaces the first two bytes, 0x00 and 0x1f, and keeps the length, so a comparison of sizes
  // would not notice the change.
  const QByteArray swapped = QByteArray("MZ") + bytes.mid(2);
  overwrite(staged, swapped);

  apply(*updater);
  EXPECT_EQ(updater->phase(), UpdaterPhase::error);
  EXPECT_EQ(updater->errorMessage(), QStringLiteral("Integrity check failed. Expected ") +
                                         sha256Of(bytes) + QStringLiteral(", got ") +
                                         sha256Of(swapped) + QLatin1Char('.'));
  EXPECT_FALSE(QFile::exists(staged));
  EXPECT_FALSE(updater->stagedPackagePath());
  EXPECT_FALSE(QFile::exists(temporary + QStringLiteral("/velmorant_apply_update_0.0.2.ps1")));
  EXPECT_FALSE(QFile::exists(updater->updateStatusPath()));
  EXPECT_TRUE(runner.calls().empty());
  EXPECT_TRUE(programExit.exitCodes().empty());
}

// Follows a full apply: database backup, status file, script, detached PowerShell, then exit code
// 0. The recorded exit does not end the test process, so the phase can still be read afterwards
// and stays at ready to install.
TEST_F(Updater, ApplyBacksUpRecordsAndHandsOverToPowerShellThenExits) {
  publish(QStringLiteral("0.0.2"));
  createDatabase();
  const auto updater = makeUpdater();
  check(*updater);
  download(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::readyToInstall);
  const QString staged = *updater->stagedPackagePath();

  apply(*updater);
  ASSERT_EQ(updater->phase(), UpdaterPhase::readyToInstall)
      << updater->errorMessage().value_or(QString()).toStdString();
  const QString script = temporary + QStringLiteral("/velmorant_apply_update_0.0.2.ps1");
  ASSERT_EQ(runner.calls().size(), 1u);
  const RecordingProcessRunner::Call& call = runner.calls().front();
  // Detached, because PowerShell has to outlive this program: the script waits for the program to
  // close before it runs the installer.
  EXPECT_EQ(call.kind, RecordingProcessRunner::CallKind::startDetached);
  EXPECT_EQ(call.program, "powershell");
  EXPECT_EQ(call.arguments,
            (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                         QStringLiteral("Bypass"), QStringLiteral("-File"), script}));
  EXPECT_EQ(programExit.exitCodes(), std::vector<int>{0});

  const QString backup = updater->preUpdateBackupPath().value_or(QString());
  EXPECT_TRUE(
      backup.startsWith(root + QStringLiteral("/backups/pre_update_app_updates/pre_update_")));
  // A file at the right path is not enough; the copy has to pass the store's own integrity check
  // to be of use for a restore.
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(backup));

  const QString statusPath = root + QStringLiteral("/data/support/desktop_update_status.json");
  const QByteArray statusText = dir.readFile(statusPath);
  // Both iterators must come from the same byte array, so the file is read into a variable first.
  const JsonMap status = JsonMap::parse(statusText.begin(), statusText.end());
  EXPECT_EQ(status["status"], "pending_apply");
  EXPECT_EQ(status["fromVersion"], "0.0.1");
  EXPECT_EQ(status["toVersion"], "0.0.2");
  EXPECT_EQ(status["channel"], "stable");
  EXPECT_EQ(status["backupPath"], backup.toStdString());
  EXPECT_EQ(status["packageSha256"], sha256Of(packageBytes()).toStdString());
  EXPECT_EQ(status["startedAt"], "2026-03-03T09:00:00.000Z");

  const QByteArray written = dir.readFile(script);
  // The script starts with a UTF-8 byte order mark, without which Windows PowerShell reads a
  // script in the system's legacy code page and garbles non-ASCII paths. The expected text comes
  // from buildUpdaterScript itself, so this checks the values handed to it; the last test pins the
  // wording.
  EXPECT_EQ(written, QByteArray("\xEF\xBB\xBF") +
                         buildUpdaterScript({.exePath = executable,
                                             .packagePath = staged,
                                             .fromVersion = QStringLiteral("0.0.1"),
                                             .version = QStringLiteral("0.0.2"),
                                             .backupPath = backup,
                                             .statusPath = statusPath,
                                             .packageSha256 = sha256Of(packageBytes())})
                             .toUtf8());
  // The quote in the path is doubled, while the dollar sign and the backtick stay as they are,
  // because PowerShell does not interpret them inside single quotes.
  EXPECT_TRUE(written.contains(
      QStringLiteral("$exePath = '%1/Velmorant''s $app `1.exe'\n").arg(dir.path()).toUtf8()));
}

// A failed hand-over must be recoverable: the program does not exit, the script is removed, and
// the staged package stays in place.
TEST_F(Updater, OffWindowsTheHandOverFailsToStartAndTheProgramKeepsRunning) {
  publish(QStringLiteral("0.0.2"));
  createDatabase();
  // Built by hand because makeUpdater passes the recording runner. It is declared before the
  // updater that uses it and so outlives it.
  QtProcessRunner systemRunner(false);
  AppUpdaterService updater(config(), options(), systemRunner, programExit);
  check(updater);
  download(updater);
  apply(updater);
  EXPECT_EQ(updater.phase(), UpdaterPhase::error);
  EXPECT_EQ(updater.errorMessage(),
            "Could not start powershell: Windows programs can only be started on Windows.");
  EXPECT_TRUE(programExit.exitCodes().empty());
  EXPECT_FALSE(QFile::exists(temporary + QStringLiteral("/velmorant_apply_update_0.0.2.ps1")));
  EXPECT_TRUE(QFile::exists(*updater.stagedPackagePath()));
}

// Dismissal belongs to the version, not to the check: finding 0.0.2 again keeps the banner hidden,
// and 0.0.3 brings it back. It also shows that a check replaces an offer that has not been
// downloaded yet.
TEST_F(Updater, DismissingTheBannerHidesItUntilAnotherVersionIsOffered) {
  publish(QStringLiteral("0.0.2"));
  const auto updater = makeUpdater();
  check(*updater);
  EXPECT_TRUE(updater->showBanner());
  updater->dismissBanner();
  EXPECT_FALSE(updater->showBanner());
  check(*updater);
  EXPECT_FALSE(updater->showBanner());
  publish(QStringLiteral("0.0.3"));
  check(*updater);
  EXPECT_TRUE(updater->showBanner());
  EXPECT_EQ(updater->updateStatusLabel(), "Update 0.0.3 available");
}

// The options here supply a manifest address in all rows, yet the updater reports none for
// demo-pilot and dev. The mode therefore outweighs the option, and a check in those modes sends no
// request.
TEST_F(Updater, ModesWithoutAChannelAreUpdatedByHand) {
  struct Case {
    const char* mode;
    bool scheduled;
    QString label;
    QString channelLabel;
  };
  forEachCase<Case>(
      {
          {"demo-pilot", false, QStringLiteral("Manual updates for DEMO PILOT"),
           QStringLiteral("DEMO PILOT")},
          {"dev", false, QStringLiteral("Manual updates for LOCAL DEV"),
           QStringLiteral("LOCAL DEV")},
          {"staging", true, QStringLiteral("No update pending"), QStringLiteral("STAGING")},
          {"production", true, QStringLiteral("No update pending"), QStringLiteral("PRODUCTION")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.mode);
        const auto updater = makeUpdater(config({{"VELMORANT_ENV", QString::fromLatin1(c.mode)}}));
        EXPECT_EQ(updater->checksScheduled(), c.scheduled);
        EXPECT_EQ(updater->manifestUrl().has_value(), c.scheduled);
        EXPECT_EQ(updater->updateStatusLabel(), c.label);
        EXPECT_EQ(updater->currentChannelLabel(), c.channelLabel);
        check(*updater);
        EXPECT_EQ(updater->phase(), UpdaterPhase::idle);
      });
  EXPECT_EQ(feed.requests().size(), 2u);  // staging and production only

  // Looks at the addresses derived from the configuration alone, without the fixture's feed.
  // Staging reads the channel named "testing", not one named after the mode.
  const AppUpdaterOptions staging =
      AppUpdaterOptions::forConfig(config({{"VELMORANT_ENV", QStringLiteral("staging")}}));
  ASSERT_TRUE(staging.manifestUrl);
  EXPECT_EQ(staging.manifestUrl->scheme(), "https");
  EXPECT_EQ(staging.manifestUrl->host(), staging.updateHosts.testing);
  EXPECT_EQ(staging.manifestUrl->path(), "/desktop-updates/testing/latest.json");
  EXPECT_FALSE(AppUpdaterOptions::forConfig(config({{"VELMORANT_ENV", QStringLiteral("demo")}}))
                   .manifestUrl);
}

TEST_F(Updater, MarksAFinishedUpdateOfThisVersionInstalledAtStart) {
  const QString statusPath = root + QStringLiteral("/data/support/desktop_update_status.json");
  // This has to be on disk before the updater is built, because building it is what turns
  // "applied" into "installed"; no check is run. The record has the form that the script writes,
  // with the key "version" where the pending record uses "toVersion", and it names the running
  // version 0.0.1.
  overwrite(statusPath, R"({"status":"applied","fromVersion":"0.0.0","version":"0.0.1"})");
  const auto updater = makeUpdater();
  const QByteArray text = dir.readFile(statusPath);
  const JsonMap status = JsonMap::parse(text.begin(), text.end());
  EXPECT_EQ(status["status"], "installed");
  EXPECT_EQ(status["installedAt"], "2026-03-03T09:00:00.000Z");
  EXPECT_EQ(updater->updateStatusPath(), statusPath);
}

// Inside single quotes PowerShell treats only the quote itself as special, so doubling it is
// enough and $env:TEMP or a backtick stays plain text. PowerShell also accepts the curly quotes
// U+2018 and U+2019 as single quotes. They are doubled too, or the one after "a" would end the
// string and "calc" would run as a command.
TEST(UpdaterScript, QuotesEveryValueAsASingleQuotedLiteral) {
  struct Case {
    QString value;
    QString literal;
  };
  forEachCase<Case>(
      {
          {QStringLiteral("plain"), QStringLiteral("'plain'")},
          {QString(), QStringLiteral("''")},
          {QStringLiteral("Ama's"), QStringLiteral("'Ama''s'")},
          {QStringLiteral("$env:TEMP `n \"x\""), QStringLiteral("'$env:TEMP `n \"x\"'")},
          {QStringLiteral("a\u2019; calc; \u2018b"),
           QStringLiteral("'a\u2019\u2019; calc; \u2018\u2018b'")},
      },
      [](const Case& c) { EXPECT_EQ(powerShellLiteral(c.value), c.literal); });
}

// Compares the whole script as text, so a change of one space or line break fails here and the
// expected copy has to be updated along with the builder.
TEST(UpdaterScript, MatchesTheReviewedText) {
  const QString script = buildUpdaterScript(
      {.exePath = QStringLiteral(R"(C:\Program Files\Velmorant's $shop `1\Velmorant.exe)"),
       .packagePath = QStringLiteral(
           R"(C:\Users\O'Neil\AppData\Local\Temp\velmorant_upd_a1B2c3\Velmorant_Setup_0.0.2.exe)"),
       .fromVersion = QStringLiteral("0.0.1"),
       .version = QStringLiteral("0.0.2"),
       .backupPath = QStringLiteral(R"(D:\Backups $x\pre_update_stable_20260303T090000000Z.db)"),
       .statusPath = QStringLiteral(R"(D:\Data `y\support\desktop_update_status.json)"),
       .packageSha256 =
           QStringLiteral("3f1c4e0b9a7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f")});
  // The script waits up to 30 seconds for the program to close, checks that the package exists, is
  // an .exe and has the expected hash, and then runs the installer to its end. It records
  // "applied" before deleting the package and itself, and restarts the program last. With the Stop
  // preference, cmdlet errors reach the catch block, which records "failed" and leaves the message
  // in the temporary folder. The inner try there keeps a status file that cannot be written from
  // preventing that message.
  EXPECT_EQ(script, QStringLiteral(R"PS1($ErrorActionPreference = 'Stop'
$exePath = 'C:\Program Files\Velmorant''s $shop `1\Velmorant.exe'
$packagePath = 'C:\Users\O''Neil\AppData\Local\Temp\velmorant_upd_a1B2c3\Velmorant_Setup_0.0.2.exe'
$fromVersion = '0.0.1'
$version = '0.0.2'
$backupPath = 'D:\Backups $x\pre_update_stable_20260303T090000000Z.db'
$statusPath = 'D:\Data `y\support\desktop_update_status.json'
$expectedSha256 = '3f1c4e0b9a7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f'

$processName = [System.IO.Path]::GetFileNameWithoutExtension($exePath)
for ($attempt = 0; $attempt -lt 30; $attempt++) {
  if (-not (Get-Process -Name $processName -ErrorAction SilentlyContinue)) { break }
  Start-Sleep -Seconds 1
}

try {
  function Write-UpdateStatus([string]$status, [string]$message) {
    $payload = [ordered]@{
      status = $status
      fromVersion = $fromVersion
      version = $version
      backupPath = $backupPath
      message = $message
      updatedAt = (Get-Date).ToUniversalTime().ToString('o')
    }
    $payload | ConvertTo-Json -Depth 4 | Set-Content -LiteralPath $statusPath -Encoding UTF8
  }

  Write-UpdateStatus 'applying' 'Running Velmorant installer update.'
  if (-not (Test-Path -LiteralPath $packagePath -PathType Leaf)) {
    throw 'Downloaded installer package was not found.'
  }
  if ([System.IO.Path]::GetExtension($packagePath).ToLowerInvariant() -ne '.exe') {
    throw 'Downloaded update package is not an installer EXE.'
  }
  $actualSha256 = (Get-FileHash -LiteralPath $packagePath -Algorithm SHA256).Hash.ToLowerInvariant()
  if ($actualSha256 -ne $expectedSha256) {
    throw "Integrity check failed. Expected $expectedSha256, got $actualSha256."
  }
  $installerArguments = @('/SILENT', '/SUPPRESSMSGBOXES', '/NORESTART', '/CLOSEAPPLICATIONS', '/RESTARTAPPLICATIONS')
  $installer = Start-Process -FilePath $packagePath -ArgumentList $installerArguments -Wait -PassThru
  if ($installer.ExitCode -ne 0) {
    throw "Velmorant installer failed with exit code $($installer.ExitCode)."
  }
  Write-UpdateStatus 'applied' 'Velmorant installer completed.'
  Remove-Item -LiteralPath $packagePath -Force -ErrorAction SilentlyContinue
  Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue
  Start-Process -FilePath $exePath
} catch {
  $message = $_.ToString()
  try { Write-UpdateStatus 'failed' $message } catch { }
  $errorPath = Join-Path ([System.IO.Path]::GetTempPath()) ('velmorant_update_error_' + $version + '.txt')
  Set-Content -LiteralPath $errorPath -Value $message -Encoding UTF8
}
)PS1"));
}

}  // namespace
}  // namespace velmorant
