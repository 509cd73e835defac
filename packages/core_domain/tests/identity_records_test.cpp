/*
 * Checks how the identity records behave as plain values: how they are copied with changes,
 * written to an ordered JSON map and read back, and how stored status words become enum values and
 * labels. The tests share three fixed times and two builders that return fully populated records,
 * so a field lost or altered on the way shows up as an inequality. Copying goes through a patch in
 * which a field may be left out, given, or given as none, and the tests pin down which fields none
 * really clears. Reading is lenient for some enums and strict for the registration status, and
 * both sides are covered. Each test builds its own records, so they can run in any order.
 */
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/identity_enums.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/identity/user_facing_status_labels.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;

// The three times rise from kT0 to kT2, so a test can tell which stamp ended up in a field. This
// one has no fraction of a second, and its written form ends in .000Z.
const UtcDateTime kT0 = UtcDateTime::fromUtcFields(2026, 1, 1, 9, 30);
// The last two arguments are 5 milliseconds and 7 microseconds, written later as .005007. The 7
// makes a round trip fail if the writer or the reader keeps milliseconds only.
const UtcDateTime kT1 = UtcDateTime::fromUtcFields(2026, 1, 2, 10, 0, 0, 5, 7);
const UtcDateTime kT2 = UtcDateTime::fromUtcFields(2026, 2, 3);

// Gives every map key a value, each different from the others, so two swapped fields cannot cancel
// out in a comparison. Designated initialisers must follow the declaration order of the struct, so
// a new field has to go in at its own place here.
StoreProfile fullStore() {
  return StoreProfile{.id = "store_1",
                      .tenantId = "tenant_1",
                      .branchId = "branch_1",
                      .deviceId = "device_1",
                      .name = "Demo Gold",
                      .currencyCode = "GHS",
                      .countryCode = "GH",
                      .timeZone = "Africa/Accra",
                      .phone = "0200000000",
                      .email = "shop@example.com",
                      .address = "High Street 1",
                      .mobileMoneyNumber = "0240000000",
                      .receiptFooter = "Thank you",
                      .taxDisplayName = "VAT",
                      .taxRegistrationNumber = "TIN-1",
                      .cloudTenantId = "c_tenant",
                      .cloudStoreId = "c_store",
                      .cloudBranchId = "c_branch"};
}

// The fields are not meant to form one consistent state: the cloud status is linked while an old
// error is still present, and registration is pending although registeredAt is set. Copies and
// maps must carry such a mix through as it stands. The token is issued at kT1 and expires at kT2,
// so those two times can be told apart.
TerminalProfile fullTerminal() {
  return TerminalProfile{.deviceId = "device_1",
                         .deviceLabel = "Front counter",
                         .provisionedAt = kT0,
                         .tenantId = "tenant_1",
                         .storeId = "store_1",
                         .branchId = "branch_1",
                         .registrationStatus = TerminalRegistrationStatus::pendingRegistration,
                         .backendTerminalId = "bt_1",
                         .registeredAt = kT1,
                         .lastProvisioningAttemptAt = kT1,
                         .lastProvisioningError = "timeout",
                         .lastSeenAt = kT1,
                         .cloudTenantId = "c_tenant",
                         .cloudStoreId = "c_store",
                         .cloudBranchId = "c_branch",
                         .cloudDeviceId = "c_device",
                         .cloudProvisioningStatus = CloudProvisioningStatus::linked,
                         .cloudProvisioningError = "old error",
                         .cloudLinkedAt = kT1,
                         .deviceSyncToken = "token-abc",
                         .deviceSyncTokenIssuedAt = kT1,
                         .deviceSyncTokenExpiresAt = kT2};
}

