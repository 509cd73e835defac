/*
 * Computes the SHA-256 of a file as hex text, feeding it to OpenSSL block by block so that memory
 * use doesn't grow with the file's size.
 */
#include "data_local/store/file_digest.h"

#include "core_domain/errors.h"

#include <openssl/evp.h>
#include <QFile>

#include <array>
#include <memory>
#include <vector>

namespace velmorant {

namespace {

[[noreturn]] void failToRead(const QString& path, const QString& reason) {
  throw StateError(QStringLiteral("Could not read the file ") + path + QStringLiteral(": ") +
                   reason);
}

// Lets unique_ptr release the OpenSSL context on every way out, including the throws.
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

QString sha256HexOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) failToRead(path, file.errorString());
  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    failToRead(path, QStringLiteral("the digest could not be started"));
  }
  constexpr qint64 kBlockBytes = 1 << 20;
  std::vector<char> block(static_cast<std::size_t>(kBlockBytes));
  for (;;) {
    const qint64 read = file.read(block.data(), kBlockBytes);
    // A negative count is a read error and zero is the end. A file of 2,500,000 bytes can arrive
    // as 1,048,576, 1,048,576 and 402,848, then 0.
    if (read < 0) failToRead(path, file.errorString());
    if (read == 0) break;
    EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(read));
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  // Only the first `length` bytes of the buffer are digest: 32 for SHA-256, giving 64 lowercase
  // hex digits.
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(length))
          .toHex());
}

}  // namespace velmorant
