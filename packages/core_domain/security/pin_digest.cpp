#include "core_domain/security/pin_digest.h"

#include "core_domain/errors.h"
#include "core_domain/security/sodium_start.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <algorithm>
#include <array>

namespace velmorant {

namespace {

// A sign-in checks the PIN against every active operator's digest, each
// with its own salt, so one check must stay cheap: one pass over 4 MiB takes
// about 1.3 ms on a current desktop processor, which keeps an attempt over
// 50 operators near 65 ms, while every guess still costs an attacker a 4 MiB
// memory-hard computation per digest. Digests made with other costs still
// verify and ask for a rehash.
constexpr unsigned long long kOpsLimit = 1;
constexpr size_t kMemLimit = 4u * 1024u * 1024u;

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
  if (!isArgon2Digest(digest)) return {};
  ensureSodium();
  const QByteArray stored = digest.toLatin1();
  const QByteArray secret = pin.toUtf8();
  const bool same = crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                             static_cast<unsigned long long>(secret.size())) == 0;
  if (!same) return {};
  const bool stale = crypto_pwhash_str_needs_rehash(stored.constData(), kOpsLimit, kMemLimit) != 0;
  return {true, stale};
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

}  // namespace velmorant
