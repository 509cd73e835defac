/*
 * Checks the calls that prune stores, device registrations and terminal profiles down to the row
 * whose id is passed in. The tests save rows through the fixture's repository, prune by id, then
 * compare the returned number of deleted rows with what the plain read now hands out. The last
 * test does the pruning inside a transaction that throws, so the rows from before it must be back
 * afterwards.
 */
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using ShopIdentityReplacement = testing::SyncStoreFixture;

StoreProfile profile(const QString& id) {
  return StoreProfile{.id = id,
                      .name = "Shop " + id,
                      .currencyCode = "GHS",
                      .countryCode = "GH",
                      .timeZone = "UTC"};
}

DeviceRegistrationRecord registration(const QString& deviceId, int day) {
  return DeviceRegistrationRecord{.localDeviceId = deviceId,
                                  .deviceName = "Till " + deviceId,
                                  .deviceRole = "cashier",
                                  .registeredAt = UtcDateTime::fromUtcFields(2026, 1, day)};
}

TEST_F(ShopIdentityReplacement, LeavesOnlyTheKeptProfileAndRegistration) {
  // None of these has a cloud tenant, so the lowest id is read first, and upper case sorts before
  // lower case: STORE_DEMO, s-new, s-old.
  for (const char* id : {"STORE_DEMO", "s-new", "s-old"}) repository.saveStoreProfile(profile(id));
  repository.saveDeviceRegistration(registration("DEVICE_DEMO", 1));
  repository.saveDeviceRegistration(registration("d-new", 2));

  // The old rows are what the reads hand out first.
  EXPECT_EQ(repository.getStoreProfile()->id, "STORE_DEMO");
  EXPECT_EQ(repository.getDeviceRegistration()->localDeviceId, "DEVICE_DEMO");

  EXPECT_EQ(repository.removeStoreProfilesOtherThan("s-new"), 2);
  EXPECT_EQ(repository.removeDeviceRegistrationsOtherThan("d-new"), 1);
  EXPECT_EQ(repository.getStoreProfile(), profile("s-new"));
  EXPECT_EQ(repository.getDeviceRegistration(), registration("d-new", 2));
  EXPECT_EQ(count("stores"), 1);
  EXPECT_EQ(count("device_registrations"), 1);

  // Nothing to remove, or nothing kept: both are plain.
  EXPECT_EQ(repository.removeStoreProfilesOtherThan("s-new"), 0);
  // The id to keep need not exist. No row is called d-other, so d-new is deleted too and the table
  // ends empty; save the new row before pruning.
  EXPECT_EQ(repository.removeDeviceRegistrationsOtherThan("d-other"), 1);
  EXPECT_EQ(count("device_registrations"), 0);
}

TEST_F(ShopIdentityReplacement, ATerminalWhoseDeviceIdChangedKeepsOnlyItsNewRow) {
  // A copied profile keeps its provisioning time: with both rows stored the
  // read could hand out either.
  const TerminalProfile old{.deviceId = "d-old",
                            .deviceLabel = "Till",
                            .provisionedAt = UtcDateTime::fromUtcFields(2026, 1, 1)};
  const TerminalProfile moved = old.copyWith({.deviceId = QStringLiteral("d-new")});
  repository.saveTerminalProfile(old);
  // The device id is the row's key, so the moved profile is added beside the old one instead of
  // replacing it.
  repository.saveTerminalProfile(moved);
  EXPECT_EQ(count("terminal_profile"), 2);

  EXPECT_EQ(repository.removeTerminalProfilesOtherThan("d-new"), 1);
  EXPECT_EQ(repository.getTerminalProfile(), moved);
  EXPECT_EQ(repository.removeTerminalProfilesOtherThan("d-new"), 0);
}

TEST_F(ShopIdentityReplacement, RollsBackWithTheTransactionItJoined) {
  repository.saveStoreProfile(profile("s-old"));
  repository.saveDeviceRegistration(registration("d-old", 1));
  EXPECT_THROW(repository.runInImmediateTransaction([&] {
    repository.saveStoreProfile(profile("s-new"));
    repository.removeStoreProfilesOtherThan("s-new");
    // No d-new row was saved, so this deletes d-old as well; the throw has to undo the insert and
    // both deletions.
    repository.removeDeviceRegistrationsOtherThan("d-new");
    throw StateError("interrupted");
  }),
               StateError);
  EXPECT_EQ(repository.getStoreProfile(), profile("s-old"));
  EXPECT_EQ(repository.getDeviceRegistration(), registration("d-old", 1));
}

}  // namespace
}  // namespace velmorant
