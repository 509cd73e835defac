/*
 * Checks how stores, terminals, device registrations, cloud identity mappings, system settings and
 * audit events are written to SQLite and read back. Tests write through the repository's save
 * calls or the store's upsert calls, which reach the same tables, and use raw SQL to look at the
 * stored form or to plant values that those calls would not produce. Three themes recur: an upsert
 * replaces the whole row, a read that returns one row has a fixed order of preference, and damaged
 * values are either read leniently or rejected with an error. Each fixture test gets its own
 * directory and database, while the cases inside one test share a database.
 */
#include "core_domain/audit/audit_event.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/security/secret_protector.h"
#include "core_domain/settings/system_settings.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "store_test_support.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QFile>

namespace velmorant {
namespace {

using testing::at;
using testing::forEachCase;
using testing::queryText;

// Gives each test a file database in a temporary directory, with a key file protector passed in
// explicitly, so the tests can compare what the store returns with what the table really holds.
class ShopIdentityTables : public ::testing::Test {
 protected:
  void exec(const std::string& sql) { store.connection().exec(sql); }
  // Returns a single value as text, so counts are compared with strings such as "1". An SQL NULL
  // arrives as nullopt, which the check for a cleared token depends on.
  std::optional<std::string> text(const std::string& sql) {
    return queryText(store.connection(), sql);
  }

