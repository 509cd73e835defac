/*
 * Asks for confirmation before a receipt is reversed, and reports the answer to a coroutine. The
 * dialog performs no refund itself; it records how it was closed, and the function that shows it
 * turns that into yes, no or no answer. Cancelling by the button is kept apart from other ways of
 * closing by a flag, which is read before the dialog is scheduled for deletion.
 */
#include "features/sales/refund_dialog.h"

#include "features/common/dialog_card.h"
#include "features/common/counter_dialog_kit.h"

#include "common/money_formatters.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace velmorant {

QString RefundDialog::questionFor(const Sale& sale) {
  return QStringLiteral("Reverse this receipt for GHS ") + moneyAmountText(sale.totalAmount) +
         QLatin1Char('?');
}

RefundDialog::RefundDialog(const Sale& sale, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Reverse receipt"));
  setModal(true);
  setWindowModality(Qt::WindowModal);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  m_question = new ElidedLabel(questionFor(sale), AppTypography::style(TypeRole::bodyLarge));
  m_question->setObjectName(QStringLiteral("refund-question"));
  m_question->setMaxLines(0);
  column->addWidget(m_question);
  auto* note = new ElidedLabel(
      QStringLiteral("The refund stays offline-first and will be queued for sync later."),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  note->setObjectName(QStringLiteral("refund-note"));
  note->setMaxLines(0);
  column->addWidget(note);
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 440;
  limits.minHeight = 64;
  limits.maxHeight = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("refund-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::text, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("refund-cancel-action"));
  m_confirm =
      makeButton(ButtonVariant::filled, QStringLiteral("Reverse receipt"), QStringLiteral("replay"));
  m_confirm->setObjectName(QStringLiteral("refund-confirm-action"));
  // Cancel is the default button, so a stray Enter does not reverse the receipt.
  m_cancel->setDefault(true);
  layOutDialogCard(this, QStringLiteral("Reverse receipt"),
                   QStringLiteral("Confirm the reversal before the local refund transaction is "
                                  "created."),
                   QStringLiteral("replay"), m_content, {m_cancel, m_confirm});
  QWidget::setTabOrder(m_cancel, m_confirm);

  connect(m_cancel, &QPushButton::clicked, this, [this] {
    // Set before reject(), because the waiting coroutine reads the flag once the dialog has
    // closed. Escape rejects without passing here and leaves it unset.
    m_cancelled = true;
    reject();
  });
  connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

// Focus is put on Cancel at each showing, after the base class has done its own handling.
void RefundDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_cancel->setFocus(Qt::OtherFocusReason);
}

// Gives true for a confirmed reversal, false for the Cancel button, and an empty optional for any
// other close. A caller must test for a value first, since an empty answer is not the same as
// false.
QCoro::Task<std::optional<bool>> showRefundDialog(QWidget* parent, Sale sale) {
  // The dialog may be destroyed during the wait, for example with its parent. The QPointer then
  // becomes null, which is why it is tested before each later use.
  QPointer<RefundDialog> dialog = new RefundDialog(sale, parent);
  const int result = co_await awaitDialogClosed(dialog);
  std::optional<bool> answer;
  if (result == QDialog::Accepted) {
    answer = true;
  } else if (dialog && dialog->cancelled()) {
    answer = false;
  }
  // Deletion is left to the event loop, as the coroutine may resume while the dialog is still
  // handling its own closing.
  if (dialog) dialog->deleteLater();
  co_return answer;
}

}  // namespace velmorant
