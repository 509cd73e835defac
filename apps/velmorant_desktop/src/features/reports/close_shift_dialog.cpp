/*
 * Collects the counted closing cash and optional notes in a modal form, with both fields prefilled
 * by the constructor. A press on the confirm button runs confirm(), which parses the cash text
 * through countedCashValue() and then either stores the number and accepts, or shows the error
 * line and leaves the dialog open. Editing the cash field takes the error away again. The stored
 * amount has meaning only after acceptance, while notes() reads its field at each call.
 */
#include "features/reports/close_shift_dialog.h"

#include "common/money_formatters.h"
#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "features/common/dialog_card.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace velmorant {

std::optional<double> countedCashValue(const QString& text) {
  const QString trimmed = trimText(text);
  // An emptied field counts as missing, not as zero: "" gives none, while "0" gives 0.
  if (trimmed.isEmpty()) return std::nullopt;
  try {
    const double value = parseDoubleText(trimmed);
    // Text that parses to NaN or an infinity raises no FormatError, so it needs its own check.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

CloseShiftDialog::CloseShiftDialog(double expectedCash, const std::optional<QString>& notes,
                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("reportsCloseShiftDialog"));
  setWindowTitle(QStringLiteral("Close shift"));
  setModal(true);
  // setModal(true) alone means application-modal; this second call narrows the block to the
  // parent's window.
  setWindowModality(Qt::WindowModal);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(12);
  m_expected = new QLabel(QStringLiteral("Expected cash: ") + formatMoney(expectedCash), body);
  m_expected->setObjectName(QStringLiteral("reportsCloseShiftExpectedCash"));
  m_expected->setFont(AppTypography::style(TypeRole::titleSmall).font());
  m_expected->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(m_expected);

  m_counted = new AppTextField(body);
  m_counted->setObjectName(QString::fromLatin1(kCountedCashKey));
  m_counted->setLabel(QStringLiteral("Counted closing cash"));
  m_counted->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Confirming without an edit sends this text back through countedCashValue(), so its format must
  // stay one that function can read.
  m_counted->setText(moneyAmountText(expectedCash));
  auto* cashGroup = new QVBoxLayout;
  cashGroup->setSpacing(4);
  cashGroup->addWidget(m_counted);
  m_error = new ElidedLabel(
      QString::fromLatin1(kNotANumber),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::dangerRed), body);
  m_error->setObjectName(QStringLiteral("reportsCloseShiftCountedCashError"));
  m_error->setMaxLines(0);
  m_error->hide();
  cashGroup->addWidget(m_error);
  column->addLayout(cashGroup);

  m_notes = new AppTextField(body);
  m_notes->setObjectName(QString::fromLatin1(kNotesKey));
  m_notes->setLabel(QStringLiteral("Closing notes"));
  m_notes->setText(notes.value_or(QString()));
  column->addWidget(m_notes);
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 220;
  limits.maxHeight = 360;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QString::fromLatin1(kContentKey));
  // Read once, at construction; without a parent no reference size is set.
  if (parent != nullptr) m_content->setReferenceSize(parent->window()->size());

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, this);
  m_confirm = makeButton(ButtonVariant::filled, QStringLiteral("Close shift"),
                         QStringLiteral("lock"), this);
  m_confirm->setObjectName(QStringLiteral("reportsCloseShiftConfirm"));
  // The filled button has no border of its own: focus shows as a ring.
  m_confirm->setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid #%1; }")
                               .arg(AppColors::deepGreen & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
  layOutDialogCard(this, QStringLiteral("Close shift"), {}, QStringLiteral("lock"), m_content,
                   {m_cancel, m_confirm}, DialogCardSize::free);

  m_confirm->setDefault(true);
  // A push button in a dialog is auto-default, so a focused Cancel would otherwise take over as
  // the default button.
  m_cancel->setAutoDefault(false);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_confirm, &QPushButton::clicked, this, &CloseShiftDialog::confirm);
  // textEdited reports the user's edits only, not setText(). Any edit clears the error, even if
  // the new text is no number either; the next confirm() checks again.
  connect(m_counted, &QLineEdit::textEdited, this, [this] {
    m_counted->setError(false);
    m_error->hide();
  });
  m_counted->setFocus();
  // With the amount selected, the first key typed replaces it.
  m_counted->selectAll();
}

// Clearing prefilled notes gives none, the same result as never having had notes.
std::optional<QString> CloseShiftDialog::notes() const {
  const QString trimmed = trimText(m_notes->text());
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

void CloseShiftDialog::confirm() {
  const std::optional<double> value = countedCashValue(m_counted->text());
  if (!value) {
    m_counted->setError(true);
    m_error->show();
    m_counted->setFocus();
    m_counted->selectAll();
    // Neither accept() nor reject() has run, so the dialog stays open and m_countedCash keeps its
    // former value.
    return;
  }
  // Stored before accept(), which emits its signals at once: a slot connected to them may already
  // read countedCash().
  m_countedCash = *value;
  accept();
}

}  // namespace velmorant