  // Declaration order matters here: the protector and the store take paths from dir, the store
  // takes the protector, and the repository takes the store. Members are destroyed in reverse, so
  // the store goes before the directory it lives in.
  testing::TempDataDir dir;
  std::shared_ptr<FileKeySecretProtector> protector =
      std::make_shared<FileKeySecretProtector>(dir.filePath(QStringLiteral("test.key")));
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db")), protector};
  PosRepository repository{store};
};

// Leaving out the second argument means no cloud tenant at all; passing an empty QString sets one
// that is present but empty. The preference test needs both forms.
StoreProfile storeProfile(const QString& id, std::optional<QString> cloudTenantId = {}) {
  return StoreProfile{.id = id,
                      .name = QStringLiteral("Shop ") + id,
                      .currencyCode = QStringLiteral("GHS"),
                      .countryCode = QStringLiteral("GH"),
                      .timeZone = QStringLiteral("Africa/Accra"),
                      .cloudTenantId = std::move(cloudTenantId)};
}

// The time is left to the caller because it decides between terminals that are otherwise equal in
// rank.
TerminalProfile terminal(const QString& deviceId, const char* provisionedAt) {
  return TerminalProfile{.deviceId = deviceId,
                         .deviceLabel = QStringLiteral("Till ") + deviceId,
                         .provisionedAt = at(provisionedAt)};
}

TEST_F(ShopIdentityTables, StoreProfileUpsertSetsEveryColumn) {
  // Every value differs from the others, so a column that is skipped or swapped with another, on
  // the write or on the read, breaks the comparison of whole objects below.
  const StoreProfile full{
      .id = "S1",
      .tenantId = "T1",
      .branchId = "B1",
      .deviceId = "D1",
      .name = "Golden Scale",
      .currencyCode = "GHS",
      .countryCode = "GH",
      .timeZone = "Africa/Accra",
      .phone = "+233 20 000 0000",
      .email = "owner@example.com",
      .address = "Kejetia",
      .mobileMoneyNumber = "0240000000",
      .receiptFooter = "Thank you",
      .taxDisplayName = "VAT",
      .taxRegistrationNumber = "P000123",
      .cloudTenantId = "ct",
      .cloudStoreId = "cs",
      .cloudBranchId = "cb",
  };
  repository.saveStoreProfile(full);
  EXPECT_EQ(repository.getStoreProfile(), full);

  // The second write replaces every column, clearing what is now absent.
  const StoreProfile renamed = storeProfile("S1");
  // The helper sets only the required fields, so equality here proves that the phone, tenant, tax
  // and cloud values of the first write are gone and were not merged into the new row.
  repository.saveStoreProfile(renamed);
  EXPECT_EQ(repository.getStoreProfile(), renamed);
  EXPECT_EQ(text("SELECT COUNT(*) FROM stores"), "1");
}

TEST_F(ShopIdentityTables, StoreProfilePrefersACloudTenantThenTheLowestId) {
  struct Case {
    std::vector<StoreProfile> rows;
    std::optional<QString> expected;
  };
  // A cloud tenant outranks the id, so s2 beats s1 in the second case. The tenant's own value does
  // not rank: with tenants "b" and "a", s3 still wins over s4 on its lower id.
  forEachCase<Case>(
      {
          {{}, std::nullopt},
          {{storeProfile("s1"), storeProfile("s2", QStringLiteral("tenant"))}, "s2"},
          {{storeProfile("s2"), storeProfile("s1")}, "s1"},
          // An empty cloud tenant id counts as none.
          {{storeProfile("s1", QString()), storeProfile("s0")}, "s0"},
          {{storeProfile("s3", QStringLiteral("b")), storeProfile("s4", QStringLiteral("a"))},
           "s3"},
      },
      [&](const Case& c) {
        // The cases share one database, so rows left by the previous case would otherwise compete
        // in this one.
        exec("DELETE FROM stores");
        for (const StoreProfile& row : c.rows) store.upsertStoreProfile(row);
        const std::optional<StoreProfile> found = store.getStoreProfile();
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected);
      });
}

TEST_F(ShopIdentityTables, TerminalProfilePrefersLinkedThenBackendIdThenEarliest) {
  // The times run against the expected ranking: the linked terminal is the newest (March), then
  // the one with a backend id (February), and the plain one is the oldest (1 January). Choosing by
  // time alone would return "plain" in the cases where another terminal should win.
  const TerminalProfile linked =
      terminal("linked", "2026-03-01T00:00:00.000Z")
          .copyWith({.cloudProvisioningStatus = CloudProvisioningStatus::linked});
  TerminalProfile backend = terminal("backend", "2026-02-01T00:00:00.000Z");
  backend.backendTerminalId = QStringLiteral("bt-1");
  // A backend id that is present but empty earns no preference. This row therefore competes on
  // time alone, and 15 January loses to the plain terminal's 1 January.
  TerminalProfile emptyBackend = terminal("empty", "2026-01-15T00:00:00.000Z");
  emptyBackend.backendTerminalId = QString();
  const TerminalProfile plain = terminal("plain", "2026-01-01T00:00:00.000Z");

  struct Case {
    std::vector<TerminalProfile> rows;
    std::optional<QString> expected;
  };
  forEachCase<Case>({{{}, std::nullopt},
                     {{plain, backend, linked}, "linked"},
                     {{plain, backend}, "backend"},
                     {{emptyBackend, plain}, "plain"},
                     {{terminal("late", "2026-05-01T00:00:00.000Z"), plain}, "plain"}},
                    [&](const Case& c) {
                      exec("DELETE FROM terminal_profile");
                      for (const TerminalProfile& row : c.rows) store.upsertTerminalProfile(row);
                      const std::optional<TerminalProfile> found = store.getTerminalProfile();
                      EXPECT_EQ(found ? std::optional<QString>(found->deviceId) : std::nullopt,
                                c.expected);
                    });
}

TEST_F(ShopIdentityTables, TerminalProfileUpsertSetsEveryColumnAndProtectsTheToken) {
  // Fills the optional fields with distinct values for the round trip. One time carries
  // microseconds (.000123) to show that they survive storage, while the others stop at
  // milliseconds.
  const TerminalProfile full{
      .deviceId = "D1",
      .deviceLabel = "Front till",
      .provisionedAt = at("2026-01-02T03:04:05.678Z"),
      .tenantId = "T1",
      .storeId = "S1",
      .branchId = "B1",
      .registrationStatus = TerminalRegistrationStatus::registered,
      .backendTerminalId = "bt-9",
      .registeredAt = at("2026-01-03T00:00:00.000Z"),
      .lastProvisioningAttemptAt = at("2026-01-04T00:00:00.000123Z"),
      .lastProvisioningError = "timeout",
      .lastSeenAt = at("2026-01-05T00:00:00.000Z"),
      .cloudTenantId = "ct",
      .cloudStoreId = "cs",
      .cloudBranchId = "cb",
      .cloudDeviceId = "cd",
      .cloudProvisioningStatus = CloudProvisioningStatus::linked,
      .cloudProvisioningError = "none",
      .cloudLinkedAt = at("2026-01-06T00:00:00.000Z"),
      .deviceSyncToken = "secret-token-123",
      .deviceSyncTokenIssuedAt = at("2026-01-07T00:00:00.000Z"),
      .deviceSyncTokenExpiresAt = at("2026-02-07T00:00:00.000Z"),
  };
  repository.saveTerminalProfile(full);
  // The token compares equal here because the read opens it again; the column itself is inspected
  // next.
  EXPECT_EQ(repository.getTerminalProfile(), full);

  // Selecting the column directly skips the opening step, so this sees the text on disk. It must
  // carry the protector's prefix and must not contain the readable token.
  const std::string stored = text("SELECT device_sync_token FROM terminal_profile").value();
  EXPECT_TRUE(QString::fromStdString(stored).startsWith(FileKeySecretProtector::kPrefix));
  EXPECT_EQ(stored.find("secret-token"), std::string::npos);
  // Joining with || yields NULL as soon as one part is NULL, so a match also shows that all three
  // columns were filled.
  EXPECT_EQ(text("SELECT registration_status || '/' || cloud_provisioning_status || '/' || "
                 "last_provisioning_attempt_at FROM terminal_profile"),
            "registered/linked/2026-01-04T00:00:00.000123Z");

  // A plain copy replaces every column: the token and its times are cleared.
  const TerminalProfile bare = terminal("D1", "2026-01-02T03:04:05.678Z");
  repository.saveTerminalProfile(bare);
  EXPECT_EQ(repository.getTerminalProfile(), bare);
  // An absent token is stored as NULL, not as a protected empty string.
  EXPECT_EQ(text("SELECT device_sync_token FROM terminal_profile"), std::nullopt);
}

// Text that is not in protected form is handed back unchanged, and an empty string stays an empty
// string, which is distinct from no token. A value that cannot be opened costs only the token: the
// read still succeeds and the other fields, such as the label, remain usable.
TEST_F(ShopIdentityTables, StoredTokenFormsReadBackAsTheirClearValueOrNone) {
  struct Case {
    const char* stored;
    std::optional<QString> expected;
  };
  forEachCase<Case>(
      {
          {"legacy-plain-token", QStringLiteral("legacy-plain-token")},  // older data
          {"", QString()},
          {"sbox1:not-a-box", std::nullopt},  // cannot be opened here: no token
      },
      [&](const Case& c) {
        exec("DELETE FROM terminal_profile");
        // The row is inserted by hand because the upsert would protect the token first, and these
        // exact stored forms could then not be set up.
        SQLite::Statement insert(store.connection(),
                                 "INSERT INTO terminal_profile (device_id, device_label, "
                                 "provisioned_at, device_sync_token) VALUES ('D1', 'Till', "
                                 "'2026-01-01T00:00:00.000Z', ?)");
        insert.bind(1, c.stored);
        insert.exec();
        const std::optional<TerminalProfile> found = repository.getTerminalProfile();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->deviceSyncToken, c.expected);
        EXPECT_EQ(found->deviceLabel, QStringLiteral("Till"));
      });
}

