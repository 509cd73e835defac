/*
 * Exercises backing up a shop's SQLite database: the export that strips this terminal's identity
 * from the copy, the pre-update backup that keeps it, the manifest beside each copy, and the
 * verification that reads both. Most tests seed the live store, make a backup, then open the copy
 * with a raw connection and compare it with the live data and the manifest. The clock stands still
 * unless a test advances it, so file names and manifest text can be written out in full. Later
 * tests make the surroundings fail: refused disk reads, a process killed in mid-export, and folder
 * syncs that fail through this program's own fsync, which asks a shared watch object what to
 * answer.
 */
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "data_local/backup/backup_manifest.h"
#include "data_local/sqlite_local_store.h"
#include "store_test_support.h"
#include "support/faulty_vfs.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#endif

namespace velmorant {
namespace {

using testing::filesIn;
using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using testing::stateErrorMessageOf;
using testing::TextRow;

// Gives the digest in lower-case hex, the form the manifest holds; verification compares it
// case-sensitively. A file that cannot be opened yields an empty string, which then shows up as a
// mismatch in the expected manifest text.
QString sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(
      QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// Queues one pending task. The tenant and review columns are left unset, so tests that read them
// see the schema's defaults or what the export wrote there.
void insertSyncTask(SQLite::Database& db, const std::string& id, const std::string& entityType,
                    const std::optional<std::string>& payload,
                    const std::optional<std::string>& deviceId) {
  SQLite::Statement insert(db,
                           "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, "
                           "payload_json, device_id, state, created_at) VALUES (?, ?, 'e1', "
                           "'upsert', ?, ?, 'pending', '2026-03-01T10:00:00.000Z')");
  insert.bind(1, id);
  insert.bind(2, entityType);
  // Binding an index without a value binds NULL, so an absent payload or device is stored as NULL
  // and stays distinct from an empty string.
  payload ? insert.bind(3, *payload) : insert.bind(3);
  deviceId ? insert.bind(4, *deviceId) : insert.bind(4);
  insert.exec();
}

// Adds a completed sale for store-a. Tests use it both for seeding and for a single row whose
// arrival in a copy they can follow by its id.
void insertSale(SQLite::Database& db, const std::string& id) {
  SQLite::Statement insert(db,
                           "INSERT INTO sales (id, store_id, operator_id, total_amount, status, "
                           "created_at) VALUES (?, 'store-a', 'op-1', 12.5, 'completed', "
                           "'2026-03-01T10:00:00.000Z')");
  insert.bind(1, id);
  insert.exec();
}

class Backups : public ::testing::Test {
 protected:
  // One shop with a linked terminal, two cash sessions, three sales, two gold
  // customers, an intake record and three queued tasks (one for the terminal
  // profile itself).
  void seedShop() {
    // The three device ids differ on purpose, so an expected value shows which row it came from:
    // dev-store is in the stores row, dev-old in an unlinked profile, dev-term in the linked one.
    // An export's manifest names dev-term, a pre-update backup's names dev-store.
    SQLite::Database& db = store.connection();
    db.exec(
        "INSERT INTO stores (id, tenant_id, branch_id, device_id, name, currency_code, "
        "country_code, time_zone) VALUES ('store-a', 'tenant-1', 'branch-1', 'dev-store', "
        "'Shop A', 'GHS', 'GH', 'Africa/Accra');"
        "INSERT INTO terminal_profile (device_id, device_label, provisioned_at, "
        "cloud_provisioning_status) VALUES ('dev-old', 'Old', '2025-01-01T00:00:00.000Z', "
        "'localOnly'), ('dev-term', 'Till 1', '2026-01-01T00:00:00.000Z', 'linked');"
        "INSERT INTO sessions (id, operator_id, opened_at) VALUES ('s1', 'op-1', "
        "'2026-03-01T08:00:00.000Z'), ('s2', 'op-1', '2026-03-02T08:00:00.000Z');"
        "INSERT INTO gold_customers (id, tenant_id, store_id, legacy_customer_code, "
        "display_name, created_at, updated_at) VALUES ('g1', 'tenant-1', 'store-a', 'C1', "
        "'Ama', 'x', 'x'), ('g2', 'tenant-1', 'store-a', 'C2', 'Kofi', 'x', 'x');"
        "INSERT INTO support_bundle_intake_records VALUES ('r1', '/b', "
        "'2026-03-01T00:00:00.000Z', 't', 's', NULL, 'd', 1, 1, 0, 0, '{}', '{}');");
    for (const char* id : {"sale-1", "sale-2", "sale-3"}) insertSale(db, id);
    // t1 carries its device inside the payload and t2 only in the row, which are the two sources
    // the export can take restoredFromDeviceId from.
    insertSyncTask(db, "t1", "sale", R"({"deviceId":"dev-term","total":12.5})", "dev-term");
    insertSyncTask(db, "t2", "product", R"({"name":"Ring"})", "dev-term");
    // The terminal's own profile task is dropped from an export, so three queued tasks become a
    // syncTaskCount of 2, while a pre-update backup still counts 3.
    insertSyncTask(db, "t3", "terminalProfile", R"({"deviceId":"dev-term"})", "dev-term");
  }

  // Never handed to the store, yet its time appears in backup names and in exportedAt. Tests
  // advance it when two backups need different names.
  testing::FixedClock clock{QStringLiteral("2026-03-05T14:07:09.123456Z")};
  testing::TempDataDir dir;
  // Declared after the folder it lives in: members are destroyed in reverse order, so the database
  // closes before the folder goes.
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
};

TEST_F(Backups, ExportWritesASanitisedStandaloneCopyWithItsManifestAndVerifies) {
  seedShop();
  // Counted in the live store because its rows come from opening the store and not from seedShop;
  // a fixed number here would break with each new migration entry.
  const long long metadataRows =
      queryInt(store.connection(), "SELECT COUNT(*) FROM gold_schema_migration_metadata");
  const QString folder = dir.filePath(QStringLiteral("Documents/Velmorant Backups"));

  const BackupExportResult result = store.exportBackupWithReport(folder);

  // The name is the export time with its colons turned into hyphens, since Windows does not allow
  // colons in file names; exportedAt in the manifest keeps them.
  const QString name = QStringLiteral("velmorant_backup_2026-03-05T14-07-09.123456Z.db");
  EXPECT_EQ(result.backupPath, folder + QStringLiteral("/") + name);
  // Nothing is held back: t1 and t2 have payloads that can be rewritten, and t3 does not reach the
  // copy.
  EXPECT_EQ(result.unsanitizedSyncTaskCount, 0);
  // Only the copy and its manifest: no working file, no -wal, -shm or journal.
  EXPECT_EQ(filesIn(folder), (QStringList{name, name + QStringLiteral(".manifest.json")}));

  // Compared as exact text, so key order, indentation and the order of the tables are part of the
  // format. Each arg call fills the lowest-numbered marker still left, so the four calls must stay
  // in the order %1 to %4.
  const QString expectedManifest = QStringLiteral(R"({
  "backupFileName": "%1",
  "exportedAt": "2026-03-05T14:07:09.123456Z",
  "fileSizeBytes": %2,
  "sha256": "%3",
  "storeId": "store-a",
  "tenantId": "tenant-1",
  "branchId": "branch-1",
  "deviceId": "dev-term",
  "sessionCount": 2,
  "saleCount": 3,
  "syncTaskCount": 2,
  "velmorantBackupCoverageVersion": "V4F-01",
  "velmorantTableCount": 15,
  "velmorantRequiredTables": [
    "gold_schema_migration_metadata",
    "gold_customers",
    "gold_suppliers",
    "gold_buying_transactions",
    "gold_selling_transactions",
    "gold_account_movements",
    "gold_expense_categories",
    "gold_expenses",
    "gold_capital_state",
    "gold_capital_movements",
    "gold_receipt_report_catalog_summaries",
    "gold_receipt_report_outputs",
    "gold_receipt_report_actions",
    "gold_receipt_report_data_commands",
    "gold_receipt_report_exceptions"
  ],
  "velmorantTableRowCounts": {
    "gold_schema_migration_metadata": %4,
    "gold_customers": 2,
    "gold_suppliers": 0,
    "gold_buying_transactions": 0,
    "gold_selling_transactions": 0,
    "gold_account_movements": 0,
    "gold_expense_categories": 0,
    "gold_expenses": 0,
    "gold_capital_state": 0,
    "gold_capital_movements": 0,
    "gold_receipt_report_catalog_summaries": 0,
    "gold_receipt_report_outputs": 0,
    "gold_receipt_report_actions": 0,
    "gold_receipt_report_data_commands": 0,
    "gold_receipt_report_exceptions": 0
  }
})")
                                       .arg(name)
                                       .arg(QFileInfo(result.backupPath).size())
                                       .arg(sha256Of(result.backupPath))
                                       .arg(metadataRows);
  EXPECT_EQ(QString::fromUtf8(dir.readFile(result.backupPath + QStringLiteral(".manifest.json"))),
            expectedManifest);
  // The manifest handed back by the export and the one parsed from disk must be equal, so writing
  // and reading lose nothing.
  EXPECT_EQ(SqliteLocalStore::readBackupManifest(result.backupPath), result.manifest);
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(result.backupPath));
  // The clock has not moved, but the folder is another one, so the name is free there and gets no
  // numeric suffix.
  EXPECT_EQ(store.exportBackup(dir.filePath(QStringLiteral("second"))),
            dir.filePath(QStringLiteral("second/")) + name);

