/*
 * Checks how a release manifest is read and how the update status file is kept. The manifest tests
 * start from one valid JSON object, change a copy and compare either the parsed fields or the
 * exact error message, which also pins the order of the checks. The status tests write a file into
 * a temporary directory, run the function on it and compare the bytes that are left. In the life
 * of an update, writePendingUpdateStatus comes first and reconcileUpdateStatusOnStartup later
 * turns that record into an installed one.
 */
#include "services/desktop_release_manifest.h"
#include "services/desktop_update_status.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <string>

namespace velmorant {
namespace {

using testing::forEachCase;

// The order matters: the testing host comes first and the stable host second. Swapped, the valid
// manifest below would fail the check of channel against host.
const DesktopUpdateHosts kHosts{QStringLiteral("testing.updates.example"),
                                QStringLiteral("stable.updates.example")};
const std::string kDigest(64, 'a');

// A manifest that passes every check, built anew on each call so that a test can change its copy
// freely. Its parts depend on each other: packageUrl equals downloadUrl, checksum equals sha256,
// and the host and path of the URLs fit the channel. A case that changes one of a pair may break
// the matching rule as well.
JsonMap stableManifest() {
  return JsonMap::parse(R"({
    "channel": "stable",
    "version": "0.0.2",
    "minimumVersion": "0.0.1",
    "notes": "Faster receipts.",
    "publishedAt": "2026-03-02T08:30:00.000Z",
    "packageUrl": "https://stable.updates.example/desktop-updates/stable/Velmorant_Setup_0.0.2.exe",
    "downloadUrl": "https://stable.updates.example/desktop-updates/stable/Velmorant_Setup_0.0.2.exe",
    "releaseNotesUrl": "https://stable.updates.example/desktop-updates/stable/notes.html",
    "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "checksum": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "rolloutPercent": 100,
    "critical": false,
    "installMode": "inno_setup_installer_exe"
  })");
}

// Changes both URLs together because they must match; otherwise a case aimed at a later rule, such
// as the host or path, would stop at the mismatch.
void setBothUrls(JsonMap& m, const std::string& url) {
  m["packageUrl"] = url;
  m["downloadUrl"] = url;
}

// Covers what is accepted and how it is normalised: spaces around a value are dropped, digests
// become lower case, and the build suffix of a version is kept.
TEST(DesktopReleaseManifest, KeepsChannelVersionUrlDigestAndRollout) {
  JsonMap map = stableManifest();
  map["sha256"] = std::string(64, 'A');
  // The spaces around the checksum must be gone before it is compared with sha256, or this
  // manifest would be refused as a mismatch.
  map["checksum"] = " " + std::string(64, 'A') + " ";
  map["version"] = " 0.0.2+17 ";
  // Zero is the lowest rollout allowed and must not be taken for a missing value.
  map["rolloutPercent"] = 0;
  map["size"] = 1234;  // other keys are allowed
  const DesktopReleaseManifest manifest = DesktopReleaseManifest::fromJson(map, kHosts);
  EXPECT_EQ(manifest.channel(), DesktopReleaseChannel::stable);
  EXPECT_EQ(manifest.version(), "0.0.2+17");
  EXPECT_EQ(manifest.downloadUrl().toString(),
            "https://stable.updates.example/desktop-updates/stable/Velmorant_Setup_0.0.2.exe");
  EXPECT_EQ(manifest.sha256(), QString(64, QLatin1Char('a')));
  EXPECT_EQ(manifest.rolloutPercent(), 0);
  // Reading from text must give the same result as reading from a parsed map.
  EXPECT_EQ(DesktopReleaseManifest::fromJsonString(QString::fromStdString(stableManifest().dump()),
                                                   kHosts)
                .version(),
            "0.0.2");

  // A testing release needs its channel, host and path changed together, since each is checked
  // against the others.
  JsonMap testing = stableManifest();
  testing["channel"] = "testing";
  // The host is in capitals here but not in the release notes URL, so this passes only if hosts
  // are compared without regard to letter case.
  setBothUrls(testing, "https://TESTING.updates.example/desktop-updates/testing/setup.exe");
  testing["releaseNotesUrl"] = "https://testing.updates.example/desktop-updates/testing/notes";
  EXPECT_EQ(DesktopReleaseManifest::fromJson(testing, kHosts).channel(),
            DesktopReleaseChannel::testing);
}

// Each case breaks the valid manifest and expects one exact message. Where a change breaks several
// rules, the message shows which check runs first, so reordering the checks can fail a case.
// Private markers are found in keys as well as values, whatever their letter case. With both
// "token" and "password" in the notes, password is reported although token stands first in the
// text: the order of the markers decides, not their position.
TEST(DesktopReleaseManifest, FailsOnTheFirstBrokenRuleWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(JsonMap&)> change;
    QString expected;
  };
  const QString field = QStringLiteral("Desktop release manifest field ");
  forEachCase<Case>(
      {
          {"missing channel", [](JsonMap& m) { m.erase("channel"); },
           field + "channel is required."},
          {"blank notes", [](JsonMap& m) { m["notes"] = "  "; }, field + "notes is required."},
          {"digest not a string", [](JsonMap& m) { m["sha256"] = 5; },
           field + "sha256 is required."},
          {"install mode checked for presence before the channel",
           [](JsonMap& m) {
             // Two faults at once: the channel has an unknown value and installMode is missing.
             // The missing field is reported, so its presence is checked before the channel's
             // value.
             m["channel"] = "beta";
             m.erase("installMode");
           },
           field + "installMode is required."},
          {"other channel", [](JsonMap& m) { m["channel"] = "Stable"; },
           QStringLiteral("Desktop release channel is invalid.")},
          {"short version", [](JsonMap& m) { m["version"] = "1.2"; },
           field + "version must be semantic."},
          {"empty build", [](JsonMap& m) { m["version"] = "0.0.2+"; },
           field + "version must be semantic."},
          {"minimum version", [](JsonMap& m) { m["minimumVersion"] = "v0.0.1"; },
           field + "minimumVersion must be semantic."},
          {"package over http",
           [](JsonMap& m) {
             setBothUrls(m, "http://stable.updates.example/desktop-updates/stable/s.exe");
           },
           field + "packageUrl must be a safe HTTPS URL."},
          {"download with a fragment",
           [](JsonMap& m) {
             // Only downloadUrl changes, so it no longer matches packageUrl either. The expected
             // message shows that each URL is checked by itself before the two are compared.
             m["downloadUrl"] = "https://stable.updates.example/desktop-updates/stable/s.exe#x";
           },
           field + "downloadUrl must be a safe HTTPS URL."},
          {"download with user information",
           [](JsonMap& m) {
             m["downloadUrl"] =
                 "https://ama:pw@stable.updates.example/desktop-updates/stable/s.exe";
           },
           field + "downloadUrl must be a safe HTTPS URL."},
          {"download over http",
           [](JsonMap& m) {
             // packageUrl stays on HTTPS, which proves that downloadUrl gets its own scheme check.
             m["downloadUrl"] = "http://stable.updates.example/desktop-updates/stable/s.exe";
           },
           field + "downloadUrl must be a safe HTTPS URL."},
          {"relative notes", [](JsonMap& m) { m["releaseNotesUrl"] = "/desktop-updates/stable/n"; },
           field + "releaseNotesUrl must be a safe HTTPS URL."},
          {"rollout 50.0", [](JsonMap& m) { m["rolloutPercent"] = 50.0; },
           field + "rolloutPercent must be an integer."},
          {"rollout as text", [](JsonMap& m) { m["rolloutPercent"] = "50"; },
           field + "rolloutPercent must be an integer."},
          {"critical as text", [](JsonMap& m) { m["critical"] = "false"; },
           field + "critical must be boolean."},
          {"install mode", [](JsonMap& m) { m["installMode"] = "msi"; },
           QStringLiteral("Desktop release installMode is not supported.")},
          {"short digest",
           [](JsonMap& m) {
             // Both digests are shortened alike, so they still match and only the length, 63
             // instead of 64, is wrong.
             m["sha256"] = std::string(63, 'a');
             m["checksum"] = std::string(63, 'a');
           },
           QStringLiteral("Desktop release manifest sha256 is invalid.")},
          {"digest not hexadecimal",
           [](JsonMap& m) {
             // The length is right at 63 + 1 = 64 characters, but g is not a hexadecimal digit.
             m["sha256"] = std::string(63, 'a') + "g";
             m["checksum"] = std::string(63, 'a') + "g";
           },
           QStringLiteral("Desktop release manifest sha256 is invalid.")},
          {"checksum differs", [](JsonMap& m) { m["checksum"] = std::string(64, 'b'); },
           QStringLiteral("Desktop release manifest checksum must match sha256.")},
          {"package path differs in letter case",
           [](JsonMap& m) {
             // Paths keep their letter case in the comparison, unlike hosts: Velmorant and
             // VELMORANT name different packages.
             m["packageUrl"] =
                 "https://stable.updates.example/desktop-updates/stable/VELMORANT_Setup_0.0.2.exe";
           },
           QStringLiteral("Desktop release packageUrl and downloadUrl must match.")},
          {"rollout above 100", [](JsonMap& m) { m["rolloutPercent"] = 101; },
           QStringLiteral("Desktop release rolloutPercent must be 0 through 100.")},
          {"rollout below 0", [](JsonMap& m) { m["rolloutPercent"] = -1; },
           QStringLiteral("Desktop release rolloutPercent must be 0 through 100.")},
          {"notes elsewhere",
           [](JsonMap& m) {
             // The two package URLs still agree with each other; the rule of one host covers the
             // release notes too.
             m["releaseNotesUrl"] = "https://cdn.updates.example/desktop-updates/stable/n";
           },
           QStringLiteral("Desktop release URLs must use one host.")},
          {"stable release on the testing host",
           [](JsonMap& m) {
             // All three URLs move together, so they share one host and the path still says
             // stable. Only the channel's expected host is left to fail.
             setBothUrls(m, "https://testing.updates.example/desktop-updates/stable/s.exe");
             m["releaseNotesUrl"] = "https://testing.updates.example/desktop-updates/stable/n";
           },
           QStringLiteral("Desktop release channel does not match its expected update host.")},
          {"stable release under the testing path",
           [](JsonMap& m) {
             // Here the host fits the channel and only the directory is wrong, so the path check
             // must look further than the host.
             setBothUrls(m, "https://stable.updates.example/desktop-updates/testing/s.exe");
             m["releaseNotesUrl"] = "https://stable.updates.example/desktop-updates/testing/n";
           },
           QStringLiteral("Desktop release channel does not match its expected update path.")},
          {"path climbing out of the channel",
           [](JsonMap& m) {
             // The text starts with the stable directory, but stable/../testing resolves to
             // testing. Comparing the unresolved text with the expected prefix would let this
             // through.
             setBothUrls(m,
                         "https://stable.updates.example/desktop-updates/stable/../testing/s.exe");
           },
           QStringLiteral("Desktop release channel does not match its expected update path.")},
          {"token in the notes",
           [](JsonMap& m) { m["notes"] = "Rotates the device TOKEN safely."; },
           QStringLiteral(
               "Desktop release manifest must not contain private config marker token.")},
          {"markers in their order",
           [](JsonMap& m) { m["notes"] = "New token and password screens."; },
           QStringLiteral(
               "Desktop release manifest must not contain private config marker password.")},
          {"marker in a key", [](JsonMap& m) { m["backendUrl"] = "x"; },
           QStringLiteral(
               "Desktop release manifest must not contain private config marker backendurl.")},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh manifest, so no change carries over to the next.
        JsonMap map = stableManifest();
        c.change(map);
        try {
          DesktopReleaseManifest::fromJson(map, kHosts);
          ADD_FAILURE() << "accepted";
        } catch (const FormatError& error) {
          EXPECT_EQ(error.message(), c.expected);
        }
      });
}

