#include "core_domain/security/pin_digest.h"

#include "core_domain/errors.h"
#include "core_domain/security/sodium_start.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QList>

#include <gcrypt.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmorant {

namespace {

// A sign-in checks the PIN against every active operator's digest, each
// with its own salt, so one check must stay cheap: one pass over 4 MiB takes
// about 1 ms of computing, which keeps an attempt over 50 operators well
// under a tenth of a second on two cores, while every guess still costs an
// attacker a 4 MiB memory-hard computation per digest. Digests made with
// other costs within the bounds (the digests written before the costs were
// tuned used 16 MiB and two passes) still verify and ask for a rehash.
constexpr unsigned long long kOpsLimit = 1;
constexpr size_t kMemLimit = 4u * 1024u * 1024u;
static_assert(PinDigest::kMaxMemoryKiB == 4 * kMemLimit / 1024);
static_assert(PinDigest::kMaxPasses == 4 * kOpsLimit);

// The costs an Argon2id text names, read as libsodium reads them: after
// "$argon2id", an optional "$v=" and its number, then "$m=", ",t=" and ",p="
// with theirs, each a run of decimal digits (leading zeros allowed), and a
// "$" before the salt. A number too long to matter reads as kPinDigestHuge.
struct PinDigestCosts {
  unsigned long long memoryKiB = 0;
  unsigned long long passes = 0;
  unsigned long long lanes = 0;
};

constexpr unsigned long long kPinDigestHuge = 1'000'000'000'000ull;

bool pinDigestSkip(QByteArrayView& rest, QByteArrayView literal) {
  if (!rest.startsWith(literal)) return false;
  rest = rest.sliced(literal.size());
  return true;
}

std::optional<unsigned long long> pinDigestDecimal(QByteArrayView& rest) {
  qsizetype digits = 0;
  unsigned long long value = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    value = std::min(kPinDigestHuge, value * 10 + static_cast<unsigned>(rest[digits] - '0'));
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  rest = rest.sliced(digits);
  return value;
}

std::optional<PinDigestCosts> pinDigestCosts(QByteArrayView text) {
  QByteArrayView rest = text;
  if (!pinDigestSkip(rest, "$argon2id")) return std::nullopt;
  if (pinDigestSkip(rest, "$v=") && !pinDigestDecimal(rest)) return std::nullopt;
  PinDigestCosts costs;
  for (const auto& [literal, field] :
       {std::pair<QByteArrayView, unsigned long long*>{"$m=", &costs.memoryKiB},
        {",t=", &costs.passes},
        {",p=", &costs.lanes}}) {
    if (!pinDigestSkip(rest, literal)) return std::nullopt;
    const std::optional<unsigned long long> value = pinDigestDecimal(rest);
    if (!value) return std::nullopt;
    *field = *value;
  }
  if (!rest.startsWith('$')) return std::nullopt;
  return costs;
}

// Within the bounds one check may take. Argon2 fills at least eight blocks
// of 1 KiB per lane, so more lanes than the memory holds would raise it.
bool pinDigestWithinBounds(const PinDigestCosts& costs) {
  return costs.memoryKiB <= PinDigest::kMaxMemoryKiB && costs.passes >= 1 &&
         costs.passes <= PinDigest::kMaxPasses && costs.lanes >= 1 &&
         costs.lanes * 8 <= costs.memoryKiB;
}

// The costs and values of an Argon2id digest in the exact form hash() writes
// (version 19, one lane, unpadded standard base64, numbers without leading
// zeros), within the bounds both libraries accept alike.
struct PinDigestArgon2Fields {
  unsigned long memoryKiB = 0;
  unsigned long passes = 0;
  QByteArray salt;
  QByteArray hash;
};

std::optional<unsigned long> pinDigestCanonicalNumber(QByteArrayView text) {
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok);
  if (!ok || QByteArray::number(value) != text) return std::nullopt;
  return static_cast<unsigned long>(value);
}

std::optional<QByteArray> pinDigestCanonicalBase64(const QByteArray& text) {
  const auto options = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
  const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
      text, options | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.toBase64(options) != text) return std::nullopt;
  return decoded.decoded;
}

std::optional<PinDigestArgon2Fields> pinDigestArgon2Fields(const QByteArray& stored) {
  static constexpr QByteArrayView kPrefix = "$argon2id$v=19$m=";
  if (!stored.startsWith(kPrefix)) return std::nullopt;
  const QList<QByteArray> parts = stored.mid(kPrefix.size()).split('$');
  if (parts.size() != 3) return std::nullopt;
  const QList<QByteArray> costs = parts[0].split(',');
  if (costs.size() != 3 || !costs[1].startsWith("t=") || costs[2] != "p=1") return std::nullopt;
  const std::optional<unsigned long> memory = pinDigestCanonicalNumber(costs[0]);
  const std::optional<unsigned long> passes =
      pinDigestCanonicalNumber(QByteArrayView(costs[1]).sliced(2));
  std::optional<QByteArray> salt = pinDigestCanonicalBase64(parts[1]);
  std::optional<QByteArray> hash = pinDigestCanonicalBase64(parts[2]);
  if (!memory || !passes || !salt || !hash) return std::nullopt;
  if (*memory < 8 || *memory > PinDigest::kMaxMemoryKiB || *passes < 1 ||
      *passes > PinDigest::kMaxPasses || salt->size() < 8 || salt->size() > 64 ||
      hash->size() < 16 || hash->size() > 64) {
    return std::nullopt;
  }
  return PinDigestArgon2Fields{*memory, *passes, std::move(*salt), std::move(*hash)};
}