  // A copy left in WAL mode would need companion files to be opened; in delete mode the single
  // file can be carried elsewhere on its own.
  auto copy = testing::openRaw(result.backupPath);
  EXPECT_EQ(queryText(*copy, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM terminal_profile"), 0);
  EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM support_bundle_intake_records"), 0);
  // The stores row stays because a restore needs the shop itself; just its device id is cleared.
  EXPECT_EQ(queryRows(*copy, "SELECT id, device_id FROM stores"),
            (std::vector<TextRow>{{"store-a", std::nullopt}}));
  // In t1 the payload's deviceId is removed and its value appended as restoredFromDeviceId. t2 has
  // no deviceId, so the row's dev-term is used. Both lose the device column and are flagged for
  // review.
  EXPECT_EQ(
      queryRows(*copy,
                "SELECT id, payload_json, device_id, requires_manager_review FROM "
                "sync_tasks ORDER BY id"),
      (std::vector<TextRow>{
          {"t1", R"({"total":12.5,"restoredFromDeviceId":"dev-term"})", std::nullopt, "1"},
          {"t2", R"({"name":"Ring","restoredFromDeviceId":"dev-term"})", std::nullopt, "1"}}));
  // The live database keeps everything.
  EXPECT_EQ(queryInt(store.connection(), "SELECT COUNT(*) FROM sync_tasks"), 3);
  // Sanitising works on the copy; the live row must keep its device id or the running terminal
  // would lose its link.
  EXPECT_EQ(queryText(store.connection(), "SELECT device_id FROM stores"), "dev-store");
}

TEST_F(Backups, PayloadsAreSanitisedOneByOneAndUnreadableOnesAreHeldAsTheyWere) {
  // One queued task before the export and what the copy must hold for it afterwards.
  struct Case {
    std::string id;
    std::optional<std::string> payload;
    std::optional<std::string> deviceId;
    std::optional<std::string> expectedPayload;  // after export
    std::optional<std::string> expectedDevice;
  };
  // The payload's own device goes before the row's: case a gives dev-1, not dev-row. A
  // restoredFromDeviceId that already has a value wins over both, as in c, where "first" stays. A
  // null counts as absent, so in d the row's device fills it in place. In e the device is empty
  // and the row has none, so nothing is recorded and {} remains.
  const std::vector<Case> cases = {
      {"a", R"({"deviceId":"dev-1","n":1})", "dev-row", R"({"n":1,"restoredFromDeviceId":"dev-1"})",
       std::nullopt},
      {"b", R"({"n":1})", "dev-row", R"({"n":1,"restoredFromDeviceId":"dev-row"})", std::nullopt},
      {"c", R"({"restoredFromDeviceId":"first","deviceId":"dev-2"})", "dev-row",
       R"({"restoredFromDeviceId":"first"})", std::nullopt},
      {"d", R"({"restoredFromDeviceId":null,"deviceId":null,"é":"ü"})", "dev-row",
       R"({"restoredFromDeviceId":"dev-row","é":"ü"})", std::nullopt},
      {"e", R"({"deviceId":""})", std::nullopt, R"({})", std::nullopt},
      // Written back in the encoder's own form: numbers, escapes, spacing.
      {"i", R"({ "total": 10.250000, "deviceId": "dev-3", "note": "caf\u00e9\/" })", std::nullopt,
       R"({"total":10.25,"note":"café/","restoredFromDeviceId":"dev-3"})", std::nullopt},
      // Not sanitisable: kept exactly, held for review, counted.
      {"f", R"([1,2])", "dev-row", R"([1,2])", "dev-row"},
      {"g", "not json {", "dev-row", "not json {", "dev-row"},
      {"h", R"({"deviceId":7})", "dev-row", R"({"deviceId":7})", "dev-row"},
  };
  for (const Case& c : cases)
    insertSyncTask(store.connection(), c.id, "sale", c.payload, c.deviceId);

  const BackupExportResult result =
      store.exportBackupWithReport(dir.filePath(QStringLiteral("out")));

  // Cases f, g and h: an array, text that is not JSON, and a deviceId that is a number.
  EXPECT_EQ(result.unsanitizedSyncTaskCount, 3);
  // Tasks that could not be sanitised are still in the copy and still counted, so none of the nine
  // is lost.
  EXPECT_EQ(result.manifest.syncTaskCount, 9);
  auto copy = testing::openRaw(result.backupPath);
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SQLite::Statement row(*copy,
                          "SELECT payload_json, device_id, requires_manager_review FROM sync_tasks "
                          "WHERE id = ?");
    row.bind(1, c.id);
    ASSERT_TRUE(row.executeStep());
    // For f, g and h this is the original text, so a held payload must come through byte for byte.
    EXPECT_EQ(row.getColumn(0).getString(), c.expectedPayload) << c.id;
    EXPECT_EQ(row.getColumn(1).isNull() ? std::nullopt
                                        : std::optional<std::string>(row.getColumn(1).getString()),
              c.expectedDevice)
        << c.id;
    // The review flag is set on sanitised and held tasks alike, so no restored task is sent on
    // without a manager looking at it.
    EXPECT_EQ(row.getColumn(2).getInt(), 1) << c.id;
  });
}

// What the export wrote for a payload when it decoded every payload whole,
// changed it and encoded it again: the text each exported payload must
// still have, or nothing when the payload is kept as it was.
std::optional<std::string> payloadDecodedAndEncodedAgain(
    const std::string& payload, const std::optional<std::string>& rowDeviceId) {
  // Keys keep their order of insertion, which decides the exact text: a newly added key goes to
  // the end, while assigning to an existing one leaves it where it stands.
  JsonMap object;
  try {
    // Besides bad syntax, the parser throws for ill-formed UTF-8 and for a number too large for a
    // double, such as 1e400; each of these means the payload is kept as it was.
    object = JsonMap::parse(payload.begin(), payload.end());
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  // A bare array, string, number or null is valid JSON but has nowhere to put the device, so it is
  // held too.
  if (!object.is_object()) return std::nullopt;
  // Starts from the row's device and is replaced by the payload's string even when that string is
  // empty. With {"deviceId":""} and a row device of dev-row the source becomes empty, nothing is
  // recorded, and the result is {}.
  std::optional<std::string> sourceDevice = rowDeviceId;
  if (const auto found = object.find("deviceId"); found != object.end() && !found->is_null()) {
    // A device of another kind, such as 7 or false, cannot be carried over as a text id, so the
    // whole payload is left alone.
    if (!found->is_string()) return std::nullopt;
    sourceDevice = found->get<std::string>();
  }
  if (sourceDevice && !sourceDevice->empty()) {
    const auto restored = object.find("restoredFromDeviceId");
    // Just a missing or null value is filled. Anything else stays, even "" or 7, because it
    // already records where the task came from.
    if (restored == object.end() || restored->is_null()) {
      object["restoredFromDeviceId"] = *sourceDevice;
    }
  }
  // Removed last, once its value has been copied out. {"a":1,"deviceId":"d","b":2} becomes
  // {"a":1,"b":2,"restoredFromDeviceId":"d"}.
  object.erase("deviceId");
  // Compact output with non-ASCII characters written as themselves. The parser has already
  // rejected ill-formed UTF-8 in the payload, so the replace handler matters for the row's device:
  // the byte in "\xff bad" becomes U+FFFD where dump would otherwise throw.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Uses the decode-and-encode function above as the reference, so the expected text does not have
// to be written out for each payload; what is checked is that the export agrees with it byte for
// byte.
TEST_F(Backups, EveryExportedPayloadIsTheTextItsDecodingAndEncodingGives) {
  // Builds arrays nested to the given depth, so nested(2) is [[]]. The deep ones check that the
  // export neither gives up nor changes the text at a depth the parser accepts.
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // The raw strings keep backslashes for the JSON reader, while the ordinary literals put real
  // bytes into the payload. The string with an embedded NUL gives its length, 11, because it would
  // otherwise end at that NUL.
  const std::vector<std::string> payloads = {
      // Where the two keys are, and what they hold.
      R"({})", R"({"deviceId":"dev-1"})", R"({"deviceId":null})", R"({"deviceId":""})",
      R"({"a":1,"deviceId":"d","b":2})", R"({"deviceId":"d","a":1})", R"({"a":1,"deviceId":"d"})",
      R"({"restoredFromDeviceId":null})", R"({"restoredFromDeviceId":"x","deviceId":"d"})",
      R"({"restoredFromDeviceId":null,"a":[1,2],"deviceId":"d"})",
      R"({"deviceId":"d","restoredFromDeviceId":null,"z":0})",
      R"({"restoredFromDeviceId":7,"deviceId":"d"})", R"({"restoredFromDeviceId":""})",
      R"({"deviceId":7})", R"({"deviceId":{"x":1}})", R"({"deviceId":[]})",
      R"({"deviceId":false})", R"({"deviceId":"a","deviceId":"b"})",
      R"({"deviceId":"a","x":1,"deviceId":null})", R"({"de\u0076iceId":"x"})",
      R"({"k\"ey":1,"deviceId":"d"})", R"({"deviceId":"d\"q\\\n\u0001\u001f"})",
      R"({"deviceId":"caf\u00e9"})", "{\"deviceId\":\"d\xc3\xa9v-\xe2\x82\xb5-\xf0\x9f\x98\x80\"}",
      // Nested values, as the counter queues them.
      R"({"deviceId":"d","sale":{"deviceId":"inner","lines":[{"id":"l1","qty":1,"price":12.5},)"
      R"({"id":"l2","tags":[],"meta":{}}]},"n":null,"t":true,"f":false})",
      R"({"a":{"k":1,"k":2},"deviceId":"d"})", R"({"a":[{"k":1},{"k":1}],"deviceId":"d"})",
      R"({"a":[[[{"b":[[]]}]]],"c":{"d":{"e":{}}}})", "{\"deep\":" + nested(70) + "}",
      "{\"deeper\":" + nested(300) + ",\"deviceId\":\"d\"}",
      // Numbers.
      R"({"v":0})", R"({"v":-1})", R"({"v":1e3})", R"({"v":1E3})", R"({"v":0.1})",
      R"({"v":1.0})", R"({"v":1000.0})", R"({"v":12.50})", R"({"v":12.5})", R"({"v":-0})",
      R"({"v":-0.0})", R"({"v":1.5e300})", R"({"v":1.5e+300})", R"({"v":1e-7})",
      R"({"v":1e-07})", R"({"v":0.30000000000000004})", R"({"v":5e-324})",
      R"({"v":1.7976931348623157e+308})", R"({"v":123456789012345678901234567890})",
      R"({"v":18446744073709551615})", R"({"v":18446744073709551616})",
      R"({"v":-9223372036854775808})", R"({"v":-9223372036854775809})",
      R"({"v":9007199254740993})", R"({"v":1e400})", R"({"v":01})", R"({"v":.5})",
      R"({"v":1.})", R"({"v":+1})", R"({"v":-})", R"({"v":1-2})", R"({"v":NaN})",
      // Escapes and text.
      R"({"s":"\/"})", R"({"s":"\u0041"})", R"({"s":"\u00e9"})", R"({"s":"\uD83D\uDE00"})",
      R"({"s":"\ud83d"})", R"({"s":"\u001F"})", R"({"s":"\u001f"})", R"({"s":"\u0008"})",
      R"({"s":"\b\f\n\r\t\"\\"})", R"({"s":"\u007f"})", "{\"s\":\"\x7f\"}",
      R"({"s":"\u0000"})", std::string("{\"s\":\"a\0b\"}", 11), "{\"s\":\"tab\there\"}",
      R"({"s":"\x"})", R"({"s":"\u00"})", R"({"s":"end\"})",
      "{\"s\":\"\xc0\x80\"}", "{\"s\":\"\xed\xa0\x80\"}", "{\"s\":\"\xf4\x90\x80\x80\"}",
      "{\"s\":\"\xe2\x82\"}", "{\"s\":\"\x80\"}", "{\"s\":\"\xf5\x80\x80\x80\"}",
      "{\"s\":\"\xf0\x9f\x98\x80\"}", "{\"\xc3\xa9\":\"\xc3\xbc\",\"deviceId\":\"d\"}",
      // Spacing and other kinds of value.
      R"({ "a" : 1 })", "{\"a\":1} ", "{\"a\":1}\n", " {\"a\":1}", R"([1,2])", R"("text")",
      R"(5)", R"(null)", R"(true)",
      // Not JSON.
      "not json {", R"({"a":1)", R"({"a":1}})", R"({"a":1,})", "", R"({'a':1})",
      R"({"a":tru})", R"({"a" 1})", R"({"a":1 "b":2})", R"({,})",
  };
  // Devices that take different paths when written into JSON: absent, empty, plain, multi-byte,
  // with a quote and a backslash to escape, a control character, and a byte that is not valid
  // UTF-8.
  const std::vector<std::optional<std::string>> rowDevices = {
      std::nullopt, "", "dev-row", "d\xc3\xa9v-\xe2\x82\xb5", "q\"b\\s", "\t", "\xff bad"};
  struct Case {
    std::string id;
    std::string payload;
    std::optional<std::string> rowDeviceId;
  };
  std::vector<Case> cases;
  // Pairs each payload with each of the seven devices. The id is the position in the list, so
  // payload i with device j is p(7i+j): the third payload with dev-row is p16.
  for (const std::string& payload : payloads) {
    for (const auto& rowDeviceId : rowDevices) {
      cases.push_back({"p" + std::to_string(cases.size()), payload, rowDeviceId});
      insertSyncTask(store.connection(), cases.back().id, "sale", payload, rowDeviceId);
    }
  }

