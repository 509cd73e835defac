#pragma once

#include "hardware/receipt/esc_pos_receipt.h"
#include "hardware/receipt/receipt_transport.h"

#include <memory>

namespace velmorant {

// Prints receipt texts. `printReceipt` completes with where the receipt went
// (`printed` only when its bytes reached a printer; `archived` when they were
// only written to the local archive) or fails with the transport's error.
// The printer must outlive the task it returns.
class ReceiptPrinter {
 public:
  virtual ~ReceiptPrinter() = default;
  virtual QCoro::Task<ReceiptDelivery> printReceipt(QString jobId, QString text) = 0;
};

// Sends each receipt through one transport as the job "receipt_<job id>".
class EscPosReceiptPrinter final : public ReceiptPrinter {
 public:
  EscPosReceiptPrinter(std::shared_ptr<ReceiptTransport> transport, EscPosReceiptOptions options);

  const EscPosReceiptOptions& options() const { return m_options; }
  const std::shared_ptr<ReceiptTransport>& transport() const { return m_transport; }

  // Where the transport delivered: `archived` for the archive, `printed`
  // for a network printer.
  QCoro::Task<ReceiptDelivery> printReceipt(QString jobId, QString text) override;

 private:
  std::shared_ptr<ReceiptTransport> m_transport;
  EscPosReceiptOptions m_options;
};

// Keeps a copy of every receipt in the archive, then prints it on the
// network printer. The archive file ("receipt_<job id>_archive.bin") is
// written first and stays when the printer then fails; the print fails with
// the printer's error. A failed archive write fails the print before the
// printer is tried.
class ArchivingReceiptPrinter final : public ReceiptPrinter {
 public:
  ArchivingReceiptPrinter(std::shared_ptr<ReceiptTransport> archive,
                          std::shared_ptr<ReceiptTransport> network, EscPosReceiptOptions options);

  const EscPosReceiptOptions& options() const { return m_options; }
  const std::shared_ptr<ReceiptTransport>& archive() const { return m_archive; }
  const std::shared_ptr<ReceiptTransport>& network() const { return m_network; }

  // Where the network transport delivered (`printed` for a printer).
  QCoro::Task<ReceiptDelivery> printReceipt(QString jobId, QString text) override;

 private:
  std::shared_ptr<ReceiptTransport> m_archive;
  std::shared_ptr<ReceiptTransport> m_network;
  EscPosReceiptOptions m_options;
};

}  // namespace velmorant
