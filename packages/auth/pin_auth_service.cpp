/*
 * Finds the accounts a PIN opens and turns the result into a sign-in, a counted failure or a lock.
 * matchPin does the costly digest checks without changing the service and hands back a pass;
 * signIn takes that pass, and it alone counts failures and sets locks. The pass carries the
 * attempt key, which leads to the PIN's entries in the two hashes of counts and lock ends. The
 * threads started here live only inside verifyEach and never touch those hashes.
 */
#include "auth/pin_auth_service.h"

#include "core_domain/clock.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace velmorant {

namespace {

// Verifies the PIN against each digest, every one of them, spreading the
// digests over the processor's cores: each check is a memory-hard pass of
// its own, so a shop with many operators would otherwise wait for all of
// them one after another. The results come back in the digests' order.
std::vector<PinDigest::Verification> verifyEach(const QString& pin,
                                                const std::vector<const QString*>& digests) {
  // Sized up front: each index is handed out once, so the threads write to different elements and
  // need no mutex.
  std::vector<PinDigest::Verification> results(digests.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // A thread that finishes early takes the next index. With 3 digests the calls return 0, 1 and
    // 2, then 3 or more, which ends each thread's loop.
    for (std::size_t i; (i = next.fetch_add(1)) < digests.size();) {
      results[i] = PinDigest::verify(pin, *digests[i]);
    }
  };
  // The calling thread checks too, beside one helper per further core.
  const std::size_t cores = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
  const std::size_t workers = std::min(cores, digests.size());
  // 8 cores and 3 digests give 3 workers, 2 of them helpers. Without digests the test keeps the
  // unsigned subtraction from wrapping.
  const std::size_t helpers = workers > 0 ? workers - 1 : 0;
  std::vector<std::exception_ptr> failures(helpers);
  {
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
      threads.emplace_back([&, t] {
        try {
          work();
        } catch (...) {
          // An exception leaving a thread's function would end the program, so it is kept for the
          // calling thread, in a slot no other helper writes. Setting next to the size then lets
          // the other threads finish only the digest in hand.
          failures[t] = std::current_exception();
          next = digests.size();
        }
      });
    }
    try {
      work();
    } catch (...) {
      next = digests.size();  // the helpers stop; leaving the scope joins them
      throw;
    }
  }
  // The helpers were joined when the scope above closed, so the slots and results are final here.
  // When several helpers failed, the first in their order is rethrown.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return results;
}

}  // namespace

std::vector<PinMatch> PinMatchPass::inScopeMatches() const {
  std::vector<PinMatch> found;
  for (const PinMatch& match : m_matches) {
    if (match.inScope) found.push_back(match);
  }
  return found;
}

bool PinMatchPass::isShared() const {
  int count = 0;
  for (const PinMatch& match : m_matches) {
    if (match.inScope && ++count > 1) return true;
  }
  return false;
}

PinAuthService::PinAuthService(std::vector<UserAccount> users, std::optional<QString> tenantId,
                               std::optional<QString> storeId, std::optional<QString> branchId)
    : m_rule(std::move(users), PinSignInScope{.tenantId = std::move(tenantId),
                                              .storeId = std::move(storeId),
                                              .branchId = std::move(branchId)}) {}

PinAuthService::PinAuthService(PinSignInRule rule) : m_rule(std::move(rule)) {}

bool PinAuthService::isFourDigitPin(const QString& pin) { return PinDigest::isFourDigitPin(pin); }

QString PinAuthService::hashPin(const QString& pin) { return PinDigest::hash(pin); }

QString PinAuthService::attemptKeyFor(const QString& pin) {
  // Trimmed here as well, so that statusForPin with the text as typed and matchPin with the
  // trimmed PIN reach the same key.
  return QStringLiteral("pin:") + PinDigest::legacySha256(trimText(pin));
}

PinAuthAttemptStatus PinAuthService::statusForPin(const QString& pin) {
  return statusFor(attemptKeyFor(pin));
}