  const BackupExportResult result =
      store.exportBackupWithReport(dir.filePath(QStringLiteral("out")));

  auto copy = testing::openRaw(result.backupPath);
  SQLite::Statement row(*copy,
                        "SELECT payload_json, device_id, requires_manager_review FROM sync_tasks "
                        "WHERE id = ?");
  // Tallied from the reference function while the rows are checked, then compared with the
  // export's own count and with the index.
  std::int64_t unsanitized = 0;
  std::int64_t withoutDevice = 0;  // after the export
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.payload + " / " + c.rowDeviceId.value_or("(null)"));
    // No value means the task must be untouched: original payload and original device, with just
    // the review flag set.
    const std::optional<std::string> expected = payloadDecodedAndEncodedAgain(c.payload, c.rowDeviceId);
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // has to come before the bind.
    row.reset();
    row.bind(1, c.id);
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), expected.value_or(c.payload));
    const SQLite::Column device = row.getColumn(1);
    // A sanitised row has a NULL device. A held row keeps its own, which may itself be NULL or the
    // empty string, and the two must not be mixed up.
    EXPECT_EQ(device.isNull() ? std::nullopt : std::optional<std::string>(device.getString()),
              expected ? std::nullopt : c.rowDeviceId);
    EXPECT_EQ(row.getColumn(2).getInt(), 1);
    if (!expected) ++unsanitized;
    // Counts rows that end with a NULL device: sanitised ones, and held ones that never had a
    // device. A held row with an empty device is not among them.
    if (expected || !c.rowDeviceId) ++withoutDevice;
  });
  EXPECT_EQ(result.unsanitizedSyncTaskCount, unsanitized);
  // The queue's count index is there as the shop's file has it, and holds
  // the rows as they are now.
  const std::string indexSql =
      "SELECT sql FROM sqlite_master WHERE name = 'idx_sync_tasks_state_counts'";
  // Comparing the definitions catches an index that was dropped for the bulk rewrite and put back
  // in another form or not at all.
  EXPECT_EQ(queryText(*copy, indexSql), queryText(store.connection(), indexSql));
  // INDEXED BY makes SQLite fail the statement when the index is missing or cannot serve the
  // query, where it would otherwise quietly scan the table. The tenant is NULL because
  // insertSyncTask does not set it.
  EXPECT_EQ(queryInt(*copy,
                     "SELECT COUNT(*) FROM sync_tasks INDEXED BY idx_sync_tasks_state_counts "
                     "WHERE tenant_id IS NULL AND device_id IS NULL"),
            withoutDevice);
  // The integrity check also compares index entries with table rows, so an index left behind by
  // the payload rewrite would be reported here.
  EXPECT_EQ(queryText(*copy, "PRAGMA integrity_check"), "ok");
}