bool pinDigestGcryptReady() {
  static const bool ready = [] {
    if (!gcry_check_version(nullptr)) return false;
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  return ready;
}

// Whether the PIN opens a digest of the form above, computed by libgcrypt.
// libsodium maps a fresh block for every check and gives it back at the end,
// so each of a sign-in's fifty checks first faults in all of its 4 MiB page
// by page, which costs several times the computation itself on a virtual
// machine; libgcrypt takes its block from the heap, which keeps it for the
// next check. Both compute the same Argon2id; anything libgcrypt declines
// (none when it cannot answer) is left to libsodium.
std::optional<bool> pinDigestArgon2Matches(const QByteArray& secret,
                                           const PinDigestArgon2Fields& fields) {
  if (!pinDigestGcryptReady()) return std::nullopt;
  const std::array<unsigned long, 4> params{static_cast<unsigned long>(fields.hash.size()),
                                            fields.passes, fields.memoryKiB, 1};
  gcry_kdf_hd_t opened = nullptr;
  if (gcry_kdf_open(&opened, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, params.data(),
                    static_cast<unsigned int>(params.size()), secret.constData(),
                    static_cast<size_t>(secret.size()), fields.salt.constData(),
                    static_cast<size_t>(fields.salt.size()), nullptr, 0, nullptr, 0) != 0) {
    return std::nullopt;
  }
  const std::unique_ptr<std::remove_pointer_t<gcry_kdf_hd_t>, void (*)(gcry_kdf_hd_t)> handle(
      opened, gcry_kdf_close);
  QByteArray computed(fields.hash.size(), '\0');
  std::optional<bool> same;
  if (gcry_kdf_compute(handle.get(), nullptr) == 0 &&
      gcry_kdf_final(handle.get(), static_cast<size_t>(computed.size()), computed.data()) == 0) {
    same = sodium_memcmp(computed.constData(), fields.hash.constData(),
                         static_cast<size_t>(computed.size())) == 0;
  }
  sodium_memzero(computed.data(), static_cast<size_t>(computed.size()));
  return same;
}

}  // namespace

QString PinDigest::hash(const QString& pin) {
  ensureSodium();
  const QByteArray secret = pin.toUtf8();
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), secret.constData(),
                            static_cast<unsigned long long>(secret.size()), kOpsLimit, kMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw StateError(QStringLiteral("Not enough memory to protect the PIN."));
  }
  return QString::fromLatin1(out.data());
}

PinDigest::Verification PinDigest::verify(const QString& pin, const QString& digest) {
  if (isLegacyDigest(digest)) {
    const QByteArray expected = digest.toLower().toLatin1();
    const QByteArray actual = legacySha256(pin).toLatin1();
    const bool same = sodium_memcmp(expected.constData(), actual.constData(), 64) == 0;
    return {same, same};
  }
  if (!isCheckable(digest)) return {.uncheckable = true};
  ensureSodium();
  const QByteArray stored = digest.toLatin1();
  const QByteArray secret = pin.toUtf8();
  std::optional<bool> fast;
  if (const std::optional<PinDigestArgon2Fields> fields = pinDigestArgon2Fields(stored)) {
    fast = pinDigestArgon2Matches(secret, *fields);
  }
  const bool same =
      fast ? *fast
           : crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                      static_cast<unsigned long long>(secret.size())) == 0;
  if (!same) return {};
  const bool stale = crypto_pwhash_str_needs_rehash(stored.constData(), kOpsLimit, kMemLimit) != 0;
  return {true, stale};
}

bool PinDigest::isFourDigitPin(const QString& pin) {
  if (pin.size() != 4) return false;
  for (const QChar c : pin) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

QString PinDigest::legacySha256(const QString& pin) {
  return QString::fromLatin1(
      QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool PinDigest::isLegacyDigest(const QString& digest) {
  // Checked by hand rather than with a shared pattern: sign-in verifies
  // digests on several threads at once.
  if (digest.size() != 64) return false;
  return std::all_of(digest.cbegin(), digest.cend(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
}

bool PinDigest::isArgon2Digest(const QString& digest) {
  return digest.startsWith(QLatin1String("$argon2id$")) && digest.size() < crypto_pwhash_STRBYTES;
}

bool PinDigest::isCheckable(const QString& digest) {
  if (isLegacyDigest(digest)) return true;
  if (!isArgon2Digest(digest)) return false;
  const std::optional<PinDigestCosts> costs = pinDigestCosts(digest.toLatin1());
  return costs && pinDigestWithinBounds(*costs);
}

}  // namespace velmorant
