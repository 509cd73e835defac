#include "auth/pin_sign_in_rule.h"
#include "auth/pin_auth_service.h"

#include "core_domain/security/pin_digest.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <array>

namespace velmorant {
namespace {

using testing::forEachCase;

const PinSignInScope kShopScope{.tenantId = QStringLiteral("T1"),
                                .storeId = QStringLiteral("S1"),
                                .branchId = QStringLiteral("B1")};

// An active account of the shop's scope holding `pinHash`.
UserAccount shopAccount(const QString& id, const std::optional<QString>& pinHash) {
  return UserAccount{.id = id,
                     .username = id,
                     .displayName = id,
                     .role = UserRole::manager,
                     .tenantId = kShopScope.tenantId,
                     .storeId = kShopScope.storeId,
                     .branchId = kShopScope.branchId,
                     .deviceId = QStringLiteral("D1"),
                     .pinHash = pinHash};
}

class PinSignInRuleTest : public ::testing::Test {
 protected:
  testing::FixedClock clock{"2026-05-04T10:00:00.000Z"};
};

// Every account of one shop, each with the PIN it was given: the rule says
// who signs in and why not, and the PIN sign-in over the same accounts and
// scope signs in exactly those the rule lets in, each with its own PIN.
TEST_F(PinSignInRuleTest, TheRuleAndTheSignInAgreeOnEveryAccount) {
  ASSERT_GE(sodium_init(), 0);
  std::array<char, crypto_pwhash_STRBYTES> costly{};
  ASSERT_EQ(crypto_pwhash_str_alg(costly.data(), "7777", 4, PinDigest::kMaxPasses + 1, 8u * 1024u,
                                  crypto_pwhash_ALG_ARGON2ID13),
            0);
  const QString shared = PinDigest::hash(QStringLiteral("5555"));
  const QString sharedAway = PinDigest::hash(QStringLiteral("6666"));
  const QString sharedOff = PinDigest::hash(QStringLiteral("8080"));
  struct Case {
    const char* name;
    UserAccount account;
    QString pin;  // the PIN the account was given
    std::optional<PinSignInBar> bar;
  };
  const auto with = [](UserAccount user, auto change) {
    change(user);
    return user;
  };
  const std::vector<Case> cases = {
      {"an account of the shop", shopAccount("ama", PinDigest::hash("1111")), "1111", std::nullopt},
      {"an older form of digest", shopAccount("legacy", PinDigest::legacySha256("1212")), "1212",
       std::nullopt},
      {"a demonstration account", shopAccount("own_001", PinDigest::hash("1357")), "1357",
       std::nullopt},
      {"no branch of its own",
       with(shopAccount("nobranch", PinDigest::hash("2020")),
            [](UserAccount& u) { u.branchId.reset(); }),
       "2020", std::nullopt},
      {"a placeholder tenant",
       with(shopAccount("placeholder", PinDigest::hash("3030")),
            [](UserAccount& u) { u.tenantId = QStringLiteral("TENANT_DEMO"); }),
       "3030", std::nullopt},
      {"switched off",
       with(shopAccount("off", PinDigest::hash("2222")),
            [](UserAccount& u) { u.isActive = false; }),
       "2222", PinSignInBar::switchedOff},
      {"no digest", shopAccount("none", std::nullopt), "2323", PinSignInBar::noCheckablePin},
      {"a plain PIN only",
       with(shopAccount("plain", std::nullopt),
            [](UserAccount& u) { u.pin = QStringLiteral("2424"); }),
       "2424", PinSignInBar::noCheckablePin},
      {"a digest that cannot be read", shopAccount("spoilt", QStringLiteral("spoilt")), "2525",
       PinSignInBar::noCheckablePin},
      {"a digest beyond the costs", shopAccount("costly", QString::fromLatin1(costly.data())),
       "7777", PinSignInBar::noCheckablePin},
      {"another branch",
       with(shopAccount("away", PinDigest::hash("4040")),
            [](UserAccount& u) { u.branchId = QStringLiteral("B2"); }),
       "4040", PinSignInBar::outOfScope},
      {"another store",
       with(shopAccount("elsewhere", PinDigest::hash("4141")),
            [](UserAccount& u) { u.storeId = QStringLiteral("S2"); }),
       "4141", PinSignInBar::outOfScope},
      {"one digest on two accounts, the first", shopAccount("twin1", shared), "5555",
       PinSignInBar::sharedPin},
      {"one digest on two accounts, the second", shopAccount("twin2", shared), "5555",
       PinSignInBar::sharedPin},
      {"its twin in another branch",
       with(shopAccount("twinAway", sharedAway),
            [](UserAccount& u) { u.branchId = QStringLiteral("B2"); }),
       "6666", PinSignInBar::outOfScope},
      {"a twin only in another branch", shopAccount("twinHere", sharedAway), "6666", std::nullopt},
      {"its twin switched off",
       with(shopAccount("twinOff", sharedOff), [](UserAccount& u) { u.isActive = false; }), "8080",
       PinSignInBar::switchedOff},
      {"a twin only switched off", shopAccount("twinOn", sharedOff), "8080", std::nullopt},
  };
  std::vector<UserAccount> accounts;
  for (const Case& c : cases) accounts.push_back(c.account);
  const PinSignInRule rule(accounts, kShopScope);
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rule.barTo(c.account), c.bar);
    EXPECT_EQ(rule.signsIn(c.account), !c.bar.has_value());
    // A new service each time: no failure count carries over.
    PinAuthService signIn(rule);
    const std::optional<UserAccount> user = signIn.signIn(signIn.matchPin(c.pin)).user;
    EXPECT_EQ(user.has_value() && user->id == c.account.id, rule.signsIn(c.account));
  });
  std::vector<QString> signingIn;
  for (const UserAccount& user : rule.accountsThatSignIn()) signingIn.push_back(user.id);
  EXPECT_EQ(signingIn, (std::vector<QString>{"ama", "legacy", "own_001", "nobranch", "placeholder",
                                             "twinHere", "twinOn"}));
}