// With no protector passed in, the store supplies its own. The token must still read back as "tok"
// while the column holds something else, and outside Windows the key is expected as secret.key in
// the database's folder, so the test makes a separate folder to look in.
TEST(ShopIdentityTablesDefaultProtector, KeepsItsKeyBesideTheDatabase) {
  testing::TempDataDir dir;
  const QString folder = dir.makeDir(QStringLiteral("data"));
  SqliteLocalStore store(folder + QStringLiteral("/velmorant.db"));
  store.upsertTerminalProfile(
      terminal("D1", "2026-01-01T00:00:00.000Z").copyWith({.deviceSyncToken = QString("tok")}));
  EXPECT_EQ(store.getTerminalProfile()->deviceSyncToken, QStringLiteral("tok"));
  const auto stored =
      queryText(store.connection(), "SELECT device_sync_token FROM terminal_profile");
  EXPECT_NE(stored, "tok");
#ifndef Q_OS_WIN
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/secret.key")));
#endif
}

// The two status columns follow different rules. The cloud status accepts 'provisioned' as another
// word for linked, whereas the registration status must match a known name exactly and otherwise
// raises ArgumentError.
TEST_F(ShopIdentityTables, TerminalStatusesAreReadExactlyOrLeniently) {
  exec(
      "INSERT INTO terminal_profile (device_id, device_label, provisioned_at, "
      "cloud_provisioning_status) VALUES ('D1', 'Till', '2026-01-01T00:00:00.000Z', "
      "'provisioned')");
  EXPECT_EQ(store.getTerminalProfile()->cloudProvisioningStatus, CloudProvisioningStatus::linked);

  exec("UPDATE terminal_profile SET registration_status = 'registeredX'");
  EXPECT_THROW(store.getTerminalProfile(), ArgumentError);
  // Puts the registration status back to a valid name in the same statement, so the unreadable
  // time is the only thing left to fail, this time with FormatError.
  exec("UPDATE terminal_profile SET registration_status = 'registered', provisioned_at = 'soon'");
  EXPECT_THROW(store.getTerminalProfile(), FormatError);
}