TEST_F(Backups, RowsStillInTheWriteAheadLogAreInBothKindsOfCopy) {
  seedShop();
  // Moves the seeded rows into the main file, so that afterwards the three seeded sales are there
  // and the next one exists in the log alone.
  store.checkpoint();
  insertSale(store.connection(), "sale-in-wal");
  // The main file alone does not hold the last sale yet.
  const auto mainFileSales = [&] {
    // Copies the main file without its -wal, so opening it shows just what has been checkpointed.
    // The earlier copy is removed first because QFile::copy does not overwrite.
    const QString mainOnly = dir.filePath(QStringLiteral("main_only.db"));
    QFile::remove(mainOnly);
    QFile::copy(store.databasePath(), mainOnly);
    return queryInt(*testing::openRaw(mainOnly), "SELECT COUNT(*) FROM sales");
  };

  const BackupExportResult exported =
      store.exportBackupWithReport(dir.filePath(QStringLiteral("e")));
  // Had the export checkpointed the live database, the fourth sale would now be in the main file
  // and the count of 4 would prove nothing about reading the log.
  ASSERT_EQ(mainFileSales(), 3) << "the sale must still be only in the WAL for this test";
  EXPECT_EQ(exported.manifest.saleCount, 4);
  EXPECT_EQ(queryInt(*testing::openRaw(exported.backupPath),
                     "SELECT COUNT(*) FROM sales WHERE id = 'sale-in-wal'"),
            1);

  // Takes a path and not the open store, so it has to find the log through its own connection
  // while this store still holds the database open.
  const QString preUpdate = SqliteLocalStore::createPreUpdateBackup(
      store.databasePath(), dir.filePath(QStringLiteral("u")), QStringLiteral("stable"));
  // Checked again because this second kind of backup could have moved the log into the main file
  // as well.
  ASSERT_EQ(mainFileSales(), 3);
  auto copy = testing::openRaw(preUpdate);
  EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM sales WHERE id = 'sale-in-wal'"), 1);
  EXPECT_EQ(queryText(*copy, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(SqliteLocalStore::readBackupManifest(preUpdate)->saleCount, 4);
  EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("u"))).size(), 2);
}

// Each case spoils one field of a good manifest and expects the message that names that field, so
// a check that is skipped or reported as another one shows up.
TEST_F(Backups, VerificationRejectsEveryMismatchWithItsMessage) {
  seedShop();
  const BackupExportResult result = store.exportBackupWithReport(dir.filePath(QStringLiteral("b")));
  const QString path = result.backupPath;
  // Cases work on copies of this manifest and pass them in directly, so the backup and the
  // manifest on disk stay as written until the byte change further down.
  const BackupManifest good = result.manifest;
  struct Case {
    const char* name;
    std::function<void(BackupManifest&)> change;
    QString expected;
  };
  // The text stateErrorMessageOf gives when no StateError was thrown, which lets passing and
  // failing cases share one comparison.
  const QString ok = QStringLiteral("<no state error>");
  testing::forEachCase<Case>(
      {
          {"as written", [](BackupManifest&) {}, ok},
          {"other name", [](BackupManifest& m) { m.backupFileName += QStringLiteral("x"); },
           QStringLiteral("Backup manifest file name does not match the backup file.")},
          {"size", [](BackupManifest& m) { m.fileSizeBytes += 1; },
           QStringLiteral("Backup file size does not match its manifest.")},
          {"upper-case digest", [](BackupManifest& m) { m.sha256 = m.sha256.toUpper(); },
           QStringLiteral("Backup checksum does not match its manifest.")},
          {"coverage version",
           [](BackupManifest& m) { m.velmorantBackupCoverageVersion = QStringLiteral("V4F-02"); },
           QStringLiteral("Velmorant backup coverage version does not match runtime verifier.")},
          {"no coverage version",
           [](BackupManifest& m) { m.velmorantBackupCoverageVersion.reset(); }, ok},
          {"table count", [](BackupManifest& m) { m.velmorantTableCount = 14; },
           QStringLiteral("Velmorant backup table count does not match its manifest.")},
          {"row count", [](BackupManifest& m) { m.velmorantTableRowCounts[1].second = 3; },
           QStringLiteral("Velmorant backup row count mismatch for gold_customers.")},
          {"count of a table not required",
           [](BackupManifest& m) {
             // The copy really holds three sales, so the count is right; it is rejected because
             // sales is not one of the required tables.
             m.velmorantTableRowCounts.emplace_back(QStringLiteral("sales"), 3);
           },
           QStringLiteral("Velmorant backup row count mismatch for sales.")},
          {"empty table list means the 15",
           [](BackupManifest& m) { m.velmorantRequiredTables.clear(); }, ok},
          {"store", [](BackupManifest& m) { m.storeId = QStringLiteral("store-b"); },
           QStringLiteral("Backup store identity does not match its manifest.")},
          {"tenant", [](BackupManifest& m) { m.tenantId = QStringLiteral("tenant-2"); },
           QStringLiteral("Backup tenant identity does not match its manifest.")},
          {"no identity",
           [](BackupManifest& m) {
             // Without identities there is nothing to compare, so the check is skipped and not
             // treated as a mismatch.
             m.storeId.reset();
             m.tenantId.reset();
           },
           ok},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's change from reaching the next.
        BackupManifest manifest = good;
        c.change(manifest);
        EXPECT_EQ(
            stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(path, manifest); }),
            c.expected);
      });

  // One changed byte of the copy, against the manifest file beside it.
  {
    // The size stays the same, so the size check passes and the digest has to notice. peek does
    // not move the position, so the write lands on the byte just read, and XOR with a nonzero
    // value always changes it. Leaving the scope closes the file and flushes the write before
    // verification reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2);
    const char original = file.peek(1).at(0);
    file.write(QByteArray(1, static_cast<char>(original ^ 0x5A)));
  }
  EXPECT_EQ(stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(path); }),
            QStringLiteral("Backup checksum does not match its manifest."));

  // Renamed together with its manifest.
  const QString renamed = dir.filePath(QStringLiteral("b/renamed.db"));
  // The byte changed above is still wrong, yet the expected message is about the name: the name is
  // compared before the digest is worked out.
  ASSERT_TRUE(QFile::rename(result.backupPath + QStringLiteral(".manifest.json"),
                            renamed + QStringLiteral(".manifest.json")));
  ASSERT_TRUE(QFile::rename(path, renamed));
  EXPECT_EQ(stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(renamed); }),
            QStringLiteral("Backup manifest file name does not match the backup file."));
  // A missing backup is reported as such before its manifest is looked for, which is gone from
  // this path as well.
  EXPECT_EQ(stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(path); }),
            QStringLiteral("Backup file not found at ") + path);
}

TEST_F(Backups, WithoutAManifestOnlyTheDatabaseAndItsCoverageAreChecked) {
  const QString path = store.exportBackup(dir.filePath(QStringLiteral("b")));
  // A backup may reach a shop without its manifest, so its absence means fewer checks and not a
  // failure.
  ASSERT_TRUE(QFile::remove(path + QStringLiteral(".manifest.json")));
  EXPECT_FALSE(SqliteLocalStore::readBackupManifest(path).has_value());
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(path));

  // A database lacking two coverage tables.
  const QString partial = dir.filePath(QStringLiteral("partial.db"));
  {
    // The tables have a single id column, which is enough here: without a manifest the coverage
    // check goes by table names. The scope closes the connection before the file is verified.
    auto db = testing::openRaw(partial);
    for (const QString& table : backupCoverageTables()) {
      if (table == QStringLiteral("gold_expenses") ||
          table == QStringLiteral("gold_capital_state")) {
        continue;
      }
      db->exec("CREATE TABLE " + table.toStdString() + " (id TEXT)");
    }
  }
  // Missing tables are listed in coverage order, not alphabetically, so gold_expenses comes before
  // gold_capital_state.
  EXPECT_EQ(stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(partial); }),
            QStringLiteral(
                "Velmorant backup coverage missing tables: gold_expenses, gold_capital_state"));
}