// The same account as it would be saved is not its own twin.
TEST_F(PinSignInRuleTest, AnAccountIsNeverItsOwnTwin) {
  const UserAccount ama = shopAccount("ama", PinDigest::hash("1111"));
  UserAccount renamed = ama;
  renamed.displayName = QStringLiteral("Ama Mensah");
  EXPECT_TRUE(PinSignInRule({ama}, kShopScope).signsIn(renamed));
  // Her row under another branch with the same digest is another account:
  // a PIN sign-in would find both.
  UserAccount otherRow = ama;
  otherRow.branchId.reset();
  EXPECT_EQ(PinSignInRule({ama, otherRow}, kShopScope).barTo(ama), PinSignInBar::sharedPin);
}

// Rows of one user id (ids equal once trimmed) that agree on what signs in
// and what the account may do (its permissions in any order) are one
// account: listed once, and its PIN signs it in rather than being taken as
// a PIN two accounts share. Active rows of it in the scope that disagree on
// any of that are a split account; a switched-off row of it, or one in
// another branch, splits none.
TEST_F(PinSignInRuleTest, RowsOfOneAccountAreOneAccountOrASplitOne) {
  UserAccount ama = shopAccount("ama", PinDigest::hash("1111"));
  ama.permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::refund};
  const auto with = [&](auto change) {
    UserAccount row = ama;
    change(row);
    return row;
  };
  struct Case {
    const char* name;
    UserAccount second;
    std::size_t accounts;
    bool split;
  };
  forEachCase<Case>(
      {
          {"the same account under another device and name", with([](UserAccount& u) {
             u.deviceId = QStringLiteral("D0");
             u.displayName = QStringLiteral("Ama M.");
             u.permissions = StaffPermissionSet{StaffPermission::refund, StaffPermission::sell};
           }),
           1, false},
          {"another PIN", with([](UserAccount& u) { u.pinHash = PinDigest::hash("2222"); }), 2,
           true},
          {"another role", with([](UserAccount& u) { u.role = UserRole::owner; }), 2, true},
          {"switched off, with another PIN", with([](UserAccount& u) {
             u.isActive = false;
             u.pinHash = PinDigest::hash("2222");
           }),
           2, false},
          {"without a branch", with([](UserAccount& u) { u.branchId.reset(); }), 2, true},
          {"other permissions",
           with([](UserAccount& u) { u.permissions = StaffPermissionSet{StaffPermission::sell}; }),
           2, true},
          {"in another branch", with([](UserAccount& u) { u.branchId = QStringLiteral("B2"); }), 2,
           false},
          {"its id with a blank after it", with([](UserAccount& u) { u.id += QLatin1Char(' '); }),
           1, false},
          {"its id with blanks around it, another PIN", with([](UserAccount& u) {
             u.id = QStringLiteral("\t") + u.id + QStringLiteral(" ");
             u.pinHash = PinDigest::hash("2222");
           }),
           2, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const PinSignInRule rule({ama, c.second}, kShopScope);
        EXPECT_EQ(rule.accounts().size(), c.accounts);
        EXPECT_EQ(rule.accounts().front(), ama);
        const std::vector<std::vector<UserAccount>> split = rule.splitAccounts();
        if (c.split) {
          EXPECT_EQ(split, (std::vector<std::vector<UserAccount>>{{ama, c.second}}));
        } else {
          EXPECT_TRUE(split.empty());
        }
        if (c.accounts == 1) {
          EXPECT_TRUE(rule.signsIn(ama));
          PinAuthService signIn(rule);
          const std::optional<UserAccount> user = signIn.signIn(signIn.matchPin("1111")).user;
          ASSERT_TRUE(user.has_value());
          EXPECT_EQ(user->id, ama.id);
        }
      });
}

}  // namespace
}  // namespace velmorant
