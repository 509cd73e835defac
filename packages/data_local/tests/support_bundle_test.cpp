/*
 * Builds support bundle folders on disk and checks what the store makes of them, then checks the
 * table of intake records. The bundle tests write a folder through BundleFixture, change one
 * thing, and call the static verify and inspect functions, which need no open store. Verification
 * compares the manifest's listed files with the disk; inspection does that first and then reads
 * the context, snapshot and diagnostics. The intake tests work on a real store and cover
 * replacement, the limit per scope, filtering, purging and unreadable rows. A manifest takes sizes
 * and digests from the files as they are, so it has to be written after them.
 */
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/support/support_bundle_intake_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/support/support_bundle_check.h"
#include "store_test_support.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>

namespace velmorant {
namespace {

using testing::stateErrorMessageOf;

// The same ids that writeGood and the default manifest carry, so a warning about a mismatch comes
// from what a test changed and not from the fixture.
const SupportBundleTerminalScope kTerminal{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                                           QStringLiteral("branch-1"), QStringLiteral("dev-1")};

// A support bundle folder written by the test, file by file.
class BundleFixture {
 public:
  BundleFixture() : m_folder(m_dir.makeDir(QStringLiteral("bundle"))) {}

  const QString& folder() const { return m_folder; }
  QString outsidePath(const QString& name) const { return m_dir.filePath(name); }

  void put(const QString& name, const QByteArray& content) {
    m_dir.writeFile(QStringLiteral("bundle/") + name, content);
  }
  void putOutside(const QString& name, const QByteArray& content) {
    m_dir.writeFile(name, content);
  }
  void remove(const QString& name) { QFile::remove(QDir(m_folder).filePath(name)); }

  // A manifest entry with the size and digest of the file as it is now.
  JsonMap entry(const QString& relativePath) const {
    // An absolute path is read as it stands, so a test can list one with its true size and digest
    // and leave the path itself as the only thing to object to.
    const QString onDisk =
        QDir::isAbsolutePath(relativePath) ? relativePath : QDir(m_folder).filePath(relativePath);
    const QByteArray bytes = m_dir.readFile(onDisk);
    // toHex writes the digest in lower case, which the upper-case digest case below relies on. A
    // file holding {} gets a size of 2.
    return JsonMap{
        {"relativePath", relativePath.toStdString()},
        {"fileSizeBytes", bytes.size()},
        {"sha256",
         QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()}};
  }

  void writeManifest(const std::optional<JsonMap>& files,
                     const JsonMap& ids = {{"tenantId", "tenant-1"},
                                           {"storeId", "store-1"},
                                           {"branchId", "branch-1"},
                                           {"deviceId", "dev-1"}}) {
    JsonMap manifest = {{"bundleId", "bundle-7"}, {"generatedAt", "2026-03-05T10:00:00Z"}};
    for (auto it = ids.begin(); it != ids.end(); ++it) manifest[it.key()] = it.value();
    // Without files the key is left out altogether, which is not the same as an empty list: the
    // manifest then names nothing to verify and each required file counts as missing.
    if (files) manifest["files"] = *files;
    put(QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.dump(2)));
  }

  // The five required files, listed with their true sizes and digests; the
  // support context and the manifest carry the terminal's ids.
  void writeGood() {
    // The lists have 2, 1, 0 and 3 entries, different lengths so that a count taken from the wrong
    // list would show in the snapshot summary.
    put(QStringLiteral("snapshot.json"),
        R"({"savedAt":"2026-03-05T09:59:00.000Z","sales":[{},{}],"syncTasks":[{}],)"
        R"("resolvedSyncTasks":[],"auditEvents":[{},{},{}]})");
    put(QStringLiteral("queue_reconciliation_report.json"), "{}");
    put(QStringLiteral("queue_recovery_guidance.json"), R"({"steps":[]})");
    put(QStringLiteral("support_context.json"),
        R"({"tenantId":"tenant-1","storeId":"store-1","branchId":"branch-1","deviceId":"dev-1",)"
        R"("note":"till 1"})");
    // Some values are odd on purpose: tenant, store and branch are absent, the retry count is 3.0
    // and one error count is a string. The first test shows what the reader turns them into.
    put(QStringLiteral("sync_diagnostics.json"), R"({
      "generatedAt": "2026-03-05T09:58:00Z", "deviceId": "dev-1",
      "pendingCount": 2, "syncingCount": 0, "failedCount": 1, "conflictCount": 0,
      "managerReviewCount": 1, "syncedCount": 40, "resolvedCount": 0, "highestRetryCount": 3.0,
      "latestFailureAt": "2026-03-05T09:00:00Z",
      "actionLabel": "Retry", "actionReason": "One task failed.",
      "errorCodeCounts": {"VLSYNC_HTTP_500": 1, "VLSYNC_ODD": "x"},
      "failedTaskSamples": [{"id": "t9", "state": "failed"}]})");
    // Last, because the entries are computed from the files on disk. A file changed after this no
    // longer matches its entry, which is how several cases below spoil a bundle.
    writeManifest(listed(supportBundleRequiredFiles()));
  }

