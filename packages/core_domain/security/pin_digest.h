#pragma once

#include <QString>

namespace velmorant {

// The stored form of a staff PIN. New digests are Argon2id texts made by
// libsodium ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"): self-describing,
// with their own random salt and costs. Older data holds an unsalted
// SHA-256 digest of the PIN (64 lower-case hex characters); it still
// verifies, and the result says it should be replaced by a new digest.
class PinDigest {
 public:
  struct Verification {
    bool matches = false;
    // True when the digest matched but is in the legacy form or was made with
    // other costs than the current ones: store hash(pin) in its place.
    bool needsRehash = false;
  };

  static QString hash(const QString& pin);
  static Verification verify(const QString& pin, const QString& digest);

  // The legacy form: SHA-256 over the PIN's UTF-8 bytes, 64 lower-case hex.
  static QString legacySha256(const QString& pin);
  static bool isLegacyDigest(const QString& digest);
  static bool isArgon2Digest(const QString& digest);
};

}  // namespace velmorant
