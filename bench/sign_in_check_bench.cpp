// One PIN sign-in attempt on a terminal with 50 active operators: the one
// verification pass over every active account's digest (each with its own
// salt, so each is checked) and the completion of the attempt. Timed for the
// right PIN of the last operator, for a PIN nobody has, and, for comparison,
// over digests made with the costs used before they were tuned (what a shop
// runs until each operator has signed in once and been re-hashed).
#include "auth/pin_auth_service.h"
#include "core_domain/security/pin_digest.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace {

using namespace velmorant;

constexpr int kStaff = 50;
const QString kTenant = QStringLiteral("tenant-1");
const QString kStore = QStringLiteral("store-1");
const QString kBranch = QStringLiteral("branch-1");

QString pinOf(int n) { return QString::number(1000 + n); }

QString olderDigest(const QString& pin) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
  std::array<char, crypto_pwhash_STRBYTES> out{};
  const QByteArray secret = pin.toUtf8();
  if (crypto_pwhash_str_alg(out.data(), secret.constData(),
                            static_cast<unsigned long long>(secret.size()), 2, 16u * 1024u * 1024u,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("out of memory");
  }
  return QString::fromLatin1(out.data());
}

PinAuthService staffService(bool olderCosts) {
  std::vector<UserAccount> users;
  for (int n = 0; n < kStaff; ++n) {
    users.push_back(UserAccount{
        .id = QStringLiteral("user-%1").arg(n),
        .username = QStringLiteral("operator%1").arg(n),
        .displayName = QStringLiteral("Operator %1").arg(n),
        .tenantId = kTenant,
        .storeId = kStore,
        .branchId = kBranch,
        .deviceId = QStringLiteral("device-1"),
        .pinHash = olderCosts ? olderDigest(pinOf(n)) : PinDigest::hash(pinOf(n)),
    });
  }
  return PinAuthService(std::move(users), kTenant, kStore, kBranch);
}

void attempt(benchmark::State& state, bool olderCosts, const QString& pin, bool expectSignIn) {
  PinAuthService service = staffService(olderCosts);
  for (auto _ : state) {
    const PinMatchPass pass = service.matchPin(pin);
    const bool shared = pass.isShared();
    const PinSignInResult result = service.signIn(pass);
    benchmark::DoNotOptimize(shared);
    benchmark::DoNotOptimize(result);
    if (result.user.has_value() != expectSignIn) state.SkipWithError("unexpected sign-in outcome");
  }
}

void BM_SignInAttempt50Staff(benchmark::State& state) {
  attempt(state, false, pinOf(kStaff - 1), true);
}
BENCHMARK(BM_SignInAttempt50Staff)->Unit(benchmark::kMillisecond);

void BM_WrongPinAttempt50Staff(benchmark::State& state) {
  attempt(state, false, QStringLiteral("0999"), false);
}
BENCHMARK(BM_WrongPinAttempt50Staff)->Unit(benchmark::kMillisecond);

void BM_SignInAttempt50StaffOlderCosts(benchmark::State& state) {
  attempt(state, true, pinOf(kStaff - 1), true);
}
BENCHMARK(BM_SignInAttempt50StaffOlderCosts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
