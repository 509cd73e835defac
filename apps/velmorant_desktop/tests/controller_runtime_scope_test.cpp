// The runtime scope: the sync token it sends, its rebuild, and the link and
// token predicates the sync runs decide by.

#include "controller_test_fixture.h"

#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "data_remote/http_remote_backend.h"
#include "sync_engine/backend_sync_port.h"

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::TestBackend;
using testing::waitForTask;

class ControllerRuntimeScope : public ControllerTest {
 protected:
  // Looks for the exact lowercase name and returns the first match. An absent header gives
  // nullopt, so a case can tell "no authorization sent" from a header with an empty value.
  static std::optional<QString> authorizationOf(SyncCoordinator& coordinator) {
    for (const auto& [name, value] : coordinator.port().backend().headers()) {
      if (name == QStringLiteral("authorization")) return value;
    }
    return std::nullopt;
  }

  // Stores the terminal's sync token as a cloud link would, then starts again.
  std::unique_ptr<VelmorantController> restartWithToken(
      std::optional<QString> token, const ControllerEnvironment& variables = {},
      const QString& folder = QStringLiteral("shop")) {
    {
      // The inner block destroys the first controller before the second one starts on the same
      // folder. The token goes through the repository, so the second start has to load it from
      // storage and build its sync client with it.
      const auto first = start(variables, folder);
      Access::repository(*first).saveTerminalProfile(
          first->terminalProfile().copyWith({.deviceSyncToken = std::move(token)}));
    }
    return start(variables, folder);
  }
};

TEST_F(ControllerRuntimeScope, TheTerminalTokenGoesFirstThenTheConfiguredOne) {
  struct Case {
    const char* name;
    std::optional<QString> terminalToken;
    QString configuredToken;
    std::optional<QString> authorization;
  };
  // The padded tokens show the trimming: " term-1 " is sent as "Bearer term-1" and wins over "
  // conf-1 ". A terminal token of three spaces trims to nothing, so the configured token is used.
  // With neither, no authorization header exists at all, rather than a bare "Bearer".
  forEachCase<Case>(
      {
          {"terminal token", " term-1 ", " conf-1 ", "Bearer term-1"},
          {"configured token only", std::nullopt, " conf-1 ", "Bearer conf-1"},
          {"a blank terminal token", "   ", "conf-1", "Bearer conf-1"},
          {"no token at all", std::nullopt, "", std::nullopt},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own folder, token1 to token4, so a terminal token saved
        // by one case cannot be loaded by the next.
        const auto controller =
            restartWithToken(c.terminalToken, {{"VELMORANT_ACCESS_TOKEN", c.configuredToken}},
                             QStringLiteral("token%1").arg(++folder));
        SyncCoordinator& coordinator = *Access::state(*controller).syncCoordinator;
        EXPECT_EQ(authorizationOf(coordinator), c.authorization);
        // Checks position as well as content: the accept header must stay first in the list, with
        // or without a token.
        EXPECT_EQ(coordinator.port().backend().headers().front(),
                  std::pair(QStringLiteral("accept"), QStringLiteral("application/json")));
        EXPECT_EQ(coordinator.context(), controller->syncContext());
        EXPECT_EQ(coordinator.port().backend().baseUri(),
                  QUrl(backend.baseUrl().toString() + QStringLiteral("/api")));
      });
}

TEST_F(ControllerRuntimeScope, TheStartsCoordinatorPushesAQueuedChangeWithTheTerminalToken) {
  const auto controller = restartWithToken(TestBackend::kDefaultToken);
  signIn(*controller, UserRole::owner);
  controller->updateBackupSettings(false);
  // Changing the setting only queues the change. With no request made so far, the push counted
  // below must come from the explicit flush.
  EXPECT_TRUE(backend.requests().empty());

  EXPECT_EQ(waitForTask(Access::state(*controller).syncCoordinator->flush()), 1);
  const auto pushes = backend.requestsTo(TestBackend::kPushPath);
  // An assertion that stops the test, because the next line indexes the first push and would read
  // past the end of an empty list.
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].header("authorization"), backend.bearerHeader().toUtf8());
  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("system_settings")).empty());
}

TEST_F(ControllerRuntimeScope, ATokenStoredLaterReachesTheClientOnlyThroughARebuild) {
  const auto controller = start();
  VelmorantControllerState& state = Access::state(*controller);
  // Holding a shared pointer keeps the old coordinator alive through the rebuild. A new one
  // therefore cannot land on the same address, which keeps the inequality check below meaningful.
  const std::shared_ptr<SyncCoordinator> before = state.syncCoordinator;
  // Only the profile in memory changes here. The running client keeps the headers it was built
  // with, so it still sends no authorization until the rebuild.
  state.terminalProfile.deviceSyncToken = QStringLiteral("fresh");
  EXPECT_EQ(authorizationOf(*state.syncCoordinator), std::nullopt);

  // Works on a copy with a different branch, so the checks after the rebuild prove that the
  // controller and the new coordinator both took the context passed in, not the earlier one.
  SyncContext moved = controller->syncContext();
  moved.branchId = QStringLiteral("branch_2");
  Access::rebuildRuntimeScope(*controller, moved);
  EXPECT_NE(state.syncCoordinator, before);
  EXPECT_EQ(controller->syncContext(), moved);
  EXPECT_EQ(state.syncCoordinator->context(), moved);
  EXPECT_EQ(authorizationOf(*state.syncCoordinator), QStringLiteral("Bearer fresh"));
}