TEST_F(ShopIdentityTables, DeviceRegistrationByIdOrEarliestRegistered) {
  // This record is saved first but registered a month after the other one, so a read that followed
  // insertion order would return the wrong device.
  const DeviceRegistrationRecord later{
      .localDeviceId = "D2",
      .cloudDeviceId = "cd2",
      .deviceName = "Back office",
      .deviceRole = "manager",
      .setupMode = DeviceSetupMode::joinExistingShop,
      .registrationState = DeviceRegistrationState::joinLinked,
      .registeredAt = at("2026-02-01T00:00:00.000Z"),
      .linkedAt = at("2026-02-02T00:00:00.000Z"),
      .lastSeenAt = at("2026-02-03T00:00:00.000Z"),
  };
  const DeviceRegistrationRecord earlier{.localDeviceId = "D1",
                                         .deviceName = "Till",
                                         .deviceRole = "cashier",
                                         .registeredAt = at("2026-01-01T00:00:00.000Z")};
  // An empty table is a normal state for a new installation and gives nullopt, not an error.
  EXPECT_EQ(repository.getDeviceRegistration(), std::nullopt);
  repository.saveDeviceRegistration(later);
  repository.saveDeviceRegistration(earlier);
  EXPECT_EQ(repository.getDeviceRegistration(), earlier);
  // With an id the read ignores registration times, and an unknown id gives nullopt instead of
  // falling back to the earliest record.
  EXPECT_EQ(repository.getDeviceRegistration(QStringLiteral("D2")), later);
  EXPECT_EQ(repository.getDeviceRegistration(QStringLiteral("D3")), std::nullopt);
  // Both enums are stored under their enumerator names, so renaming an enumerator would change
  // what is written and must take existing rows into account.
  EXPECT_EQ(text("SELECT setup_mode || '/' || registration_state FROM device_registrations "
                 "WHERE local_device_id = 'D2'"),
            "joinExistingShop/joinLinked");

  // Upsert on the local device id: the row is replaced, not added.
  const DeviceRegistrationRecord relinked = later.copyWith(
      at("2026-03-01T00:00:00.000Z"),
      {.registrationState = DeviceRegistrationState::disabled, .cloudDeviceId = std::nullopt});
  // The rows are still D1 and D2 afterwards, hence the count of 2; a second row for D2 would make
  // it 3.
  repository.saveDeviceRegistration(relinked);
  EXPECT_EQ(repository.getDeviceRegistration(QStringLiteral("D2")), relinked);
  EXPECT_EQ(text("SELECT COUNT(*) FROM device_registrations"), "2");
}

TEST_F(ShopIdentityTables, IdentityMappingIsTheEarliestCreated) {
  const auto mapping = [](const QString& id, const char* createdAt) {
    return LocalCloudIdentityMapping{.id = id,
                                     .localTenantId = "T1",
                                     .localStoreId = "S1",
                                     .localBranchId = "B1",
                                     .localDeviceId = "D1",
                                     .localOwnerAdminId = "owner",
                                     .createdAt = at(createdAt),
                                     .updatedAt = at(createdAt)};
  };
  // The mapping with the higher id, m2, is the older one and is saved second, so neither the id
  // nor the insertion order can explain why it is returned.
  const LocalCloudIdentityMapping first = mapping("m2", "2026-01-01T00:00:00.000Z");
  repository.saveLocalCloudIdentityMapping(mapping("m1", "2026-02-01T00:00:00.000Z"));
  repository.saveLocalCloudIdentityMapping(first);
  EXPECT_EQ(repository.getLocalCloudIdentityMapping(), first);

  const LocalCloudIdentityMapping linked = first.copyWith(
      at("2026-03-01T00:00:00.000Z"), {.mappingStatus = LocalCloudMappingStatus::cloudLinked,
                                       .cloudTenantId = QString("ct"),
                                       .cloudStoreId = QString("cs"),
                                       .cloudBranchId = QString("cb"),
                                       .cloudDeviceId = QString("cd"),
                                       .cloudOwnerAdminId = QString("co"),
                                       .linkedAt = at("2026-03-01T00:00:00.000Z")});
  // Saving under the same id updates m2 in place. It is still the one returned because linking
  // leaves its creation time in January; if that moved to March with the update, m1 from February
  // would be read instead.
  repository.saveLocalCloudIdentityMapping(linked);
  EXPECT_EQ(repository.getLocalCloudIdentityMapping(), linked);
  EXPECT_EQ(text("SELECT mapping_status FROM local_cloud_identity_mappings WHERE id = 'm2'"),
            "cloudLinked");
}