PinAuthAttemptStatus PinAuthService::statusFor(const QString& attemptKey) {
  const auto lock = m_lockedUntil.constFind(attemptKey);
  if (lock == m_lockedUntil.constEnd()) return PinAuthAttemptStatus::open();
  if (*lock > Clock::now()) {
    return PinAuthAttemptStatus::locked(*lock, PinAuthLockScope::pinValue);
  }
  m_lockedUntil.remove(attemptKey);
  // The count has to go with the lock: it still stands at the limit, and the next single failure
  // would lock the PIN again.
  m_failedAttempts.remove(attemptKey);
  return PinAuthAttemptStatus::open();
}

PinMatchPass PinAuthService::matchPin(const QString& pin) const {
  const QString trimmed = trimText(pin);
  PinMatchPass pass;
  pass.m_attemptKey = attemptKeyFor(trimmed);
  // Parallel lists: digests[i] belongs to checked[i]. Both point into the rule's accounts, which
  // this const method leaves in place.
  std::vector<const UserAccount*> checked;
  std::vector<const QString*> digests;
  // Every active account's digest is put to the PIN, those never computed
  // too (they are named in the pass); only the checkable ones can match.
  for (const UserAccount& user : m_rule.accounts()) {
    if (!user.isActive || isBlank(user.pinHash)) continue;
    checked.push_back(&user);
    digests.push_back(&*user.pinHash);
  }
  const std::vector<PinDigest::Verification> checks = verifyEach(trimmed, digests);
  for (std::size_t i = 0; i < checked.size(); ++i) {
    if (checks[i].uncheckable) pass.m_uncheckable.push_back(*checked[i]);
    if (!checks[i].matches) continue;
    const UserAccount& user = *checked[i];
    pass.m_matches.push_back({.user = user,
                              .inScope = m_rule.scope().holds(user),
                              .needsRehash = checks[i].needsRehash});
  }
  return pass;
}

std::vector<UserAccount> PinAuthService::activeMatchesForPin(const QString& pin) const {
  std::vector<UserAccount> users;
  // inScopeMatches returns a vector of its own, so the loop does not depend on the temporary pass
  // it came from.
  for (const PinMatch& match : matchPin(pin).inScopeMatches()) users.push_back(match.user);
  return users;
}

PinSignInResult PinAuthService::signIn(const PinMatchPass& pass) {
  const QString& key = pass.attemptKey();
  // The pass may have been made before the lock was set, so the lock is tested again here, and
  // even a PIN that matched is refused.
  const PinAuthAttemptStatus before = statusFor(key);
  if (!before.allowed) {
    return {.outcome = PinSignInOutcome::refusedWhileLocked, .status = before};
  }

  const std::vector<PinMatch> inScope = pass.inScopeMatches();
  // No match and several matches both fall through to the failure count, so list order never
  // decides who a shared PIN signs in.
  if (inScope.size() == 1) {
    m_failedAttempts.remove(key);
    m_lockedUntil.remove(key);
    return {.outcome = PinSignInOutcome::signedIn,
            .user = inScope.front().user,
            .needsRehash = inScope.front().needsRehash,
            .status = PinAuthAttemptStatus::open()};
  }

  // An absent key starts at 0, so the first failure gives 1 and the fifth reaches the limit.
  const int failures = ++m_failedAttempts[key];
  if (failures >= kMaxFailedAttempts) {
    const UtcDateTime until = Clock::now().addSeconds(kLockDurationSeconds);
    m_lockedUntil.insert(key, until);
    return {.outcome = PinSignInOutcome::failedAndLocked,
            .status = PinAuthAttemptStatus::locked(until, PinAuthLockScope::pinValue)};
  }
  return {.outcome = PinSignInOutcome::failed, .status = PinAuthAttemptStatus::open()};
}

std::optional<UserAccount> PinAuthService::authenticateByPin(const QString& pin) {
  // Asked before matchPin, so that a locked PIN costs no digest checks.
  if (!statusForPin(pin).allowed) return std::nullopt;
  return signIn(matchPin(pin)).user;
}

}  // namespace velmorant
