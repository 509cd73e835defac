#include "core_domain/security/pin_digest.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <QByteArray>
#include <QByteArrayView>

#include <array>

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

TEST(PinDigest, DigestsMadeWithOtherCostsStillVerifyAndAskForARehash) {
  // Digests written before the costs were tuned (and any a peer made with
  // its own costs) must keep signing their operators in.
  struct Case {
    unsigned long long opsLimit;
    size_t memLimit;
  };
  testing::forEachCase<Case>(
      {{2, 16u * 1024u * 1024u}, {3, 1024u * 1024u}, {1, 8u * 1024u * 1024u}}, [](const Case& c) {
        ASSERT_GE(sodium_init(), 0);
        std::array<char, crypto_pwhash_STRBYTES> out{};
        ASSERT_EQ(crypto_pwhash_str_alg(out.data(), "2468", 4, c.opsLimit, c.memLimit,
                                        crypto_pwhash_ALG_ARGON2ID13),
                  0);
        const QString older = QString::fromLatin1(out.data());

        const auto ok = PinDigest::verify("2468", older);
        EXPECT_TRUE(ok.matches);
        EXPECT_TRUE(ok.needsRehash);
        const auto wrong = PinDigest::verify("2469", older);
        EXPECT_FALSE(wrong.matches);
        EXPECT_FALSE(wrong.needsRehash);  // only a match is re-hashed
      });
  // The replacement made with the current costs is settled.
  EXPECT_FALSE(PinDigest::verify("2468", PinDigest::hash("2468")).needsRehash);
}

// Every Argon2id text, in the form hash() writes or in any other libsodium
// reads, answers exactly as libsodium's own check does, for the right PIN and
// for a wrong one.
TEST(PinDigest, Argon2TextsAnswerAsLibsodiumDoes) {
  ASSERT_GE(sodium_init(), 0);
  std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
  randombytes_buf(salt.data(), salt.size());
  const auto base64 = [](const unsigned char* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
        .toBase64(QByteArray::OmitTrailingEquals);
  };
  // The text of a digest of "3579" with these costs and this hash length.
  const auto digestText = [&](unsigned long long passes, size_t memory, size_t hashLength) {
    QByteArray out(static_cast<qsizetype>(hashLength), '\0');
    EXPECT_EQ(crypto_pwhash(reinterpret_cast<unsigned char*>(out.data()), hashLength, "3579", 4,
                            salt.data(), passes, memory, crypto_pwhash_ALG_ARGON2ID13),
              0);
    return QByteArray("$argon2id$v=19$m=") + QByteArray::number(memory / 1024) + ",t=" +
           QByteArray::number(passes) + ",p=1$" + base64(salt.data(), salt.size()) + "$" +
           out.toBase64(QByteArray::OmitTrailingEquals);
  };
  const QByteArray usual = digestText(1, 4u * 1024u * 1024u, 32);
  QByteArray otherHashBits = usual;
  otherHashBits.back() = otherHashBits.back() == 'A' ? 'B' : 'A';
  QByteArray leadingZero = usual;
  leadingZero.replace("m=4096", "m=04096");
  QByteArray padded = usual + "=";
  QByteArray twoLanes = usual;
  twoLanes.replace("p=1", "p=2");
  QByteArray noVersion = usual;
  noVersion.replace("$v=19", "");

  struct Case {
    const char* name;
    QByteArray digest;
    bool opensWithRightPin;  // false: whatever libsodium says
  };
  testing::forEachCase<Case>(
      {{"usual", usual, true},
       {"longer hash", digestText(1, 4u * 1024u * 1024u, 48), true},
       {"shortest hash", digestText(2, 1024u * 1024u, 16), true},
       {"other hash bits", otherHashBits, false},
       {"leading zero", leadingZero, false},
       {"padded", padded, false},
       {"two lanes", twoLanes, false},
       {"no version", noVersion, false}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        for (const char* pin : {"3579", "3578"}) {
          const bool libsodium = crypto_pwhash_str_verify(c.digest.constData(), pin, 4) == 0;
          EXPECT_EQ(PinDigest::verify(QString::fromLatin1(pin), QString::fromLatin1(c.digest))
                        .matches,
                    libsodium)
              << pin;
          if (c.opensWithRightPin && QByteArrayView(pin) == "3579") {
            EXPECT_TRUE(libsodium);
          }
        }
      });
}