// Starts from the defaults for the given scope, then fixes the id and the update time, because
// those two decide which of several matching rows is read: the newest first, and on a tie the
// lower id.
SystemSettings settingsRow(const QString& id, std::optional<QString> tenant, const QString& store,
                           std::optional<QString> branch, std::optional<QString> device,
                           const char* updatedAt) {
  SystemSettings settings = SystemSettings::defaults(tenant, store, branch, device);
  settings.id = id;
  settings.updatedAt = at(updatedAt);
  return settings;
}

// A row without a branch serves every branch of its store, but tenant, store and device must still
// match the filter. A filter field that is left out places no condition on the row.
TEST_F(ShopIdentityTables, SettingsScopeFilterLetsAStoreWideRowServeEveryBranch) {
  store.upsertSystemSettings(
      settingsRow("set_store", "T1", "S1", std::nullopt, "D1", "2026-01-01T10:00:00.000Z"));
  store.upsertSystemSettings(
      settingsRow("set_b1", "T1", "S1", "B1", "D1", "2026-01-01T10:00:00.000Z"));
  store.upsertSystemSettings(
      settingsRow("set_b2", "T1", "S1", "B2", "D2", "2026-01-01T11:00:00.000Z"));
  store.upsertSystemSettings(
      settingsRow("set_other", "T2", "S9", std::nullopt, "D9", "2026-01-01T12:00:00.000Z"));

  struct Case {
    SettingsScopeFilter filter;
    std::optional<QString> expected;
  };
  // For branch B1 and device D1 both set_store and set_b1 match at 10:00, and "set_b1" sorts
  // first. Branch B3 has no row of its own, so only set_store is left. For B1 with D2 nothing
  // remains: set_store and set_b1 belong to D1, and set_b2 belongs to another branch. With tenant
  // T1 alone, set_b2 wins because 11:00 is the newest.
  forEachCase<Case>(
      {
          {{}, "set_other"},  // newest of the whole table
          {{.tenantId = "T1", .storeId = "S1", .branchId = "B1", .deviceId = "D1"},
           "set_b1"},  // tie on the time: the lower id
          {{.tenantId = "T1", .storeId = "S1", .branchId = "B3", .deviceId = "D1"}, "set_store"},
          {{.tenantId = "T1", .storeId = "S1", .branchId = "B2", .deviceId = "D2"}, "set_b2"},
          {{.tenantId = "T1", .storeId = "S1", .branchId = "B1", .deviceId = "D2"}, std::nullopt},
          {{.tenantId = "T1", .storeId = "S1", .deviceId = "D1"}, "set_b1"},
          {{.tenantId = "T1"}, "set_b2"},
          {{.storeId = "S9"}, "set_other"},
          {{.deviceId = ""}, std::nullopt},  // empty text matches only empty text
          {{.tenantId = "T3"}, std::nullopt},
      },
      [&](const Case& c) {
        const std::optional<SystemSettings> found = repository.getSystemSettings(c.filter);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected);
      });
}