// Text that is no JSON, date or URL at all is refused by the parser concerned, whose FormatError
// reaches the caller with its own message.
TEST(DesktopReleaseManifest, PassesOnTheParsersOwnErrors) {
  EXPECT_THROW(DesktopReleaseManifest::fromJsonString(QStringLiteral("{nope"), kHosts),
               FormatError);
  try {
    // This is valid JSON, so the parser accepts it and the manifest's own check for an object has
    // to refuse it.
    DesktopReleaseManifest::fromJsonString(QStringLiteral("[1]"), kHosts);
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), "Desktop release manifest must be an object.");
  }
  for (const char* key : {"publishedAt", "downloadUrl"}) {
    SCOPED_TRACE(key);
    JsonMap map = stableManifest();
    // "yesterday" is no timestamp, and the second value has a space in its host. Both are present
    // and not blank, so they pass the check for required fields and fail only when parsed.
    map[key] = std::string(key) == "publishedAt" ? "yesterday" : "https://stable updates/x";
    try {
      DesktopReleaseManifest::fromJson(map, kHosts);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      // The manifest's own messages start with these words, so their absence shows that the
      // parser's message was not replaced or wrapped.
      EXPECT_FALSE(error.message().startsWith(u"Desktop release")) << error.message().toStdString();
    }
  }
}