  JsonMap listed(const QStringList& names) const {
    JsonMap files = JsonMap::array();
    for (const QString& name : names) files.push_back(entry(name));
    return files;
  }

 private:
  // Declared before m_folder, whose initial value is made from it. The bundle is a folder inside
  // this one, which leaves room for files beside it that ../ can reach.
  testing::TempDataDir m_dir;
  QString m_folder;
};

TEST(SupportBundleInspection, AGoodBundleIsReadyWithItsSummaryAndDiagnostics) {
  BundleFixture bundle;
  bundle.writeGood();

  const SupportBundleInspection inspection =
      SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal);

  EXPECT_TRUE(inspection.isReadyForHandoff());
  EXPECT_TRUE(inspection.requiredFilesMissing.isEmpty());
  EXPECT_TRUE(inspection.boundaryWarnings.isEmpty());
  EXPECT_EQ(inspection.manifest.bundleId, QStringLiteral("bundle-7"));
  EXPECT_EQ(inspection.manifest.files.size(), 5u);
  // A key that is none of the four ids stays in the context as it was written.
  EXPECT_EQ(json::encode(inspection.supportContext.at("note")), QStringLiteral("\"till 1\""));
  EXPECT_EQ(json::encode(inspection.snapshotSummary),
            QStringLiteral(R"({"salesCount":2,"syncTaskCount":1,"resolvedSyncTaskCount":0,)"
                           R"("auditEventCount":3,"savedAt":"2026-03-05T09:59:00.000Z"})"));
  ASSERT_TRUE(inspection.syncDiagnostics.has_value());
  // The output is the parsed form, not a copy of the file: absent ids and times become null, times
  // gain milliseconds, 3.0 becomes 3, the count "x" becomes 0 and absent sample lists become
  // empty. dominantErrorCode is not worked out from the counts: the file has none, so it reads
  // VLSYNC_NONE although VLSYNC_HTTP_500 has a count of 1.
  EXPECT_EQ(
      json::encode(inspection.syncDiagnostics->toMap()),
      QStringLiteral(R"({"generatedAt":"2026-03-05T09:58:00.000Z","tenantId":null,"storeId":null,)"
                     R"("branchId":null,"deviceId":"dev-1","pendingCount":2,"syncingCount":0,)"
                     R"("failedCount":1,"conflictCount":0,"managerReviewCount":1,"syncedCount":40,)"
                     R"("resolvedCount":0,"highestRetryCount":3,"oldestPendingAt":null,)"
                     R"("latestFailureAt":"2026-03-05T09:00:00.000Z","latestSyncedAt":null,)"
                     R"("actionLabel":"Retry","actionReason":"One task failed.",)"
                     R"("errorCodeCounts":{"VLSYNC_HTTP_500":1,"VLSYNC_ODD":0},)"
                     R"("dominantErrorCode":"VLSYNC_NONE","hasSyncEvidence":true,)"
                     R"("liveTaskSamples":[],"failedTaskSamples":[{"id":"t9","state":"failed"}],)"
                     R"("syncedTaskSamples":[],"resolvedTaskSamples":[]})"));

  const JsonMap map = inspection.toMap();
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  // Compared as a list and not as a set, so a key that moves fails the test as well as one that is
  // gone.
  EXPECT_EQ(keys, (std::vector<std::string>{"manifest", "requiredFilesMissing", "boundaryWarnings",
                                            "supportContext", "snapshotSummary", "syncDiagnostics",
                                            "isReadyForHandoff"}));
  // An entry has to come through reading and writing unchanged, down to the order of its keys.
  EXPECT_EQ(json::encode(map.at("manifest").at("files").at(0)),
            QString::fromStdString(bundle.entry(QStringLiteral("snapshot.json")).dump()));
  EXPECT_EQ(map.at("isReadyForHandoff"), true);
}

