#pragma once

#include <QString>

#include <memory>

namespace velmorant {

// Protects a secret (the device sync token) while it rests in the database.
// `protect` returns a text with a prefix naming its form; `unprotect` gives
// the secret back, and hands a text without a known prefix back unchanged
// (values stored before protection existed).
class SecretProtector {
 public:
  virtual ~SecretProtector() = default;
  virtual QString protect(const QString& secret) const = 0;
  virtual QString unprotect(const QString& stored) const = 0;
};

// libsodium secretbox under a random key kept in a file readable only by the
// user; the stored form is "sbox1:" followed by base64url(nonce + box).
class FileKeySecretProtector final : public SecretProtector {
 public:
  static constexpr const char* kPrefix = "sbox1:";
  explicit FileKeySecretProtector(QString keyFilePath);
  QString protect(const QString& secret) const override;
  QString unprotect(const QString& stored) const override;

 private:
  QByteArray key() const;  // loads, or creates on first use
  QString m_keyFilePath;
  mutable QByteArray m_key;
};

#ifdef Q_OS_WIN
// Windows per-user data protection; the stored form is "dpapi1:" + base64.
class DpapiSecretProtector final : public SecretProtector {
 public:
  static constexpr const char* kPrefix = "dpapi1:";
  QString protect(const QString& secret) const override;
  QString unprotect(const QString& stored) const override;
};
#endif

// The protector of this platform: per-user data protection on Windows, the
// key file `secret.key` in the given data folder elsewhere.
std::unique_ptr<SecretProtector> makePlatformSecretProtector(const QString& dataDirectory);

}  // namespace velmorant
