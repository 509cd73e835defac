/*
 * Checks staff permissions, the readers that turn stored names into enum values, and the JSON maps
 * and copies of shifts and cash movements. The permission tests build small accounts that differ
 * in role, activity and explicit permission set. The record tests compare exact JSON text, read
 * the map back, and then damage or change single fields. Small builder functions return a new
 * record on each call, so tests do not share changes.
 */
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/staff/user_role.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;

// Zero milliseconds and 250 microseconds, so the text form needs six fraction digits: .000250Z.
const UtcDateTime kOpened = UtcDateTime::fromUtcFields(2026, 5, 6, 8, 0, 0, 0, 250);

// Leaving permissions out means there is no explicit set and the role's defaults apply. An empty
// StaffPermissionSet is a different case: it is explicit and grants nothing.
UserAccount account(UserRole role, bool isActive,
                    std::optional<StaffPermissionSet> permissions = std::nullopt) {
  return UserAccount{.id = "u1",
                     .username = "ama",
                     .displayName = "Ama",
                     .role = role,
                     .isActive = isActive,
                     .permissions = std::move(permissions)};
}

// An inactive user is denied whatever the role or set says. For an active user an explicit set,
// when present, is the sole source; otherwise the role's defaults decide. So a cashier given just
// refund may refund but no longer sell, although selling is a cashier default.
TEST(StaffPermissions, FollowActivityExplicitSetsAndRoleDefaults) {
  struct Case {
    const char* name;
    UserAccount user;
    StaffPermission permission;
    bool expected;
  };
  forEachCase<Case>(
      {
          {"inactive owner", account(UserRole::owner, false), StaffPermission::sell, false},
          {"inactive owner", account(UserRole::owner, false), StaffPermission::settings, false},
          {"active owner", account(UserRole::owner, true), StaffPermission::userManagement, true},
          {"cashier sells", account(UserRole::cashier, true), StaffPermission::sell, true},
          {"cashier backs up", account(UserRole::cashier, true), StaffPermission::backup, true},
          {"cashier may not refund", account(UserRole::cashier, true), StaffPermission::refund,
           false},
          {"manager with an empty explicit set",
           account(UserRole::manager, true, StaffPermissionSet{}), StaffPermission::sell, false},
          {"explicit set is not joined with the defaults",
           account(UserRole::cashier, true, StaffPermissionSet{StaffPermission::refund}),
           StaffPermission::sell, false},
          {"explicit set grants beyond the role",
           account(UserRole::cashier, true, StaffPermissionSet{StaffPermission::refund}),
           StaffPermission::refund, true},
          {"inactive with an explicit set",
           account(UserRole::cashier, false, StaffPermissionSet{StaffPermission::sell}),
           StaffPermission::sell, false},
      },
      [](const Case& c) { EXPECT_EQ(c.user.hasPermission(c.permission), c.expected) << c.name; });
}

TEST(StaffPermissions, EffectiveSetIsTheExplicitSetOrTheRoleDefaultsInPermissionOrder) {
  const StaffPermissionSet explicitSet{StaffPermission::backup, StaffPermission::refund};
  EXPECT_EQ(account(UserRole::owner, true, explicitSet).effectivePermissions(), explicitSet);
  EXPECT_TRUE(
      account(UserRole::manager, true, StaffPermissionSet{}).effectivePermissions().empty());
  // The account is inactive, yet its default set is still returned. effectivePermissions does not
  // look at activity, so it cannot stand in for hasPermission when access is decided.
  EXPECT_EQ(account(UserRole::cashier, false).effectivePermissions(),
            (StaffPermissionSet{StaffPermission::sell, StaffPermission::backup}));

  // A vector comparison is sensitive to order, so values() must follow the order of
  // kAllStaffPermissions.
  const std::vector<StaffPermission> every(kAllStaffPermissions.begin(),
                                           kAllStaffPermissions.end());
  // These three roles hold the complete list. A permission added to kAllStaffPermissions must
  // therefore reach all three, while the cashier keeps exactly the two checked below.
  for (UserRole role : {UserRole::owner, UserRole::admin, UserRole::manager}) {
    EXPECT_EQ(defaultPermissions(role).values(), every) << userRoleName(role).toStdString();
  }
  EXPECT_EQ(defaultPermissions(UserRole::cashier).values(),
            (std::vector<StaffPermission>{StaffPermission::sell, StaffPermission::backup}));
}

// Role names are trimmed, and a few synonyms such as "Supervisor" are known, but case is not
// ignored in general: "Owner" and "ADMIN" match nothing. Unmatched text gives cashier, which has
// fewer default permissions than the other three roles, so a misspelt role loses rights instead of
// gaining them.
TEST(StaffEnumReaders, RoleAndCashMovementTypeUseTheirSynonymsAndDefaults) {
  struct RoleCase {
    std::optional<QString> text;
    UserRole expected;
  };
  forEachCase<RoleCase>(
      {
          {" manager ", UserRole::manager},
          {"owner", UserRole::owner},
          {"Supervisor", UserRole::manager},
          {"StoreOwner", UserRole::owner},
          {"SUPERUSER", UserRole::owner},
          {"Administrator", UserRole::admin},
          {"Owner", UserRole::cashier},
          {"ADMIN", UserRole::cashier},
          {"store owner", UserRole::cashier},
          {"", UserRole::cashier},
          {std::nullopt, UserRole::cashier},
      },
      [](const RoleCase& c) { EXPECT_EQ(userRoleFromName(c.text), c.expected); });

  // Blanks and tabs around a movement type are removed, but its case counts: "payout" is not
  // "payOut" and falls to drawerCorrection, as absent text does.
  struct TypeCase {
    std::optional<QString> text;
    CashMovementType expected;
  };
  forEachCase<TypeCase>(
      {
          {"payOut", CashMovementType::payOut},
          {" payIn\t", CashMovementType::payIn},
          {"expense", CashMovementType::expense},
          {"payout", CashMovementType::drawerCorrection},
          {"PayIn", CashMovementType::drawerCorrection},
          {std::nullopt, CashMovementType::drawerCorrection},
      },
      [](const TypeCase& c) { EXPECT_EQ(cashMovementTypeFromName(c.text), c.expected); });

  // Permission names must match exactly, and there is no default, so a caller has to handle
  // nullopt.
  EXPECT_EQ(staffPermissionFromName("stockAdjust"), StaffPermission::stockAdjust);
  EXPECT_EQ(staffPermissionFromName("Sell"), std::nullopt);
  EXPECT_EQ(staffPermissionFromName(" sell "), std::nullopt);
}

