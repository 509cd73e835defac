/*
 * Collects a new customer's details in a modal form and turns them into a stored Customer through
 * a callback the caller supplies. Control starts in ask(), which opens the dialog and suspends
 * until it closes; in between, save() runs the fields through checkCustomerDraft(), passes the
 * draft to the callback and keeps the result in m_saved. Only a successful save calls accept(), so
 * ask() reads m_saved on an accepted close and gives nothing otherwise. A refused draft and a
 * throwing callback both end in showError(), which leaves the form open with its contents intact.
 */
#include "features/sell/customer_editor_dialog.h"

#include "common/safe_error_message.h"
#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_card.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/settings_layout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace velmorant {
namespace {

// The field has no parent yet; the layout it is added to later gives it one and with it an owner.
AppTextField* field(const QString& label, const QString& objectName) {
  auto* input = new AppTextField;
  input->setLabel(label);
  input->setAccessibleName(label);
  input->setObjectName(objectName);
  return input;
}

std::optional<QString> blankIsNone(const QString& text) {
  return trimmedOrAbsent(std::optional<QString>(text));
}

}  // namespace

// The name is checked before the e-mail, so with both wrong the name's message is the one
// returned. A refusal sets only the error and leaves draft empty, which is how save() tells the
// two apart. Example: name " Corner Shop ", phone "  " and email "a@b" give the draft name "Corner
// Shop", no phone and email "a@b". The e-mail test looks for an at sign and nothing more, so "a@"
// passes too.
CustomerDraftCheck checkCustomerDraft(const QString& name, const QString& phone,
                                      const QString& email, const QString& address,
                                      const QString& notes) {
  const QString trimmedName = trimText(name);
  if (trimmedName.isEmpty()) return {.error = QStringLiteral("Customer name is required.")};
  const QString trimmedEmail = trimText(email);
  if (!trimmedEmail.isEmpty() && !trimmedEmail.contains(QLatin1Char('@'))) {
    return {.error = QStringLiteral("Enter a valid email or leave it blank.")};
  }
  return {.draft = CustomerDraft{.name = trimmedName,
                                 .phone = blankIsNone(phone),
                                 .email = blankIsNone(email),
                                 .address = blankIsNone(address),
                                 .notes = blankIsNone(notes)}};
}

CustomerEditorDialog::CustomerEditorDialog(SaveCustomer save, QWidget* parent)
    : QDialog(parent), m_save(std::move(save)) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Add customer"));
  setModal(true);
  // Blocks only the window the dialog belongs to; other windows of the application stay usable.
  setWindowModality(Qt::WindowModal);

  m_error = makeDialogErrorLine(QStringLiteral("customer-editor-error"));
  m_name = field(QStringLiteral("Name *"), QStringLiteral("customer-editor-name-field"));
  m_phone = field(QStringLiteral("Phone"), QStringLiteral("customer-editor-phone-field"));
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_email = field(QStringLiteral("Email"), QStringLiteral("customer-editor-email-field"));
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_address = field(QStringLiteral("Address"), QStringLiteral("customer-editor-address-field"));
  m_notes = new QPlainTextEdit;
  m_notes->setObjectName(QStringLiteral("customer-editor-notes-field"));
  m_notes->setAccessibleName(QStringLiteral("Notes"));
  m_notes->setPlaceholderText(QStringLiteral("Notes"));
  m_notes->setStyleSheet(multiLineFieldStyle());
  m_notes->setTabChangesFocus(true);
  m_notes->setFont(AppTypography::font(TypeRole::bodyMedium));
  const int lineStep = QFontMetrics(m_notes->font()).lineSpacing();
  // Room for two lines of text plus the frame on both sides and 16 px of padding: with a line step
  // of 18 and a frame of 1 that is 36 + 2 + 16 = 54.
  m_notes->setFixedHeight(2 * lineStep + 2 * m_notes->frameWidth() + 16);
  // Key presses reach the edit itself and not its viewport, so a filter here sees Enter before a
  // line break is inserted.
  m_notes->installEventFilter(this);

  // Typing clears a shown message. Enter in a one-line field moves on
  // (DialogEnterKeys).
  const QList<AppTextField*> lines{m_name, m_phone, m_email, m_address};
  for (AppTextField* line : lines) {
    // textEdited fires for the user's typing and not for setText(), so filling a field from code
    // leaves a message standing.
    connect(line, &QLineEdit::textEdited, this, [this] { showError({}, nullptr); });
  }

  auto* notesCaption =
      new ElidedLabel(QStringLiteral("Notes"),
                      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 4, 4);
  column->setSpacing(12);
  column->addWidget(m_error);
  for (AppTextField* line : lines) column->addWidget(line);
  auto* notesBox = new QVBoxLayout;
  notesBox->setSpacing(4);
  notesBox->addWidget(notesCaption);
  notesBox->addWidget(m_notes);
  column->addLayout(notesBox);
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 280;
  limits.maxHeight = 440;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("customer-editor-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("customer-editor-cancel"));
  m_saveButton =
      makeButton(ButtonVariant::filled, QStringLiteral("Save customer"), QStringLiteral("save"));
  m_saveButton->setObjectName(QStringLiteral("customer-editor-save"));
  // Neither button answers Enter (Space presses the focused one): a stray
  // Enter from the scanner never saves or cancels.
  for (QPushButton* button : {m_cancel, m_saveButton}) {
    // A push button inside a QDialog is auto-default unless told otherwise, and the dialog would
    // then click it on Enter.
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  DialogEnterKeys::of(this)->setFocusedButtonEnter(DialogEnterKeys::ButtonEnter::ignored);
  layOutDialogCard(this, QStringLiteral("Add customer"),
                   QStringLiteral("A new customer is selected for the current sale."),
                   QStringLiteral("person"), m_content, {m_cancel, m_saveButton});

  // Each widget is linked to the one before it, so seven widgets need six links. Qt links two
  // widgets only within the same window, which is why this follows layOutDialogCard().
  QWidget* order[] = {m_name, m_phone, m_email, m_address, m_notes, m_cancel, m_saveButton};
  for (std::size_t index = 1; index < std::size(order); ++index) {
    QWidget::setTabOrder(order[index - 1], order[index]);
  }
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_saveButton, &QPushButton::clicked, this, &CustomerEditorDialog::save);
}