// The order of the two lookups matters. Lower-casing first would turn "cloudLinked" into
// "cloudlinked", the very form that misses in the third row, so mixed-case keys depend on being
// tried unchanged. Normalising then rescues inputs such as " Disabled ", where case and outer
// blanks differ.
TEST(UserFacingStatusLabels, LooksUpKeysAsGivenThenNormalised) {
  struct Case {
    QString key;
    QString label;
  };
  // A miss gives "Status unavailable" instead of an error, for the empty key as well as for an
  // unknown word. Several keys share a label: "local-only" and "firstDeviceOffline" both read
  // "Store ready offline", so a label cannot be turned back into its key.
  forEachCase<Case>(
      {
          {"cloudLinked", "Cloud linked"},
          {"cloud-linked", "Cloud linked"},
          {"Cloud Linked", "Status unavailable"},  // "cloudlinked" is no table key
          {"SYNCING", "Syncing this device"},
          {" Disabled ", "Device disabled"},
          {"last_synced", "Last synced"},
          {"LAST SYNCED", "Last synced"},
          {"", "Status unavailable"},
          {"unknown", "Status unavailable"},
          {"local-only", "Store ready offline"},
          {"firstDeviceOffline", "Store ready offline"},
          {"pending-cloud-link", "Cloud setup pending"},
          {"sync-failed", QString::fromUtf8("Sync failed \u2014 will retry")},
          {"stockConflict", "Stock conflict needs review"},
          {"join-pending", "Waiting to join shop"},
          {"join-linked", "Device linked"},
          {"deviceOffline", "Device offline"},
          {"syncActive", "Sync active"},
      },
      [](const Case& c) {
        // The key is added to the failure message because different rows expect the same label,
        // which alone would not show the row that failed.
        EXPECT_EQ(UserFacingStatusLabels::labelFor(c.key), c.label) << c.key.toStdString();
      });
}

// Four of the five labels match texts that the key lookup also yields, for example "Cloud linked".
// The failed status has its own wording, different from the one for "sync-failed", so changing one
// of them does not call for changing the other. The dash is outside ASCII, hence the explicit
// UTF-8 decoding.
TEST(CloudProvisioningStatus, CustomerLabelsFollowTheStatusKeys) {
  struct Case {
    CloudProvisioningStatus status;
    QString label;
  };
  forEachCase<Case>(
      {
          {CloudProvisioningStatus::localOnly, "Store ready offline"},
          {CloudProvisioningStatus::pending, "Cloud setup pending"},
          {CloudProvisioningStatus::syncing, "Syncing this device"},
          {CloudProvisioningStatus::linked, "Cloud linked"},
          {CloudProvisioningStatus::failed,
           QString::fromUtf8("Cloud setup failed \u2014 retry when internet is available")},
      },
      [](const Case& c) { EXPECT_EQ(customerLabel(c.status), c.label); });
}