// Each case starts from a good bundle and spoils one thing. The expected text is a function of the
// bundle because some messages contain the folder's path, which is not known until the bundle
// exists.
TEST(SupportBundleInspection, VerificationStopsAtTheFirstBadFileAndNeverLeavesTheFolder) {
  struct Case {
    const char* name;
    std::function<void(BundleFixture&)> spoil;
    std::function<QString(const BundleFixture&)> expected;
  };
  const auto text = [](const QString& value) {
    // The text is captured by value, since the returned function is called long after the argument
    // is gone.
    return [value](const BundleFixture&) { return value; };
  };
  const auto withFiles = [](BundleFixture& b, const std::function<void(JsonMap&)>& edit) {
    // The entries are made afresh from the disk before the edit, so whatever the edit touches is
    // the only thing wrong with the manifest.
    JsonMap files = b.listed(supportBundleRequiredFiles());
    edit(files);
    b.writeManifest(files);
  };
  // The first case spoils nothing and expects no error, which shows that the errors of the others
  // come from their own change.
  testing::forEachCase<Case>(
      {
          {"sound", [](BundleFixture&) {}, text(QStringLiteral("<no state error>"))},
          {"listed file missing",
           [](BundleFixture& b) { b.remove(QStringLiteral("queue_recovery_guidance.json")); },
           text(QStringLiteral("Support bundle file is missing: queue_recovery_guidance.json"))},
          {"wrong size",
           [&](BundleFixture& b) {
             withFiles(b, [](JsonMap& f) {
               // The digest stays right and the size alone is off by one, so the message has to be
               // the one about the size.
               f[0]["fileSizeBytes"] = f[0]["fileSizeBytes"].get<int>() + 1;
             });
           },
           text(QStringLiteral("Support bundle file size mismatch for snapshot.json."))},
          {"upper-case digest",
           [&](BundleFixture& b) {
             withFiles(b, [](JsonMap& f) {
               // The digits are the same and only their case differs. The comparison is exact, so
               // this counts as a wrong checksum.
               f[0]["sha256"] = QString::fromStdString(f[0]["sha256"].get<std::string>())
                                    .toUpper()
                                    .toStdString();
             });
           },
           text(QStringLiteral("Support bundle checksum mismatch for snapshot.json."))},
          {"same size, other bytes",
           [](BundleFixture& b) {
             // [] is two bytes long, as {} was, and the manifest is not rewritten. The size check
             // therefore passes and the digest has to catch the change.
             b.put(QStringLiteral("queue_reconciliation_report.json"), "[]");
           },
           text(QStringLiteral(
               "Support bundle checksum mismatch for queue_reconciliation_report.json."))},
          {"parent-folder path",
           [&](BundleFixture& b) {
             // The file exists and its entry has the true size and digest, so its place outside
             // the folder is the one reason to refuse it. The message is the same as for a file
             // that is not there.
             b.putOutside(QStringLiteral("secret.json"), "{\"pin\":\"1234\"}");
             withFiles(b,
                       [&](JsonMap& f) { f.push_back(b.entry(QStringLiteral("../secret.json"))); });
           },
           text(QStringLiteral("Support bundle file is missing: ../secret.json"))},
          {"absolute path inside the folder",
           [&](BundleFixture& b) {
             // This names a file that really is in the bundle, with matching size and digest. It
             // is refused all the same: a listed path has to be relative, wherever an absolute one
             // leads.
             const QString absolute = QDir(b.folder()).filePath(QStringLiteral("snapshot.json"));
             withFiles(b, [&](JsonMap& f) { f.push_back(b.entry(absolute)); });
           },
           [](const BundleFixture& b) {
             return QStringLiteral("Support bundle file is missing: ") +
                    QDir(b.folder()).filePath(QStringLiteral("snapshot.json"));
           }},
          {"link leading outside",
           [&](BundleFixture& b) {
             b.putOutside(QStringLiteral("secret.json"), "{\"pin\":\"1234\"}");
             // The entry is read through the link, so size and digest agree with the target. What
             // counts is where the link ends, not that its name lies in the folder.
             QFile::link(b.outsidePath(QStringLiteral("secret.json")),
                         QDir(b.folder()).filePath(QStringLiteral("extra.json")));
             withFiles(b, [&](JsonMap& f) { f.push_back(b.entry(QStringLiteral("extra.json"))); });
           },
           text(QStringLiteral("Support bundle file is missing: extra.json"))},
          {"no manifest", [](BundleFixture& b) { b.remove(QStringLiteral("manifest.json")); },
           [](const BundleFixture& b) {
             return QStringLiteral("Support bundle manifest is missing at ") + b.folder();
           }},
          {"manifest is an array",
           [](BundleFixture& b) { b.put(QStringLiteral("manifest.json"), "[]"); },
           [](const BundleFixture& b) {
             return QStringLiteral("Support bundle manifest at ") + b.folder() +
                    QStringLiteral("/manifest.json is invalid.");
           }},
          {"no folder", [](BundleFixture& b) { QDir(b.folder()).removeRecursively(); },
           [](const BundleFixture& b) {
             // folder() is a stored string, so it still gives the path after the folder itself has
             // been removed.
             return QStringLiteral("Support bundle not found at ") + b.folder();
           }},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        BundleFixture bundle;
        // A new bundle for each case, so that damage done by one does not reach the next. The
        // expected text is asked for after the spoiling, from the same bundle.
        bundle.writeGood();
        c.spoil(bundle);
        EXPECT_EQ(
            stateErrorMessageOf([&] { SqliteLocalStore::verifySupportBundle(bundle.folder()); }),
            c.expected(bundle));
        // The inspection verifies first and so stops at the same point.
        EXPECT_EQ(stateErrorMessageOf(
                      [&] { SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal); }),
                  c.expected(bundle));
      });
}

