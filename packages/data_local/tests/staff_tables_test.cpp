/*
 * Runs staff accounts, sessions and cash movements through PosRepository and SqliteLocalStore on a
 * real database file, and checks both the records handed back and the raw rows beneath them. Tests
 * on the shared fixture save through the repository, or plant rows by plain SQL where a save would
 * not write such a row. The migration tests fill a file first, close it, and open a store on it
 * again, so that the upgrade has old data to work on. Through the account tests runs one rule: a
 * plain PIN may come in, but just a digest is stored or handed out.
 */
#include "core_domain/errors.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/startup_migration.h"
#include "store_test_support.h"
#include "support/fixed_clock.h"
#include "support/record_ids.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmorant {
namespace {

using testing::at;
using testing::forEachCase;
using testing::idsOf;
using testing::queryRows;
using testing::queryText;
using testing::TextRow;

// Gives each test a store of its own in a new directory, so row counts and whole lists can be
// compared without regard to other tests.
class StaffTables : public ::testing::Test {
 protected:
  // Works on the store's own connection and goes round the repository, which lets a test plant or
  // damage rows that a save would not produce.
  void exec(const std::string& sql) { store.connection().exec(sql); }
  // Absent when the value is NULL, which the PIN tests rely on to tell NULL from an empty text.
  std::optional<std::string> text(const std::string& sql) {
    return queryText(store.connection(), sql);
  }

  // The order of these three members matters. Each is built from the one before it, and they are
  // destroyed in reverse, so the database is closed before its directory goes.
  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
};

// The id doubles as the username, and the branch, role, PIN and permissions keep their defaults,
// so a test sets just what it is about. An absent device and an empty one are different arguments
// here, and the filter test depends on that.
UserAccount user(const QString& id, const QString& displayName, std::optional<QString> tenant,
                 std::optional<QString> store, std::optional<QString> device) {
  return UserAccount{.id = id,
                     .username = id,
                     .displayName = displayName,
                     .tenantId = std::move(tenant),
                     .storeId = std::move(store),
                     .deviceId = std::move(device)};
}

// Goes through three saves: a full account, the same account with its optional fields emptied, and
// the same id on another device.
TEST_F(StaffTables, UserIsKeyedByItsScopeAndIdAndUpsertSetsEveryColumn) {
  // Has no branch, which leaves a gap in the key checked below.
  const UserAccount first{
      .id = "user_01",
      .username = "ama",
      .displayName = "Ama",
      .role = UserRole::manager,
      .tenantId = "T1",
      .storeId = "S1",
      .deviceId = "D1",
      .pinHash = "digest-1",
      .permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::backup,
                                        StaffPermission::refund}};
  repository.saveUser(first);
  // The key joins tenant, store, branch, device and id with "::". The absent branch leaves its
  // place empty, hence four colons between S1 and D1. The permissions are stored as backup,
  // refund, sell though given as sell, backup, refund, so the text does not follow the order of
  // the initializer.
  EXPECT_EQ(text("SELECT scoped_key || ' ' || permissions_json || ' ' || role FROM scoped_users"),
            R"(T1::S1::::D1::user_01 ["backup","refund","sell"] manager)");

  // Scope and id stay the same, so this save must land on the same row. Digest and permissions are
  // cleared to show that an absent value overwrites the old one with NULL and does not leave it
  // standing.
  UserAccount second = first;
  second.username = "ama.k";
  second.displayName = "Ama K";
  second.role = UserRole::cashier;
  second.pinHash = std::nullopt;
  second.isActive = false;
  second.permissions = std::nullopt;
  repository.saveUser(second);
  // Comparing with a list of one also shows that no second row was added.
  EXPECT_EQ(repository.listUsers(), std::vector<UserAccount>{second});
  EXPECT_EQ(queryRows(store.connection(),
                      "SELECT pin, pin_hash, is_active, permissions_json FROM scoped_users"),
            (std::vector<TextRow>{{std::nullopt, std::nullopt, "0", std::nullopt}}));

  // The same id on another device is another account.
  UserAccount elsewhere = first;
  // The device is part of the key: T1::S1::::D2::user_01 stands beside the D1 row and does not
  // replace it.
  elsewhere.deviceId = QStringLiteral("D2");
  // An empty set differs from no set. It is stored as "[]" where an absent one is NULL, and must
  // come back as a set with nothing in it.
  elsewhere.permissions = StaffPermissionSet{};
  repository.saveUser(elsewhere);
  EXPECT_EQ(text("SELECT COUNT(*) FROM scoped_users"), "2");
  const auto onD2 = repository.listUsers({.deviceId = "D2"});
  ASSERT_EQ(onD2.size(), 1u);
  EXPECT_EQ(onD2.front().permissions, StaffPermissionSet{});  // explicit and empty
  EXPECT_EQ(text("SELECT permissions_json FROM scoped_users WHERE device_id = 'D2'"), "[]");
}

