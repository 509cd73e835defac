#pragma once

#include <QString>

namespace velmorant {

// The stored form of a staff PIN. New digests are Argon2id texts made by
// libsodium ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"): self-describing,
// with their own random salt and costs. Older data holds an unsalted
// SHA-256 digest of the PIN (64 lower-case hex characters); it still
// verifies, and the result says it should be replaced by a new digest.
//
// A stored digest names its own costs, and a sign-in checks every active
// operator's digest on every attempt, so a digest is computed only when its
// costs lie within fixed bounds: four times the memory and the passes this
// program writes (room for a later raise). Any other digest, whether from a
// tampered file, a foreign copy or in a form this program does not read, is
// never computed and never opens.
class PinDigest {
 public:
  struct Verification {
    bool matches = false;
    // True when the digest matched but is in the legacy form or was made with
    // other costs than the current ones: store hash(pin) in its place.
    bool needsRehash = false;
    // The digest was not computed (see isCheckable): it never opens, and its
    // account needs a new PIN.
    bool uncheckable = false;
  };

  // The largest costs a digest may name and still be computed.
  static constexpr unsigned long kMaxMemoryKiB = 16u * 1024u;
  static constexpr unsigned long kMaxPasses = 4;

  // The one form of an operator PIN: exactly four ASCII digits.
  static bool isFourDigitPin(const QString& pin);

  static QString hash(const QString& pin);
  static Verification verify(const QString& pin, const QString& digest);

  // The legacy form: SHA-256 over the PIN's UTF-8 bytes, 64 lower-case hex.
  static QString legacySha256(const QString& pin);
  static bool isLegacyDigest(const QString& digest);
  static bool isArgon2Digest(const QString& digest);
  // Whether verify() computes the digest at all: the legacy form, or an
  // Argon2id text whose memory and passes lie within the bounds above.
  static bool isCheckable(const QString& digest);
};

}  // namespace velmorant