// closedAt is absent while both closing figures are plain zeros. A zero amount therefore does not
// say whether the shift is open; closedAt does.
SessionRecord openShift() {
  return SessionRecord{.id = "sess1",
                       .operatorId = "u1",
                       .tenantId = "t1",
                       .storeId = "s1",
                       .branchId = std::nullopt,
                       .deviceId = "d1",
                       .openedAt = kOpened,
                       .closedAt = std::nullopt,
                       .openingFloat = 200,
                       .closingCash = 0,
                       .expectedCash = 0,
                       .notes = std::nullopt};
}

TEST(SessionRecordMap, WritesAnOpenShiftWithNullClosedAtAndRoundTrips) {
  EXPECT_EQ(
      json::encode(openShift().toMap()),
      R"({"id":"sess1","operatorId":"u1","tenantId":"t1","storeId":"s1","branchId":null,"deviceId":"d1",)"
      R"("openedAt":"2026-05-06T08:00:00.000250Z","closedAt":null,"openingFloat":200.0,"closingCash":0.0,)"
      R"("expectedCash":0.0,"notes":null})");
  // Sets closedAt and notes, so the round trip covers present values as well as the absent ones of
  // the open shift.
  const SessionRecord closed =
      openShift().copyWith({.closedAt = kOpened.addSeconds(3600), .notes = "short"});
  EXPECT_EQ(SessionRecord::fromMap(closed.toMap()), closed);
  EXPECT_EQ(SessionRecord::fromMap(openShift().toMap()), openShift());
  // A null opening float is refused, not read as 0, which would pass for a drawer that started
  // empty.
  JsonMap broken = openShift().toMap();
  broken["openingFloat"] = nullptr;
  EXPECT_THROW(SessionRecord::fromMap(broken), FormatError);
}

TEST(SessionRecordCopy, ReplacesOnlyGivenValues) {
  // Both new values differ from the sample's 200 and absent note, so a copy that ignored its
  // arguments would fail.
  const SessionRecord reopened =
      openShift().copyWith({.openingFloat = 350, .notes = "second float"});
  SessionRecord expected = openShift();
  expected.openingFloat = 350;
  expected.notes = "second float";
  EXPECT_EQ(reopened, expected);

  // Copies the copy: the float of 350 and the note from the first step must survive a step that
  // sets three other fields. 28800 seconds is eight hours, which closes the shift at 16:00. The
  // expected record is carried forward in the same way.
  const SessionRecord closed = reopened.copyWith(
      {.closedAt = kOpened.addSeconds(28800), .closingCash = 910.5, .expectedCash = 912});
  expected.closedAt = kOpened.addSeconds(28800);
  expected.closingCash = 910.5;
  expected.expectedCash = 912;
  EXPECT_EQ(closed, expected);  // notes kept, nothing cleared
  // With no values given, the copy equals its source, including the optional fields that are now
  // set.
  EXPECT_EQ(closed.copyWith({}), closed);
}

TEST(CashMovementMap, WritesTwelveKeysInOrderAndRoundTrips) {
  // Mixes present and absent optional ids, so the expected text shows that absent ones are written
  // as null and keep their place in the key order.
  const CashMovement movement{.id = "m1",
                              .sessionId = "sess1",
                              .operatorId = "u1",
                              .tenantId = std::nullopt,
                              .storeId = "s1",
                              .branchId = "b1",
                              .deviceId = std::nullopt,
                              .type = CashMovementType::payOut,
                              .amount = 25.75,
                              .occurredAt = kOpened,
                              .reason = "Fuel",
                              .notes = std::nullopt};
  EXPECT_EQ(
      json::encode(movement.toMap()),
      R"({"id":"m1","sessionId":"sess1","operatorId":"u1","tenantId":null,"storeId":"s1","branchId":"b1",)"
      R"("deviceId":null,"type":"payOut","amount":25.75,"occurredAt":"2026-05-06T08:00:00.000250Z",)"
      R"("reason":"Fuel","notes":null})");
  EXPECT_EQ(CashMovement::fromMap(movement.toMap()), movement);
  // The map reader uses the same lenient default as the name reader. A type with the wrong case
  // loads without an error, but its original kind is lost, so writing the record back would not
  // restore "payout".
  JsonMap unknownType = movement.toMap();
  unknownType["type"] = "payout";
  EXPECT_EQ(CashMovement::fromMap(unknownType).type, CashMovementType::drawerCorrection);
}

}  // namespace
}  // namespace velmorant
