#include "core_domain/security/pin_digest.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

TEST(PinDigest, NewDigestsAreSaltedArgon2TextsThatVerify) {
  const QString first = PinDigest::hash("1234");
  const QString second = PinDigest::hash("1234");
  EXPECT_TRUE(first.startsWith("$argon2id$"));
  EXPECT_NE(first, second);  // own salt each time
  EXPECT_FALSE(first.contains("1234"));

  const auto ok = PinDigest::verify("1234", first);
  EXPECT_TRUE(ok.matches);
  EXPECT_FALSE(ok.needsRehash);
  EXPECT_FALSE(PinDigest::verify("1235", first).matches);
  EXPECT_FALSE(PinDigest::verify("", first).matches);
}

TEST(PinDigest, LegacySha256DigestsVerifyAndAskForARehash) {
  // SHA-256 of "1234".
  const QString legacy = "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4";
  EXPECT_EQ(PinDigest::legacySha256("1234"), legacy);
  EXPECT_TRUE(PinDigest::isLegacyDigest(legacy));

  const auto ok = PinDigest::verify("1234", legacy);
  EXPECT_TRUE(ok.matches);
  EXPECT_TRUE(ok.needsRehash);
  EXPECT_TRUE(PinDigest::verify("1234", legacy.toUpper()).matches);
  EXPECT_FALSE(PinDigest::verify("4321", legacy).matches);
}

TEST(PinDigest, UnknownOrDamagedDigestsNeverMatch) {
  for (const QString& digest :
       {QString(), QString("1234"), QString("$argon2id$garbage"), QString("03ac67")}) {
    SCOPED_TRACE(digest.toStdString());
    const auto result = PinDigest::verify("1234", digest);
    EXPECT_FALSE(result.matches);
    EXPECT_FALSE(result.needsRehash);
  }
}

}  // namespace
}  // namespace velmorant