TEST(SupportBundleInspection, RequiredFilesCountOnlyUnderTheirExactNames) {
  BundleFixture bundle;
  bundle.writeGood();
  bundle.writeManifest(std::nullopt);  // no "files": nothing to verify, all five missing
  SupportBundleInspection inspection =
      SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal);
  // The missing names are compared in order, so they have to come in the order of
  // supportBundleRequiredFiles.
  EXPECT_EQ(inspection.requiredFilesMissing, supportBundleRequiredFiles());
  EXPECT_FALSE(inspection.isReadyForHandoff());

  bundle.put(QStringLiteral("sub/snapshot.json"), "{}");
  JsonMap files = bundle.listed(
      {QStringLiteral("./snapshot.json"), QStringLiteral("sub/snapshot.json"),
       QStringLiteral("queue_reconciliation_report.json"),
       QStringLiteral("queue_recovery_guidance.json"), QStringLiteral("support_context.json"),
       QStringLiteral("sync_diagnostics.json")});
  bundle.writeManifest(files);
  inspection = SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal);
  EXPECT_EQ(inspection.requiredFilesMissing, QStringList{QStringLiteral("snapshot.json")});
}

TEST(SupportBundleInspection, ANamedFileLeadingOutsideIsNotReadButWarnedAbout) {
  BundleFixture bundle;
  bundle.writeGood();
  // The real file has to go first, because QFile::link does not overwrite an existing one.
  bundle.remove(QStringLiteral("support_context.json"));
  bundle.putOutside(QStringLiteral("other_context.json"), R"({"tenantId":"tenant-9"})");
  // Asserted, because without the link the context would merely be absent and the checks below
  // would not be about a path that leads outside.
  ASSERT_TRUE(QFile::link(bundle.outsidePath(QStringLiteral("other_context.json")),
                          QDir(bundle.folder()).filePath(QStringLiteral("support_context.json"))));
  QStringList listedNames = supportBundleRequiredFiles();
  // The context is kept off the manifest's list. Listed, it would stop the verification with an
  // error, as in the case of the link above, and the warning would not be reached.
  listedNames.removeAll(QStringLiteral("support_context.json"));
  bundle.writeManifest(bundle.listed(listedNames));

  const SupportBundleInspection inspection =
      SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal);
  EXPECT_EQ(inspection.boundaryWarnings,
            QStringList{QStringLiteral(
                "Support bundle file support_context.json lies outside the bundle folder.")});
  // The file outside names tenant-9. Had it been read, the context would not be empty and the
  // tenant would differ from both the manifest and the terminal.
  EXPECT_TRUE(inspection.supportContext.empty());
  EXPECT_EQ(inspection.requiredFilesMissing, QStringList{QStringLiteral("support_context.json")});
}