// Unexpected values in the flag, permissions and role columns are read as something sensible,
// whereas a missing name or a flag that is text stops the read.
TEST_F(StaffTables, StoredColumnsReadLeniently) {
  // An older layout in which the active flag may be NULL.
  exec("DROP TABLE scoped_users");
  // Declared without NOT NULL or defaults, so that the cases can store NULL in the flag and,
  // further down, in the username.
  exec(
      "CREATE TABLE scoped_users (scoped_key TEXT PRIMARY KEY, user_id TEXT, username TEXT, "
      "display_name TEXT, role TEXT, tenant_id TEXT, store_id TEXT, branch_id TEXT, device_id "
      "TEXT, pin TEXT, pin_hash TEXT, is_active INTEGER, permissions_json TEXT)");
  // The first three members are pieces of SQL pasted into the INSERT, so NULL is the SQL value and
  // a text carries its own single quotes.
  struct Case {
    const char* isActive;
    const char* permissionsJson;
    const char* role;
    bool expectedActive;
    std::optional<StaffPermissionSet> expectedPermissions;
    UserRole expectedRole;
  };
  using enum StaffPermission;
  // A NULL flag counts as active and a 2 as inactive. The 1.0 is active because the INTEGER column
  // turns it into 1 when it is stored. In the permission list the number 7 drops out without
  // spoiling the rest, and a list of unknown names gives an empty set, while text that is no JSON
  // list gives none at all. A role that is not recognised, 'Owner' with its capital among them,
  // falls to cashier, and 'supervisor' reads as manager.
  forEachCase<Case>(
      {
          {"NULL", "NULL", "'owner'", true, std::nullopt, UserRole::owner},
          {"1", "''", "'supervisor'", true, std::nullopt, UserRole::manager},
          {"2", "'[\" sell \", \"Sell\", 7, \"refund\"]'", "'Owner'", false,
           StaffPermissionSet{sell, refund}, UserRole::cashier},
          {"0", "'not json'", "'admin'", false, std::nullopt, UserRole::admin},
          {"1.0", "'{\"sell\":true}'", "''", true, std::nullopt, UserRole::cashier},
          {"1", "'[\"nothing\"]'", "'cashier'", true, StaffPermissionSet{}, UserRole::cashier},
      },
      [&](const Case& c) {
        // Every case inserts the same key 'k', so the row of the case before has to go first.
        exec("DELETE FROM scoped_users");
        exec(std::string("INSERT INTO scoped_users (scoped_key, user_id, username, display_name, "
                         "role, is_active, permissions_json) VALUES ('k', 'u', 'u', 'U', ") +
             c.role + ", " + c.isActive + ", " + c.permissionsJson + ")");
        // Asks the store directly, with no repository between the row and the result.
        const auto users = store.getAllUsers();
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users.front().isActive, c.expectedActive);
        EXPECT_EQ(users.front().permissions, c.expectedPermissions);
        EXPECT_EQ(users.front().role, c.expectedRole);
      });

  // A required column without a value, or a text where the flag's number
  // belongs, fails the whole list.
  exec(
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role) VALUES "
      "('k2', 'u2', NULL, 'V', 'owner')");
  // The row 'k' left by the last case is readable, yet the call throws: one bad row is not
  // skipped.
  EXPECT_THROW(store.getAllUsers(), FormatError);
  // Mends the username so that the flag is the one thing wrong. 'yes' cannot be turned into a
  // number, so SQLite keeps it as text in spite of the INTEGER column.
  exec("UPDATE scoped_users SET username = 'v', is_active = 'yes' WHERE scoped_key = 'k2'");
  EXPECT_THROW(store.getAllUsers(), FormatError);
}

// The four accounts differ in tenant, store and device so that each filter picks out another
// group.
TEST_F(StaffTables, ListUsersFiltersTenantStoreAndDeviceButNeverTheBranch) {
  UserAccount inBranch = user("u1", "ada", "T1", "S1", "D1");
  // The branch is set on one account alone. It still turns up under each filter that fits its
  // tenant, store and device, so a branch does not hide an account.
  inBranch.branchId = QStringLiteral("B7");
  repository.saveUser(inBranch);
  repository.saveUser(user("u2", "Zed", "T1", "S1", std::nullopt));
  repository.saveUser(user("u3", "Bea", "T1", "S2", "D1"));
  // The device here is an empty text, while u2 has none at all. The filter has to keep the two
  // apart.
  repository.saveUser(user("u4", "Cy", "T2", "S1", ""));

  struct Case {
    UserFilter filter;
    std::vector<QString> expected;
  };
  // The expected ids follow the display names Bea, Cy, Zed, ada and not the ids. A filter member
  // left out sets no condition, so the empty filter lists all four.
  forEachCase<Case>(
      {{{}, {"u3", "u4", "u2", "u1"}},  // binary order: upper case first
       {{.tenantId = "T1"}, {"u3", "u2", "u1"}},
       {{.tenantId = "T1", .storeId = "S1"}, {"u2", "u1"}},
       {{.deviceId = "D1"}, {"u3", "u1"}},  // a NULL device never matches
       {{.deviceId = ""}, {"u4"}},          // empty matches only empty
       {{.storeId = "S3"}, {}}},
      [&](const Case& c) { EXPECT_EQ(idsOf(repository.listUsers(c.filter)), c.expected); });
}

