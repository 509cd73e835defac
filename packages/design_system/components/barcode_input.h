#pragma once

#include "design_system/widgets/app_text_field.h"

namespace velmorant {

// The scan field a keyboard-wedge scanner types into: labelled "Scan
// barcode" with the hint "Scan barcode or enter SKU" and a scanner icon. It
// takes the focus when it is first shown; Enter emits `submitted` with the
// field's text. While disabled it ignores typing and Enter.
class BarcodeInput : public AppTextField {
  Q_OBJECT

 public:
  explicit BarcodeInput(QWidget* parent = nullptr);

 Q_SIGNALS:
  void submitted(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool m_focusedOnce = false;
};

}  // namespace velmorant
