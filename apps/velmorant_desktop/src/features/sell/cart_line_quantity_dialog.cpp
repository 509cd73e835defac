/*
 * Asks for a new quantity for one cart line and hands it back through a coroutine. `ask` creates
 * the dialog, waits for it to close and reads the result; `apply` checks the field and either
 * shows the error and stays open, or stores the quantity and accepts. The check is a free function
 * with no widgets involved.
 */
#include "features/sell/cart_line_quantity_dialog.h"

#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_enter_keys.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace velmorant {
namespace {

const QString kEnterQuantity = QStringLiteral("Enter a quantity.");
const QString kAtLeastOne = QStringLiteral("Quantity must be at least 1.");

}  // namespace

// Fills just one side of the result: a quantity with an empty error, or an error with no quantity.
// Callers can therefore test the quantity alone.
CartLineQuantityCheck checkCartLineQuantity(const QString& text) {
  const QString trimmed = trimText(text);
  if (trimmed.isEmpty()) return {.error = kEnterQuantity};
  bool whole = false;
  // The conversion reports failure for text that is no number and for one out of range. " 12 " is
  // trimmed and gives 12, while 9223372036854775808, one past the largest value, fails and gets
  // the "at least 1" message.
  const qlonglong value = trimmed.toLongLong(&whole);
  if (!whole || value < 1) return {.error = kAtLeastOne};
  return {.quantity = static_cast<std::int64_t>(value)};
}

CartLineQuantityDialog::CartLineQuantityDialog(const QString& productName,
                                               std::int64_t currentQuantity, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Set quantity"));
  setModal(true);
  // Blocks the parent's window only; application modality would block the program's other windows
  // too.
  setWindowModality(Qt::WindowModal);

  m_field = new AppTextField;
  m_field->setObjectName(QStringLiteral("cart-line-quantity-field"));
  m_field->setLabel(QStringLiteral("Quantity"));
  m_field->setAccessibleName(QStringLiteral("Quantity"));
  m_field->setHint(QStringLiteral("Enter new quantity"));
  // Merely a hint to input methods such as touch keyboards; it does not filter what is typed or
  // pasted, so makeDigitsOnly is needed as well.
  m_field->setInputMethodHints(Qt::ImhDigitsOnly);
  makeDigitsOnly(m_field);
  m_field->setText(QString::number(currentQuantity));
  m_error = makeDialogErrorLine(QStringLiteral("cart-line-quantity-error"));
  connect(m_field, &QLineEdit::textEdited, this,
          [this] { showDialogError(m_error, m_field, QString()); });

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(0);
  column->addWidget(withErrorLine(m_field, m_error));
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 420;
  limits.minHeight = 96;
  limits.maxHeight = 240;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("cart-line-quantity-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("cart-line-quantity-cancel"));
  m_apply = makeButton(ButtonVariant::filled, QStringLiteral("Apply"), QStringLiteral("check"));
  m_apply->setObjectName(QStringLiteral("cart-line-quantity-apply"));
  // Enter anywhere applies, also while "Cancel" has the focus.
  m_cancel->setAutoDefault(false);
  // In a dialog, an auto-default button becomes the default while it has the focus. With that
  // turned off for "Cancel", this default stays put.
  m_apply->setDefault(true);
  DialogEnterKeys::of(this)->setEnterSubmitsAnywhere();
  layOutDialogCard(this, QStringLiteral("Set quantity"), productName, QStringLiteral("edit"),
                      m_content, {m_cancel, m_apply});

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_apply, &QPushButton::clicked, this, &CartLineQuantityDialog::apply);
  // Comes after the card is laid out, because Qt needs both widgets of a pair in the same window.
  QWidget::setTabOrder(m_field, m_cancel);
  QWidget::setTabOrder(m_cancel, m_apply);
}

// Asks whether the line was hidden explicitly, not whether it is visible on screen, so a message
// is also reported while the dialog itself is not shown.
QString CartLineQuantityDialog::errorText() const {
  return m_error->isHidden() ? QString() : m_error->text();
}

void CartLineQuantityDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_field->setFocus(Qt::OtherFocusReason);
  m_field->selectAll();
}

void CartLineQuantityDialog::apply() {
  const CartLineQuantityCheck check = checkCartLineQuantity(m_field->text());
  if (!check.quantity) {
    showDialogError(m_error, m_field, check.error);
    m_field->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Stored before accept(), since `ask` reads it once the dialog has closed. A refused text
  // returns earlier and leaves it untouched.
  m_quantity = check.quantity;
  accept();
}

QCoro::Task<std::optional<std::int64_t>> CartLineQuantityDialog::ask(QWidget* parent,
                                                                     QString productName,
                                                                     std::int64_t currentQuantity) {
  // Becomes null if the dialog is destroyed during the wait, for example along with its parent;
  // that case counts as no answer.
  QPointer<CartLineQuantityDialog> dialog =
      new CartLineQuantityDialog(productName, currentQuantity, parent);
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return std::nullopt;
  const std::optional<std::int64_t> quantity =
      result == QDialog::Accepted ? dialog->quantity() : std::nullopt;
  // The quantity is copied out first. Deletion is left to the event loop because this coroutine
  // may be resumed from within the dialog's own closing.
  dialog->deleteLater();
  co_return quantity;
}

}  // namespace velmorant
