/*
 * Builds three modal forms for a cash drawer shift: opening it, recording a movement and closing
 * it. Each constructor puts its fields in a body, limits the body's size, makes the buttons and
 * lays all of it out in the shared card. The confirming button runs that dialog's confirm(), which
 * reads the fields, refuses text that is not a number and keeps the dialog open, or else fills
 * m_values and accepts. The values are therefore meant to be read only after acceptance. Nothing
 * is saved here.
 */
#include "features/staff/shift_dialogs.h"

#include "common/money_formatters.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/dialog_card.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/settings_layout.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

namespace velmorant {
namespace {


// The card of a shift dialog: body limits by the window it opens over.
AppCompactDialogContent* compactBody(QWidget* body, const char* key, int maxWidth, int minHeight,
                                     int maxHeight) {
  CompactDialogLimits limits;
  limits.maxWidth = maxWidth;
  limits.minHeight = minHeight;
  limits.maxHeight = maxHeight;
  // The body may be as tall as the window less this, kept between the two limits. For the opening
  // form (220 to 360) a window 500 high allows 280, and one 400 high gives 180, which is raised to
  // 220.
  limits.verticalReserve = 220;
  auto* content = new AppCompactDialogContent(body, limits);
  content->setObjectName(QString::fromLatin1(key));
  return content;
}

QVBoxLayout* formColumn(QWidget* body) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 4);
  column->setSpacing(12);
  return column;
}

AppTextField* makeAmountField(const char* key, const QString& label, const QString& text) {
  auto* field = new AppTextField;
  field->setObjectName(QString::fromLatin1(key));
  field->setLabel(label);
  field->setAccessibleName(label);
  // Only a hint for on-screen keyboards; letters can still be typed, so confirm() has to check the
  // text.
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setText(text);
  return field;
}

// A notes field two lines high under its label.
QWidget* notesBox(const char* key, const QString& label, QPlainTextEdit** edit) {
  // Returns the box to be laid out and hands the editor inside it back through `edit`, because the
  // dialog needs the editor to read its text and to watch its keys.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* caption =
      new ElidedLabel(label, AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText));
  column->addWidget(caption);
  auto* notes = new QPlainTextEdit;
  notes->setObjectName(QString::fromLatin1(key));
  notes->setAccessibleName(label);
  notes->setStyleSheet(multiLineFieldStyle());
  notes->setTabChangesFocus(true);
  notes->setFont(AppTypography::font(TypeRole::bodyMedium));
  const int lineStep = QFontMetrics(notes->font()).lineSpacing();
  // Two lines, the border on both sides and 16 pixels more: with a line step of 20 and a frame
  // width of 1 that is 40 + 2 + 16 = 58.
  notes->setFixedHeight(2 * lineStep + 2 * notes->frameWidth() + 16);
  column->addWidget(notes);
  *edit = notes;
  return box;
}

// Cancel and the filled confirming button, which Enter in the last field
// runs.
void makeActions(QDialog* dialog, const QString& confirmText, const QString& icon,
                 QPushButton** cancel, QPushButton** confirm) {
  *cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, dialog);
  *confirm = makeButton(ButtonVariant::filled, confirmText, icon, dialog);
  // The filled button has no border of its own: focus shows as a ring.
  (*confirm)->setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid #%1; }")
                                .arg(AppColors::deepGreen & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
  (*confirm)->setDefault(true);
  (*cancel)->setAutoDefault(false);
  // Only Cancel is connected here. Each constructor connects the confirming button to its own
  // confirm(), since the fields must be checked before the dialog may accept.
  QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void prepareDialog(QDialog* dialog, const char* name, const QString& title) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(title);
  dialog->setModal(true);
  // Blocks only the window the dialog belongs to, where setModal alone would block the whole
  // application.
  dialog->setWindowModality(Qt::WindowModal);
}

// Enter in the notes, the last field, confirms the dialog; Shift+Enter
// starts a new line.
bool enterConfirms(QObject* watched, QEvent* event, const QPlainTextEdit* notes,
                   QPushButton* confirm) {
  // Returns true only when the key press was used up; the editor then never sees it and adds no
  // new line. Every other event passes on untouched.
  if (watched != notes || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Return is the main key and Enter the one on the keypad; both confirm.
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (key->modifiers().testFlag(Qt::ShiftModifier)) return false;
  // Clicking the button, rather than calling a method, lets one helper serve all the dialogs, and
  // a disabled button ignores the click.
  confirm->click();
  return true;
}

// Marks `field` and shows `text` under it, then puts the focus back there.
void refuseField(AppTextField* field, ElidedLabel* line, const char* text) {
  showDialogError(line, field, QString::fromLatin1(text));
  field->setFocus(Qt::OtherFocusReason);
  // With the whole text selected, the next key typed replaces the refused entry.
  field->selectAll();
}

void clearOnEdit(QDialog* dialog, AppTextField* field, ElidedLabel* line) {
  // textEdited comes only from edits by the user, not from setText, so an error stays until the
  // user really changes the field.
  QObject::connect(field, &QLineEdit::textEdited, dialog,
                   [field, line] { showDialogError(line, field, QString()); });
}

}  // namespace

