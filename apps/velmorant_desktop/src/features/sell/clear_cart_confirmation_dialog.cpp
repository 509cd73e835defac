/*
 * Asks the cashier to confirm emptying the cart, as a question a coroutine can await. ask()
 * creates the dialog, waits until it closes and turns its result into a bool; clearing the cart is
 * left to the caller. The default button and the first focus both lie on keeping the cart, so a
 * stray Enter removes nothing.
 */
#include "features/sell/clear_cart_confirmation_dialog.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_dialog_kit.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace velmorant {

ClearCartConfirmationDialog::ClearCartConfirmationDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Clear cart?"));
  setModal(true);
  // Comes after setModal(true), which by itself blocks the whole application; this narrows it to
  // the parent's window.
  setWindowModality(Qt::WindowModal);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* text = new ElidedLabel(
      QStringLiteral(
          "This removes all items from the current sale. No sale or receipt will be created."),
      AppTypography::style(TypeRole::bodyMedium));
  text->setObjectName(QStringLiteral("clear-cart-confirmation-text"));
  text->setMaxLines(0);
  column->addWidget(text);
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 420;
  limits.minHeight = 48;
  limits.maxHeight = 200;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("clear-cart-confirmation-compact-dialog"));

  m_keep = makeButton(ButtonVariant::outlined, QStringLiteral("Keep cart"));
  m_keep->setObjectName(QStringLiteral("clear-cart-confirmation-cancel"));
  m_clear =
      makeButton(ButtonVariant::filled, QStringLiteral("Clear cart"), QStringLiteral("delete"));
  m_clear->setObjectName(QStringLiteral("clear-cart-confirmation-confirm"));
  m_keep->setDefault(true);
  layOutDialogCard(this, QStringLiteral("Clear cart?"),
                      QStringLiteral("Keep the cart unless the cashier confirms."),
                      QStringLiteral("delete"), m_content, {m_keep, m_clear});
  QWidget::setTabOrder(m_keep, m_clear);

  connect(m_keep, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_clear, &QPushButton::clicked, this, &QDialog::accept);
}

void ClearCartConfirmationDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set on showing, so each time the dialog opens the keyboard starts on the harmless answer.
  m_keep->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> ClearCartConfirmationDialog::ask(QWidget* parent) {
  // The parent owns the dialog and may delete it during the await; the QPointer then turns null
  // and deleteLater() is skipped.
  QPointer<ClearCartConfirmationDialog> dialog = new ClearCartConfirmationDialog(parent);
  const int result = co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
  // Escape and the window's close button end in a rejection too, so they count as keeping the
  // cart.
  co_return result == QDialog::Accepted;
}

}  // namespace velmorant
