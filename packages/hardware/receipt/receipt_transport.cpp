#include "hardware/receipt/receipt_transport.h"

#include "core_domain/security/owner_only_files.h"
#include "core_domain/text_utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace velmorant {

namespace {

bool isSafeJobNameChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
         u == u'_' || u == u'.' || u == u'-';
}

}  // namespace

QString receiptDeliveryName(ReceiptDelivery delivery) {
  return delivery == ReceiptDelivery::printed ? QStringLiteral("printed")
                                              : QStringLiteral("archived");
}

ReceiptTransportError::ReceiptTransportError(const QString& message)
    : VelmorantError(message, message) {}

QString safeReceiptJobName(const QString& jobName) {
  QString safe = trimText(jobName);
  for (QChar& c : safe) {
    if (!isSafeJobNameChar(c)) c = u'_';
  }
  return safe.isEmpty() ? QStringLiteral("receipt") : safe;
}

QString receiptArchiveFileName(const QString& jobName) {
  constexpr qsizetype kLongestName = 114;
  constexpr qsizetype kKeptEachSide = 48;
  QString name = safeReceiptJobName(jobName);
  if (name.size() > kLongestName) {
    const QByteArray digest =
        QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Sha256).toHex().left(16);
    name = name.left(kKeptEachSide) + QLatin1Char('_') + QString::fromLatin1(digest) +
           QLatin1Char('_') + name.right(kKeptEachSide);
  }
  return name + QStringLiteral(".bin");
}

FileReceiptTransport::FileReceiptTransport(QString directory) : m_directory(std::move(directory)) {}

QString FileReceiptTransport::archivePathFor(const QString& jobName) const {
  return QDir(m_directory).filePath(receiptArchiveFileName(jobName));
}

QCoro::Task<ReceiptDelivery> FileReceiptTransport::send(QByteArray bytes, QString jobName) {
  // Receipts name customers and amounts: the archive is the user's alone.
  if (!makeOwnerOnlyFolder(m_directory)) {
    throw ReceiptTransportError(QStringLiteral("Receipt folder %1 could not be created")
                                    .arg(QDir::toNativeSeparators(m_directory)));
  }
  const QString path = archivePathFor(jobName);
  const auto failed = [&path](const QString& reason) {
    return ReceiptTransportError(QStringLiteral("Receipt archive file %1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(path), reason));
  };
  // Written beside the target and renamed over it, so a reader never sees
  // half a receipt and a failed write leaves the earlier file as it was. The
  // bytes are flushed to the system, not forced to the disk: the archive is
  // a copy of a sale the database already holds, and waiting for the disk
  // on every receipt would hold up the counter on a busy machine.
  QTemporaryFile part(path + QStringLiteral(".XXXXXX.part"));
  if (!part.open()) throw failed(part.errorString());
  part.setPermissions(kOwnerOnlyFilePermissions);
  if (part.write(bytes) != bytes.size() || !part.flush()) throw failed(part.errorString());
  part.close();
  std::error_code renameError;
  std::filesystem::rename(std::filesystem::path(part.fileName().toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), renameError);
  if (renameError) throw failed(QString::fromStdString(renameError.message()));
  part.setAutoRemove(false);  // it is the archive file now
  co_return ReceiptDelivery::archived;
}

}  // namespace velmorant