TEST_F(ControllerRuntimeScope, OnlineSyncNeedsALiveTokenAndABackendElsewhere) {
  struct Case {
    const char* name;
    std::optional<QString> token;
    std::optional<std::int64_t> expiresInSeconds;
    QString backendUrl;  // empty: the test backend
    bool configured;
  };
  // The expiry cases fix the boundary: a token must have more than 60 seconds left, so 61 passes
  // while exactly 60 fails. The loopback cases hold a good token and still fail, whatever the
  // scheme, port or letter case of the host.
  forEachCase<Case>(
      {
          {"a token without expiry", "tok", std::nullopt, "", true},
          {"a token for another 61 s", "tok", 61, "", true},
          {"a token for 60 s more", "tok", 60, "", false},
          {"a token for 30 s more", "tok", 30, "", false},
          {"a blank token", "  ", std::nullopt, "", false},
          {"the backend on localhost", "tok", std::nullopt, "http://LocalHost:8080/api", false},
          {"the backend on 127.0.0.1", "tok", std::nullopt, "https://127.0.0.1:9443/api", false},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ControllerEnvironment variables;
        if (!c.backendUrl.isEmpty()) variables.emplace_back("VELMORANT_BACKEND", c.backendUrl);
        const auto controller = start(variables, QStringLiteral("online%1").arg(++folder));
        // The token and expiry are set after the start, straight in the state. The predicate has
        // to read the current profile each time, since no rebuild happens before it is asked.
        TerminalProfile& terminal = Access::state(*controller).terminalProfile;
        terminal.deviceSyncToken = c.token;
        if (c.expiresInSeconds) {
          // Counted from the fixture's clock, so that the one second between the 60 and 61 cases
          // is measured against test time.
          terminal.deviceSyncTokenExpiresAt = clock.now().addSeconds(*c.expiresInSeconds);
        }
        EXPECT_EQ(controller->onlineSyncConfigured(), c.configured);
      });
}

TEST_F(ControllerRuntimeScope, ACloudLinkShowsInTheMappingTheStatusOrAllFourCloudIds) {
  const auto controller = start();
  VelmorantControllerState& state = Access::state(*controller);
  const TerminalProfile terminal = state.terminalProfile;
  // Writes to the repository, unlike the other changes, which touch only the profile in memory.
  // Both mapping cases use the id "primary" and the controller's current scope, and differ only in
  // status.
  const auto mapping = [&](LocalCloudMappingStatus status) {
    const UtcDateTime now = clock.now();
    const SyncContext& scope = controller->syncContext();
    Access::repository(*controller)
        .saveLocalCloudIdentityMapping({.id = QStringLiteral("primary"),
                                        .localTenantId = scope.tenantId,
                                        .localStoreId = scope.storeId,
                                        .localBranchId = scope.branchId,
                                        .localDeviceId = scope.deviceId,
                                        .localOwnerAdminId = QStringLiteral("owner"),
                                        .mappingStatus = status,
                                        .createdAt = now,
                                        .updatedAt = now});
  };
  struct Case {
    const char* name;
    std::function<void(TerminalProfile&)> change;
    bool linked;
  };
  // Order matters. The controller is shared by all cases and a saved mapping outlives its case, so
  // the linked mapping comes last; an unlinked case placed after it would find that link.
  forEachCase<Case>(
      {
          {"a local terminal", [](TerminalProfile&) {}, false},
          {"provisioning linked",
           [](TerminalProfile& t) { t.cloudProvisioningStatus = CloudProvisioningStatus::linked; },
           true},
          {"provisioning pending",
           [](TerminalProfile& t) { t.cloudProvisioningStatus = CloudProvisioningStatus::pending; },
           false},
          {"four cloud ids",
           [](TerminalProfile& t) {
             t.cloudTenantId = "ct";
             t.cloudStoreId = "cs";
             t.cloudBranchId = "cb";
             t.cloudDeviceId = "cd";
           },
           true},
          {"a blank cloud device id",
           [](TerminalProfile& t) {
             t.cloudTenantId = "ct";
             t.cloudStoreId = "cs";
             t.cloudBranchId = "cb";
             // The other three ids are filled in, so this case isolates the blank one: a single
             // space counts as missing, and three ids out of four make no link.
             t.cloudDeviceId = " ";
           },
           false},
          {"a mapping still pending",
           [&](TerminalProfile&) { mapping(LocalCloudMappingStatus::pendingCloudLink); }, false},
          {"a linked mapping",
           [&](TerminalProfile&) { mapping(LocalCloudMappingStatus::cloudLinked); }, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's profile changes, such as a linked status or cloud ids, which
        // would otherwise make the following cases look linked. It does not remove saved mappings.
        state.terminalProfile = terminal;
        c.change(state.terminalProfile);
        EXPECT_EQ(Access::hasCloudIdentityLink(*controller), c.linked);
      });
}

}  // namespace
}  // namespace velmorant