// Covers the ways a PIN and a digest can arrive together in one save, and checks the row as well
// as the account read back.
TEST_F(StaffTables, SaveUserNeverStoresAPlainPin) {
  // A digest of another PIN than the 1234 in the cases, so keeping it cannot be mistaken for
  // converting the PIN.
  const QString legacyDigest = PinDigest::legacySha256(QStringLiteral("4321"));
  struct Case {
    std::optional<QString> pin;
    std::optional<QString> pinHash;
    std::optional<QString> verifiesPin;  // absent: the digest is kept as given
  };
  // A plain PIN is turned into a digest when none comes with it, and an empty digest counts as
  // none. Where a digest is given it wins, and the plain PIN is dropped without being checked
  // against it. With neither, the digest column stays NULL.
  forEachCase<Case>(
      {{"1234", std::nullopt, "1234"},
       {"1234", "", "1234"},
       {"1234", legacyDigest, std::nullopt},
       {std::nullopt, legacyDigest, std::nullopt},
       {std::nullopt, std::nullopt, std::nullopt}},
      [&](const Case& c) {
        // Leaves exactly one row for each case, which the single-value queries and front() below
        // depend on.
        exec("DELETE FROM scoped_users");
        UserAccount account = user("u1", "Ama", "T1", "S1", "D1");
        account.pin = c.pin;
        account.pinHash = c.pinHash;
        repository.saveUser(account);

        // Holds for each case, whatever became of the digest.
        EXPECT_EQ(text("SELECT pin FROM scoped_users"), std::nullopt);
        const auto stored = text("SELECT pin_hash FROM scoped_users");
        if (c.verifiesPin) {
          ASSERT_TRUE(stored);
          // A new digest is of the Argon2 kind, even though a legacy one that is handed in is kept
          // as it came.
          EXPECT_TRUE(PinDigest::isArgon2Digest(QString::fromStdString(*stored)));
          EXPECT_TRUE(PinDigest::verify(*c.verifiesPin, QString::fromStdString(*stored)).matches);
        } else {
          // The digest goes in and out unchanged, NULL included.
          EXPECT_EQ(stored ? std::optional<QString>(QString::fromStdString(*stored)) : std::nullopt,
                    c.pinHash);
        }
        const UserAccount read = repository.listUsers().front();
        EXPECT_EQ(read.pin, std::nullopt);
        // The account must carry the digest that is in the row, not another one made for the same
        // PIN during the read.
        EXPECT_EQ(read.pinHash,
                  stored ? std::optional<QString>(QString::fromStdString(*stored)) : std::nullopt);
      });
}

// Here the read itself writes: listing the staff converts a plain PIN and stores the result.
TEST_F(StaffTables, LegacyPlainPinMetByAReadIsRewrittenAsADigest) {
  // Planted by SQL because a save would not leave a plain PIN in the row. u1 has a PIN alone,
  // while u2 has a PIN and a digest.
  exec(
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, pin, "
      "pin_hash) VALUES ('T1::S1::::D1::u1', 'u1', 'ama', 'Ama', 'owner', '2468', NULL), "
      "('T1::S1::::D1::u2', 'u2', 'kofi', 'Kofi', 'cashier', '1357', '" +
      PinDigest::legacySha256(QStringLiteral("1357")).toStdString() + "')");

  // Ama sorts before Kofi, so users[0] is u1 and users[1] is u2 in the checks below.
  const std::vector<UserAccount> users = repository.listUsers();
  ASSERT_EQ(users.size(), 2u);
  for (const UserAccount& u : users) EXPECT_EQ(u.pin, std::nullopt);
  // Checked with verify, since the text of a newly made digest cannot be foretold.
  EXPECT_TRUE(PinDigest::verify(QStringLiteral("2468"), users[0].pinHash.value()).matches);
  EXPECT_EQ(users[1].pinHash, PinDigest::legacySha256(QStringLiteral("1357")));  // kept

  // The rows themselves now hold the digests that were handed out.
  EXPECT_EQ(
      queryRows(store.connection(), "SELECT pin, pin_hash FROM scoped_users ORDER BY user_id"),
      (std::vector<TextRow>{{std::nullopt, users[0].pinHash->toStdString()},
                            {std::nullopt, users[1].pinHash->toStdString()}}));
  // A second conversion would give u1 another digest text, so equal lists show that the first read
  // finished the work.
  EXPECT_EQ(repository.listUsers(), users);  // stable afterwards
}

// A file may hold an account twice: the row an earlier version moved to
// another device without its key, and the row a later save wrote beside it.
// A save of the account writes both, and a row of its id with blanks
// around it, so a changed PIN or a switch-off leaves none as it was; a row
// of the same id in another branch or on another device is another account
// and stays as it is.
TEST_F(StaffTables, ASaveWritesEveryRowOfTheAccount) {
  // The first row's key says D0 while its device column says D1, so it can be found by its columns
  // but not by its key. In the second, both key and id carry the blanks. The last two differ from
  // the account in branch or device. The active flag is left to the column's default, which reads
  // back as 1.
  exec(
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id, "
      "store_id, branch_id, device_id, pin_hash) VALUES "
      "('T1::S1::B1::D0::u1', 'u1', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B1', 'D1', 'old'), "
      "('T1::S1::B1::D1:: u1 ', ' u1 ', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B1', 'D1', 'old'), "
      "('T1::S1::B1::D1::u1', 'u1', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B1', 'D1', 'old'), "
      "('T1::S1::B2::D1::u1', 'u1', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B2', 'D1', 'old'), "
      "('T1::S1::B1::D2::u1', 'u1', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B1', 'D2', 'old')");
  // Changes the display name, the digest and the flag, so a row that was missed shows in any of
  // the three selected columns.
  UserAccount ama = user("u1", "Ama Mensah", "T1", "S1", "D1");
  ama.username = QStringLiteral("ama");
  ama.role = UserRole::admin;
  ama.branchId = QStringLiteral("B1");
  ama.pinHash = QStringLiteral("new");
  ama.isActive = false;
  repository.saveUser(ama);
  // The keys are unchanged: the save writes the account's values into the stray rows but neither
  // rekeys nor merges them. The key with the blank sorts ahead of its twin because a blank sorts
  // before a letter.
  EXPECT_EQ(queryRows(store.connection(),
                      "SELECT scoped_key, display_name, pin_hash, is_active FROM scoped_users "
                      "ORDER BY scoped_key"),
            (std::vector<TextRow>{{"T1::S1::B1::D0::u1", "Ama Mensah", "new", "0"},
                                  {"T1::S1::B1::D1:: u1 ", "Ama Mensah", "new", "0"},
                                  {"T1::S1::B1::D1::u1", "Ama Mensah", "new", "0"},
                                  {"T1::S1::B1::D2::u1", "Ama", "old", "1"},
                                  {"T1::S1::B2::D1::u1", "Ama", "old", "1"}}));
}

