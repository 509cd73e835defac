/*
 * Sets up a text field for scanned codes: Return passes the text on as it stands, and a flag lets
 * the first show, but no later one, take the focus.
 */
#include "design_system/components/barcode_input.h"

namespace velmorant {

BarcodeInput::BarcodeInput(QWidget* parent) : AppTextField(parent) {
  setObjectName(QStringLiteral("barcodeInput"));
  setLabel(QStringLiteral("Scan barcode"));
  setHint(QStringLiteral("Scan barcode or enter SKU"));
  setLeadingIcon(QStringLiteral("barcode_scanner"));
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (isEnabled()) Q_EMIT submitted(text());
  });
}

void BarcodeInput::showEvent(QShowEvent* event) {
  AppTextField::showEvent(event);
  if (!m_focusedOnce) {
    m_focusedOnce = true;
    setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace velmorant