TEST_F(Backups, ManifestReadingIsStrictAboutKindsAndLenientAboutOptionalCounts) {
  const QString path = store.exportBackup(dir.filePath(QStringLiteral("b")));
  const QString manifestPath = path + QStringLiteral(".manifest.json");
  JsonMap map = json::decode(QString::fromUtf8(dir.readFile(manifestPath)));

  JsonMap withoutCounts = map;
  // A missing sessionCount reads as 0, while a missing velmorantTableCount stays unset, so the
  // verifier can tell "not stated" from a stated number.
  for (const char* key : {"sessionCount", "velmorantTableCount", "velmorantRequiredTables",
                          "velmorantTableRowCounts", "storeId"}) {
    withoutCounts.erase(key);
  }
  const BackupManifest lenient = BackupManifest::fromMap(withoutCounts);
  EXPECT_EQ(lenient.sessionCount, 0);
  EXPECT_EQ(lenient.velmorantTableCount, std::nullopt);
  EXPECT_TRUE(lenient.velmorantRequiredTables.isEmpty());
  EXPECT_TRUE(lenient.velmorantTableRowCounts.empty());

  // One key of a good manifest, replaced by a value of the wrong kind or removed.
  struct Case {
    const char* key;
    JsonMap value;  // null: the key is removed
  };
  // An optional key may be missing but may not hold the wrong kind: storeId can be left out, as
  // above, yet a storeId of 3 is an error. Numbers written as strings are not converted, and one
  // bad element spoils a whole list or map.
  testing::forEachCase<Case>(
      {{"backupFileName", nullptr},
       {"sha256", 5},
       {"fileSizeBytes", "12"},
       {"storeId", 3},
       {"saleCount", "3"},
       {"velmorantRequiredTables", JsonMap::array({"gold_customers", 1})},
       {"velmorantTableRowCounts", JsonMap::object({{"gold_customers", "2"}})},
       {"exportedAt", "yesterday"}},
      [&](const Case& c) {
        JsonMap broken = map;
        if (c.value.is_null()) {
          broken.erase(c.key);
        } else {
          broken[c.key] = c.value;
        }
        EXPECT_THROW(BackupManifest::fromMap(broken), FormatError) << c.key;
      });

  // The file closes when the lambda returns, so the new bytes are on hand for the read that
  // follows.
  const auto overwrite = [&](const QByteArray& bytes) {
    QFile file(manifestPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  // Valid JSON that is not an object gives a StateError naming the manifest's path, whereas text
  // that is not JSON at all gives a FormatError. Callers have to expect both.
  overwrite("[1, 2]");
  EXPECT_EQ(stateErrorMessageOf([&] { SqliteLocalStore::readBackupManifest(path); }),
            QStringLiteral("Backup manifest at ") + manifestPath + QStringLiteral(" is invalid."));
  overwrite("{ not json");
  EXPECT_THROW(SqliteLocalStore::verifyBackupIntegrity(path), FormatError);
  // Numbers beyond the double or the 64-bit integer range are unreadable too.
  for (const QByteArray& number :
       {QByteArray("1e400"), QByteArray("-1e400"), QByteArray("18446744073709551615")}) {
    SCOPED_TRACE(number.toStdString());
    // Replaces the number after fileSizeBytes up to the next comma in a good manifest, so nothing
    // but the number can cause the error. 18446744073709551615 is 2^64-1, which fits an unsigned
    // 64-bit integer but not a signed one.
    QByteArray text = json::encodeIndented(map).toUtf8();
    const QByteArray size = "\"fileSizeBytes\": ";
    const qsizetype at = text.indexOf(size) + size.size();
    text.replace(at, text.indexOf(',', at) - at, number);
    overwrite(text);
    EXPECT_THROW(SqliteLocalStore::readBackupManifest(path), FormatError);
    EXPECT_THROW(SqliteLocalStore::verifyBackupIntegrity(path), FormatError);
  }
}

TEST_F(Backups, TheExportedFileHoldsNoTraceOfWhatWasRemoved) {
  seedShop();
  SQLite::Database& db = store.connection();
  // Values the live file once held and no longer does, and values the
  // sanitising removes from the copy: none may linger in free space.
  db.exec(
      "INSERT INTO sessions (id, operator_id, opened_at, notes) VALUES ('gone', 'op-1', "
      "'2026-03-01T00:00:00.000Z', 'erased-note-4f1c')");
  // SQLite normally just marks the row's space as free, so its bytes can stay in the file and
  // would travel along in a page-by-page copy.
  db.exec("DELETE FROM sessions WHERE id = 'gone'");
  db.exec(
      "UPDATE terminal_profile SET device_label = 'till-label-9d2e' WHERE device_id = 'dev-term'");
  const QString path = store.exportBackup(dir.filePath(QStringLiteral("b")));
  const QByteArray bytes = dir.readFile(path);
  // Three ways a value leaves the copy: a row deleted in the live store earlier, a profile row
  // removed by sanitising, and a column set to NULL by it. The raw bytes are searched because a
  // query would not show leftovers.
  for (const char* trace : {"erased-note-4f1c", "till-label-9d2e", "dev-store"}) {
    EXPECT_FALSE(bytes.contains(trace)) << trace;
  }
  // What stays is still there.
  EXPECT_TRUE(bytes.contains("Shop A"));
}

TEST_F(Backups, AFileThatIsNotASoundDatabaseFailsTheIntegrityCheck) {
  const QString exported = store.exportBackup(dir.filePath(QStringLiteral("b")));
  const QByteArray sound = dir.readFile(exported);
  QByteArray damagedPages = sound;
  // Leaves the first 4096 bytes as they are, so the header still looks right and the damage is met
  // only when later pages are read.
  for (qsizetype i = 4096; i < damagedPages.size(); ++i) damagedPages[i] = char(0xA5);
  QByteArray badHeader = sound;
  // Overwrites the 16-byte signature a SQLite file begins with, leaving the rest intact.
  badHeader.replace(0, 16, QByteArray(16, 'x'));
  struct Case {
    const char* name;
    QByteArray content;
  };
  testing::forEachCase<Case>(
      {{"text", "not a database at all, just a note\n"},
       {"random bytes", QByteArray(8192, char(0x5C))},
       {"damaged header", badHeader},
       {"damaged pages", damagedPages},
       {"cut short", sound.left(sound.size() / 2)}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // No manifest lies beside this file, so no digest check can step in first and the database
        // check itself must find the damage.
        const QString path = dir.writeFile(QStringLiteral("suspect.db"), c.content);
        const QString message =
            stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(path); });
        // Just the start is compared, because the rest depends on how SQLite words each kind of
        // damage.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Backup database integrity check failed: ")))
            << message.toStdString();
        // Removed so that the next case starts from a new file.
        QFile::remove(path);
      });
}

// A read the disk refuses while a backup is checked says the backup could
// not be read, not that it is damaged, wherever it falls in the check.
TEST_F(Backups, ABackupTheDiskCannotReadIsReportedAsUnreadNotDamaged) {
  seedShop();
  const QString path = store.exportBackup(dir.filePath(QStringLiteral("b")));
  const QString name = QFileInfo(path).fileName();
  testing::FaultyVfs vfs;
  int unread = 0;
  // Each round lets four more reads through before one is refused, so the failure moves deeper
  // into the check. The loop has no fixed end, because the number of reads depends on the size of
  // the file.
  for (int skip = 0;; skip += 4) {
    SCOPED_TRACE(skip);
    vfs.arm({.call = testing::FaultyVfs::Call::read,
             .resultCode = SQLITE_IOERR_READ,
             .file = testing::FaultyVfs::fileNamed(name.toStdString()),
             .skip = skip});
    const QString message =
        stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(path); });
    vfs.disarm();
    // No refusal means the check finished before reaching that read, so it must have succeeded,
    // and there is no later read left to try.
    if (vfs.failures() == 0) {
      EXPECT_EQ(message, QStringLiteral("<no state error>"));
      break;
    }
    EXPECT_EQ(message, QStringLiteral("The backup ") + name +
                           QStringLiteral(" could not be read: disk I/O error"));
    ++unread;
  }
  // Guards against a loop that ends at once: the failure must have struck at several places for
  // the test to mean anything.
  EXPECT_GT(unread, 3);
}