// Two comparisons are made: the context with the manifest, and the bundle with the terminal. For
// the second, an id comes from the context if it has one and otherwise from the manifest.
TEST(SupportBundleInspection, BoundaryWarningsCompareContextManifestAndTerminal) {
  struct Case {
    const char* name;
    std::optional<QByteArray> context;  // support_context.json, when there is one
    JsonMap manifestIds;
    SupportBundleTerminalScope terminal;
    QStringList expected;
  };
  const JsonMap sameIds = {{"tenantId", "tenant-1"},
                           {"storeId", "store-1"},
                           {"branchId", "branch-1"},
                           {"deviceId", "dev-1"}};
  // In the first case tenant-x differs on both sides and gives two warnings, the manifest's first.
  // In the last, dev-2 agrees with the terminal, so the manifest's dev-1 gives just one. The
  // branch is lopsided: a bundle without one is accepted by a terminal that has branch-1, but a
  // bundle with branch-1 is warned about when the terminal has none.
  testing::forEachCase<Case>(
      {
          {"tenant differs from manifest and terminal",
           R"({"tenantId":"tenant-x","storeId":"store-1","branchId":"branch-1","deviceId":"dev-1"})",
           sameIds,
           kTerminal,
           {QStringLiteral("Support bundle tenant context does not match its manifest."),
            QStringLiteral("Support bundle tenant does not match the current terminal context.")}},
          {"no context: the manifest is compared",
           std::nullopt,
           {{"tenantId", "tenant-1"},
            {"storeId", "store-2"},
            {"branchId", "branch-1"},
            {"deviceId", "dev-1"}},
           kTerminal,
           {QStringLiteral("Support bundle store does not match the current terminal context.")}},
          {"no branch anywhere",
           std::nullopt,
           {{"tenantId", "tenant-1"}, {"storeId", "store-1"}, {"deviceId", "dev-1"}},
           kTerminal,
           {}},
          {"bundle branch, terminal without",
           R"({"deviceId":"dev-1"})",
           sameIds,
           {QStringLiteral("tenant-1"), QStringLiteral("store-1"), std::nullopt,
            QStringLiteral("dev-1")},
           {QStringLiteral("Support bundle branch does not match the current terminal context.")}},
          {"context device only differs from the manifest",
           R"({"deviceId":"dev-2"})",
           sameIds,
           {QStringLiteral("tenant-1"), QStringLiteral("store-1"), QStringLiteral("branch-1"),
            QStringLiteral("dev-2")},
           {QStringLiteral("Support bundle device context does not match its manifest.")}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        BundleFixture bundle;
        if (c.context) bundle.put(QStringLiteral("support_context.json"), *c.context);
        // No files are listed, so there is nothing to verify and the inspection gets as far as the
        // ids even though the required files are missing.
        bundle.writeManifest(std::nullopt, c.manifestIds);
        EXPECT_EQ(
            SqliteLocalStore::inspectSupportBundle(bundle.folder(), c.terminal).boundaryWarnings,
            c.expected);
      });
}

TEST(SupportBundleInspection, DiagnosticsAndSnapshotAreReadStrictly) {
  BundleFixture bundle;
  bundle.writeManifest(std::nullopt);
  SupportBundleInspection inspection =
      SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal);
  // An absent file is not an error here: the diagnostics are simply not there, and the snapshot
  // counts are 0 with no time.
  EXPECT_FALSE(inspection.syncDiagnostics.has_value());
  EXPECT_EQ(json::encode(inspection.snapshotSummary),
            QStringLiteral(R"({"salesCount":0,"syncTaskCount":0,"resolvedSyncTaskCount":0,)"
                           R"("auditEventCount":0,"savedAt":null})"));
  bundle.put(QStringLiteral("sync_diagnostics.json"), "{}");
  // An empty object counts as no diagnostics, not as diagnostics that lack their fields.
  EXPECT_FALSE(SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal)
                   .syncDiagnostics.has_value());

  struct Case {
    const char* file;
    QByteArray content;
  };
  // Once a file has content it must be complete and of the right types. The first case has its
  // counts and a reason but no actionLabel, the second a time that cannot be parsed, the third an
  // object where a list belongs, and the last is not JSON at all.
  testing::forEachCase<Case>(
      {{"sync_diagnostics.json",
        R"({"generatedAt":"2026-03-05T09:58:00Z","pendingCount":0,"syncingCount":0,)"
        R"("failedCount":0,"conflictCount":0,"managerReviewCount":0,"syncedCount":0,)"
        R"("resolvedCount":0,"highestRetryCount":0,"actionReason":"none"})"},
       {"sync_diagnostics.json", R"({"generatedAt":"soon"})"},
       {"snapshot.json", R"({"sales":{}})"},
       {"snapshot.json", "{ not json"}},
      [&](const Case& c) {
        // A bundle of its own, as the outer one is used again at the end of the test.
        BundleFixture broken;
        broken.writeManifest(std::nullopt);
        broken.put(QString::fromLatin1(c.file), c.content);
        EXPECT_THROW(SqliteLocalStore::inspectSupportBundle(broken.folder(), kTerminal),
                     FormatError)
            << c.file << " " << c.content.toStdString();
      });

  // Numbers beyond the double range are unreadable files too, in every file
  // the bundle is read from.
  testing::forEachCase<Case>(
      {{"snapshot.json", R"({"sales":[],"savedAt":1e400})"},
       {"sync_diagnostics.json", R"({"pendingCount":-1e400})"},
       {"support_context.json", R"({"tenantId":"tenant-1","n":2e308})"}},
      [&](const Case& c) {
        // A double ends at about 1.8e308, so 2e308 is already too large, as are 1e400 and -1e400.
        // In the context the number sits under a key that is not one of the ids, and the whole
        // file is refused all the same.
        BundleFixture broken;
        broken.writeManifest(std::nullopt);
        broken.put(QString::fromLatin1(c.file), c.content);
        EXPECT_THROW(SqliteLocalStore::inspectSupportBundle(broken.folder(), kTerminal),
                     FormatError)
            << c.file;
      });
  {
    BundleFixture broken;
    // The three calls all read the manifest first, so one bad number in it has to stop each of
    // them.
    broken.put(QStringLiteral("manifest.json"), R"({"bundleId":"b","files":[],"size":1e400})");
    EXPECT_THROW(SqliteLocalStore::readSupportBundleManifest(broken.folder()), FormatError);
    EXPECT_THROW(SqliteLocalStore::verifySupportBundle(broken.folder()), FormatError);
    EXPECT_THROW(SqliteLocalStore::inspectSupportBundle(broken.folder(), kTerminal), FormatError);
  }

  bundle.put(QStringLiteral("support_context.json"), "[]");
  // Here the JSON is valid but of the wrong kind, and that is reported as a StateError with the
  // file's name rather than as a FormatError.
  EXPECT_EQ(stateErrorMessageOf(
                [&] { SqliteLocalStore::inspectSupportBundle(bundle.folder(), kTerminal); }),
            QStringLiteral("Support bundle file support_context.json must contain a JSON object."));
}

