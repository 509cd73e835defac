// The scope guard, permission refusals and the controller's audit events.

#include "controller_test_fixture.h"

#include "core_domain/errors.h"

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;

// The class adds one helper to the shared controller fixture. The helper turns a refusal into a
// plain string, so a table of cases can hold the expected message and use an empty one for
// "allowed".
class ControllerGuards : public ControllerTest {
 protected:
  // The message of the StateError `action` throws, or "" when it succeeds.
  static QString refusalOf(const std::function<void()>& action) {
    // Only a StateError counts as a refusal. An exception of another type leaves the helper and
    // fails the test instead of being mistaken for a refusal message.
    try {
      action();
    } catch (const StateError& error) {
      return error.message();
    }
    // The null string returned here compares equal to an empty QString, which is how a case
    // without a refusal is matched.
    return {};
  }
};

// A refusal carries one message, so the order of the checks is shown by cases that break two
// things at once: the expected text belongs to the check that must run first.
TEST_F(ControllerGuards, TheFourScopeChecksRunInOrderBeforeAnythingIsStored) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  // This is a reference to the controller's own state, so a case's change takes effect in the next
  // call without any reload.
  VelmorantControllerState& state = Access::state(*controller);
  // These are copies of the intact profiles, taken before a case runs. They are the baseline that
  // is put back for each case.
  const StoreProfile store = state.storeProfile;
  const TerminalProfile terminal = state.terminalProfile;

  struct Case {
    const char* name;
    std::function<void(VelmorantControllerState&)> change;
    QString refusal;
  };
  const QString tenant = QStringLiteral("Tenant boundary mismatch for current store context.");
  const QString device = QStringLiteral("Device boundary mismatch for current store context.");
  const QString storeId = QStringLiteral("Store boundary mismatch for current sync context.");
  const QString terminalDevice =
      QStringLiteral("Terminal boundary mismatch for current sync context.");
  forEachCase<Case>(
      {
          {"store of another tenant", [](auto& s) { s.storeProfile.tenantId = "tenant_x"; },
           tenant},
          {"store of another device", [](auto& s) { s.storeProfile.deviceId = "device_x"; },
           device},
          {"another store", [](auto& s) { s.storeProfile.id = "store_x"; }, storeId},
          {"terminal outside the scope",
           [](auto& s) {
             // Both device ids move together so that the store's device check still passes and the
             // terminal check is reached. Changing the terminal alone gives the device message, as
             // the later "store device before terminal" case shows.
             s.terminalProfile.deviceId = "device_x";
             s.storeProfile.deviceId = "device_x";
           },
           terminalDevice},
          {"tenant before store",
           [](auto& s) {
             s.storeProfile.id = "store_x";
             s.storeProfile.tenantId = "tenant_x";
           },
           tenant},
          {"store device before terminal", [](auto& s) { s.terminalProfile.deviceId = "device_x"; },
           device},
          {"store before terminal",
           [](auto& s) {
             s.storeProfile.id = "store_x";
             // Without a device id the store's device check is skipped. That leaves two
             // mismatches, the store id and the terminal, and the store's must be reported.
             s.storeProfile.deviceId = std::nullopt;
             s.terminalProfile.deviceId = "device_x";
           },
           storeId},
          {"a store without tenant and device skips their checks",
           [](auto& s) {
             // Absent ids are not mismatches: with both empty and the store id intact, the update
             // goes through and is stored.
             s.storeProfile.tenantId = std::nullopt;
             s.storeProfile.deviceId = std::nullopt;
           },
           QString()},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // The cases share one controller, so the previous case's damage has to be undone first.
        // Otherwise an earlier mismatch could answer for a later case.
        state.storeProfile = store;
        state.terminalProfile = terminal;
        // The counts are taken per case because the audit log and the queue carry over from one
        // case to the next.
        const std::size_t events = auditEvents(*controller).size();
        const std::size_t tasks = liveTasks(*controller, QStringLiteral("system_settings")).size();
        c.change(state);
        EXPECT_EQ(refusalOf([&] { controller->updateBackupSettings(false); }), c.refusal);
        const bool stored = c.refusal.isEmpty();
        // One extra event is right for the first save that succeeds. A second succeeding case in
        // this table would also supersede the first one's task, which writes an event of its own,
        // and this sum would no longer hold.
        EXPECT_EQ(auditEvents(*controller).size(), events + (stored ? 1 : 0));
        EXPECT_EQ(liveTasks(*controller, QStringLiteral("system_settings")).size(),
                  stored ? 1u : tasks);
      });
}