// In a copy about to be restored, an account's rows of one tenant, store,
// branch and device with one of them active are the row under the key of
// its own fields: each other row that differs is written to match it (a
// switch-off, a new PIN or a role an earlier version's save left out). An
// account without such a row, or with two (ids apart by blanks), and rows
// of another branch, are left as they are.
TEST_F(StaffTables, StaleRowsOfAnAccountBecomeTheRowUnderItsKey) {
  exec(
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id, "
      "store_id, branch_id, device_id, pin, pin_hash, is_active) VALUES "
      // u1: the keyed row switched off and given a new PIN; its stale row not.
      "('T1::S1::B1::D1::u1', 'u1', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B1', 'D1', NULL, "
      "'new', 0), "
      "('T1::S1::B1::D0::u1', 'u1', 'ama', 'Ama M', 'owner', 'T1', 'S1', 'B1', 'D1', '1234', "
      "'old', 1), "
      "('T1::S1::B2::D1::u1', 'u1', 'ama', 'Ama', 'admin', 'T1', 'S1', 'B2', 'D1', NULL, "
      "'other', 1), "
      // u2: a stale row with a blank after its id, the same otherwise.
      "('T1::S1::B1::D1::u2', 'u2', 'kofi', 'Kofi', 'cashier', 'T1', 'S1', 'B1', 'D1', NULL, "
      "'k', 1), "
      "('again::u2', 'u2 ', 'kofi', 'Kofi', 'cashier', 'T1', 'S1', 'B1', 'D1', NULL, 'k', 1), "
      // u3: no row under its key.
      "('old::u3', 'u3', 'efua', 'Efua', 'manager', 'T1', 'S1', 'B1', 'D1', NULL, 'e1', 1), "
      "('again::u3', 'u3', 'efua', 'Efua', 'manager', 'T1', 'S1', 'B1', 'D1', NULL, 'e2', 1), "
      // u4: two rows under keys of their own, ids apart by a blank.
      "('T1::S1::B1::D1::u4', 'u4', 'yaw', 'Yaw', 'cashier', 'T1', 'S1', 'B1', 'D1', NULL, "
      "'y1', 1), "
      "('T1::S1::B1::D1::u4 ', 'u4 ', 'yaw', 'Yaw', 'owner', 'T1', 'S1', 'B1', 'D1', NULL, "
      "'y2', 1), "
      // u5: every row switched off.
      "('T1::S1::B1::D1::u5', 'u5', 'abena', 'Abena', 'cashier', 'T1', 'S1', 'B1', 'D1', NULL, "
      "'a1', 0), "
      "('again::u5', 'u5', 'abena', 'Abena', 'owner', 'T1', 'S1', 'B1', 'D1', NULL, 'a2', 0)");
  // Sorted by rowid, so a row's place follows the order of the INSERT above and does not shift
  // when its values change.
  const auto rows = [&] {
    return queryRows(store.connection(),
                     "SELECT scoped_key, user_id, display_name, role, pin, pin_hash, is_active "
                     "FROM scoped_users ORDER BY rowid");
  };
  // Starts from the rows as they were and replaces just the two that should change. A change to
  // any other row, u3, u4 and u5 among them, fails the comparison.
  std::vector<TextRow> expected = rows();
  // The stale row keeps its own key but takes name, role, digest and flag from the keyed row. Its
  // plain PIN goes too, as the keyed row has none. That the stale row was the active one does not
  // save it: the key decides which row is right.
  expected[1] = {"T1::S1::B1::D0::u1", "u1", "Ama", "admin", std::nullopt, "new", "0"};
  // Nothing but the blank after the id differed, and that alone makes it a row to write: 'u2 '
  // becomes 'u2'.
  expected[4] = {"again::u2", "u2", "Kofi", "cashier", std::nullopt, "k", "1"};
  // The result counts rows written, not accounts looked at: one for u1 and one for u2.
  EXPECT_EQ(matchStaleAccountRowsToTheirKeyedRow(store), 2);
  EXPECT_EQ(rows(), expected);
  // A second run finds nothing left to write, so repeating it does no harm to the rows.
  EXPECT_EQ(matchStaleAccountRowsToTheirKeyedRow(store), 0);
}