// --- Intake records ----------------------------------------------------------

SupportBundleIntakeRecord intake(const QString& id, const QString& path, const QString& time,
                                 std::optional<QString> tenant = QStringLiteral("t1"),
                                 std::optional<QString> store = QStringLiteral("s1"),
                                 std::optional<QString> branch = std::nullopt,
                                 std::optional<QString> device = QStringLiteral("d1")) {
  SupportBundleIntakeRecord record;
  record.recordId = id;
  record.bundlePath = path;
  record.inspectedAt = UtcDateTime::parse(time);
  record.tenantId = std::move(tenant);
  record.storeId = std::move(store);
  record.branchId = std::move(branch);
  record.deviceId = std::move(device);
  // The two flags differ, and so do the two counts below, so that a record written or read with
  // its columns swapped would not compare equal.
  record.isReadyForHandoff = true;
  record.intakeReady = false;
  record.boundaryWarningCount = 2;
  record.missingFileCount = 1;
  record.inspectionJson = QStringLiteral(R"({"isReadyForHandoff":true})");
  record.intakePacketJson = QStringLiteral(R"({"packet":1})");
  return record;
}

QStringList idsOf(const std::vector<SupportBundleIntakeRecord>& records) {
  QStringList ids;
  // The order is kept, because most tests below check the order of the listing along with its
  // content.
  for (const auto& record : records) ids.append(record.recordId);
  return ids;
}

class SupportBundleIntake : public ::testing::Test {
 protected:
  testing::TempDataDir dir;
  // Opened inside dir and used by repository, so the three members have to stay in this order.
  // Each test gets a new fixture and with it an empty table.
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
};

