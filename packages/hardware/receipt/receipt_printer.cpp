/*
 * Turns receipt text into ESC/POS bytes and sends them under a name built from the job id. One
 * printer uses a single transport; the other sends to an archive first, then to the network, and
 * returns the network's delivery.
 */
#include "hardware/receipt/receipt_printer.h"

namespace velmorant {

namespace {
QString jobNameFor(const QString& jobId) { return QStringLiteral("receipt_") + jobId; }
}  // namespace

EscPosReceiptPrinter::EscPosReceiptPrinter(std::shared_ptr<ReceiptTransport> transport,
                                           EscPosReceiptOptions options)
    : m_transport(std::move(transport)), m_options(std::move(options)) {}

QCoro::Task<ReceiptDelivery> EscPosReceiptPrinter::printReceipt(QString jobId, QString text) {
  // Held here so the transport lives until its send has finished.
  const std::shared_ptr<ReceiptTransport> transport = m_transport;
  co_return co_await transport->send(buildEscPosReceiptBytes(text, m_options), jobNameFor(jobId));
}

ArchivingReceiptPrinter::ArchivingReceiptPrinter(std::shared_ptr<ReceiptTransport> archive,
                                                 std::shared_ptr<ReceiptTransport> network,
                                                 EscPosReceiptOptions options)
    : m_archive(std::move(archive)), m_network(std::move(network)), m_options(std::move(options)) {}

QCoro::Task<ReceiptDelivery> ArchivingReceiptPrinter::printReceipt(QString jobId, QString text) {
  // Local copies keep both transports alive across the waits, even if the printer is destroyed
  // meanwhile.
  const std::shared_ptr<ReceiptTransport> archive = m_archive;
  const std::shared_ptr<ReceiptTransport> network = m_network;
  const QByteArray bytes = buildEscPosReceiptBytes(text, m_options);
  const QString jobName = jobNameFor(jobId);
  // An exception from the archive ends the job here, before anything goes to the network; the
  // archive's own delivery value is dropped.
  co_await archive->send(bytes, jobName + QStringLiteral("_archive"));
  co_return co_await network->send(bytes, jobName);
}

}  // namespace velmorant
