/*
 * Turns a picked reason and a typed quantity into a signed stock change for one product. One
 * reason table feeds the chips, the sign lookup and the check, so a label, its direction and its
 * icon stay in step. The check needs no widgets: the save step hands it the field texts, then
 * either keeps the draft and accepts, or shows the message and stays open. The function that opens
 * the dialog is a coroutine that waits for it to close and takes the draft only after an accepted
 * result.
 */
#include "features/stock/stock_adjust_dialog.h"

#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/dialog_card.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_enter_keys.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace velmorant {
namespace {

// Shared by blank, non-numeric, zero, negative and too large quantities, and by a sum that does
// not fit the stock count.
const QString kWholeNumberMessage =
    QStringLiteral("Enter a whole number greater than zero before saving this stock change.");

// The label is the key and must match exactly, case included. A label that is not in the table
// counts as an increase.
int signOf(const QString& reason) {
  for (const StockAdjustmentReason& entry : stockAdjustmentReasons()) {
    if (entry.label == reason) return entry.sign;
  }
  return 1;
}

QString chipIcon(int sign) {
  return sign < 0 ? QStringLiteral("remove_circle") : QStringLiteral("add_circle");
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The first
// entry is the reason the dialog opens with, so the table must not be empty.
const std::vector<StockAdjustmentReason>& stockAdjustmentReasons() {
  static const std::vector<StockAdjustmentReason> reasons{
      {QStringLiteral("Purchase"), 1},         {QStringLiteral("Restock"), 1},
      {QStringLiteral("Sale correction"), -1}, {QStringLiteral("Return"), 1},
      {QStringLiteral("Opening stock"), 1},    {QStringLiteral("Damage"), -1},
      {QStringLiteral("Correction add"), 1},   {QStringLiteral("Correction remove"), -1},
      {QStringLiteral("Other add"), 1},        {QStringLiteral("Other remove"), -1},
  };
  return reasons;
}

// With 5 on hand and "Damage", "3" gives a change of -3 and leaves 2, so a draft comes back; "6"
// would leave -1 and gives the message naming 5.
StockAdjustmentCheck checkStockAdjustment(std::int64_t stockOnHand, const QString& reason,
                                          const QString& quantityText, const QString& noteText) {
  // Decimal digits with an optional sign only: "2.5", "1e3" or "٣" are not
  // whole numbers here, and a number too large to hold is refused too.
  static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
  const QString trimmed = trimText(quantityText);
  bool whole = false;
  // The pattern decides the form and toLongLong the range: digits beyond 64 bits match but leave
  // `whole` false.
  const qlonglong quantity = wholeNumber.match(trimmed).hasMatch() ? trimmed.toLongLong(&whole) : 0;
  // "+3" passes as 3, while "-3" matches the pattern and is refused here, because the direction
  // comes from the reason alone.
  if (!whole || quantity <= 0) return {.error = kWholeNumberMessage};

  // The quantity is at least 1 and the sign is 1 or -1, so this product cannot overflow and is
  // never 0.
  const std::int64_t change = quantity * signOf(reason);
  std::int64_t after = 0;
  // Signed overflow is undefined in C++, so the sum is tested as it is made. Adding 1 to the
  // largest 64-bit count ends here.
  if (__builtin_add_overflow(stockOnHand, change, &after)) return {.error = kWholeNumberMessage};
  // Taking the stock down to exactly zero is allowed.
  if (after < 0) {
    return {.error =
                QStringLiteral("This change would reduce stock below zero. Current quantity is ") +
                QString::number(stockOnHand) + QLatin1Char('.')};
  }
  // The field opens with a default text, so an untouched note under "Purchase" gives "Purchase:
  // Stock quantity changed".
  const QString note = trimText(noteText);
  return {.draft = StockAdjustmentDraft{
              .quantityDelta = change,
              .reason = reason,
              .note = note.isEmpty() ? reason : reason + QStringLiteral(": ") + note}};
}

StockAdjustDialog::StockAdjustDialog(Product product, QWidget* parent)
    : QDialog(parent),
      m_product(std::move(product)),
      m_reason(stockAdjustmentReasons().front().label) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  // Reads the member, since the parameter has already been moved from.
  const QString title = QStringLiteral("Change quantity for ") + m_product.name;
  setWindowTitle(title);
  setModal(true);
  setWindowModality(Qt::WindowModal);

  m_currentStock = new ElidedLabel(QString(), AppTypography::style(TypeRole::bodyMedium));
  m_currentStock->setObjectName(QStringLiteral("stock-adjust-current-stock"));
  m_currentStock->setMaxLines(0);

  // The reason chips, in table order; the chosen one is drawn tonal.
  auto* picker = new QWidget;
  picker->setObjectName(QStringLiteral("stock-adjust-reason-field"));
  auto* pickerColumn = new QVBoxLayout(picker);
  pickerColumn->setContentsMargins(0, 0, 0, 0);
  pickerColumn->setSpacing(8);
  auto* heading = new ElidedLabel(QStringLiteral("Reason for change"),
                                  AppTypography::style(TypeRole::labelLarge));
  pickerColumn->addWidget(heading);
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(8, 8, chips);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const StockAdjustmentReason& reason : stockAdjustmentReasons()) {
    QPushButton* chip = makeButton(ButtonVariant::outlined, reason.label, chipIcon(reason.sign));
    // "Sale correction" becomes "stock-adjust-reason-sale-correction".
    chip->setObjectName(QStringLiteral("stock-adjust-reason-") +
                        reason.label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    // Also the key by which reasonChip() and refreshReason() find a chip's reason, so it must stay
    // the exact table label.
    chip->setAccessibleName(reason.label);
    connect(chip, &QPushButton::clicked, this, [this, label = reason.label] { pickReason(label); });
    flow->addWidget(chip);
    m_chips.append(chip);
  }
  pickerColumn->addWidget(chips);

  m_quantity = new AppTextField;
  m_quantity->setObjectName(QStringLiteral("stock-adjust-quantity-field"));
  m_quantity->setLabel(QStringLiteral("Quantity change"));
  m_quantity->setAccessibleName(QStringLiteral("Quantity change"));
  // Only a hint to on-screen keyboards; other text can still be typed and is refused by the check.
  m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
  m_validation = makeDialogErrorLine(QStringLiteral("stock-adjust-validation"));
  // textEdited comes from the user's typing and not from setText, so a message goes away at the
  // first correction.
  connect(m_quantity, &QLineEdit::textEdited, this, [this] { showValidation(QString()); });

  m_note = new AppTextField;
  m_note->setObjectName(QStringLiteral("stock-adjust-reference-field"));
  m_note->setLabel(QStringLiteral("Note or reference"));
  m_note->setAccessibleName(QStringLiteral("Note or reference"));
  m_note->setText(QString::fromLatin1(kDefaultNote));

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 4, 4);
  column->setSpacing(14);
  column->addWidget(m_currentStock);
  column->addWidget(picker);
  column->addWidget(withErrorLine(m_quantity, m_validation));
  column->addWidget(m_note);
  column->addStretch(1);