// The lenient readers return a plain enum value even for unusable input, so a caller cannot tell a
// fallback from a value that was really stored. Code that needs to know must look at the text
// itself.
TEST(IdentityEnums, LenientReadersAcceptSynonymsAndFallBack) {
  // Every value's own name, in any spelling, reads back as that value.
  for (auto v : {CloudProvisioningStatus::localOnly, CloudProvisioningStatus::pending,
                 CloudProvisioningStatus::syncing, CloudProvisioningStatus::linked,
                 CloudProvisioningStatus::failed}) {
    // Writing a value with name() and reading it again must be lossless, since the records store
    // enums by name. The values are listed by hand, so a newly added one is covered only once it
    // is put into the list.
    EXPECT_EQ(cloudProvisioningStatusFromName(name(v)), v);
  }
  for (auto v :
       {DeviceRegistrationState::firstDeviceOffline, DeviceRegistrationState::pendingCloudLink,
        DeviceRegistrationState::cloudLinked, DeviceRegistrationState::joinPending,
        DeviceRegistrationState::joinLinked, DeviceRegistrationState::disabled}) {
    EXPECT_EQ(deviceRegistrationStateFromName(name(v)), v);
  }
  for (auto v : {DeviceSetupMode::createNewShop, DeviceSetupMode::joinExistingShop,
                 DeviceSetupMode::recoverExistingShop, DeviceSetupMode::restoreBackup,
                 DeviceSetupMode::importSetupPack}) {
    EXPECT_EQ(deviceSetupModeFromName(name(v)), v);
  }
  // Two of these names, pendingCloudLink and cloudLinked, also belong to DeviceRegistrationState,
  // and localOnly to CloudProvisioningStatus. The same stored word therefore means different
  // things depending on the reader it is passed to.
  for (auto v : {LocalCloudMappingStatus::localOnly, LocalCloudMappingStatus::pendingCloudLink,
                 LocalCloudMappingStatus::cloudLinked, LocalCloudMappingStatus::linkFailed}) {
    EXPECT_EQ(localCloudMappingStatusFromName(name(v)), v);
  }

  // An absent value falls back to localOnly, so a record without a stored status does not claim a
  // cloud link.
  EXPECT_EQ(cloudProvisioningStatusFromName(std::nullopt), CloudProvisioningStatus::localOnly);
  // "offline" gives the same value as the fallback, so this result alone does not show whether the
  // word is a synonym or simply unknown.
  EXPECT_EQ(cloudProvisioningStatusFromName(QString("offline")),
            CloudProvisioningStatus::localOnly);
  EXPECT_EQ(cloudProvisioningStatusFromName(QString("PROVISIONED")),
            CloudProvisioningStatus::linked);
  EXPECT_EQ(cloudProvisioningStatusFromName(QString("error")), CloudProvisioningStatus::failed);
  // "pending_provisioning", "provisioning" and "provisioned" give pending, syncing and linked.
  // Matching on a part of the word would mix them up, so the whole word has to decide.
  EXPECT_EQ(cloudProvisioningStatusFromName(QString("pending_provisioning")),
            CloudProvisioningStatus::pending);
  EXPECT_EQ(cloudProvisioningStatusFromName(QString("provisioning")),
            CloudProvisioningStatus::syncing);
  // There is no separate revoked state: the word becomes disabled, and writing the value back by
  // name gives "disabled", not the word that was read.
  EXPECT_EQ(deviceRegistrationStateFromName(QString("revoked")), DeviceRegistrationState::disabled);
  EXPECT_EQ(deviceRegistrationStateFromName(QString("waiting to join")),
            DeviceRegistrationState::joinPending);
  // A linked device means joinLinked here, not cloudLinked, although both states speak of a link.
  EXPECT_EQ(deviceRegistrationStateFromName(QString("device-linked")),
            DeviceRegistrationState::joinLinked);
  EXPECT_EQ(deviceRegistrationStateFromName(std::nullopt),
            DeviceRegistrationState::firstDeviceOffline);
  // This and the next check reach one mode from underscores and from blanks with a capital letter,
  // so neither separators nor case count.
  EXPECT_EQ(deviceSetupModeFromName(QString("join_existing_shop")),
            DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(deviceSetupModeFromName(QString("Join existing shop")),
            DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(deviceSetupModeFromName(QString("cloud recovery")),
            DeviceSetupMode::recoverExistingShop);
  EXPECT_EQ(deviceSetupModeFromName(QString("setup-pack")), DeviceSetupMode::importSetupPack);
  // An unknown mode becomes createNewShop, the same value that a deliberate choice of a new shop
  // gives.
  EXPECT_EQ(deviceSetupModeFromName(QString("something")), DeviceSetupMode::createNewShop);
  EXPECT_EQ(localCloudMappingStatusFromName(QString("pending-link")),
            LocalCloudMappingStatus::pendingCloudLink);
  EXPECT_EQ(localCloudMappingStatusFromName(QString("synced")),
            LocalCloudMappingStatus::cloudLinked);
  // Text made only of blanks counts as no value and takes the fallback.
  EXPECT_EQ(localCloudMappingStatusFromName(QString("  ")), LocalCloudMappingStatus::localOnly);

  // The registration status has no lenient reader.
  EXPECT_EQ(terminalRegistrationStatusFromExactName("registered"),
            TerminalRegistrationStatus::registered);
  // Matching is exact: a different case is a miss, and so is the extra letter in the next check,
  // which a prefix comparison would let through. A miss returns none, leaving the caller to decide
  // what to do.
  EXPECT_EQ(terminalRegistrationStatusFromExactName("Registered"), std::nullopt);
  EXPECT_EQ(terminalRegistrationStatusFromExactName("registeredX"), std::nullopt);
}

TEST(StoreProfile, CopyKeepsOmittedFieldsAndClearsOnlyClearableOnes) {
  const StoreProfile store = fullStore();
  // An empty patch must give an equal record. This guards against a field being forgotten in
  // copyWith, because the forgotten one would come back with its default value and break the
  // equality.
  EXPECT_EQ(store.copyWith({}), store);

  const StoreProfile renamed =
      store.copyWith({.name = "New Name", .email = QString("new@example.com")});
  EXPECT_EQ(renamed.name, "New Name");
  EXPECT_EQ(renamed.email, "new@example.com");
  EXPECT_EQ(renamed.phone, store.phone);  // not mentioned: kept

  // Clearable fields need three states: left out keeps, a value replaces, none clears. A plain
  // nested optional would take std::nullopt as left out, so the patch has to count it as given. An
  // empty std::optional<QString> must clear too, which lets callers pass on a value they already
  // hold as an optional.
  const StoreProfile cleared = store.copyWith({.tenantId = std::nullopt,
                                               .phone = std::nullopt,
                                               .taxRegistrationNumber = std::optional<QString>(),
                                               .cloudTenantId = std::nullopt,
                                               .cloudStoreId = std::nullopt,
                                               .cloudBranchId = std::nullopt});
  EXPECT_EQ(cleared.tenantId, "tenant_1");  // not clearable: none keeps it
  EXPECT_EQ(cleared.phone, std::nullopt);
  EXPECT_EQ(cleared.taxRegistrationNumber, std::nullopt);
  EXPECT_EQ(cleared.cloudTenantId, std::nullopt);
  EXPECT_EQ(cleared.cloudStoreId, std::nullopt);
  EXPECT_EQ(cleared.cloudBranchId, std::nullopt);
  // Leaving a clearable field out of the patch still keeps it, even while its neighbours are being
  // cleared.
  EXPECT_EQ(cleared.email, store.email);
  EXPECT_EQ(cleared.receiptFooter, store.receiptFooter);
}

TEST(StoreProfile, MapHasTheEighteenKeysInOrderAndReadsBack) {
  StoreProfile store = fullStore();
  // One optional field is emptied so that the map shows how an unset value is written: the key
  // stays, with null as its value.
  store.phone.reset();
  const JsonMap map = store.toMap();
  // Comparing the encoded text fixes the key order as well as the values. Adding, renaming or
  // moving a key changes this string and so the stored form.
  EXPECT_EQ(
      json::encode(map),
      R"({"id":"store_1","tenantId":"tenant_1","branchId":"branch_1","deviceId":"device_1","name":"Demo Gold",)"
      R"("currencyCode":"GHS","countryCode":"GH","timeZone":"Africa/Accra","phone":null,)"
      R"("email":"shop@example.com","address":"High Street 1","mobileMoneyNumber":"0240000000",)"
      R"("receiptFooter":"Thank you","taxDisplayName":"VAT","taxRegistrationNumber":"TIN-1",)"
      R"("cloudTenantId":"c_tenant","cloudStoreId":"c_store","cloudBranchId":"c_branch"})");
  EXPECT_EQ(StoreProfile::fromMap(map), store);

  // A missing required key is an error, unlike the null phone above, which reads back as unset.
  JsonMap withoutName = map;
  withoutName.erase("name");
  EXPECT_THROW(StoreProfile::fromMap(withoutName), FormatError);
}

// copyWith does not tie the token to its two times. A caller that drops the token must clear all
// three fields in the same patch, or the old issue and expiry times stay behind without a token.
TEST(TerminalProfile, ClearingTheSyncTokenLeavesItsTimesUnlessTheyAreClearedToo) {
  const TerminalProfile terminal = fullTerminal();

  const TerminalProfile tokenOnly = terminal.copyWith({.deviceSyncToken = std::nullopt});
  EXPECT_EQ(tokenOnly.deviceSyncToken, std::nullopt);
  EXPECT_EQ(tokenOnly.deviceSyncTokenIssuedAt, kT1);
  EXPECT_EQ(tokenOnly.deviceSyncTokenExpiresAt, kT2);

  const TerminalProfile allThree = terminal.copyWith({.deviceSyncToken = std::nullopt,
                                                      .deviceSyncTokenIssuedAt = std::nullopt,
                                                      .deviceSyncTokenExpiresAt = std::nullopt});
  EXPECT_EQ(allThree.deviceSyncToken, std::nullopt);
  EXPECT_EQ(allThree.deviceSyncTokenIssuedAt, std::nullopt);
  EXPECT_EQ(allThree.deviceSyncTokenExpiresAt, std::nullopt);
  EXPECT_EQ(allThree.cloudDeviceId, "c_device");
}

TEST(TerminalProfile, CopyReplacesGivenFieldsAndKeepsTheRegistrationFields) {
  const TerminalProfile terminal = fullTerminal();
  EXPECT_EQ(terminal.copyWith({}), terminal);

  // None has two meanings in this one patch: it clears the cloud store, branch and device ids, but
  // for tenantId and cloudLinkedAt it counts as left out and the old value stays.
  const TerminalProfile relinked =
      terminal.copyWith({.tenantId = std::nullopt,
                         .lastSeenAt = kT2,
                         .cloudTenantId = QString("c_tenant_2"),
                         .cloudStoreId = std::nullopt,
                         .cloudBranchId = std::nullopt,
                         .cloudDeviceId = std::nullopt,
                         .cloudProvisioningStatus = CloudProvisioningStatus::failed,
                         .cloudProvisioningError = QString("offline"),
                         .cloudLinkedAt = std::nullopt});
  EXPECT_EQ(relinked.tenantId, "tenant_1");
  EXPECT_EQ(relinked.lastSeenAt, kT2);
  EXPECT_EQ(relinked.cloudTenantId, "c_tenant_2");
  EXPECT_EQ(relinked.cloudStoreId, std::nullopt);
  EXPECT_EQ(relinked.cloudDeviceId, std::nullopt);
  // The status becomes failed while cloudLinkedAt keeps kT1, so a set link time does not prove
  // that the terminal is linked now. The status field has to be asked.
  EXPECT_EQ(relinked.cloudProvisioningStatus, CloudProvisioningStatus::failed);
  EXPECT_EQ(relinked.cloudProvisioningError, "offline");
  EXPECT_EQ(relinked.cloudLinkedAt, kT1);  // not clearable
  // The registration fields are not named in the patch and come through as they were: a failed
  // cloud link does not touch the registration status or its times.
  EXPECT_EQ(relinked.registrationStatus, TerminalRegistrationStatus::pendingRegistration);
  EXPECT_EQ(relinked.backendTerminalId, "bt_1");
  EXPECT_EQ(relinked.registeredAt, kT1);
  EXPECT_EQ(relinked.lastProvisioningError, "timeout");
  // The sync token also survives a change of cloud tenant and the loss of the cloud device id. A
  // caller that wants it gone on relinking has to clear it explicitly.
  EXPECT_EQ(relinked.deviceSyncToken, "token-abc");
}

TEST(TerminalProfile, MapWritesTimesAndEnumNamesAndReadsBack) {
  TerminalProfile terminal = fullTerminal();
  terminal.registeredAt.reset();
  const JsonMap map = terminal.toMap();
  // The keys are gathered by walking the map, so the comparison checks their order and that no key
  // is extra or missing. A new field needs its key added to this list at the right position.
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"deviceId",
                                            "deviceLabel",
                                            "provisionedAt",
                                            "tenantId",
                                            "storeId",
                                            "branchId",
                                            "registrationStatus",
                                            "backendTerminalId",
                                            "registeredAt",
                                            "lastProvisioningAttemptAt",
                                            "lastProvisioningError",
                                            "lastSeenAt",
                                            "cloudTenantId",
                                            "cloudStoreId",
                                            "cloudBranchId",
                                            "cloudDeviceId",
                                            "cloudProvisioningStatus",
                                            "cloudProvisioningError",
                                            "cloudLinkedAt",
                                            "deviceSyncToken",
                                            "deviceSyncTokenIssuedAt",
                                            "deviceSyncTokenExpiresAt"}));
  // The fraction has three digits when the microseconds are zero and six otherwise: kT0 ends in
  // .000Z, while kT1 with 5 ms and 7 µs ends in .005007Z. Times written in the two widths do not
  // line up as text.
  EXPECT_EQ(map["provisionedAt"], "2026-01-01T09:30:00.000Z");
  EXPECT_EQ(map["lastSeenAt"], "2026-01-02T10:00:00.005007Z");
  EXPECT_TRUE(map["registeredAt"].is_null());
  EXPECT_EQ(map["registrationStatus"], "pendingRegistration");
  EXPECT_EQ(map["cloudProvisioningStatus"], "linked");
  EXPECT_EQ(TerminalProfile::fromMap(map), terminal);

  // The cloud status goes through the lenient reader, so the synonym "provisioned" reads as
  // linked, and null gives localOnly without an error.
  JsonMap lenient = map;
  lenient["cloudProvisioningStatus"] = "provisioned";
  EXPECT_EQ(TerminalProfile::fromMap(lenient).cloudProvisioningStatus,
            CloudProvisioningStatus::linked);
  lenient["cloudProvisioningStatus"] = nullptr;
  EXPECT_EQ(TerminalProfile::fromMap(lenient).cloudProvisioningStatus,
            CloudProvisioningStatus::localOnly);

  // The registration status is strict: an unknown word stops the read. It raises ArgumentError,
  // while a malformed time raises FormatError, so code that handles bad stored rows must expect
  // both.
  JsonMap strict = map;
  strict["registrationStatus"] = "registeredX";
  EXPECT_THROW(TerminalProfile::fromMap(strict), ArgumentError);
  // Starting again from the good map removes the bad status, which could otherwise raise its own
  // error before the time is read.
  strict = map;
  strict["provisionedAt"] = "not a time";
  EXPECT_THROW(TerminalProfile::fromMap(strict), FormatError);
}