// A status file as it stands before startup, and whether startup should mark it as installed. When
// marked is false, the file must also stay as it was.
struct StatusCase {
  const char* name;
  QByteArray before;
  bool marked;
};

TEST(DesktopUpdateStatus, MarksAFinishedUpdateOfThisVersionAsInstalled) {
  const testing::TempDataDir dir;
  const UtcDateTime now = UtcDateTime::parse(QStringLiteral("2026-03-03T09:00:00.000Z"));
  forEachCase<StatusCase>(
      {
          {"applied", R"({"status":"applied","fromVersion":"0.0.0","version":"0.0.1"})", true},
          {"applying", R"({"status":"applying","version":"0.0.1"})", true},
          {"pending", R"({"status":"pending_apply","toVersion":"0.0.1","version":"9.9.9"})", true},
          {"written by PowerShell",
           "\xEF\xBB\xBF{\r\n  \"status\": \"applied\",\r\n  \"version\": \"0.0.1\"\r\n}", true},
          {"failed stays failed", R"({"status":"failed","version":"0.0.1"})", false},
          {"already installed", R"({"status":"installed","version":"0.0.1"})", false},
          {"update of another version did not take",
           R"({"status":"pending_apply","toVersion":"0.0.2"})", false},
          {"not an object", R"(["applied","0.0.1"])", false},
          {"not JSON", "applied 0.0.1", false},
          {"status not a string", R"({"status":1,"version":"0.0.1"})", false},
          {"version not a string", R"({"status":"applied","version":1})", false},
      },
      [&](const StatusCase& c) {
        SCOPED_TRACE(c.name);
        const QString path = dir.writeFile(QStringLiteral("support/status.json"), c.before);
        EXPECT_EQ(reconcileUpdateStatusOnStartup(path, QStringLiteral("0.0.1"), now), c.marked);
        const QByteArray after = dir.readFile(QStringLiteral("support/status.json"));
        if (!c.marked) {
          // Compares the bytes, so even rewriting the same content in another layout would fail.
          EXPECT_EQ(after, c.before);
          return;
        }
        const JsonMap map = JsonMap::parse(after.begin(), after.end());
        EXPECT_EQ(map["status"], "installed");
        // The time of installation must be the last key, added after those already in the file.
        EXPECT_EQ(map.back(), "2026-03-03T09:00:00.000Z");
      });
  // Without a status file there is nothing to mark, and the call must not create one.
  EXPECT_FALSE(reconcileUpdateStatusOnStartup(dir.filePath(QStringLiteral("missing.json")),
                                              QStringLiteral("0.0.1"), now));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.json"))));
}