TEST_F(ShopIdentityTables, SettingsUpsertSetsEveryColumnInItsStoredForm) {
  // Most values here are set explicitly so that a column missing from the write or the read shows
  // up in the comparison. Remote backup is not among them, yet it is stored as 1 below.
  SystemSettings settings =
      settingsRow("set_1", "T1", "S1", "B1", "D1", "2026-01-01T10:00:00.000Z")
          .copyWith({
              .enabledPaymentMethods = PaymentMethodSet{PaymentMethod::card, PaymentMethod::cash},
              .defaultPaymentMethod = PaymentMethod::card,
              .paymentMethodOrder =
                  std::vector<PaymentMethod>{PaymentMethod::other, PaymentMethod::card},
              .customPaymentMethodLabel = QString("Gold credit"),
              .receiptPrinterName = std::optional<QString>("EPSON"),
              .receiptPrinterConnectionType = QString("ethernet"),
              .receiptPrinterMode = QString("escpos_network"),
              .receiptPrinterHost = std::optional<QString>("10.0.0.5"),
              .receiptPrinterPort = 9101,
              .receiptPaperWidth = QString("58mm"),
              .receiptCodePage = QString("CP850"),
              .receiptCashDrawerKick = true,
              .receiptArchiveFallback = false,
              .defaultDiscountRate = 2.5,
              .defaultTaxRate = 12.5,
              .discountRules = std::vector<DiscountRule>{DiscountRule{
                  "r1", "Gold club", DiscountType::fixed, 3, true}},
              .languageCode = QString("tw"),
              .themeMode = QString("dark"),
              .lanSyncEnabled = true,
              .lanHost = std::optional<QString>("192.168.0.2"),
              .lanPort = std::optional<std::int64_t>(7000),
              .autoBackupEnabled = false,
              .autoSyncEnabled = false,
              .syncIntervalMinutes = 15,
              .autoBackupIntervalMinutes = 60,
          });
  repository.saveSystemSettings(settings);
  EXPECT_EQ(repository.getSystemSettings(), settings);
  // The enabled methods keep the order given. The method order was given as other, card and is
  // completed with the methods not named, in their usual order: cash, mobileMoney, bankTransfer.
  EXPECT_EQ(text("SELECT enabled_payment_methods_json || ' ' || payment_method_order_json || ' "
                 "' || default_payment_method FROM system_settings"),
            R"(["card","cash"] ["other","card","cash","mobileMoney","bankTransfer"] card)");
  // The rule's value was given as the integer 3 but is written as 3.0, so anything comparing this
  // column as text depends on that form.
  EXPECT_EQ(text("SELECT discount_rules_json FROM system_settings"),
            R"([{"id":"r1","name":"Gold club","type":"fixed","value":3.0,"isActive":true}])");
  // Pins the storage classes as well as the values: the port is an integer and the rate a real.
  // The final 101 is the three flags in order: drawer kick on, archive fallback off, remote backup
  // on.
  EXPECT_EQ(text("SELECT typeof(receipt_printer_port) || typeof(default_tax_rate) || "
                 "receipt_cash_drawer_kick || receipt_archive_fallback || remote_backup_enabled "
                 "FROM system_settings"),
            "integerreal101");

  // The next write of the same id replaces every column.
  const SystemSettings plain = settingsRow("set_1", std::nullopt, "S2", std::nullopt, std::nullopt,
                                           "2026-01-02T10:00:00.000Z");
  // The tenant, store, branch and device all differ from the first write, yet the count stays at
  // 1: the row is identified by its id, not by its scope.
  repository.saveSystemSettings(plain);
  EXPECT_EQ(repository.getSystemSettings(), plain);
  EXPECT_EQ(text("SELECT COUNT(*) FROM system_settings"), "1");
}

TEST_F(ShopIdentityTables, SettingsJsonColumnsReadLeniently) {
  struct MethodCase {
    std::optional<QString> stored;
    std::vector<PaymentMethod> expected;
  };
  // Whenever no usable method is found, the set falls back to cash, so it is not left empty. In
  // the last case "momo" is read as mobileMoney, the number is skipped, and the later
  // "mobileMoney" is dropped as a duplicate, leaving mobileMoney and card.
  forEachCase<MethodCase>({{std::nullopt, {PaymentMethod::cash}},
                           {"[]", {PaymentMethod::cash}},
                           {"not json", {PaymentMethod::cash}},
                           {"[1,2]", {PaymentMethod::cash}},
                           {R"("card")", {PaymentMethod::cash}},
                           {R"(["momo", 4, "card", "mobileMoney"])",
                            {PaymentMethod::mobileMoney, PaymentMethod::card}}},
                          [](const MethodCase& c) {
                            EXPECT_EQ(paymentMethodSetFromJson(c.stored).values(), c.expected);
                          });

  using enum PaymentMethod;
  struct OrderCase {
    std::optional<QString> stored;
    std::vector<PaymentMethod> expected;
  };
  // The result lists all five methods, each once. From card, card, momo come card and mobileMoney,
  // then the rest follow as cash, bankTransfer, other. An unknown name is not skipped but read as
  // cash and keeps its place, which is why "nonsense","other" starts with cash and then other.
  forEachCase<OrderCase>(
      {{R"(["card","card","momo"])", {card, mobileMoney, cash, bankTransfer, other}},
       {R"(["nonsense","other"])", {cash, other, mobileMoney, card, bankTransfer}},
       {"not json", {cash, mobileMoney, card, bankTransfer, other}},
       {std::nullopt, {cash, mobileMoney, card, bankTransfer, other}}},
      [](const OrderCase& c) { EXPECT_EQ(paymentMethodOrderFromJson(c.stored), c.expected); });

  struct RuleCase {
    std::optional<QString> stored;
    std::vector<QString> expectedIds;
  };
  // Elements that are not objects, such as 7 and "x", are skipped and the other rules survive. An
  // object that cannot be read is treated more strictly: the numeric name in the third case
  // empties the whole list, including the rule called "ok".
  forEachCase<RuleCase>(
      {{R"({"a":1})", {}},
       {"not json", {}},
       {R"([{"id":"ok","name":"Fine"},{"id":"bad","name":5}])", {}},  // one unreadable map
       {R"([{"id":"r1","name":"Club","type":"fixed","value":3}, 7, "x"])", {"r1"}},
       {std::nullopt, {}}},
      [](const RuleCase& c) {
        std::vector<QString> ids;
        for (const DiscountRule& rule : discountRulesFromJson(c.stored)) ids.push_back(rule.id);
        EXPECT_EQ(ids, c.expectedIds);
      });
}