// The first argument of copyWith is the time of the change and lands in lastSeenAt, so a copy
// cannot be made without giving one. The patch is optional.
TEST(DeviceRegistrationRecord, CopyStampsTheChangeAndClearsOnRequest) {
  const DeviceRegistrationRecord record{.localDeviceId = "device_2",
                                        .cloudDeviceId = "c_device_2",
                                        .deviceName = "Till 2",
                                        .deviceRole = "cashier",
                                        .setupMode = DeviceSetupMode::joinExistingShop,
                                        .registrationState = DeviceRegistrationState::joinLinked,
                                        .registeredAt = kT0,
                                        .linkedAt = kT1,
                                        .lastSeenAt = kT1};
  const auto seen = record.copyWith(kT2);
  EXPECT_EQ(seen.lastSeenAt, kT2);
  // Stamping the copy with the original kT1 gives back an equal record, which proves that the
  // earlier copy changed nothing but lastSeenAt.
  EXPECT_EQ(seen.copyWith(kT1), record);

  const auto disabled =
      record.copyWith(kT2, {.registrationState = DeviceRegistrationState::disabled,
                            .cloudDeviceId = std::nullopt,
                            .linkedAt = std::nullopt});
  // Disabling a device does not clear its cloud link by itself; this patch clears the id and the
  // link time by name. The local id, setup mode and registration time stay.
  EXPECT_EQ(disabled.registrationState, DeviceRegistrationState::disabled);
  EXPECT_EQ(disabled.cloudDeviceId, std::nullopt);
  EXPECT_EQ(disabled.linkedAt, std::nullopt);
  EXPECT_EQ(disabled.localDeviceId, "device_2");
  EXPECT_EQ(disabled.setupMode, DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(disabled.registeredAt, kT0);
}

TEST(LocalCloudIdentityMapping, CopyStampsTheChangeAndKeepsLocalIds) {
  // The cloud ids and linkedAt are left out here, as for a mapping that exists locally before the
  // cloud has answered.
  const LocalCloudIdentityMapping mapping{
      .id = "map_1",
      .localTenantId = "tenant_1",
      .localStoreId = "store_1",
      .localBranchId = "branch_1",
      .localDeviceId = "device_1",
      .localOwnerAdminId = "owner_1",
      .mappingStatus = LocalCloudMappingStatus::pendingCloudLink,
      .createdAt = kT0,
      .updatedAt = kT0};
  // The leading kT1 stamps updatedAt, and linkedAt is given separately in the patch. Both are the
  // same time here, so only the later copy with kT2 can show that the stamp does not reach
  // linkedAt.
  const auto linked = mapping.copyWith(kT1, {.mappingStatus = LocalCloudMappingStatus::cloudLinked,
                                             .cloudTenantId = QString("c_tenant"),
                                             .cloudStoreId = QString("c_store"),
                                             .cloudBranchId = QString("c_branch"),
                                             .cloudDeviceId = QString("c_device"),
                                             .cloudOwnerAdminId = QString("c_owner"),
                                             .linkedAt = kT1});
  EXPECT_EQ(linked.mappingStatus, LocalCloudMappingStatus::cloudLinked);
  EXPECT_EQ(linked.cloudOwnerAdminId, "c_owner");
  EXPECT_EQ(linked.updatedAt, kT1);
  EXPECT_EQ(linked.createdAt, kT0);
  EXPECT_EQ(linked.localOwnerAdminId, "owner_1");

  // A copy with a time alone moves updatedAt to kT2 and keeps linkedAt at kT1, so the moment of
  // linking is not lost through later changes.
  const auto touched = linked.copyWith(kT2);
  EXPECT_EQ(touched.cloudTenantId, "c_tenant");
  EXPECT_EQ(touched.linkedAt, kT1);
  EXPECT_EQ(touched.updatedAt, kT2);

  // Setting linkFailed does not remove the cloud ids. Only the fields given as none are emptied,
  // and the store id, left out of the patch, is still "c_store" afterwards. A full unlink has to
  // name every cloud field.
  const auto unlinked = linked.copyWith(kT2, {.mappingStatus = LocalCloudMappingStatus::linkFailed,
                                              .cloudTenantId = std::nullopt,
                                              .cloudOwnerAdminId = std::nullopt,
                                              .linkedAt = std::nullopt});
  EXPECT_EQ(unlinked.cloudTenantId, std::nullopt);
  EXPECT_EQ(unlinked.cloudOwnerAdminId, std::nullopt);
  EXPECT_EQ(unlinked.linkedAt, std::nullopt);
  EXPECT_EQ(unlinked.cloudStoreId, "c_store");
}

}  // namespace
}  // namespace velmorant