// The file is read and written back as a whole, so keys this code does not use must survive in
// their place. 50.0 must not turn into 50, nor 50 into 50.0.
TEST(DesktopUpdateStatus, KeepsEveryKeyInItsOrderAndNumbersAsWritten) {
  const testing::TempDataDir dir;
  const QString path = dir.writeFile(
      QStringLiteral("status.json"),
      R"({"status":"applied","fromVersion":"0.0.0","version":"0.0.1","share":50.0,"count":50,"message":"Velmorant installer completed."})");
  // Stops here on false, since the comparison below means nothing if the file was not rewritten.
  // The time carries microseconds, which must reach the file uncut.
  ASSERT_TRUE(reconcileUpdateStatusOnStartup(
      path, QStringLiteral("0.0.1"),
      UtcDateTime::parse(QStringLiteral("2026-03-03T09:00:00.000123Z"))));
  // Compact input comes back indented by two spaces. Only status changes its value, and
  // installedAt is added at the end.
  EXPECT_EQ(dir.readFile(QStringLiteral("status.json")), R"({
  "status": "installed",
  "fromVersion": "0.0.0",
  "version": "0.0.1",
  "share": 50.0,
  "count": 50,
  "message": "Velmorant installer completed.",
  "installedAt": "2026-03-03T09:00:00.000123Z"
})");
}

// Writes twice to the same path: first with no status file there, then over one that records a
// failed update.
TEST(DesktopUpdateStatus, PendingStatusReplacesAnyOlderFile) {
  const testing::TempDataDir dir;
  const QString path = dir.filePath(QStringLiteral("data/support/desktop_update_status.json"));
  const PendingUpdateStatus status{
      .fromVersion = QStringLiteral("0.0.1"),
      .toVersion = QStringLiteral("0.0.2"),
      .channel = QStringLiteral("stable"),
      .backupPath = QStringLiteral("/b/pre_update.db"),
      .packageSha256 = QString(64, QLatin1Char('c')),
      .startedAt = UtcDateTime::parse(QStringLiteral("2026-03-03T09:00:00Z"))};
  // The test creates no data/support directory beforehand, so the first write has to succeed
  // without it. The path written to is returned.
  EXPECT_EQ(writePendingUpdateStatus(path, status), path);
  dir.writeFile(QStringLiteral("data/support/desktop_update_status.json"),
                R"({"status":"failed"})");
  writePendingUpdateStatus(path, status);
  // The whole file is compared, so nothing of the failed status may remain. The start time was
  // given without a fraction and is written with three digits, as .000Z.
  EXPECT_EQ(dir.readFile(QStringLiteral("data/support/desktop_update_status.json")), QByteArray(R"({
  "status": "pending_apply",
  "fromVersion": "0.0.1",
  "toVersion": "0.0.2",
  "channel": "stable",
  "backupPath": "/b/pre_update.db",
  "packageSha256": ")") + QByteArray(64, 'c') + R"(",
  "startedAt": "2026-03-03T09:00:00.000Z"
})");
}

}  // namespace
}  // namespace velmorant