// Reads an amount strictly: an optional sign, then digits with at most one decimal point, after
// trimming. "12", "-3.5", "5." and ".5" are read; an empty text, ".", "1,200" and "1e3" give
// nothing. A negative amount is a number like any other here; a caller that minds the sign must
// test it.
std::optional<double> shiftAmountValue(const QString& text) {
  // Static, so the pattern is compiled once and not at every call.
  static const QRegularExpression number(
      QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
  const QString trimmed = trimText(text);
  if (!number.match(trimmed).hasMatch()) return std::nullopt;
  const double value = parseDoubleText(trimmed);
  // A very long run of digits fits the pattern but can exceed what a double holds, so an infinite
  // result is refused too.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

QString cashMovementTypeLabel(CashMovementType type) {
  // No default case, so a compiler can warn when a new type is added without a label. The
  // correction type leaves the switch and shares the final return, which also covers a value
  // outside the enumeration.
  switch (type) {
    case CashMovementType::payIn:
      return QStringLiteral("Pay in");
    case CashMovementType::payOut:
      return QStringLiteral("Pay out");
    case CashMovementType::expense:
      return QStringLiteral("Expense");
    case CashMovementType::drawerCorrection:
      break;
  }
  return QStringLiteral("Drawer correction");
}

// Sees the events of the notes editor, because each constructor installs the dialog as its filter
// there. m_notes and m_confirm must be set before that happens.
bool ShiftFormDialog::eventFilter(QObject* watched, QEvent* event) {
  if (enterConfirms(watched, event, m_notes, m_confirm)) return true;
  return QDialog::eventFilter(watched, event);
}

// ---- Open shift

OpenShiftDialog::OpenShiftDialog(QWidget* parent) : ShiftValuesDialog(parent) {
  prepareDialog(this, "openShiftDialog", QStringLiteral("Open shift"));
  auto* body = new QWidget;
  QVBoxLayout* column = formColumn(body);
  // Starts at "0" and is selected at the end of the constructor, so typing the counted float
  // replaces the zero.
  m_cash = makeAmountField(kCashKey, QStringLiteral("Opening cash"), QStringLiteral("0"));
  m_error = makeDialogErrorLine(QStringLiteral("open_shift_cash_error"));
  column->addWidget(withErrorLine(m_cash, m_error));
  column->addWidget(notesBox(kNotesKey, QStringLiteral("Opening notes"), &m_notes));
  column->addStretch(1);
  m_content = compactBody(body, kContentKey, 420, 220, 360);
  // Has to run before the card is laid out and before the connect below, as it fills in both
  // button pointers.
  makeActions(this, QStringLiteral("Open"), QStringLiteral("lock_open"), &m_cancel, &m_confirm);
  layOutDialogCard(this, QStringLiteral("Open shift"),
                   QStringLiteral("Count the drawer float before trading."),
                   QStringLiteral("lock_open"), m_content, {m_cancel, m_confirm},
                   DialogCardSize::free);
  connect(m_confirm, &QPushButton::clicked, this, &OpenShiftDialog::confirm);
  clearOnEdit(this, m_cash, m_error);
  // Without the filter, Enter in the notes would only start a new line.
  m_notes->installEventFilter(this);
  m_cash->setFocus();
  m_cash->selectAll();
}

// A blank field counts as 0, "12.50" gives 12.5, and "abc" is refused with the dialog still open
// and m_values unchanged.
void OpenShiftDialog::confirm() {
  double cash = 0;
  if (!isBlank(m_cash->text())) {
    const std::optional<double> value = shiftAmountValue(m_cash->text());
    if (!value) return refuseField(m_cash, m_error, kNotANumber);
    cash = *value;
  }
  // Filled before accept(), because accept() emits the dialog's signals and a receiver may read
  // the values at once. The notes go out as typed, not trimmed.
  m_values = {.openingCash = cash, .notes = m_notes->toPlainText()};
  accept();
}

// ---- Drawer movement

CashMovementDialog::CashMovementDialog(QWidget* parent) : ShiftValuesDialog(parent) {
  prepareDialog(this, "cashMovementDialog", QStringLiteral("Drawer movement"));
  auto* body = new QWidget;
  QVBoxLayout* column = formColumn(body);
  m_amount = makeAmountField(kAmountKey, QStringLiteral("Amount"), QString());
  // Needs the amount field as an argument, so that field is made first even though it stands below
  // the type in the form.
  m_type = new OutlinedDropDown(QStringLiteral("Type"), *m_amount);
  m_type->setObjectName(QString::fromLatin1(kTypeKey));
  m_type->setAccessibleName(QStringLiteral("Type"));
  for (const CashMovementType type : kAllCashMovementTypes) {
    // The item carries the type as a number, which chosenType() turns back, so neither the label
    // nor the place in the list matters.
    m_type->addItem(cashMovementTypeLabel(type), static_cast<int>(type));
  }
  column->addWidget(m_type);
  m_error = makeDialogErrorLine(QStringLiteral("cash_movement_amount_error"));
  column->addWidget(withErrorLine(m_amount, m_error));
  m_reason = new AppTextField;
  m_reason->setObjectName(QString::fromLatin1(kReasonKey));
  m_reason->setLabel(QStringLiteral("Reason"));
  m_reason->setAccessibleName(QStringLiteral("Reason"));
  column->addWidget(m_reason);
  column->addWidget(notesBox(kNotesKey, QStringLiteral("Movement notes"), &m_notes));
  column->addStretch(1);
  m_content = compactBody(body, kContentKey, 440, 280, 420);
  makeActions(this, QStringLiteral("Record"), QStringLiteral("payments"), &m_cancel, &m_confirm);
  layOutDialogCard(this, QStringLiteral("Drawer movement"),
                   QStringLiteral("Cash paid in or out of the drawer during this shift."),
                   QStringLiteral("payments"), m_content, {m_cancel, m_confirm},
                   DialogCardSize::free);
  connect(m_confirm, &QPushButton::clicked, this, &CashMovementDialog::confirm);
  clearOnEdit(this, m_amount, m_error);
  m_notes->installEventFilter(this);
  m_type->setFocus();
}

CashMovementType CashMovementDialog::chosenType() const {
  return static_cast<CashMovementType>(m_type->currentData().toInt());
}

// A blank amount counts as 0, and an empty reason is let through. The amount keeps the sign it was
// typed with whatever the type: 20 as a pay out is reported as 20 with type payOut, so the
// direction must be taken from the type.
void CashMovementDialog::confirm() {
  double amount = 0;
  if (!isBlank(m_amount->text())) {
    const std::optional<double> value = shiftAmountValue(m_amount->text());
    if (!value) return refuseField(m_amount, m_error, kNotANumber);
    amount = *value;
  }
  m_values = {.type = chosenType(),
              .amount = amount,
              .reason = m_reason->text(),
              .notes = m_notes->toPlainText()};
  accept();
}

// ---- Close shift

ShiftCloseDialog::ShiftCloseDialog(double expectedCash, const QString& currencyCode,
                                   const std::optional<QString>& notes, QWidget* parent)
    : ShiftValuesDialog(parent) {
  prepareDialog(this, "shiftCloseDialog", QStringLiteral("Close shift"));
  auto* body = new QWidget;
  QVBoxLayout* column = formColumn(body);
  m_expected = new ElidedLabel(QStringLiteral("Expected cash: ") +
                                   moneyAmountText(expectedCash, currencyCode),
                               AppTypography::style(TypeRole::titleSmall));
  m_expected->setObjectName(QStringLiteral("close_shift_expected_cash"));
  column->addWidget(m_expected);
  // Starts from the same expected sum as the line above, but as a bare figure without the currency
  // code. It is selected when the dialog opens, so a different count can be typed straight over
  // it.
  m_counted = makeAmountField(kCountedKey, QStringLiteral("Counted closing cash"),
                              figureText(expectedCash));
  m_error = makeDialogErrorLine(QStringLiteral("close_shift_counted_cash_error"));
  column->addWidget(withErrorLine(m_counted, m_error));
  column->addWidget(notesBox(kNotesKey, QStringLiteral("Reconciliation notes"), &m_notes));
  // Notes the shift already has are shown for editing; confirm() returns the whole text, not just
  // what was added.
  m_notes->setPlainText(notes.value_or(QString()));
  column->addStretch(1);
  m_content = compactBody(body, kContentKey, 420, 240, 380);
  makeActions(this, QStringLiteral("Close shift"), QStringLiteral("lock"), &m_cancel, &m_confirm);
  layOutDialogCard(this, QStringLiteral("Close shift"),
                   QStringLiteral("Count the drawer, then close the shift."),
                   QStringLiteral("lock"), m_content, {m_cancel, m_confirm},
                   DialogCardSize::free);
  connect(m_confirm, &QPushButton::clicked, this, &ShiftCloseDialog::confirm);
  clearOnEdit(this, m_counted, m_error);
  m_notes->installEventFilter(this);
  m_counted->setFocus();
  m_counted->selectAll();
}

void ShiftCloseDialog::confirm() {
  // There is no blank check as in the other two dialogs. The pattern needs at least one digit, so
  // an empty field is refused and an empty drawer has to be entered as 0.
  const std::optional<double> value = shiftAmountValue(m_counted->text());
  if (!value) return refuseField(m_counted, m_error, kNotANumber);
  // Unlike the other two dialogs, this one passes the notes through trimmedOrAbsent instead of
  // handing them on as typed.
  m_values = {.countedCash = *value, .notes = trimmedOrAbsent(m_notes->toPlainText())};
  accept();
}

}  // namespace velmorant