TEST_F(ControllerGuards, ARefusalIsAuditedWithTheOperatorsRoleAndStoresNothingElse) {
  struct Case {
    const char* name;
    // Empty means nobody signs in, and `active` then has no effect.
    std::optional<UserRole> role;
    bool active;
    // The role is held as JSON so that "nobody" can be expected as a JSON null, which is different
    // from a missing key or an empty string.
    JsonMap operatorRole;
  };
  forEachCase<Case>(
      {
          {"nobody signed in", std::nullopt, true, nullptr},
          {"a cashier", UserRole::cashier, true, "cashier"},
          {"an inactive owner", UserRole::owner, false, "owner"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Each case starts its own controller in its own folder, "refusal1" to "refusal3", so the
        // log holds just that case's refusal and the count of one below is exact.
        const auto controller = start({}, QStringLiteral("refusal%1").arg(++folder));
        std::optional<UserAccount> user;
        if (c.role) user = signIn(*controller, *c.role, c.active);
        const SystemSettings before = controller->systemSettings();
        const QString statusBefore = controller->statusMessage();

        EXPECT_EQ(refusalOf([&] { controller->updateLanSettings(true, "10.0.0.9", 7000); }),
                  QStringLiteral("LAN sync settings requires Settings permission"));

        const std::vector<AuditEvent> events = auditEvents(*controller);
        // This is an assertion, not an expectation, because the next line indexes the first event.
        ASSERT_EQ(events.size(), 1u);
        const AuditEvent& denied = events[0];
        EXPECT_EQ(denied.eventType, QStringLiteral("access.denied"));
        EXPECT_EQ(denied.entityType, QStringLiteral("authorization"));
        EXPECT_EQ(denied.entityId, QStringLiteral("lan_sync_settings"));
        // An inactive owner is refused but is still named as the actor; the id is empty just when
        // nobody signed in.
        EXPECT_EQ(denied.actorUserId, user ? std::optional(user->id) : std::nullopt);
        EXPECT_EQ(denied.storeId, controller->syncContext().storeId);
        // The whole map is compared, so an added detail fails here as much as a missing one.
        EXPECT_EQ(detailsOf(denied), (JsonMap{{"action", "LAN sync settings"},
                                              {"requiredPermission", "settings"},
                                              {"operatorRole", c.operatorRole}}));
        // The settings are compared both in the controller and in its repository, since a refused
        // change could leak into either one alone.
        EXPECT_EQ(controller->systemSettings(), before);
        EXPECT_EQ(Access::repository(*controller).getSystemSettings(), before);
        EXPECT_TRUE(liveTasks(*controller, QStringLiteral("system_settings")).empty());
        EXPECT_EQ(controller->statusMessage(), statusBefore);
      });
}

TEST_F(ControllerGuards, RefusalsNameThePermissionByItsLabel) {
  // Nobody signs in, so all the permissions in the table are refused by the same controller.
  const auto controller = start();
  struct Case {
    StaffPermission permission;
    QString label;
  };
  forEachCase<Case>(
      {
          {StaffPermission::sell, "Sell"},
          {StaffPermission::refund, "Refund"},
          {StaffPermission::stockAdjust, "Stock adjust"},
          {StaffPermission::productEdit, "Product edit"},
          {StaffPermission::reports, "Reports"},
          {StaffPermission::settings, "Settings"},
          {StaffPermission::backup, "Backup"},
          {StaffPermission::userManagement, "User management"},
          {StaffPermission::shiftManagement, "Shift management"},
      },
      [&](const Case& c) {
        EXPECT_EQ(refusalOf([&] {
                    Access::requirePermission(*controller, c.permission,
                                              QStringLiteral("Cash drawer / open!"));
                  }),
                  QStringLiteral("Cash drawer / open! requires %1 permission").arg(c.label));
        // Events pile up over the cases, so the last one is the refusal just made.
        const AuditEvent denied = auditEvents(*controller).back();
        // The entity id is the action in lower case, with each run of other characters turned into
        // one underscore: " / " gives a single one, and the final "!" leaves one at the end that
        // is not trimmed.
        EXPECT_EQ(denied.entityId, QStringLiteral("cash_drawer_open_"));
        // The audit event stores the permission's name, while the message shown to the operator
        // uses its label.
        EXPECT_EQ(detailsOf(denied)["requiredPermission"],
                  staffPermissionName(c.permission).toStdString());
      });
}

TEST_F(ControllerGuards, OnlyAnActiveOperatorHoldingThePermissionHasIt) {
  const auto controller = start();
  EXPECT_FALSE(controller->hasPermission(StaffPermission::sell));

  struct Case {
    const char* name;
    UserRole role;
    bool active;
    // Empty means the role's own defaults apply. A set that is present replaces them, even when it
    // holds nothing, as the manager case shows.
    std::optional<StaffPermissionSet> permissions;
    bool users;
    bool settings;
    bool shifts;
  };
  forEachCase<Case>(
      {
          {"owner", UserRole::owner, true, std::nullopt, true, true, true},
          {"inactive owner", UserRole::owner, false, std::nullopt, false, false, false},
          {"cashier", UserRole::cashier, true, std::nullopt, false, false, false},
          {"cashier allowed settings", UserRole::cashier, true,
           StaffPermissionSet{StaffPermission::settings}, false, true, false},
          {"manager with an empty set", UserRole::manager, true, StaffPermissionSet{}, false, false,
           false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        UserAccount user = signIn(*controller, c.role, c.active);
        user.permissions = c.permissions;
        // The edited account is a copy, so it has to be written back as the current user before
        // the permission checks can see it.
        Access::state(*controller).currentUser = user;
        EXPECT_EQ(controller->canManageUsers(), c.users);
        EXPECT_EQ(controller->canManageSettings(), c.settings);
        EXPECT_EQ(controller->canManageShifts(), c.shifts);
      });
}

TEST_F(ControllerGuards, AuditTimesStrictlyIncreaseWithinOneMicrosecond) {
  const auto controller = start();
  const UserAccount owner = signIn(*controller, UserRole::owner);
  // The test clock stands still unless it is moved, so this one reading is the base for all the
  // expected times.
  const UtcDateTime now = clock.now();

  controller->updateBackupSettings(false);  // the event, then a first task: no supersession
  controller->updateBackupSettings(true);   // the event, then "sync_queue.superseded"
  // The clock now reads five seconds before the events already written. The export's event must
  // still follow them, at three microseconds after `now`, not at the earlier reading.
  clock.advanceSeconds(-5);
  controller->exportSystemSettingsJson();

  const std::vector<AuditEvent> events = auditEvents(*controller);
  // Four events come from three calls: the first save, the second save, the superseded task, and
  // the export.
  ASSERT_EQ(events.size(), 4u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(events[i].eventType.toStdString());
    // Event 0 has the clock's own time and each later one is a microsecond after the one before,
    // so sorting by time gives the order of writing.
    EXPECT_EQ(events[i].occurredAt, now.addMicroseconds(static_cast<std::int64_t>(i)));
    EXPECT_EQ(events[i].actorUserId, owner.id);
    EXPECT_EQ(events[i].actorRole, QStringLiteral("owner"));
    EXPECT_EQ(events[i].tenantId, controller->storeProfile().tenantId);
    EXPECT_EQ(events[i].branchId, controller->syncContext().branchId);
    EXPECT_EQ(events[i].deviceId, controller->syncContext().deviceId);
    if (i > 0) {
      EXPECT_NE(events[i].id, events[i - 1].id);
    }
  }
  // The superseding is logged after the save that caused it, at index 2, and the loop above has
  // checked that it too carries the owner as its actor.
  EXPECT_EQ(events[2].eventType, QStringLiteral("sync_queue.superseded"));
}

}  // namespace
}  // namespace velmorant
