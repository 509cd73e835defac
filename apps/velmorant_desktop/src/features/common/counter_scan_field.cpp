/*
 * Keeps the scan text in m_text while inputs come and go: an attached input is filled from it and
 * then copies its edits back.
 */
#include "features/common/counter_scan_field.h"

namespace velmorant {

CounterScanField::CounterScanField(QObject* parent) : QObject(parent) {}

void CounterScanField::attach(QLineEdit* input) {
  // An earlier input that is still alive must no longer write into m_text.
  if (m_input) disconnect(m_input, nullptr, this, nullptr);
  m_input = input;
  if (input == nullptr) return;
  input->setText(m_text);
  connect(input, &QLineEdit::textChanged, this, [this](const QString& text) { m_text = text; });
}

QString CounterScanField::text() const { return m_input ? m_input->text() : m_text; }

void CounterScanField::clear() {
  m_text.clear();
  if (m_input) m_input->clear();
}

bool CounterScanField::hasFocus() const { return m_input && m_input->hasFocus(); }

void CounterScanField::requestFocus() {
  if (m_input && m_input->isVisible()) m_input->setFocus(Qt::OtherFocusReason);
}

}  // namespace velmorant