TEST_F(ShopIdentityTables, SettingsRowWithNullsReadsItsDefaultsThenNormalises) {
  // An older layout without the NOT NULL defaults.
  exec("DROP TABLE system_settings");
  // Apart from the id, the columns have no declared type, so SQLite keeps each value in the form
  // it was given, and none has a default, so a column left out of the insert is NULL.
  exec(
      "CREATE TABLE system_settings (id TEXT PRIMARY KEY, tenant_id, store_id, branch_id, "
      "device_id, enabled_payment_methods_json, default_payment_method, "
      "payment_method_order_json, custom_payment_method_label, receipt_printer_name, "
      "receipt_printer_connection_type, receipt_printer_mode, receipt_printer_host, "
      "receipt_printer_port, receipt_paper_width, receipt_code_page, receipt_cash_drawer_kick, "
      "receipt_archive_fallback, default_discount_rate, default_tax_rate, discount_rules_json, "
      "language_code, theme_mode, lan_sync_enabled, lan_host, lan_port, auto_backup_enabled, "
      "remote_backup_enabled, auto_sync_enabled, sync_interval_minutes, "
      "auto_backup_interval_minutes, updated_at)");
  // The values given are ones the read has to alter: a default method that is not enabled, a flag
  // of 2, a port with a fraction, an interval above the limit and remote backup switched off.
  exec(
      "INSERT INTO system_settings (id, store_id, updated_at, default_payment_method, "
      "receipt_cash_drawer_kick, lan_port, sync_interval_minutes, remote_backup_enabled) VALUES "
      "('s', 'S1', '2026-01-01T00:00:00.000Z', 'card', 2, 8080.9, 500, 0)");

  // The read works in two stages: NULL columns first take their defaults, then a normalising copy
  // brings values that are out of range or contradict each other into line.
  const SystemSettings read = store.getSystemSettings().value();
  EXPECT_EQ(read.receiptPrinterPort, 9100);
  EXPECT_EQ(read.autoBackupIntervalMinutes, 30);
  EXPECT_EQ(read.lanPort, 8080);             // truncated
  EXPECT_EQ(read.syncIntervalMinutes, 60);   // clamped by the normalising copy
  EXPECT_FALSE(read.receiptCashDrawerKick);  // 2 is not 1
  // NULL does not simply mean off. Each flag has its own default: archive fallback, automatic
  // backup and automatic sync come back on, while LAN sync comes back off.
  EXPECT_TRUE(read.receiptArchiveFallback);
  EXPECT_TRUE(read.autoBackupEnabled);
  EXPECT_TRUE(read.autoSyncEnabled);
  EXPECT_FALSE(read.lanSyncEnabled);
  EXPECT_TRUE(read.remoteBackupEnabled);  // always on after normalising
  // The NULL list of methods enables cash alone, which is what makes the stored default of card
  // invalid in the next check.
  EXPECT_EQ(read.enabledPaymentMethods, PaymentMethodSet{PaymentMethod::cash});
  EXPECT_EQ(read.defaultPaymentMethod, PaymentMethod::cash);  // card is not enabled
  EXPECT_EQ(read.customPaymentMethodLabel, QStringLiteral("Other"));
  EXPECT_EQ(read.receiptPrinterMode, QStringLiteral("archive"));
  EXPECT_EQ(read.receiptCodePage, QStringLiteral("CP437"));
  EXPECT_EQ(read.themeMode, QStringLiteral("system"));
  EXPECT_EQ(read.receiptPrinterHost, std::nullopt);
  EXPECT_EQ(read.tenantId, std::nullopt);
  EXPECT_TRUE(read.discountRules.empty());

  // A flag of the wrong kind, or no store id, cannot be read.
  exec("UPDATE system_settings SET lan_sync_enabled = 'yes'");
  // Numeric flags are lenient, as the 2 above shows, but text in a flag column makes the whole
  // read fail.
  EXPECT_THROW(store.getSystemSettings(), FormatError);
  // Setting the flag back to NULL makes it readable again, so the missing store id is now the only
  // cause of the error.
  exec("UPDATE system_settings SET lan_sync_enabled = NULL, store_id = NULL");
  EXPECT_THROW(store.getSystemSettings(), FormatError);
}