// The same for a page the check reaches through a chain (a long value's
// overflow pages), which it reports without SQLite's result code: every
// page of the copy the disk refuses, one at a time, reads as unread.
TEST_F(Backups, AnOverflowPageTheDiskCannotReadIsReportedAsUnreadNotDamaged) {
  seedShop();
  // Far more than a 4096-byte page can hold, so SQLite stores it as a chain of about ten pages.
  const std::string longNote(40000, 'n');
  SQLite::Statement insert(store.connection(),
                           "INSERT INTO sessions (id, operator_id, opened_at, notes) VALUES "
                           "('s-long', 'op-1', '2026-03-03T08:00:00.000Z', ?)");
  insert.bind(1, longNote);
  insert.exec();
  const QString path = store.exportBackup(dir.filePath(QStringLiteral("b")));
  const QString name = QFileInfo(path).fileName();
  // Counts pages on the assumption that they are 4096 bytes, which the offsets below share; with
  // another page size a round would no longer cover exactly one page.
  const qint64 pages = QFileInfo(path).size() / 4096;
  ASSERT_GT(pages, 10);
  testing::FaultyVfs vfs;
  int unread = 0;
  for (qint64 page = 0; page < pages; ++page) {
    SCOPED_TRACE(page);
    // Refuses this one page for as long as the check runs, so reading it a second time cannot
    // succeed and hide the failure.
    vfs.arm({.call = testing::FaultyVfs::Call::read,
             .resultCode = SQLITE_IOERR_READ,
             .file = testing::FaultyVfs::fileNamed(name.toStdString()),
             .offset = page * 4096,
             .count = INT_MAX});
    const QString message =
        stateErrorMessageOf([&] { SqliteLocalStore::verifyBackupIntegrity(path); });
    vfs.disarm();
    // A page the check never asks the disk for cannot fail, so it is passed over and not counted.
    if (vfs.failures() == 0) continue;
    EXPECT_EQ(message, QStringLiteral("The backup ") + name +
                           QStringLiteral(" could not be read: disk I/O error"));
    ++unread;
  }
  // The long note's pages among them.
  EXPECT_GT(unread, 10);
}

TEST_F(Backups, WorkingFilesOfStoppedExportsAreRemovedAndNeverReadableByOthers) {
  seedShop();
  // Created in advance, because the leftovers have to be there before the export that is to clear
  // them.
  const QString folder = dir.makeDir(QStringLiteral("b"));
  // An export stopped part-way leaves its working file and journal behind,
  // and a pre-update backup its online copy; a finished backup stays.
  const QString stopped = QStringLiteral("b/velmorant_backup_2026-03-01.db");
  // Collects what a stopped run can leave, from half-made working files to halves of a
  // publication; each must be gone after the next export into the folder.
  QStringList leftovers;
  for (const QString& name :
       {stopped + ".incomplete", stopped + ".incomplete-journal", stopped + ".incomplete.partial",
        QStringLiteral("b/pre_update_manual_2026-03-01.db.incomplete.partial")}) {
    leftovers.append(dir.writeFile(name, "unsanitised"));
  }
  // Killed between the two halves of publishing: a manifest without its
  // copy, and a copy staged under its hidden name.
  for (const QString& name :
       {QStringLiteral("b/velmorant_backup_2026-03-02.db.manifest.json"),
        QStringLiteral("b/.velmorant_backup_2026-03-04.db.publishing"),
        QStringLiteral("b/.velmorant_backup_2026-03-04.db.manifest.json.publishing")}) {
    leftovers.append(dir.writeFile(name, "half"));
  }
  // A copy without its manifest is whole, and may be the shop's only one
  // (copied from a pendrive without it, or left by an earlier version that
  // wrote the manifest last): it stays, as does a file that is no backup.
  const QStringList kept = {
      dir.writeFile(QStringLiteral("b/notes.db"), "not a backup of ours"),
      dir.writeFile(QStringLiteral("b/velmorant_backup_2026-03-03.db"), "a copy alone"),
      dir.writeFile(QStringLiteral("b/pre_update_stable_2026-03-01.db"), "a copy alone")};
  // The clearing is part of an ordinary export, so no separate call is needed; it goes by name
  // pattern, since these files hold no real data.
  const QString finished = store.exportBackup(folder);
  for (const QString& path : kept) {
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // Taken away once seen, so that the folder listing below can be compared with exactly the new
    // backup and its manifest.
    QFile::remove(path);
  }
  for (const QString& path : leftovers) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  EXPECT_EQ(filesIn(folder), (QStringList{QFileInfo(finished).fileName(),
                                          QFileInfo(finished).fileName() + ".manifest.json"}));
  // The copy was written readable by the user only, and stays so.
  EXPECT_EQ(QFileInfo(finished).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());

  // Killed while exporting: the note beside the database names the working
  // file (in the data folder), which the next opening removes; other files
  // stay.
  const QString working = dir.filePath(QStringLiteral("velmorant_backup_2026-03-02.db.incomplete"));
  // The working file, its journal and its online copy share one base name, and the note names just
  // the first; the other two must be found from it.
  for (const char* suffix : {"", "-journal", ".partial"}) {
    dir.writeFile(QStringLiteral("velmorant_backup_2026-03-02.db.incomplete") + suffix, "x");
  }
  const QString unrelated = dir.writeFile(QStringLiteral("notes.incomplete"), "keep");
  // The note lies at the database's path plus .backup-export and holds the full path of the
  // working file.
  dir.writeFile(QStringLiteral("velmorant.db.backup-export"), working.toUtf8());
  // The old store must let go of the database first, since the cleanup under test happens when a
  // store is opened.
  store.dispose();
  SqliteLocalStore reopened(dir.filePath(QStringLiteral("velmorant.db")));
  // Cleanup goes by the note and not by the ending, so notes.incomplete survives although it ends
  // the same way.
  EXPECT_EQ(filesIn(dir.path()).filter(QStringLiteral("incomplete")),
            QStringList{QStringLiteral("notes.incomplete")});
  EXPECT_TRUE(QFileInfo::exists(unrelated));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("velmorant.db.backup-export"))));
  // A finished export leaves no note.
  clock.advanceSeconds(1);
  // Goes through the reopened store a second later, so the backup gets a name of its own.
  reopened.exportBackup(folder);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("velmorant.db.backup-export"))));
}

// Every file in the folder, hidden ones included.
QStringList allFilesIn(const QString& folder) {
  // Staged copies have names that begin with a dot, which a plain listing leaves out on Unix, so
  // hidden files are asked for explicitly.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Goes by content and not by name, so a working copy under any name is recognised. The length is
// given because the signature ends in a NUL; a short or unreadable file counts as no database.
bool isDatabaseFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// What a reader of the backups folder may see: no database that still holds
// this terminal's identity, and no backup without its manifest.
void expectOnlySanitisedBackups(const QString& folder) {
  for (const QString& name : allFilesIn(folder)) {
    SCOPED_TRACE(name.toStdString());
    const QString path = QDir(folder).filePath(name);
    // Applies to the final names alone: a manifest without its copy is allowed here, since a kill
    // between the two steps can leave one and the next export removes it.
    if (name.endsWith(QStringLiteral(".db"))) {
      EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".manifest.json")));
    }
    if (!isDatabaseFile(path)) continue;
    auto copy = testing::openRaw(path);
    // Queries the two places where an export clears this terminal's identity; a working copy that
    // is still unsanitised would fail one of them.
    EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM terminal_profile"), 0);
    EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM stores WHERE device_id IS NOT NULL"), 0);
  }
}

