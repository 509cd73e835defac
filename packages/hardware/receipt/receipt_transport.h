#pragma once

#include "core_domain/errors.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace velmorant {

// Where the bytes of a receipt ended up: on a printer, or only in the local
// receipt archive (nothing came out of any printer).
enum class ReceiptDelivery { printed, archived };

// The value name: "printed" or "archived".
QString receiptDeliveryName(ReceiptDelivery delivery);

// A receipt that could not be delivered: the archive file could not be
// written, or the printer could not be reached or stopped taking data. The
// message names the file or the printer and the system's reason.
class ReceiptTransportError : public VelmorantError {
 public:
  explicit ReceiptTransportError(const QString& message);
};

// One way of getting receipt bytes somewhere. `send` either completes with
// where the bytes went or fails with a ReceiptTransportError; the transport
// must outlive the task it returns.
class ReceiptTransport {
 public:
  virtual ~ReceiptTransport() = default;
  virtual QCoro::Task<ReceiptDelivery> send(QByteArray bytes, QString jobName) = 0;
};

// The job name as a file name: trimmed, every character other than A-Z, a-z,
// 0-9, "_", "." and "-" replaced by "_", "receipt" when nothing is left.
QString safeReceiptJobName(const QString& jobName);

// The file name of a job in the receipt archive: the safe job name and
// ".bin". A safe name longer than 114 characters (refund ids carry the whole
// sale id, and file systems and Windows paths have their limits) keeps its
// first and last 48 characters around 16 hex digits of its SHA-256, so
// every job still has a file of its own and the name stays readable.
QString receiptArchiveFileName(const QString& jobName);

// The local receipt archive: each job becomes its archive file name in the
// archive folder, holding exactly the bytes sent; a later job of the same
// name replaces the file. The folder is created when missing; a folder it
// creates and every file are readable by the user only (Linux, macOS).
class FileReceiptTransport final : public ReceiptTransport {
 public:
  explicit FileReceiptTransport(QString directory);

  const QString& directory() const { return m_directory; }
  // The file a job of this name is written to.
  QString archivePathFor(const QString& jobName) const;

  // Completes with `archived`.
  QCoro::Task<ReceiptDelivery> send(QByteArray bytes, QString jobName) override;

 private:
  QString m_directory;
};

}  // namespace velmorant