// A plain PIN is put only to the digests of active accounts of its own
// tenant and store, only when it is an operator's PIN (four digits), and
// one conversion makes at most kMaxChecks such checks: a PIN met after
// that takes a digest of its own.
TEST(StaffTablesPlainPins, APlainPinIsPutOnlyToActiveDigestsOfItsShopAndBoundedly) {
  // Hashing the same PIN again gives another text. The checks below rest on that: equal text means
  // that this very digest was reused.
  const QString held = PinDigest::hash(QStringLiteral("2468"));
  const std::optional<QString> t1 = QStringLiteral("T1");
  const std::optional<QString> s1 = QStringLiteral("S1");
  // Each held entry is a digest with the tenant and store it belongs to.
  PlainPinDigests digests({{held, t1, s1}});
  // The PIN opens the held digest in the same shop, so the held text itself is returned.
  EXPECT_EQ(digests.storedDigest(QStringLiteral("2468"), std::nullopt, t1, s1), held);
  // The same PIN and tenant but another store: the held digest is not tried, and a new one is made
  // that opens with the PIN all the same.
  const std::optional<QString> elsewhere =
      digests.storedDigest(QStringLiteral("2468"), std::nullopt, t1, QStringLiteral("S2"));
  EXPECT_NE(elsewhere, held);
  EXPECT_TRUE(PinDigest::verify(QStringLiteral("2468"), elsewhere.value()).matches);

  // The held digest of a longer PIN text is never put to.
  const QString longer = PinDigest::hash(QStringLiteral("24680"));
  PlainPinDigests notAPin({{longer, t1, s1}});
  // Five digits, and tenant and store agree, so the length of the PIN is the one reason why its
  // digest is not found.
  EXPECT_NE(notAPin.storedDigest(QStringLiteral("24680"), std::nullopt, t1, s1), longer);

  // Past the bound, the PIN that opens the last held digest is not found.
  std::vector<HeldPinDigest> many;
  for (int i = 0; i < PlainPinDigests::kMaxChecks; ++i) {
    // Pads the counter to three digits after a leading 1, giving 1000, 1001 and so on. None of
    // them is 2468, so each of these digests costs a check without a match.
    many.push_back(
        {PinDigest::hash(QStringLiteral("1%1").arg(i, 3, 10, QLatin1Char('0'))), t1, s1});
  }
  // Stands just past the bound: kMaxChecks digests come before it, and they use up the checks.
  many.push_back({held, t1, s1});
  PlainPinDigests bounded(many);
  const std::optional<QString> made =
      bounded.storedDigest(QStringLiteral("2468"), std::nullopt, t1, s1);
  // A digest is still made once the checks have run out. The accounts then no longer share one
  // text, but the PIN works for each.
  EXPECT_NE(made, held);
  EXPECT_TRUE(PinDigest::verify(QStringLiteral("2468"), made.value()).matches);
  // The bound belongs to the object and not to a single PIN. 1000 would open the very first
  // digest, but the lookup before it spent the checks, so it is not tried.
  EXPECT_NE(bounded.storedDigest(QStringLiteral("1000"), std::nullopt, t1, s1), many[0].digest);
}