#ifndef Q_OS_WIN
// The program killed at any moment of an export: the backups folder never
// holds the working copy (this terminal's identity rows) nor a backup
// without its manifest, and the next export clears what was left, in the
// backups folder and in the data folder alike.
TEST_F(Backups, AnExportKilledAtAnyMomentLeavesNothingUnsanitisedAndTheNextClearsTheRest) {
  seedShop();
  const QString databasePath = store.databasePath();
  const QString folder = dir.filePath(QStringLiteral("usb/backups"));
  // SQLite connections must not be carried across a fork, so the store is closed and each child
  // opens its own.
  store.dispose();
  // How long opening and exporting take here, to spread the kills over it.
  const auto started = std::chrono::steady_clock::now();
  // The temporary store is closed again at the end of the statement, so the time covers opening,
  // exporting and closing, much as the children do it.
  SqliteLocalStore(databasePath).exportBackup(dir.filePath(QStringLiteral("timing")));
  const auto took = std::chrono::steady_clock::now() - started;

  constexpr int kKills = 16;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    // Advanced in the parent before the fork, so the child inherits the new time and each round
    // exports under a different name.
    clock.advanceSeconds(1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child catches everything and ends with _exit, so no exception, destructor or test report
    // of the parent's runs a second time in it.
    if (child == 0) {
      try {
        SqliteLocalStore(databasePath).exportBackup(folder);
      } catch (...) {
      }
      ::_exit(0);
    }
    // Spreads the kills evenly: round 0 strikes at once, round 13 after the whole measured time,
    // and rounds 14 and 15 a little later, when the export has probably finished.
    std::this_thread::sleep_for(took * kill / (kKills - 3));
    ::kill(child, SIGKILL);
    // Waiting reaps the child and makes sure it has stopped writing before the folder is examined.
    int status = 0;
    ::waitpid(child, &status, 0);
    expectOnlySanitisedBackups(folder);
  }

  // Opening clears what the note in the data folder points to, and the export after it clears the
  // backups folder; both are needed for the checks below.
  SqliteLocalStore reopened(databasePath);
  clock.advanceSeconds(1);
  reopened.exportBackup(folder);
  expectOnlySanitisedBackups(folder);
  for (const QString& name : allFilesIn(folder)) {
    EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
    const QString path = QDir(folder).filePath(name);
    if (name.endsWith(QStringLiteral(".manifest.json"))) {
      // Cuts off the 14 characters of ".manifest.json" to get the name of the copy, which must
      // exist: after a clean export no manifest may stand alone.
      EXPECT_TRUE(QFileInfo::exists(path.chopped(14))) << name.toStdString();
    } else {
      EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(path)) << name.toStdString();
    }
  }
  // The working copies are made in the data folder under this prefix, so none may remain there
  // after the last export.
  EXPECT_EQ(allFilesIn(dir.path()).filter(QStringLiteral("velmorant_backup_")), QStringList());
}
#endif

#ifndef Q_OS_WIN
// The syncs of one folder that this process asks of the system (an fsync of
// a descriptor opened on the folder itself), each with the names the folder
// held at that moment; with `refuse`, each fails as a disk that cannot write
// fails it. Every other sync goes to the system as it is (see fsync below).
class FolderSyncWatch {
 public:
  // Stores the path with symbolic links resolved, because fsync compares it with the resolved path
  // the system reports for the descriptor. The folder must already exist: for a missing one the
  // canonical path is empty, which means nothing is watched.
  FolderSyncWatch(const QString& folder, bool refuse) {
    const std::lock_guard lock(watched().mutex);
    watched().folder = QFileInfo(folder).canonicalFilePath().toStdString();
    watched().refuse = refuse;
    watched().namesAtSyncs.clear();
  }
  // An empty folder switches the watch off. The state is shared, so this ends whichever watch is
  // current, and two must not overlap.
  ~FolderSyncWatch() {
    const std::lock_guard lock(watched().mutex);
    watched().folder.clear();
  }
  // A copy's destructor would end the watch while the first object was still in use.
  FolderSyncWatch(const FolderSyncWatch&) = delete;
  FolderSyncWatch& operator=(const FolderSyncWatch&) = delete;

  // Returns a copy made under the lock, so the caller can read it while further syncs are being
  // recorded.
  std::vector<QStringList> namesAtSyncs() const {
    const std::lock_guard lock(watched().mutex);
    return watched().namesAtSyncs;
  }

  // For the process's fsync of the folder `path`: whether it fails.
  static bool refusesSyncOf(const std::string& path) {
    const std::lock_guard lock(watched().mutex);
    // Without a watch this answers false at once, which leaves every other test's syncs untouched.
    if (watched().folder.empty() || path != watched().folder) return false;
    // Recorded before the answer is given, so a refused sync is counted as well. The listing runs
    // under a mutex that cannot be locked twice, so nothing in it may sync the watched folder.
    watched().namesAtSyncs.push_back(
        QDir(QString::fromStdString(path)).entryList(QDir::Files | QDir::Hidden, QDir::Name));
    return watched().refuse;
  }

 private:
  // Shared by the watch object and the fsync function, which has no way to be handed an object;
  // the mutex is there because a sync may come from another thread.
  struct Watched {
    std::mutex mutex;
    std::string folder;
    bool refuse = false;
    std::vector<QStringList> namesAtSyncs;
  };
  static Watched& watched() {
    // Built on first use, so it is ready even if something calls fsync before the other statics
    // are set up.
    static Watched state;
    return state;
  }
};

// A backup is reported made only once the backups folder is synced after
// the backup and its manifest got their names there: before a restore
// replaces the database, the copy made of it is on the disk, names and
// all. A folder whose sync the disk refuses fails the backup in plain
// words, and leaves no backup there.
TEST_F(Backups, ABackupIsReportedMadeOnlyOnceItsFolderIsSynced) {
  seedShop();
  // Made before the watch, which needs an existing folder to resolve.
  const QString folder = dir.makeDir(QStringLiteral("documents/backups"));
  QString name;
  {
    // Kept in a scope of its own so that it ends before the next watch begins; ending later, it
    // would switch that one off.
    const FolderSyncWatch watch(folder, /*refuse=*/false);
    name = QFileInfo(store.exportBackup(folder)).fileName();
    const std::vector<QStringList> syncs = watch.namesAtSyncs();
    ASSERT_FALSE(syncs.empty());
    // The last sync is the one that counts: both final names must already be present then, and no
    // staged file beside them. Earlier syncs may have seen less.
    EXPECT_EQ(syncs.back(), (QStringList{name, name + QStringLiteral(".manifest.json")}));
  }
  clock.advanceSeconds(1);
  const FolderSyncWatch refused(folder, /*refuse=*/true);
  EXPECT_EQ(stateErrorMessageOf([&] { store.exportBackup(folder); }),
            QStringLiteral("The backup could not be saved in ") + QDir::toNativeSeparators(folder) +
                QStringLiteral(": the disk did not confirm that it was written. Have the disk "
                               "checked, then back up again."));
  // The export gives up at the first refusal and does not ask again, since a second sync that
  // succeeds would not prove that the earlier writes arrived.
  EXPECT_EQ(refused.namesAtSyncs().size(), 1u);
  // The names of the failed backup are taken back, while the earlier backup with its manifest
  // stays.
  EXPECT_EQ(allFilesIn(folder), (QStringList{name, name + QStringLiteral(".manifest.json")}));
}
#endif

// A backups folder on another disk (a pendrive): the verified copy is
// written there under a hidden name, synced and read back against its
// digest before it gets its name.
TEST_F(Backups, AnExportToAnotherDiskArrivesWholeWithItsManifest) {
  // On Linux /dev/shm is usually a file system in memory, separate from the temporary folder's
  // disk, so a plain rename from one to the other is not possible.
  QTemporaryDir otherDisk(QStringLiteral("/dev/shm/velmorant_backups_XXXXXX"));
  // Where the folder cannot be made, or both lie on one device, the export would take the
  // same-disk path and the test would show nothing, so it is skipped.
  if (!otherDisk.isValid() ||
      QStorageInfo(otherDisk.path()).device() == QStorageInfo(dir.path()).device()) {
    GTEST_SKIP() << "no second disk to export to";
  }
  seedShop();
  const QString path = store.exportBackup(otherDisk.path());
  const QString name = QFileInfo(path).fileName();
  // The listing includes hidden files, so a staged copy left under its dotted name would be
  // noticed.
  EXPECT_EQ(allFilesIn(otherDisk.path()), (QStringList{name, name + ".manifest.json"}));
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(path));
  expectOnlySanitisedBackups(otherDisk.path());
  EXPECT_EQ(allFilesIn(dir.path()).filter(QStringLiteral("velmorant_backup_")), QStringList());
}