TEST_F(SupportBundleIntake, ANewRecordReplacesItsBundleInItsScopeAndTheNewestTenAreKept) {
  store.recordSupportBundleIntake(intake("old", "/bundles/a", "2026-03-01T10:00:00Z"));
  // Same bundle path and time as the record before, but another device. It belongs to another
  // scope and must outlive the replacement that follows.
  store.recordSupportBundleIntake(intake("elsewhere", "/bundles/a", "2026-03-01T10:00:00Z",
                                         QStringLiteral("t1"), QStringLiteral("s1"), std::nullopt,
                                         QStringLiteral("d2")));
  SupportBundleIntakeRecord replacement = intake("new", "/bundles/a", "2026-03-02T10:00:00Z");
  store.recordSupportBundleIntake(replacement);
  // The listing runs from newest to oldest, so the replacement of 2 March comes before the record
  // of 1 March.
  EXPECT_EQ(idsOf(store.getSupportBundleIntakeRecords()), (QStringList{"new", "elsewhere"}));

  // The same id again overwrites every column.
  replacement.isReadyForHandoff = false;
  replacement.intakeReady = true;
  replacement.missingFileCount = 4;
  replacement.inspectionJson = QStringLiteral("{}");
  // The time now has microseconds, which have to survive storing and reading: the next check
  // compares whole records, not just ids.
  replacement.inspectedAt = UtcDateTime::parse(QStringLiteral("2026-03-02T10:00:00.000123Z"));
  store.recordSupportBundleIntake(replacement);
  EXPECT_EQ(store.getSupportBundleIntakeRecords(std::nullopt, std::nullopt, QStringLiteral("d1")),
            std::vector<SupportBundleIntakeRecord>{replacement});

  // Ten more bundles of the scope: the oldest two share a time, and the one
  // with the smaller id is the first to go.
  store.recordSupportBundleIntake(intake("x-1", "/bundles/x1", "2026-02-01T10:00:00Z"));
  store.recordSupportBundleIntake(intake("x-2", "/bundles/x2", "2026-02-01T10:00:00Z"));
  // With the replacement, x-1 and x-2 the scope holds 3 records; these 8 make 11, one more than is
  // kept. The eighth insert is thus the one that pushes a record out.
  for (int i = 0; i < 8; ++i) {
    store.recordSupportBundleIntake(intake(QStringLiteral("n-%1").arg(i),
                                           QStringLiteral("/bundles/n%1").arg(i),
                                           QStringLiteral("2026-03-03T10:00:0%1Z").arg(i)));
  }
  const QStringList scope = idsOf(store.getSupportBundleIntakeRecords(
      QStringLiteral("t1"), QStringLiteral("s1"), QStringLiteral("d1")));
  EXPECT_EQ(scope.size(), 10);
  EXPECT_FALSE(scope.contains(QStringLiteral("x-1")));
  // x-2 is as old as x-1 was, and being the oldest left it stands at the end of the list.
  EXPECT_EQ(scope.last(), QStringLiteral("x-2"));
  EXPECT_TRUE(idsOf(store.getSupportBundleIntakeRecords()).contains(QStringLiteral("elsewhere")));

  store.removeSupportBundleIntakeRecord(QStringLiteral("x-2"));
  EXPECT_EQ(store
                .getSupportBundleIntakeRecords(QStringLiteral("t1"), QStringLiteral("s1"),
                                               QStringLiteral("d1"))
                .size(),
            9u);
}

TEST_F(SupportBundleIntake, AFailedReplacementKeepsTheEarlierRecord) {
  store.recordSupportBundleIntake(intake("kept", "/bundles/a", "2026-03-01T10:00:00Z"));
  // The trigger makes the insert of this one id fail inside the store's own call. ABORT undoes
  // just the failing statement, so the earlier record is there afterwards only if the store undoes
  // its other steps too.
  store.connection().exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON support_bundle_intake_records "
      "WHEN NEW.record_id = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_ANY_THROW(
      store.recordSupportBundleIntake(intake("boom", "/bundles/a", "2026-03-02T10:00:00Z")));
  EXPECT_EQ(idsOf(store.getSupportBundleIntakeRecords()), QStringList{QStringLiteral("kept")});

  // Inside the caller's transaction the record shares its fate.
  EXPECT_ANY_THROW(store.runInImmediateTransaction([&] {
    // This record has the same path and scope as the kept one and would replace it. The error
    // after it has to undo both the new record and the replacement.
    store.recordSupportBundleIntake(intake("joined", "/bundles/a", "2026-03-03T10:00:00Z"));
    throw StateError(QStringLiteral("later step failed"));
  }));
  EXPECT_EQ(idsOf(store.getSupportBundleIntakeRecords()), QStringList{QStringLiteral("kept")});
}

