/*
 * Turns secrets into prefixed text that can be stored, and back again. On Windows the system's
 * DPAPI does the sealing; elsewhere libsodium's secretbox does, under a random key kept in a file
 * and cached in the object after first use. In both forms, text without the class's prefix passes
 * through unprotect() unchanged, and failures surface as StateError.
 */
#include "core_domain/security/secret_protector.h"

#include "core_domain/errors.h"
#include "core_domain/security/sodium_start.h"
#include "core_domain/whole_file.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#ifdef Q_OS_WIN
#include <dpapi.h>
#include <windows.h>
#endif

namespace velmorant {

namespace {

constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

[[noreturn]] void unreadable() {
  throw StateError(QStringLiteral("A protected value could not be read on this device."));
}

}  // namespace

FileKeySecretProtector::FileKeySecretProtector(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath)) {}

// Loads the key on first use, or makes one when the file is missing. Values sealed under a lost
// key file stay unreadable, since the fresh key cannot open them.
QByteArray FileKeySecretProtector::key() const {
  if (!m_key.isEmpty()) return m_key;
  ensureSodium();
  QFile existing(m_keyFilePath);
  if (existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly)) unreadable();
    QByteArray stored = existing.readAll();
    // A key of the wrong length is refused, not replaced: overwriting the file would end any
    // chance of reading values sealed earlier.
    if (stored.size() != crypto_secretbox_KEYBYTES) unreadable();
    m_key = stored;
    return m_key;
  }
  QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
  crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
  if (saveWholeFile(m_keyFilePath, fresh,
                    {.createFolder = true,
                     .permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner})) {
    throw StateError(
        QStringLiteral("The key that protects stored secrets could not be written to ") +
        m_keyFilePath);
  }
  // Cached only once the file is written, so no secret is sealed under a key that would vanish
  // with the process.
  m_key = fresh;
  return m_key;
}

QString FileKeySecretProtector::protect(const QString& secret) const {
  const QByteArray k = key();
  const QByteArray clear = secret.toUtf8();
  // Layout is nonce, MAC, ciphertext: a 4-byte secret takes 24 + 16 + 4 = 44 bytes, which become
  // 59 unpadded base64 characters after the prefix.
  QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(),
                 Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // The nonce must differ for each value under the same key; being random, it also makes equal
  // secrets give different texts.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(clear.constData()),
                        static_cast<unsigned long long>(clear.size()), nonce,
                        reinterpret_cast<const unsigned char*>(k.constData()));
  return QLatin1String(kPrefix) + QString::fromLatin1(out.toBase64(kBase64Options));
}

QString FileKeySecretProtector::unprotect(const QString& stored) const {
  if (!stored.startsWith(QLatin1String(kPrefix))) return stored;
  const auto decoded =
      QByteArray::fromBase64Encoding(stored.mid(int(qstrlen(kPrefix))).toLatin1(),
                                     kBase64Options | QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray& box = decoded.decoded;
  // The length check keeps the subtraction that sizes the clear buffer from going negative;
  // exactly 40 bytes is valid and yields an empty secret.
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
      box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    unreadable();
  }
  const QByteArray k = key();
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  QByteArray clear(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES,
                   Qt::Uninitialized);
  // The MAC is checked before decrypting, so a changed text or another key fails here instead of
  // returning garbage.
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
          static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
          reinterpret_cast<const unsigned char*>(k.constData())) != 0) {
    unreadable();
  }
  return QString::fromUtf8(clear);
}

#ifdef Q_OS_WIN
QString DpapiSecretProtector::protect(const QString& secret) const {
  QByteArray clear = secret.toUtf8();
  DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(clear.data())};
  DATA_BLOB out{};
  // The flag makes the call fail where it would otherwise show a prompt.
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw StateError(QStringLiteral("The secret could not be protected on this device."));
  }
  // DPAPI allocates the output, so it is copied before LocalFree releases it.
  const QByteArray blob(reinterpret_cast<const char*>(out.pbData),
                        static_cast<qsizetype>(out.cbData));
  LocalFree(out.pbData);
  return QLatin1String(kPrefix) + QString::fromLatin1(blob.toBase64());
}

QString DpapiSecretProtector::unprotect(const QString& stored) const {
  if (!stored.startsWith(QLatin1String(kPrefix))) return stored;
  QByteArray blob = QByteArray::fromBase64(stored.mid(int(qstrlen(kPrefix))).toLatin1());
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    unreadable();
  const QByteArray clear(reinterpret_cast<const char*>(out.pbData),
                         static_cast<qsizetype>(out.cbData));
  LocalFree(out.pbData);
  return QString::fromUtf8(clear);
}
#endif

// The directory matters only off Windows, where the key file must stay with the data it protects.
std::unique_ptr<SecretProtector> makePlatformSecretProtector(const QString& dataDirectory) {
#ifdef Q_OS_WIN
  Q_UNUSED(dataDirectory);
  return std::make_unique<DpapiSecretProtector>();
#else
  return std::make_unique<FileKeySecretProtector>(
      QDir(dataDirectory).filePath(QStringLiteral("secret.key")));
#endif
}

}  // namespace velmorant
