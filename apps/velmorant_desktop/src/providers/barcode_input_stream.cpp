/*
 * Relays each scanned code as a Qt signal until a one-way flag, raised before closed() is emitted,
 * stops it.
 */
#include "providers/barcode_input_stream.h"

namespace velmorant {

BarcodeInputStream::BarcodeInputStream(QObject* parent) : QObject(parent) {}

void BarcodeInputStream::push(const QString& code) {
  if (m_closed) return;
  Q_EMIT scanned(code);
}

void BarcodeInputStream::dispose() {
  if (m_closed) return;
  m_closed = true;
  Q_EMIT closed();
}

}  // namespace velmorant