TEST_F(SupportBundleIntake, ListingFiltersByTenantStoreAndDeviceButNeverByBranch) {
  store.recordSupportBundleIntake(intake("a", "/a", "2026-03-01T10:00:00Z", QStringLiteral("t1"),
                                         QStringLiteral("s1"), QStringLiteral("b1")));
  store.recordSupportBundleIntake(intake("b", "/b", "2026-03-01T11:00:00Z"));
  // Same time as b, so the tie is settled by the id: the larger comes first, and c is listed
  // before b.
  store.recordSupportBundleIntake(intake("c", "/c", "2026-03-01T11:00:00Z", QStringLiteral("t1"),
                                         QStringLiteral("s2"), std::nullopt, QStringLiteral("d2")));
  // A record without a tenant. It appears when the tenant is not filtered and drops out as soon as
  // one is asked for.
  store.recordSupportBundleIntake(
      intake("d", "/d", "2026-03-01T09:00:00Z", std::nullopt, QStringLiteral("s1")));
  struct Case {
    std::optional<QString> tenant, store, device;
    QStringList expected;
  };
  const QString t1 = QStringLiteral("t1"), s1 = QStringLiteral("s1"), d1 = QStringLiteral("d1");
  // An absent filter lets everything through. Record a has a branch and is still found by tenant,
  // store and device, as the listing takes no branch to compare.
  testing::forEachCase<Case>(
      {{std::nullopt, std::nullopt, std::nullopt, {"c", "b", "a", "d"}},
       {t1, std::nullopt, std::nullopt, {"c", "b", "a"}},
       {t1, s1, std::nullopt, {"b", "a"}},
       {std::nullopt, std::nullopt, d1, {"b", "a", "d"}},
       {t1, s1, d1, {"b", "a"}}},
      [&](const Case& c) {
        EXPECT_EQ(idsOf(repository.listSupportBundleIntakeRecords(c.tenant, c.store, c.device)),
                  c.expected);
      });
}

TEST_F(SupportBundleIntake, PurgeKeepsOnlyTheScopeWithoutABranch) {
  struct Case {
    std::optional<QString> tenant, store, device;
    QStringList kept;
  };
  // An absent tenant means something else here than in the listing: it matches just records that
  // have none, so the second case keeps d alone. Record a is purged even when its other three ids
  // match, because it has a branch, and c goes for its store. No record has tenant t9, so the last
  // case empties the table.
  testing::forEachCase<Case>(
      {{QStringLiteral("t1"), QStringLiteral("s1"), QStringLiteral("d1"), {"b"}},
       {std::nullopt, QStringLiteral("s1"), QStringLiteral("d1"), {"d"}},
       {QStringLiteral("t9"), QStringLiteral("s1"), QStringLiteral("d1"), {}}},
      [&](const Case& c) {
        // The cases share one store, so the rows kept by the case before have to be cleared.
        store.connection().exec("DELETE FROM support_bundle_intake_records");
        store.recordSupportBundleIntake(intake("a", "/a", "2026-03-01T10:00:00Z",
                                               QStringLiteral("t1"), QStringLiteral("s1"),
                                               QStringLiteral("b1")));
        store.recordSupportBundleIntake(intake("b", "/b", "2026-03-01T11:00:00Z"));
        store.recordSupportBundleIntake(
            intake("c", "/c", "2026-03-01T12:00:00Z", QStringLiteral("t1"), QStringLiteral("s2")));
        store.recordSupportBundleIntake(
            intake("d", "/d", "2026-03-01T09:00:00Z", std::nullopt, QStringLiteral("s1")));
        repository.purgeSupportBundleIntakeRecordsOutsideScope(c.tenant, c.store, c.device);
        EXPECT_EQ(idsOf(store.getSupportBundleIntakeRecords()), c.kept);
      });
}

TEST_F(SupportBundleIntake, ARowThatCannotBeReadFailsTheWholeList) {
  store.recordSupportBundleIntake(intake("good", "/a", "2026-03-01T10:00:00Z"));
  // The rows are inserted by SQL because the record type could not hold these values: first a time
  // that is no time, then a word where a flag belongs.
  for (const char* sql :
       {"INSERT INTO support_bundle_intake_records VALUES ('bad', '/b', 'last tuesday', NULL, "
        "NULL, "
        "NULL, NULL, 1, 1, 0, 0, '{}', '{}')",
        "INSERT INTO support_bundle_intake_records VALUES ('bad', '/b', '2026-03-01T10:00:00Z', "
        "NULL, NULL, NULL, NULL, 'yes', 1, 0, 0, '{}', '{}')"}) {
    // Takes away the row of the round before, so that the second failure cannot be due to the
    // first bad row. In the first round it deletes nothing.
    store.connection().exec("DELETE FROM support_bundle_intake_records WHERE record_id = 'bad'");
    store.connection().exec(sql);
    // The good row is still in the table, but the call throws instead of returning it without the
    // bad one.
    EXPECT_THROW(store.getSupportBundleIntakeRecords(), FormatError) << sql;
  }
}

}  // namespace
}  // namespace velmorant