  // The window less 96, up to 620 but within the dialog card (560 less
  // its 19 px padding on each side).
  CompactDialogLimits limits;
  // 560 - 38 is 522, so the card and not the 620 sets the width.
  limits.maxWidth = std::min(620, AppDialogFrame::kMaxCardWidth - 2 * 19);
  limits.minHeight = 300;
  limits.maxHeight = 520;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("stock-adjust-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("stock-adjust-cancel-button"));
  m_save = makeButton(ButtonVariant::filled, QStringLiteral("Save change"), QStringLiteral("save"));
  m_save->setObjectName(QStringLiteral("stock-adjust-apply-button"));
  // Enter anywhere saves (Cancel and the chips take none of it); Escape
  // cancels through QDialog.
  m_cancel->setAutoDefault(false);
  m_save->setDefault(true);
  DialogEnterKeys::of(this)->setEnterSubmitsAnywhere();
  layOutDialogCard(this, title,
                   QStringLiteral("Choose why the quantity changed, enter the amount, then save."),
                   QStringLiteral("tune"), m_content, {m_cancel, m_save});

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, &StockAdjustDialog::apply);
  // Each call links one pair, so the chain runs from chip to chip, then quantity, note, Cancel and
  // Save. It comes after the card is laid out because Qt links only widgets of the same window.
  QWidget* order = m_chips.front();
  for (qsizetype index = 1; index < m_chips.size(); ++index) {
    QWidget::setTabOrder(order, m_chips[index]);
    order = m_chips[index];
  }
  QWidget::setTabOrder(order, m_quantity);
  QWidget::setTabOrder(m_quantity, m_note);
  QWidget::setTabOrder(m_note, m_cancel);
  QWidget::setTabOrder(m_cancel, m_save);
  // Needs the chips and the stock line to exist, as it fills both for the opening reason.
  refreshReason();
}