TEST(PinDigest, UnknownOrDamagedDigestsNeverMatch) {
  for (const QString& digest :
       {QString(), QString("1234"), QString("$argon2id$garbage"), QString("03ac67"),
        QString("$argon2i$v=19$m=4096,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA")}) {
    SCOPED_TRACE(digest.toStdString());
    const auto result = PinDigest::verify("1234", digest);
    EXPECT_FALSE(result.matches);
    EXPECT_FALSE(result.needsRehash);
    EXPECT_TRUE(result.uncheckable);
    EXPECT_FALSE(PinDigest::isCheckable(digest));
  }
}

// A digest's costs are its own: one naming more memory or passes than the
// bounds is never computed, however genuine, so a tampered row cannot hold
// a sign-in for hours or take a gigabyte. Up to the bounds, digests open.
TEST(PinDigest, DigestsBeyondTheCostBoundsAreNeverComputed) {
  ASSERT_GE(sodium_init(), 0);
  const auto genuine = [](unsigned long long passes, size_t memory) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    EXPECT_EQ(
        crypto_pwhash_str_alg(out.data(), "2468", 4, passes, memory, crypto_pwhash_ALG_ARGON2ID13),
        0);
    return QString::fromLatin1(out.data());
  };
  constexpr size_t kBoundMemory = PinDigest::kMaxMemoryKiB * 1024u;
  struct Case {
    const char* name;
    QString digest;
    bool checked;
  };
  testing::forEachCase<Case>(
      {{"at the bounds", genuine(PinDigest::kMaxPasses, kBoundMemory), true},
       {"one pass more", genuine(PinDigest::kMaxPasses + 1, 8u * 1024u), false},
       {"one KiB more", genuine(1, kBoundMemory + 1024u), false}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // libsodium itself would open each of them.
        const QByteArray stored = c.digest.toLatin1();
        EXPECT_EQ(crypto_pwhash_str_verify(stored.constData(), "2468", 4), 0);
        const auto result = PinDigest::verify("2468", c.digest);
        EXPECT_EQ(result.matches, c.checked);
        EXPECT_EQ(result.needsRehash, c.checked);
        EXPECT_EQ(result.uncheckable, !c.checked);
        EXPECT_EQ(PinDigest::isCheckable(c.digest), c.checked);
      });

  // Texts whose check would take hours or gigabytes answer at once. (Were
  // one computed, this test would not finish.)
  const QString tail = QStringLiteral("$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaA");
  for (const QString& costs :
       {QStringLiteral("$argon2id$v=19$m=4096,t=1000000,p=1"),
        QStringLiteral("$argon2id$v=19$m=4096,t=4294967295,p=1"),
        QStringLiteral("$argon2id$v=19$m=1048576,t=1,p=1"),
        QStringLiteral("$argon2id$v=19$m=4096,t=99999999999999999999999999,p=1"),
        QStringLiteral("$argon2id$v=19$m=0000016385,t=1,p=1"),
        QStringLiteral("$argon2id$m=1048576,t=3,p=1"),
        QStringLiteral("$argon2id$v=19$m=4096,t=1,p=4096"),
        QStringLiteral("$argon2id$v=19$m=4096,t=0,p=1"),
        QStringLiteral("$argon2id$v=19$m=4096,t=1,p=0"),
        QStringLiteral("$argon2id$v=19$m=4096,t=1"),
        QStringLiteral("$argon2id$v=19$m=-4096,t=1,p=1")}) {
    SCOPED_TRACE(costs.toStdString());
    const auto result = PinDigest::verify("2468", costs + tail);
    EXPECT_FALSE(result.matches);
    EXPECT_TRUE(result.uncheckable);
    EXPECT_FALSE(PinDigest::isCheckable(costs + tail));
  }
  // Leading zeros read as libsodium reads them: within the bounds.
  EXPECT_TRUE(PinDigest::isCheckable(QStringLiteral("$argon2id$v=19$m=016384,t=04,p=01") + tail));
}

}  // namespace
}  // namespace velmorant
