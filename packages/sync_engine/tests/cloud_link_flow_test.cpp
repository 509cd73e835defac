/*
 * Runs one shop through its cloud life against a test backend: a first terminal onboards offline
 * and links, a second joins from its setup pack, and a rebuilt computer recovers the shop. The
 * steps form a single test because each needs the ids made by the one before: local mapping, then
 * provisioning request, then cloud ids, then saved link. The backend and its cloud routes are
 * shared throughout, so the device count at the end adds up what the earlier steps registered.
 */
#include "data_remote/http_cloud_shop_recovery_port.h"
#include "data_remote/http_tenant_provisioning_backend.h"
#include "sync_engine/offline_first_identity_service.h"

#include "support/test_backend_cloud_routes.h"
#include "sync_engine/tests/identity_test_terminal.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::kNow;
using testing::Terminal;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

// Stored in the shop profile before provisioning and used again for the recovery login, so both
// have to be the same text.
const QString kOwnerEmail = QStringLiteral("owner@adum-gold.test");

// What the controller sends when it links a terminal.
TenantProvisioningRequest provisioningRequest(Terminal& terminal, DeviceSetupMode mode) {
  // Dereferenced unchecked: the terminal must already have an identity and a store profile, from
  // onboarding or from joining, before a request is built.
  const LocalCloudIdentityMapping mapping = *terminal.service.currentMapping();
  // The token text is a marker. The test later searches the request bodies for it, so it must stay
  // distinctive and match the text searched for there.
  TenantProvisioningRequest request{
      .setupMode = mode,
      .localTenantId = mapping.localTenantId,
      .localStoreId = mapping.localStoreId,
      .localBranchId = mapping.localBranchId,
      .localDeviceId = mapping.localDeviceId,
      .store = *terminal.repository.getStoreProfile(),
      .terminal = TerminalProfile{.deviceId = mapping.localDeviceId,
                                  .deviceLabel = "Till",
                                  .provisionedAt = kNow,
                                  .deviceSyncToken = "stale-token-never-sent"}};
  // Just a new shop brings its owner along; a joining terminal leaves ownerAdmin unset. If a
  // terminal had several owners, the last one listed would be sent.
  if (mode == DeviceSetupMode::createNewShop) {
    for (const UserAccount& user : terminal.users()) {
      if (user.role == UserRole::owner) request.ownerAdmin = user;
    }
  }
  return request;
}

CloudLinkIds linkIdsOf(const TenantProvisioningResult& result) {
  // Values are matched by position, so this order has to follow that of CloudLinkIds: tenant,
  // store, branch, device, owner.
  return {result.cloudTenantId, result.cloudStoreId, result.cloudBranchId, result.cloudDeviceId,
          result.cloudOwnerAdminId};
}