QString StockAdjustDialog::currentStockText() const { return m_currentStock->text(); }

QString StockAdjustDialog::validationText() const {
  // isHidden() tells an explicit hide, so the text can be read even before the dialog itself is on
  // screen.
  return m_validation->isHidden() ? QString() : m_validation->text();
}

QPushButton* StockAdjustDialog::reasonChip(const QString& reason) const {
  for (QPushButton* chip : m_chips) {
    if (chip->accessibleName() == reason) return chip;
  }
  return nullptr;
}

void StockAdjustDialog::pickReason(const QString& reason) {
  // Set first, as refreshReason() reads it. The old message goes too, because a change refused as
  // a reduction may be fine as an increase.
  m_reason = reason;
  refreshReason();
  showValidation(QString());
}

void StockAdjustDialog::refreshReason() {
  const bool reduces = signOf(m_reason) < 0;
  m_currentStock->setText(
      QStringLiteral("Current quantity: ") + QString::number(m_product.stockOnHand) +
      QStringLiteral(". This reason will ") +
      (reduces ? QStringLiteral("reduce the quantity") : QStringLiteral("increase the quantity")) +
      QLatin1Char('.'));
  for (QPushButton* chip : m_chips) {
    const bool chosen = chip->accessibleName() == m_reason;
    // A click toggles a checkable button by itself. Setting every chip again keeps the chosen one
    // checked even when it is clicked twice.
    chip->setChecked(chosen);
    setButtonVariant(chip, chosen ? ButtonVariant::tonal : ButtonVariant::outlined,
                     chosen ? QStringLiteral("check") : chipIcon(signOf(chip->accessibleName())));
  }
}

void StockAdjustDialog::showValidation(const QString& message) {
  // Each edit of the quantity calls this with an empty message, so there is nothing to do while
  // none is shown.
  if (message.isEmpty() && m_validation->isHidden()) return;
  showDialogError(m_validation, m_quantity, message);
}

void StockAdjustDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_quantity->setFocus(Qt::OtherFocusReason);
  // Once more after the first frame, while the dialog is still shown.
  QTimer::singleShot(0, this, [this] {
    // The dialog may have been closed before the timer fires. With `this` as its context, the call
    // is dropped if the dialog is destroyed.
    if (isVisible()) m_quantity->setFocus(Qt::OtherFocusReason);
  });
}

void StockAdjustDialog::apply() {
  const StockAdjustmentCheck check =
      checkStockAdjustment(m_product.stockOnHand, m_reason, m_quantity->text(), m_note->text());
  if (!check.draft) {
    showValidation(check.error);
    m_quantity->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Stored before accept(), because the waiting coroutine reads it once the dialog has closed.
  m_draft = check.draft;
  accept();
}

QCoro::Task<std::optional<StockAdjustmentDraft>> showStockAdjustDialog(QWidget* parent,
                                                                       Product product) {
  // The parent owns the dialog and may destroy it during the wait; the QPointer then turns null
  // and the result is none.
  QPointer<StockAdjustDialog> dialog = new StockAdjustDialog(std::move(product), parent);
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return std::nullopt;
  const std::optional<StockAdjustmentDraft> draft =
      result == QDialog::Accepted ? dialog->draft() : std::nullopt;
  // Deleted from the event loop, after the draft has been copied out, so dialog code still on the
  // call stack can finish.
  dialog->deleteLater();
  co_return draft;
}

}  // namespace velmorant