TEST_F(Backups, PreUpdateBackupIsNamedAfterItsReasonAndDescribesTheUnsanitisedCopy) {
  seedShop();
  struct Case {
    QString reason;
    QString prefix;
  };
  // Gives each case its own folder: the clock stands still and the first two cases lead to the
  // same name, so in one folder the second would get a suffix.
  int n = 0;
  // The reason is trimmed and lower-cased, and each run of other characters becomes one
  // underscore. " Stable Channel! " gives stable_channel_, and the separator before the time adds
  // the second underscore. In "beta-2 (ÜBER)" the space, bracket and Ü form one run, giving
  // beta-2_ber_. An empty or blank reason becomes manual.
  testing::forEachCase<Case>(
      {{QString(), QStringLiteral("pre_update_manual_")},
       {QStringLiteral("   "), QStringLiteral("pre_update_manual_")},
       {QStringLiteral("Stable"), QStringLiteral("pre_update_stable_")},
       {QStringLiteral(" Stable Channel! "), QStringLiteral("pre_update_stable_channel__")},
       {QStringLiteral("beta-2 (ÜBER)"), QStringLiteral("pre_update_beta-2_ber__")}},
      [&](const Case& c) {
        const QString folder =
            dir.filePath(QStringLiteral("pre_update_app_updates/") + QString::number(n++));
        const QString path =
            SqliteLocalStore::createPreUpdateBackup(store.databasePath(), folder, c.reason);
        EXPECT_EQ(QFileInfo(path).fileName(),
                  c.prefix + QStringLiteral("2026-03-05T14-07-09.123456Z.db"));
      });

  const QString path = SqliteLocalStore::createPreUpdateBackup(
      store.databasePath(), dir.filePath(QStringLiteral("last")), QStringLiteral("stable"));
  const BackupManifest manifest = *SqliteLocalStore::readBackupManifest(path);
  EXPECT_EQ(manifest.storeId, QStringLiteral("store-a"));
  EXPECT_EQ(manifest.deviceId, QStringLiteral("dev-store"));  // the stores row's, unsanitised
  // The terminal's own profile task is included, where an export of the same shop counts 2.
  EXPECT_EQ(manifest.syncTaskCount, 3);
  EXPECT_EQ(manifest.sessionCount, 2);
  auto copy = testing::openRaw(path);
  // Both profile rows stay, since this copy is meant to bring the same terminal back after an
  // update.
  EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM terminal_profile"), 2);

  const QString missing = dir.filePath(QStringLiteral("nowhere.db"));
  EXPECT_EQ(stateErrorMessageOf([&] {
              SqliteLocalStore::createPreUpdateBackup(missing, dir.filePath(QStringLiteral("x")),
                                                      QStringLiteral("stable"));
            }),
            QStringLiteral("Database file not found at ") + missing);
}

TEST_F(Backups, AFailedBackupLeavesNothingAndNeverReplacesAnEarlierOne) {
  // A database without the gold tables cannot pass verification.
  const QString bare = dir.filePath(QStringLiteral("bare.db"));
  // Has just the stores table with its identity columns, enough for a manifest to be built, so
  // that the failure comes from the coverage check.
  testing::openRaw(bare)->exec(
      "CREATE TABLE stores (id TEXT PRIMARY KEY, tenant_id TEXT, "
      "branch_id TEXT, device_id TEXT)");
  const QString folder = dir.filePath(QStringLiteral("failed"));
  EXPECT_EQ(stateErrorMessageOf([&] {
              SqliteLocalStore::createPreUpdateBackup(bare, folder, QStringLiteral("stable"));
            }),
            QStringLiteral("Velmorant backup coverage missing tables: ") +
                backupCoverageTables().join(QStringLiteral(", ")));
  // The copy existed before it could be verified, so the failed attempt has to remove it and leave
  // no manifest either.
  EXPECT_TRUE(filesIn(folder).isEmpty());

  // Exports at the same instant: each gets a name of its own, after the
  // first's in name order, and the first stays whole.
  const QString same = dir.filePath(QStringLiteral("same"));
  const QString first = store.exportBackup(same);
  const QByteArray firstManifest = dir.readFile(first + QStringLiteral(".manifest.json"));
  const QString second = store.exportBackup(same);
  const QString third = store.exportBackup(same);
  ASSERT_TRUE(first.endsWith(QStringLiteral(".db")));
  // Dropping the 3 characters of ".db" lets the number go before the ending, so ...56Z.db is
  // followed by ...56Z_2.db. A dot sorts before an underscore, which keeps the first one ahead in
  // name order.
  EXPECT_EQ(second, first.chopped(3) + QStringLiteral("_2.db"));
  EXPECT_EQ(third, first.chopped(3) + QStringLiteral("_3.db"));
  EXPECT_EQ(dir.readFile(first + QStringLiteral(".manifest.json")), firstManifest);
  for (const QString& backup : {first, second, third}) {
    EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(backup)) << backup.toStdString();
  }
  QStringList names = QDir(same).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
  EXPECT_EQ(names, (QStringList{QFileInfo(first).fileName(), QFileInfo(second).fileName(),
                                QFileInfo(third).fileName()}));
  // Three copies and three manifests, with no working file among them.
  EXPECT_EQ(filesIn(same).size(), 6);
  // A manifest alone holds its name too (its copy is removed as a leftover).
  dir.writeFile(
      QStringLiteral("lone/") + QFileInfo(first).fileName() + QStringLiteral(".manifest.json"),
      "{}");
  // The name counts as taken if either half exists, so the new backup becomes _2 even though the
  // lone manifest is cleared away.
  EXPECT_EQ(QFileInfo(store.exportBackup(dir.filePath(QStringLiteral("lone")))).fileName(),
            QFileInfo(second).fileName());

  // Nothing uncommitted can reach a backup.
  const QString during = dir.filePath(QStringLiteral("during"));
  EXPECT_ANY_THROW(store.runInImmediateTransaction([&] {
    insertSale(store.connection(), "sale-rolled-back");
    // The refusal comes before anything is written, and the expectation sits inside the
    // transaction because that is the only time it applies.
    EXPECT_EQ(stateErrorMessageOf([&] { store.exportBackup(during); }),
              QStringLiteral("A backup cannot be exported while a database transaction is open."));
    // Leaving the callback by an exception rolls the transaction back, so the sale inserted above
    // is undone.
    throw StateError(QStringLiteral("cancelled"));
  }));
  EXPECT_TRUE(filesIn(during).isEmpty());
}

}  // namespace
}  // namespace velmorant

namespace velmorant {
namespace {

// The manifest names the store the shop works with (a cloud-linked row
// first); verification must look at the same row, or a fresh backup of a
// shop whose linked row is not the lowest id could never be verified.
TEST_F(Backups, AShopWhoseLinkedStoreIsNotTheLowestIdStillVerifies) {
  seedShop();
  // store-z sorts after store-a and is the one with a cloud tenant, so choosing by id alone and
  // choosing the linked row give different answers.
  store.connection().exec(
      "INSERT INTO stores (id, tenant_id, name, currency_code, country_code, time_zone, "
      "cloud_tenant_id) VALUES ('store-z', 'tenant-2', 'Shop Z', 'GHS', 'GH', 'Africa/Accra', "
      "'cloud-t');");
  const QString path = store.exportBackup(dir.filePath(QStringLiteral("backups")));
  // Writer and verifier must pick the same row: if one took store-a and the other store-z, the
  // identity check would reject a sound backup.
  EXPECT_EQ(SqliteLocalStore::readBackupManifest(path)->storeId, QStringLiteral("store-z"));
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(path));

  // The pre-update backup is checked separately because it starts from a path and keeps the
  // identity rows.
  const QString preUpdate = SqliteLocalStore::createPreUpdateBackup(
      store.databasePath(), dir.filePath(QStringLiteral("pre")), QStringLiteral("update"));
  EXPECT_EQ(SqliteLocalStore::readBackupManifest(preUpdate)->storeId, QStringLiteral("store-z"));
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(preUpdate));
}

}  // namespace
}  // namespace velmorant

#ifndef Q_OS_WIN
// The process's fsync: a folder that a FolderSyncWatch refuses fails as a
// disk that cannot write fails it; every sync goes to the system otherwise.
extern "C" int fsync(int handle) {
  struct stat opened {};
  // Ordinary files go straight to the system call; just directories are worth the cost of finding
  // their path.
  if (::fstat(handle, &opened) == 0 && S_ISDIR(opened.st_mode)) {
    // A descriptor does not carry its path, so it is read from the link Linux keeps for it under
    // /proc.
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    std::array<char, PATH_MAX> target{};
    // readlink does not add a terminating NUL, so the string is built from the returned length. A
    // failed read gives -1, and the sync then goes through as usual.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length > 0 && velmorant::FolderSyncWatch::refusesSyncOf(
                          std::string(target.data(), static_cast<std::size_t>(length)))) {
      // The caller sees what a failing disk would give: -1 with errno set to EIO.
      errno = EIO;
      return -1;
    }
  }
  // Calls the system directly, because in this program the name fsync means this very function and
  // calling it would recurse without end.
  return static_cast<int>(::syscall(SYS_fsync, handle));
}
#endif