TEST(CloudLinkFlow, ProvisionsJoinsLinksAndRecoversAShop) {
  TestBackend backend;
  TestCloudRoutes cloud(backend);
  BackendTenantProvisioningPort provisioning(
      std::make_unique<HttpTenantProvisioningBackend>(backend.baseUrl(), "shop-key"));

  // The main device onboards offline, then links its new cloud shop.
  Terminal main;
  const OfflineFirstIdentityResult identity = main.service.ensureFirstDeviceOfflineIdentity(
      {.shopName = "Adum Gold", .phone = "0244000000", .deviceLabel = "Adum Gold main device"});
  // The profile is read, changed and saved back whole, which keeps the fields that onboarding
  // filled in.
  StoreProfile store = *main.repository.getStoreProfile();
  store.email = kOwnerEmail;
  main.repository.saveStoreProfile(store);
  // The account takes the owner id already reserved in the mapping, so the identity and the stored
  // user name the same person.
  main.repository.saveUser(UserAccount{.id = identity.mapping.localOwnerAdminId,
                                       .username = "akosua",
                                       .displayName = "Akosua",
                                       .role = UserRole::owner,
                                       .tenantId = identity.mapping.localTenantId,
                                       .storeId = identity.mapping.localStoreId,
                                       .branchId = identity.mapping.localBranchId,
                                       .deviceId = identity.mapping.localDeviceId,
                                       .pinHash = "$argon2id$stored"});
  // The second half of onboarding is the profile and owner saved above; the request that follows
  // is built from both, so a failure stops the test here.
  ASSERT_TRUE(main.service
                  .isLocalOnboardingComplete(
                      {.demoStoreName = "Dudev Odirev Odidu", .repairIdentity = true})
                  .isComplete);

  const TenantProvisioningResult created = waitForTask(provisioning.createTenantFromLocalOnboarding(
      provisioningRequest(main, DeviceSetupMode::createNewShop)));
  // Fatal because the token is dereferenced later, when the request bodies are searched for it.
  ASSERT_TRUE(created.deviceSyncToken);
  const LocalCloudIdentityMapping mainLink = main.service.saveCloudLink(linkIdsOf(created));
  EXPECT_EQ(mainLink.cloudOwnerAdminId, cloud.accounts().at(0).id);
  EXPECT_EQ(main.service.currentDeviceRegistration()->registrationState,
            DeviceRegistrationState::cloudLinked);

  // A second computer joins with the main device's setup file and links too.
  Terminal counter;
  // The pack is generated after the main device saved its cloud link, and the counter must join
  // from it before its own request can be built.
  const DeviceSetupPack pack =
      DeviceSetupPack::fromJoinSource(main.service.generateDeviceSetupPackJson());
  counter.service.joinExistingShopFromSetupPack("Counter 2", pack);
  const TenantProvisioningResult joined = waitForTask(provisioning.createTenantFromLocalOnboarding(
      provisioningRequest(counter, DeviceSetupMode::joinExistingShop)));
  EXPECT_EQ(joined.cloudTenantId, created.cloudTenantId);
  EXPECT_EQ(joined.cloudBranchId, created.cloudBranchId);
  // Joining shares the tenant and branch but registers a device of its own; an equal device id
  // would make two tills look like one.
  EXPECT_NE(joined.cloudDeviceId, created.cloudDeviceId);
  counter.service.saveCloudLink(linkIdsOf(joined));
  // A joined terminal ends in joinLinked, where the main device ended in cloudLinked.
  EXPECT_EQ(counter.service.currentDeviceRegistration()->registrationState,
            DeviceRegistrationState::joinLinked);
  EXPECT_EQ(counter.repository.getStoreProfile()->cloudStoreId, created.cloudStoreId);

  // Neither terminal's token went out with a request.
  for (const auto& request : backend.requests()) {
    EXPECT_FALSE(request.body.contains("stale-token-never-sent"));
    EXPECT_FALSE(request.body.contains(created.deviceSyncToken->toUtf8()));
  }

  // A rebuilt computer recovers the shop with the owner's cloud account.
  cloud.setPassword(kOwnerEmail, "gold-shop-2026");
  cloud.addBaselineProducts(created.cloudTenantId, created.cloudStoreId, created.cloudBranchId,
                            1200);
  HttpCloudShopRecoveryPort recovery(backend.baseUrl());
  const CloudShopRecoveryLoginResult login =
      waitForTask(recovery.loadRecoveryOptions(kOwnerEmail, "gold-shop-2026"));
  // Fatal, since the first option is read next and passed on to the download.
  ASSERT_EQ(login.options.size(), 1u);
  EXPECT_EQ(login.options[0].storeName, "Adum Gold");
  const CloudShopRecoveryApplyResult recovered =
      waitForTask(recovery.approveRegisterAndDownloadBaseline(
          "Rebuilt PC", "local_device_recovered", login.options[0], "gold-shop-2026",
          login.session));
  EXPECT_EQ(recovered.baselineItems.size(), 1200u);
  // If each page but the last is full, 1200 items in three pages means a page size from 400 to
  // 599; at 600 there would be two. Changing the product count may change this number as well.
  EXPECT_EQ(recovered.baselinePages, 3);
  // Main device, counter and rebuilt computer.
  EXPECT_EQ(cloud.devices().size(), 3u);
  EXPECT_TRUE(evaluateVelmorantCloudRecoveryPreflight(!recovered.hasMore, recovered.baselinePages,
                                                      !recovered.cloudDeviceId.isEmpty(), true)
                  .isReady);
}

}  // namespace
}  // namespace velmorant
