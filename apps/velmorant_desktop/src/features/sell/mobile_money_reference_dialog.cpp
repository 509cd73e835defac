/*
 * Asks for the reference of a mobile money payment and returns it to the caller without storing it
 * or contacting anything else. ask() opens the dialog and waits; submit() checks the field with
 * checkMobileMoneyReference(), keeps the trimmed text in m_reference and accepts. Closing any
 * other way leaves the caller with nothing, so an empty result means the payment should not go on.
 * The amount is only displayed.
 */
#include "features/sell/mobile_money_reference_dialog.h"

#include "common/money_formatters.h"
#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_enter_keys.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace velmorant {

// Exactly one of the two members is filled: " TX 42 " gives the reference "TX 42" with blanks
// inside kept, while "   " gives only the error.
MobileMoneyReferenceCheck checkMobileMoneyReference(const QString& text) {
  const QString trimmed = trimText(text);
  if (trimmed.isEmpty()) {
    return {.error = QStringLiteral("Enter the mobile money reference before completing payment.")};
  }
  return {.reference = trimmed};
}

MobileMoneyReferenceDialog::MobileMoneyReferenceDialog(double amount, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Mobile money payment"));
  setModal(true);
  // Narrows the modality to the window the dialog belongs to, so other windows keep working.
  setWindowModality(Qt::WindowModal);

  // The amount is formatted once here and not kept, so the shown total cannot change while the
  // dialog is open.
  m_total = new ElidedLabel(QStringLiteral("Total: ") + formatMoney(amount),
                            AppTypography::style(TypeRole::titleMedium));
  m_total->setObjectName(QStringLiteral("mobile-money-reference-total"));
  m_field = new AppTextField;
  m_field->setObjectName(QStringLiteral("mobile-money-reference-field"));
  m_field->setLabel(QStringLiteral("Reference"));
  m_field->setAccessibleName(QStringLiteral("Reference"));
  m_field->setHint(QStringLiteral("Enter mobile money reference"));
  m_error = makeDialogErrorLine(QStringLiteral("mobile-money-reference-error"));
  // An empty message takes down both the error line and the mark on the field. Only typing
  // triggers this, not a text set from code.
  connect(m_field, &QLineEdit::textEdited, this,
          [this] { showDialogError(m_error, m_field, QString()); });

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(14);
  column->addWidget(m_total);
  column->addWidget(withErrorLine(m_field, m_error));
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 420;
  limits.minHeight = 130;
  limits.maxHeight = 260;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("mobile-money-reference-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("mobile-money-reference-cancel"));
  m_submit = makeButton(ButtonVariant::filled, QStringLiteral("Complete payment"),
                        QStringLiteral("check"));
  m_submit->setObjectName(QStringLiteral("mobile-money-reference-submit"));
  // Enter anywhere submits, also while "Cancel" has the focus.
  m_cancel->setAutoDefault(false);
  // An auto-default button becomes the dialog's default while it has the focus; with that turned
  // off for "Cancel", this button remains the default wherever the focus is.
  m_submit->setDefault(true);
  DialogEnterKeys::of(this)->setEnterSubmitsAnywhere();
  layOutDialogCard(this, QStringLiteral("Mobile money payment"),
                      QStringLiteral("Enter the provider reference before completing payment."),
                      QStringLiteral("phone_android"), m_content, {m_cancel, m_submit});

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_submit, &QPushButton::clicked, this, &MobileMoneyReferenceDialog::submit);
  // Comes after the card is laid out, because Qt links two widgets in the tab order only when they
  // share a window.
  QWidget::setTabOrder(m_field, m_cancel);
  QWidget::setTabOrder(m_cancel, m_submit);
}

QString MobileMoneyReferenceDialog::totalText() const { return m_total->text(); }

// The label may keep an old text while hidden, so a hidden line counts as no error.
QString MobileMoneyReferenceDialog::errorText() const {
  return m_error->isHidden() ? QString() : m_error->text();
}

// Runs at every showing, so the reference can be typed or scanned straight away.
void MobileMoneyReferenceDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_field->setFocus(Qt::OtherFocusReason);
}

void MobileMoneyReferenceDialog::submit() {
  const MobileMoneyReferenceCheck check = checkMobileMoneyReference(m_field->text());
  if (!check.reference) {
    showDialogError(m_error, m_field, check.error);
    m_field->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Set just before accept(), so an accepted dialog always carries a reference that is not blank.
  m_reference = check.reference;
  accept();
}

QCoro::Task<std::optional<QString>> MobileMoneyReferenceDialog::ask(QWidget* parent,
                                                                    double amount) {
  // The parent may delete the dialog during the wait; the QPointer is then null and the result is
  // the same as a cancel.
  QPointer<MobileMoneyReferenceDialog> dialog = new MobileMoneyReferenceDialog(amount, parent);
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return std::nullopt;
  // Read before the dialog is released, as the reference lives inside it.
  const std::optional<QString> reference =
      result == QDialog::Accepted ? dialog->reference() : std::nullopt;
  dialog->deleteLater();
  co_return reference;
}

}  // namespace velmorant
