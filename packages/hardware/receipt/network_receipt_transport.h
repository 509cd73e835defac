#pragma once

#include "hardware/receipt/receipt_transport.h"

#include <chrono>

namespace velmorant {

// A receipt printer on the network taking raw ESC/POS bytes over TCP (port
// 9100 on most printers). Each job opens its own connection, writes every
// byte, and closes it; the job name is not sent.
class NetworkReceiptTransport final : public ReceiptTransport {
 public:
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{3000};

  // `connectTimeout` bounds the connection and each later wait for the
  // printer to take more bytes, so a printer that stops answering can never
  // hold up the counter.
  NetworkReceiptTransport(QString host, int port,
                          std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout);

  const QString& host() const { return m_host; }
  int port() const { return m_port; }
  std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }

  // Completes with `printed` once every byte is handed over and the
  // connection is closed; fails with a ReceiptTransportError ("... timed
  // out ...", "... Connection refused", ...) otherwise.
  QCoro::Task<ReceiptDelivery> send(QByteArray bytes, QString jobName) override;

 private:
  QString m_host;
  int m_port;
  std::chrono::milliseconds m_connectTimeout;
};

}  // namespace velmorant