// The store is fixed to S1 for every event, so the tests tell events apart by tenant, branch,
// device and time.
AuditEvent auditEvent(const QString& id, const char* occurredAt, std::optional<QString> tenant,
                      std::optional<QString> branch, std::optional<QString> device) {
  return AuditEvent{.id = id,
                    .eventType = "store.updated",
                    .occurredAt = at(occurredAt),
                    .tenantId = std::move(tenant),
                    .storeId = "S1",
                    .branchId = std::move(branch),
                    .deviceId = std::move(device)};
}

TEST_F(ShopIdentityTables, AuditEventsFilterByTenantStoreAndDeviceNewestFirst) {
  for (const AuditEvent& event : {
           auditEvent("a1", "2026-01-01T09:00:00.000Z", "T1", "B1", "D1"),
           auditEvent("a2", "2026-01-01T10:00:00.000Z", "T1", "B2", "D2"),
           auditEvent("a3", "2026-01-01T10:00:00.000Z", "T1", std::nullopt, "D1"),
           auditEvent("a4", "2026-01-01T11:00:00.000Z", "T2", "B1", std::nullopt),
       }) {
    repository.saveAuditEvent(event);
  }
  struct Case {
    AuditEventFilter filter;
    std::vector<QString> expected;
  };
  // Unfiltered, a4 at 11:00 comes first, then a3 and a2, which share 10:00 and are ordered by the
  // higher id, then a1. Filtering on D1 finds events with and without a branch. The D9 case stays
  // empty although a4 has no device: unlike a settings row without a branch, a missing device does
  // not match every device.
  forEachCase<Case>({{{}, {"a4", "a3", "a2", "a1"}},
                     {{.tenantId = "T1"}, {"a3", "a2", "a1"}},  // every branch; tie: higher id
                     {{.tenantId = "T1", .deviceId = "D1"}, {"a3", "a1"}},
                     {{.storeId = "S1", .deviceId = "D9"}, {}},
                     {{.storeId = "S2"}, {}}},
                    [&](const Case& c) {
                      std::vector<QString> ids;
                      for (const AuditEvent& e : repository.listAuditEvents(c.filter)) {
                        ids.push_back(e.id);
                      }
                      EXPECT_EQ(ids, c.expected);
                    });
}

TEST_F(ShopIdentityTables, AuditEventRecordedTwiceKeepsTheSecondValues) {
  const AuditEvent first = auditEvent("a1", "2026-01-01T09:00:00.000Z", "T1", "B1", "D1");
  // Names no store, branch or device, unlike the first event. Equality with a list of one
  // therefore shows both that no second row was added and that the absent columns were cleared.
  const AuditEvent second{.id = "a1",
                          .eventType = "staff.saved",
                          .occurredAt = at("2026-01-02T09:00:00.000500Z"),
                          .tenantId = "T1",
                          .actorUserId = "u1",
                          .actorRole = "owner",
                          .entityType = "user",
                          .entityId = "u2",
                          .detailJson = R"({"name":"Ama"})"};
  store.recordAuditEvent(first);
  store.recordAuditEvent(second);
  EXPECT_EQ(store.getAuditEvents(), std::vector<AuditEvent>{second});

  // One unreadable row fails the whole read.
  exec("INSERT INTO audit_events (id, event_type, occurred_at) VALUES ('bad', 'x', 'never')");
  // The valid event a1 is still in the table, but it is not returned: the read gives the full list
  // or an error, never a shortened list that looks complete.
  EXPECT_THROW(store.getAuditEvents(), FormatError);
}

TEST_F(ShopIdentityTables, RequiredColumnOfTheWrongKindFailsTheRead) {
  repository.saveStoreProfile(storeProfile("S1"));
  // SQLite does not convert a blob to text, even in a text column, so the value reaches the reader
  // with the wrong type.
  exec("UPDATE stores SET name = x'00'");
  // Uses try and catch because the error's message is checked too: it has to contain the column's
  // name so that the damaged field can be found.
  try {
    store.getStoreProfile();
    FAIL() << "a blob was read as a name";
  } catch (const FormatError& error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("name"))) << error.what();
  }
}

}  // namespace
}  // namespace velmorant