// isHidden() asks about the error line alone; isVisible() would also be false whenever the dialog
// itself is not on screen.
QString CustomerEditorDialog::errorText() const {
  return m_error->isHidden() ? QString() : m_error->text();
}

void CustomerEditorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_name->setFocus(Qt::OtherFocusReason);
}

bool CustomerEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  // The notes wrap onto a second line by themselves; Enter adds no break.
  // It moves on to "Save customer", whose own Enter saves: a stray Enter
  // from the scanner never saves, and never lands on "Cancel".
  if (watched == m_notes && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return is the main key and Enter the keypad's. Modifiers are not looked at, so Shift+Enter
    // moves on too. Pasted text can still bring line breaks into the notes.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      m_saveButton->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Marks atFault and unmarks the other one-line fields; a null atFault unmarks all four, which
// suits a message that belongs to no field. An empty text clears the message, and the early return
// spares that work on each keystroke while none is shown.
void CustomerEditorDialog::showError(const QString& text, AppTextField* atFault) {
  if (text.isEmpty() && m_error->isHidden()) return;
  showDialogError(m_error, nullptr, text);
  for (AppTextField* line : {m_name, m_phone, m_email, m_address}) {
    line->setError(line == atFault);
  }
}

void CustomerEditorDialog::save() {
  const CustomerDraftCheck check =
      checkCustomerDraft(m_name->text(), m_phone->text(), m_email->text(), m_address->text(),
                         m_notes->toPlainText());
  if (!check.draft) {
    // checkCustomerDraft() refuses for two reasons only, so a name that is not blank means the
    // e-mail was at fault. A further check there needs its own field chosen here.
    AppTextField* atFault = trimText(m_name->text()).isEmpty() ? m_name : m_email;
    showError(check.error, atFault);
    atFault->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Without a callback a valid draft goes nowhere and the dialog stays open.
  if (!m_save) return;
  // A failing save stays here, where the cashier sees why.
  try {
    // Assigned only when the callback returns; if it throws, m_saved stays empty and the user can
    // correct the fields and try again.
    m_saved = m_save(*check.draft);
  } catch (const std::exception& error) {
    showError(safeErrorMessage(error, std::nullopt, true), nullptr);
    return;
  } catch (...) {
    showError(safeErrorMessage(QStringLiteral("Unknown error")), nullptr);
    return;
  }
  // Comes after m_saved is set, because ask() reads it as soon as the dialog closes as accepted.
  accept();
}

QCoro::Task<std::optional<Customer>> CustomerEditorDialog::ask(QWidget* parent, SaveCustomer save) {
  // The parent owns the dialog and may destroy it while the coroutine is suspended. The QPointer
  // then turns null, and the check after the wait ends with no customer instead of touching a dead
  // object.
  QPointer<CustomerEditorDialog> dialog = new CustomerEditorDialog(std::move(save), parent);
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return std::nullopt;
  // Copied out before the dialog is released. deleteLater() waits for the event loop, so handlers
  // still running on the dialog can finish.
  const std::optional<Customer> saved =
      result == QDialog::Accepted ? dialog->savedCustomer() : std::nullopt;
  dialog->deleteLater();
  co_return saved;
}

}  // namespace velmorant
