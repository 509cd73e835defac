#pragma once

#include "auth/pin_auth_attempt_status.h"
#include "auth/pin_sign_in_rule.h"
#include "core_domain/staff/user_account.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// One staff account whose stored digest the PIN opened.
struct PinMatch {
  UserAccount user;
  // The account lies in the service's tenant, store and branch (an unknown
  // value on either side matches; see PinSignInScope).
  bool inScope = false;
  // The digest is of an older form or cost: on a successful sign-in, store
  // PinDigest::hash(pin) in its place.
  bool needsRehash = false;
};

// The result of checking one PIN against every active account: each stored
// digest is verified once, and this one result then answers both the
// shared-PIN question and the sign-in itself.
class PinMatchPass {
 public:
  // The failure-count key of the PIN the pass was made for.
  const QString& attemptKey() const { return m_attemptKey; }
  // Every active account whose digest the PIN opened, in list order.
  const std::vector<PinMatch>& matches() const { return m_matches; }
  // The matches within the service's scope.
  std::vector<PinMatch> inScopeMatches() const;
  // More than one active account of the scope has this PIN: nobody may sign
  // in with it until one of them gets another PIN.
  bool isShared() const;
  // Every active account whose digest was not computed (costs beyond the
  // bounds, or a form not read; see PinDigest::isCheckable), in list order:
  // it matched nothing, and it needs a new PIN.
  const std::vector<UserAccount>& uncheckable() const { return m_uncheckable; }

 private:
  friend class PinAuthService;
  QString m_attemptKey;
  std::vector<PinMatch> m_matches;
  std::vector<UserAccount> m_uncheckable;
};

// How one sign-in attempt ended.
enum class PinSignInOutcome {
  signedIn,            // exactly one active account of the scope matched
  failed,              // no match, or several; counted against the PIN
  failedAndLocked,     // as failed, and this failure locked the PIN
  refusedWhileLocked,  // the PIN was locked: nothing checked, nothing counted
};

struct PinSignInResult {
  PinSignInOutcome outcome = PinSignInOutcome::failed;
  // The signed-in account (signedIn only).
  std::optional<UserAccount> user{};
  // The signed-in account's digest should be replaced (see PinMatch).
  bool needsRehash = false;
  // The PIN's status after the attempt.
  PinAuthAttemptStatus status{};
};

// Matches a 4-digit PIN against the active staff of one tenant, store and
// branch (the accounts and the scope of its PinSignInRule, the one rule of
// who can sign in, which every other question about it asks), and counts
// failures per PIN value: five failures with one PIN lock
// that PIN for two minutes. Digests are checked with PinDigest::verify only;
// a plain PIN kept by an old account is never compared. Failure counts and
// locks live in memory only, keyed by "pin:" and the SHA-256 of the trimmed
// PIN, and start empty with every new service.
class PinAuthService {
 public:
  static constexpr int kMaxFailedAttempts = 5;
  static constexpr std::int64_t kLockDurationSeconds = 120;

  PinAuthService(std::vector<UserAccount> users, std::optional<QString> tenantId,
                 std::optional<QString> storeId, std::optional<QString> branchId);
  // Over the accounts and the scope of `rule`.
  explicit PinAuthService(PinSignInRule rule);

  // The one form of an operator PIN: exactly four ASCII digits.
  static bool isFourDigitPin(const QString& pin);
  // The stored form of a new PIN (PinDigest::hash).
  static QString hashPin(const QString& pin);
  // "pin:" and the SHA-256 of the trimmed PIN, as 64 lower-case hex digits.
  static QString attemptKeyFor(const QString& pin);

  // Who can sign in through this service: its accounts and its scope.
  const PinSignInRule& rule() const { return m_rule; }
  const std::vector<UserAccount>& users() const { return m_rule.accounts(); }
  const std::optional<QString>& tenantId() const { return m_rule.scope().tenantId; }
  const std::optional<QString>& storeId() const { return m_rule.scope().storeId; }
  const std::optional<QString>& branchId() const { return m_rule.scope().branchId; }

  // Whether the PIN may be tried now. A lock that has run out is forgotten
  // here, together with the PIN's failure count.
  PinAuthAttemptStatus statusForPin(const QString& pin);
  PinAuthAttemptStatus statusFor(const QString& attemptKey);

  // Verifies the trimmed PIN once against every active account's digest.
  PinMatchPass matchPin(const QString& pin) const;
  // The active accounts of the scope whose PIN this is, in list order.
  std::vector<UserAccount> activeMatchesForPin(const QString& pin) const;

  // Completes a sign-in attempt with a pass already made for its PIN:
  // refused without counting while the PIN is locked; signed in when exactly
  // one active account of the scope matched (which clears the PIN's count
  // and lock); otherwise one more failure, and the fifth locks the PIN.
  PinSignInResult signIn(const PinMatchPass& pass);
  // The same with a pass of its own (none while the PIN is locked).
  std::optional<UserAccount> authenticateByPin(const QString& pin);

 private:
  PinSignInRule m_rule;
  QHash<QString, int> m_failedAttempts;
  QHash<QString, UtcDateTime> m_lockedUntil;
};

}  // namespace velmorant