// Builds a file with just the old users table and lets opening the store bring its rows into
// scoped_users.
TEST(StaffTablesMigration, LegacyUsersArriveWithDigestsInsteadOfPlainPins) {
  testing::TempDataDir dir;
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  {
    // The inner block closes this connection before the store opens the same file.
    auto raw = testing::openRaw(path);
    // This layout has no digest column at all, so a digest found later must have been made from
    // the plain PIN.
    raw->exec(
        "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT NOT NULL, display_name TEXT NOT "
        "NULL, role TEXT NOT NULL, pin TEXT, is_active INTEGER)");
    raw->exec(
        "INSERT INTO users (id, username, display_name, role, pin, is_active) VALUES "
        "('u1', 'ama', 'Ama', 'owner', '1234', 1), ('u2', 'kofi', 'Kofi', 'cashier', NULL, 1)");
  }
  // Constructing the store is what upgrades the file; the test asks for no conversion itself.
  SqliteLocalStore store(path);
  const auto rows = queryRows(store.connection(),
                              "SELECT user_id, pin, pin_hash FROM scoped_users ORDER BY user_id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], std::nullopt);
  EXPECT_TRUE(PinDigest::verify(QStringLiteral("1234"), QString::fromStdString(rows[0][2].value()))
                  .matches);
  // An account with neither PIN nor digest stays that way. No digest is invented for it.
  EXPECT_EQ(rows[1], (TextRow{"u2", std::nullopt, std::nullopt}));
}

// Accounts that kept one plain PIN between them hold one digest text once
// it is made, whether a read of the staff or the upgrade of a legacy staff
// table makes it, and so does a plain PIN that opens the digest another
// account holds: that they share a PIN shows without the PIN.
TEST(StaffTablesMigration, PlainPinsSharedByAccountsBecomeOneDigest) {
  // The table chosen decides which path makes the digests. Rows in scoped_users wait for a read of
  // the staff, while rows in users are converted when the file is upgraded.
  struct Case {
    const char* name;
    std::string table;
    std::string columns;
  };
  forEachCase<Case>(
      {{"a read of the staff", "scoped_users", "scoped_key, user_id"},
       {"the upgrade of the legacy staff table", "users", "id"}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        testing::TempDataDir dir;
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        {
          // Opened once to have the tables created, then closed at the end of the block so that
          // the file can be opened afresh.
          SqliteLocalStore made(path);
          // Rows for scoped_users begin with a key, which the legacy table does not have.
          const bool keyed = c.table == "scoped_users";
          std::string rows;
          const std::string held = PinDigest::hash(QStringLiteral("9012")).toStdString();
          const std::string legacy = PinDigest::legacySha256(QStringLiteral("3456")).toStdString();
          // A switched-off account's digest is never put to.
          const std::string off = PinDigest::hash(QStringLiteral("2222")).toStdString();
          // The second text of each pair is SQL for three columns: PIN, digest and active flag. u1
          // and u2 share a plain PIN, u5 and u7 have one that opens the digest of u4 and u6, and
          // u9 has that of the switched-off u8.
          for (const auto& [id, pin] :
               std::vector<std::pair<std::string, std::string>>{{"u1", "'1234', NULL, 1"},
                                                                {"u2", "'1234', NULL, 1"},
                                                                {"u3", "'5678', NULL, 1"},
                                                                {"u4", "NULL, '" + held + "', 1"},
                                                                {"u5", "'9012', NULL, 1"},
                                                                {"u6", "NULL, '" + legacy + "', 1"},
                                                                {"u7", "'3456', NULL, 1"},
                                                                {"u8", "NULL, '" + off + "', 0"},
                                                                {"u9", "'2222', NULL, 1"}}) {
            // For u1 with a key this gives ('T1::S1::::D1::u1', 'u1', 'u1', 'u1', 'cashier',
            // '1234', NULL, 1). Without it the row starts at the id, which also serves as username
            // and display name.
            rows += std::string(rows.empty() ? "" : ", ") + "(" +
                    (keyed ? "'T1::S1::::D1::" + id + "', " : "") + "'" + id + "', '" + id +
                    "', '" + id + "', 'cashier', " + pin + ")";
          }
          made.connection().exec("INSERT INTO " + c.table + " (" + c.columns +
                                 ", username, display_name, role, pin, pin_hash, is_active) "
                                 "VALUES " +
                                 rows);
          // SQLite gives this number no meaning of its own; it is kept in the file for the program
          // to read when it opens it again.
          made.connection().exec("PRAGMA user_version = 20");
        }
        SqliteLocalStore store(path);
        // For scoped_users this call is the read that converts. For the legacy table the digests
        // are there already, made when the store was opened.
        std::vector<UserAccount> users = PosRepository(store).listUsers();
        // Puts u1 to u9 at places 0 to 8, which the checks below count on.
        std::sort(users.begin(), users.end(),
                  [](const UserAccount& a, const UserAccount& b) { return a.id < b.id; });
        ASSERT_EQ(users.size(), 9u);
        // Equal texts and not just digests that both open with 1234: two made separately would
        // differ.
        EXPECT_EQ(users[0].pinHash, users[1].pinHash);
        EXPECT_NE(users[0].pinHash, users[2].pinHash);
        EXPECT_TRUE(PinDigest::verify(QStringLiteral("1234"), users[0].pinHash.value()).matches);
        EXPECT_TRUE(PinDigest::verify(QStringLiteral("5678"), users[2].pinHash.value()).matches);
        // u5 takes over the digest u4 already held.
        EXPECT_EQ(users[4].pinHash, users[3].pinHash);
        // A legacy SHA-256 digest is matched in the same way. u7 receives that text as it is, not
        // a newer kind of digest.
        EXPECT_EQ(users[6].pinHash, users[5].pinHash);
        // u8 is switched off, so u9 gets a digest of its own although the PIN is the same.
        EXPECT_NE(users[8].pinHash, users[7].pinHash);
        EXPECT_TRUE(PinDigest::verify(QStringLiteral("2222"), users[8].pinHash.value()).matches);
      });
}

// Calls the conversion by itself, without a database, to cover the value types a PIN column can
// hold.
TEST(StaffTablesMigration, LegacyPinConversionKeepsAnExistingDigest) {
  const SqlValue legacy(PinDigest::legacySha256(QStringLiteral("1234")).toStdString());
  struct Case {
    SqlValue pin;
    SqlValue pinHash;
    // True where the digest must come out as it went in, which includes a NULL that stays NULL.
    bool keepsHash;
  };
  // A PIN stored as the integer 1234 is converted like the text. An empty text counts as no PIN
  // and yields no digest.
  forEachCase<Case>(
      {{SqlValue(std::string("1234")), SqlValue(), false},
       {SqlValue(std::int64_t{1234}), SqlValue(), false},
       {SqlValue(std::string("1234")), legacy, true},
       {SqlValue(), legacy, true},
       {SqlValue(std::string("")), SqlValue(), true},
       {SqlValue(), SqlValue(), true}},
      [](const Case& c) {
        // Starts with no held digests in each case, so no digest from an earlier case can be
        // reused.
        PlainPinDigests digests;
        const LegacyUserPins pins = convertLegacyUserPins(c.pin, c.pinHash, digests);
        // The plain PIN is cleared on every path, also where an existing digest made it
        // unnecessary.
        EXPECT_TRUE(isSqlNull(pins.pin));
        if (c.keepsHash) {
          EXPECT_EQ(pins.pinHash, c.pinHash);
        } else {
          EXPECT_TRUE(PinDigest::verify(QStringLiteral("1234"),
                                        QString::fromStdString(sqlValueText(pins.pinHash)))
                          .matches);
        }
      });
}

// Tenant and store are fixed at T1 and S1. Without a closing time the session is open, which is
// the state most tests want.
SessionRecord session(const QString& id, const QString& operatorId, const char* openedAt,
                      std::optional<QString> branch, std::optional<QString> device,
                      std::optional<UtcDateTime> closedAt = std::nullopt) {
  return SessionRecord{.id = id,
                       .operatorId = operatorId,
                       .tenantId = "T1",
                       .storeId = "S1",
                       .branchId = std::move(branch),
                       .deviceId = std::move(device),
                       .openedAt = at(openedAt),
                       .closedAt = closedAt};
}

// Reduces a session to its id, so that "no session" and a wrong session can both be compared with
// the expected id.
std::optional<QString> idOf(const std::optional<SessionRecord>& s) {
  return s ? std::optional<QString>(s->id) : std::nullopt;
}

// Asks the store first, whose filter knows the branch, and then the repository.
TEST_F(StaffTables, CurrentSessionIsTheNewestOpenOneOfTheFilter) {
  // The closed session was opened at 12:00, later than all the others, so taking the newest
  // without regard to closing would pick it. The open ones are not saved in the order of their
  // times.
  for (const SessionRecord& s : {
           session("closed", "op1", "2026-01-01T12:00:00.000Z", "B1", "D1",
                   at("2026-01-01T13:00:00.000Z")),
           session("open_b1", "op1", "2026-01-01T09:00:00.000Z", "B1", "D1"),
           session("open_b2", "op1", "2026-01-01T10:00:00.000Z", "B2", "D1"),
           session("open_nobranch", "op1", "2026-01-01T08:00:00.000Z", std::nullopt, "D1"),
           session("open_op2", "op2", "2026-01-01T11:00:00.000Z", "B1", "D2"),
       }) {
    repository.saveSession(s);
  }
  struct Case {
    SessionFilter filter;
    std::optional<QString> expected;
  };
  // op1 has open sessions at 08:00, 09:00 and 10:00, and the last of these, open_b2, is the
  // answer. An empty branch finds nothing: it does not stand for "no branch", so open_nobranch is
  // not matched.
  forEachCase<Case>(
      {
          {{}, "open_op2"},
          {{.operatorId = "op1"}, "open_b2"},
          {{.branchId = "B1", .operatorId = "op1"}, "open_b1"},  // a NULL branch never matches
          {{.tenantId = "T1", .storeId = "S1", .deviceId = "D2"}, "open_op2"},
          {{.deviceId = "D2", .operatorId = "op1"}, std::nullopt},
          {{.branchId = "", .operatorId = "op1"}, std::nullopt},
          {{.tenantId = "T9"}, std::nullopt},
      },
      [&](const Case& c) { EXPECT_EQ(idOf(store.getCurrentSession(c.filter)), c.expected); });

  // The repository never narrows by branch.
  EXPECT_EQ(idOf(repository.getCurrentSession(
                {.tenantId = "T1", .storeId = "S1", .deviceId = "D1", .operatorId = "op1"})),
            "open_b2");
}

// Follows one operator's session from its creation through reuse to its closing.
TEST_F(StaffTables, GetOrCreateOpenSessionCreatesOnceAndSavesAtOnce) {
  // Holds the time still, so that both the opening time and the id made from it can be foretold.
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:30:00.000Z"));
  // The id is compared letter by letter below, so the factory has to start from its reset state.
  ScopedIdFactory::resetForTesting();
  const OpenSessionScope scope{.tenantId = "T1",
                               .storeId = "S1",
                               .branchId = "B1",
                               .deviceId = "D1",
                               .operatorId = "Cashier 1"};

  const SessionRecord created = repository.getOrCreateOpenSession(scope);
  // The scope's parts are in lower case in the id, with the blank of "Cashier 1" as an underscore,
  // while the operator field keeps its spelling. The number at the end is the clock's time in
  // microseconds since 1970: 1780302600 seconds is 08:30 on 1 June 2026, followed by six zeros.
  const SessionRecord expected{.id = "session_t1_s1_b1_d1_cashier_1_1780302600000000",
                               .operatorId = "Cashier 1",
                               .tenantId = "T1",
                               .storeId = "S1",
                               .branchId = "B1",
                               .deviceId = "D1",
                               .openedAt = clock.now()};
  EXPECT_EQ(created, expected);
  // The session is in the table though nothing called saveSession, so a caller need not save what
  // it gets.
  EXPECT_EQ(repository.listSessions(), std::vector<SessionRecord>{expected});

  // A session made now would have another opening time, so getting the equal record back shows
  // that the stored one was found.
  clock.advanceSeconds(60);
  EXPECT_EQ(repository.getOrCreateOpenSession(scope), expected);
  OpenSessionScope other = scope;
  // The operator is part of the scope: another one at the same till opens a second session and
  // does not join the first.
  other.operatorId = QStringLiteral("op2");
  EXPECT_NE(repository.getOrCreateOpenSession(other).id, expected.id);
  EXPECT_EQ(text("SELECT COUNT(*) FROM sessions"), "2");

  // Once closed, the next call opens a new session.
  repository.saveSession(expected.copyWith({.closedAt = clock.now(), .closingCash = 50.25}));
  // Same scope as before, but the stored session now has a closing time and no longer counts as
  // open.
  EXPECT_NE(repository.getOrCreateOpenSession(scope).id, expected.id);
}

TEST_F(StaffTables, SessionsListByScopeNewestFirstAndUpsertSetsEveryColumn) {
  // Fills every member, so that a column left out of the save or the read shows in the comparison.
  // The opening time has microseconds (.000123), which would be lost if times were stored to the
  // millisecond.
  const SessionRecord full{.id = "s1",
                           .operatorId = "op1",
                           .tenantId = "T1",
                           .storeId = "S1",
                           .branchId = "B1",
                           .deviceId = "D1",
                           .openedAt = at("2026-01-01T08:00:00.000123Z"),
                           .closedAt = at("2026-01-01T17:00:00.000Z"),
                           .openingFloat = 100.5,
                           .closingCash = 420.25,
                           .expectedCash = 421,
                           .notes = "short by 0.75"};
  repository.saveSession(full);
  repository.saveSession(session("s2", "op2", "2026-01-02T08:00:00.000Z", "B2", "D1"));
  repository.saveSession(session("s3", "op1", "2026-01-03T08:00:00.000Z", std::nullopt, "D2"));

  struct Case {
    SessionListFilter filter;
    std::vector<QString> expected;
  };
  // The lists run from the latest opening time to the earliest.
  forEachCase<Case>({{{}, {"s3", "s2", "s1"}},
                     {{.tenantId = "T1", .storeId = "S1", .deviceId = "D1"}, {"s2", "s1"}},
                     {{.deviceId = "D3"}, {}}},
                    [&](const Case& c) {
                      std::vector<QString> ids;
                      for (const SessionRecord& s : repository.listSessions(c.filter))
                        ids.push_back(s.id);
                      EXPECT_EQ(ids, c.expected);
                    });
  // s1 is the oldest on D1 and so the last in the list.
  EXPECT_EQ(repository.listSessions({.deviceId = "D1"}).back(), full);

  // Saving it again replaces every column (reopened: no closing time).
  const SessionRecord reopened{.id = "s1",
                               .operatorId = "op9",
                               .openedAt = at("2026-01-01T09:00:00.000Z"),
                               .openingFloat = 5};
  repository.saveSession(reopened);
  // Tenant, store, branch, device, closing cash and notes are absent in the new record, and must
  // be absent in the stored one. Opened at 09:00 on the first day, it is still the oldest and
  // stays last.
  EXPECT_EQ(repository.listSessions().back(), reopened);

  // A number column holding text cannot be read.
  exec("UPDATE sessions SET opening_float = 'lots' WHERE id = 's2'");
  // The damaged row is s2, but the whole list fails and not just that one session.
  EXPECT_THROW(repository.listSessions(), FormatError);
}

// Operator, tenant, store, type and amount are fixed; the tests vary session, time, branch and
// device.
CashMovement movement(const QString& id, const QString& sessionId, const char* occurredAt,
                      std::optional<QString> branch, std::optional<QString> device) {
  return CashMovement{.id = id,
                      .sessionId = sessionId,
                      .operatorId = "op1",
                      .tenantId = "T1",
                      .storeId = "S1",
                      .branchId = std::move(branch),
                      .deviceId = std::move(device),
                      .type = CashMovementType::payIn,
                      .amount = 10,
                      .occurredAt = at(occurredAt)};
}

// Covers the filters and their order, then the replacing save, then values that cannot be read as
// written.
TEST_F(StaffTables, CashMovementsFilterBySessionAndScopeNewestFirst) {
  const CashMovement full{.id = "m1",
                          .sessionId = "s1",
                          .operatorId = "op1",
                          .tenantId = "T1",
                          .storeId = "S1",
                          .branchId = "B1",
                          .deviceId = "D1",
                          .type = CashMovementType::payOut,
                          .amount = -12.75,
                          .occurredAt = at("2026-01-01T09:00:00.000Z"),
                          .reason = "change",
                          .notes = "for the bank"};
  // The negative amount is stored as given; the type pay-out does not alter its sign.
  repository.saveCashMovement(full);
  repository.saveCashMovement(movement("m2", "s1", "2026-01-01T11:00:00.000Z", std::nullopt, "D1"));
  repository.saveCashMovement(movement("m3", "s2", "2026-01-01T10:00:00.000Z", "B1", "D1"));
  repository.saveCashMovement(movement("m4", "s2", "2026-01-01T12:00:00.000Z", "B2", "D2"));

  struct Case {
    CashMovementFilter filter;
    std::vector<QString> expected;
  };
  // By time the order is m4 at 12:00, m2 at 11:00, m3 at 10:00 and m1 at 09:00, which is not the
  // order of saving. Members of a filter are joined: session s2 on device D1 leaves m3 and drops
  // m4.
  forEachCase<Case>(
      {{{}, {"m4", "m2", "m3", "m1"}},
       {{.sessionId = "s1"}, {"m2", "m1"}},
       {{.branchId = "B1"}, {"m3", "m1"}},  // a NULL branch does not match
       {{.sessionId = "s2", .deviceId = "D1"}, {"m3"}},
       {{.tenantId = "T1", .storeId = "S1", .branchId = "B2", .deviceId = "D2"}, {"m4"}},
       {{.sessionId = "s9"}, {}}},
      [&](const Case& c) {
        std::vector<QString> ids;
        for (const CashMovement& m : repository.listCashMovements(c.filter)) ids.push_back(m.id);
        EXPECT_EQ(ids, c.expected);
      });
  // m1 is the oldest of branch B1, so it comes last, with every member as it was saved.
  EXPECT_EQ(repository.listCashMovements({.branchId = "B1"}).back(), full);
  EXPECT_EQ(text("SELECT type FROM cash_movements WHERE id = 'm1'"), "payOut");

  // Upsert on the id replaces every column; an unknown type reads as a correction.
  CashMovement changed =
      movement("m1", "s3", "2026-01-01T09:30:00.000Z", std::nullopt, std::nullopt);
  // Moves m1 to session s3 and leaves out branch, device, reason and notes, which must be cleared
  // in the row and not kept from the first save.
  repository.saveCashMovement(changed);
  EXPECT_EQ(repository.listCashMovements({.sessionId = "s3"}), std::vector<CashMovement>{changed});
  // Differs from payIn by one letter's case, so the type's name is matched exactly. An unknown
  // type does not fail the read.
  exec("UPDATE cash_movements SET type = 'payin' WHERE id = 'm1'");
  EXPECT_EQ(repository.listCashMovements({.sessionId = "s3"}).front().type,
            CashMovementType::drawerCorrection);

  exec("UPDATE cash_movements SET occurred_at = 'noon' WHERE id = 'm4'");
  // A time that cannot be read has no such fallback: it fails the list, even though just m4 is
  // affected.
  EXPECT_THROW(repository.listCashMovements(), FormatError);
}

}  // namespace
}  // namespace velmorant
