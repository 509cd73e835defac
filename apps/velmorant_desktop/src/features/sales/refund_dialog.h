#pragma once

#include "core_domain/sales/sale.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class ElidedLabel;

// "Reverse receipt": asks to confirm the reversal of one receipt for its
// total. "Cancel" (keyed "refund-cancel-action") is the focused default, so
// a stray Enter keeps the receipt; "Reverse receipt" (filled, keyed
// "refund-confirm-action") confirms. Window-modal, not closed by a click
// outside; it reads the sale's total only and changes nothing.
class RefundDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "refund-dialog";

  explicit RefundDialog(const Sale& sale, QWidget* parent = nullptr);

  // The question for a sale ("Reverse this receipt for GHS 25.00?").
  static QString questionFor(const Sale& sale);

  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* confirmButton() const { return m_confirm; }
  AppCompactDialogContent* content() const { return m_content; }
  ElidedLabel* question() const { return m_question; }
  // True once "Cancel" was pressed.
  bool cancelled() const { return m_cancelled; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* m_cancel = nullptr;
  QPushButton* m_confirm = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  ElidedLabel* m_question = nullptr;
  bool m_cancelled = false;
};

// Opens the refund dialog over `parent` for `sale`: true when the user
// confirmed, false when the user pressed "Cancel", none when the dialog was
// closed any other way (Escape, the window's close).
QCoro::Task<std::optional<bool>> showRefundDialog(QWidget* parent, Sale sale);

}  // namespace velmorant
