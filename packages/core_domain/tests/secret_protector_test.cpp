/*
 * Checks that a protected secret can be read back by another protector using the same key file,
 * and is refused when altered or opened with a different key. Values without the protected prefix
 * pass through as they are. Each test has its own temporary folder, so tests share no key files.
 */
#include "core_domain/security/secret_protector.h"
#include "core_domain/errors.h"

#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace velmorant {
namespace {

TEST(SecretProtector, ProtectsWithAKeyFileOnlyTheUserCanRead) {
  testing::TempDataDir dir;
  auto protector = makePlatformSecretProtector(dir.path());
  const QString token = "dev-token-Ünïcode-123";
  const QString stored = protector->protect(token);
  EXPECT_TRUE(stored.startsWith("sbox1:"));
  EXPECT_FALSE(stored.contains("dev-token"));
  EXPECT_NE(stored, protector->protect(token));  // fresh nonce each time
  EXPECT_EQ(protector->unprotect(stored), token);

  const QFileInfo keyFile(dir.filePath("secret.key"));
  ASSERT_TRUE(keyFile.exists());
  // Masks out the group and other read bits, both of which must be clear; the remaining permission
  // bits are not examined.
  EXPECT_EQ(keyFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());

  // A second protector on the same folder (a restart) reads it back.
  EXPECT_EQ(makePlatformSecretProtector(dir.path())->unprotect(stored), token);
}

TEST(SecretProtector, HandsOlderUnprotectedValuesBackUnchanged) {
  testing::TempDataDir dir;
  FileKeySecretProtector protector(dir.filePath("secret.key"));
  // None of these, the empty string included, starts with "sbox1:", the prefix that protect
  // writes.
  for (const QString& legacy : {QString("plain-token"), QString(), QString("dpapi-ish")}) {
    EXPECT_EQ(protector.unprotect(legacy), legacy);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("secret.key")));  // nothing to decrypt, no key made
}

TEST(SecretProtector, RefusesATamperedValueOrAnotherKey) {
  testing::TempDataDir dir;
  FileKeySecretProtector protector(dir.filePath("a.key"));
  QString stored = protector.protect("token");
  QString tampered = stored;
  // Always changes the character: 'A' becomes 'B', anything else becomes 'A'.
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == QLatin1Char('A') ? 'B' : 'A';
  EXPECT_THROW(protector.unprotect(tampered), StateError);
  EXPECT_THROW(FileKeySecretProtector(dir.filePath("b.key")).unprotect(stored), StateError);
  // The prefix marks this as protected, so unreadable content is an error and is not handed back
  // unchanged.
  EXPECT_THROW(protector.unprotect("sbox1:%%%"), StateError);
}

}  // namespace
}  // namespace velmorant
