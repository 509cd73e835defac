/*
 * Runs a restore from question to result as coroutines around two window-modal dialogs. The
 * controller judges the file and holds the pending question; the confirmation dialog settles
 * whether to go on, checking the keeper's PIN when asked to. After that the question is either
 * discarded or used by the restore. Waiting gives control back to the event loop, so widgets may
 * be destroyed meanwhile and are held by guarded pointers.
 */
#include "features/common/backup_restore_prompt.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/ascii_pin_validator.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_card.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace velmorant {

// Only describes the prompt; the caller has to show it and pass the chosen path on.
FilePromptRequest backupFileRequest(const VelmorantController& controller) {
  FilePromptRequest request;
  request.title = QStringLiteral("Choose backup file");
  request.extensions = QStringList{QStringLiteral("db")};
  request.startFolder = controller.documentsBackupDirectory();
  return request;
}

namespace {

const QString kRestoreTitle = QStringLiteral("Restore from backup");
// The room the PIN field and a note of a few lines under it take.
constexpr int kPinRoom = 150;

// The part both restore dialogs share: window-modal under their title, the
// text read as it stands (a file or shop name is never taken for markup)
// in a body that scrolls once taller than `maxHeight`.
AppCompactDialogContent* startRestoreDialog(QDialog* dialog, const char* identityKey,
                                            const QString& text, const QString& textName,
                                            int maxHeight, ElidedLabel*& label,
                                            int roomBelow = 0) {
  dialog->setObjectName(QString::fromLatin1(identityKey));
  dialog->setWindowTitle(kRestoreTitle);
  dialog->setModal(true);
  dialog->setWindowModality(Qt::WindowModal);
  label = new ElidedLabel(text, AppTypography::style(TypeRole::bodyMedium));
  label->setObjectName(textName);
  label->setMaxLines(0);
  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 64;
  limits.maxHeight = maxHeight;
  // Added to the default reserve, not put in its place: 150 more when the PIN row is shown,
  // nothing otherwise.
  limits.verticalReserve += roomBelow;
  return new AppCompactDialogContent(label, limits);
}

}  // namespace

// The PIN widgets are built in every case and their row stays hidden without a controller, so
// pinField and pinNote never return null. The controller is not owned and must outlive the dialog.
BackupRestoreDialog::BackupRestoreDialog(const QString& text, const QString& confirmLabel,
                                         bool replacesShop, QWidget* parent,
                                         VelmorantController* keeperPinCheck)
    : QDialog(parent), m_controller(keeperPinCheck) {
  // A long question (many records, a deep backup folder) scrolls inside the
  // card, so its buttons, and the PIN field with its note, stay in the window.
  auto* body = startRestoreDialog(this, kIdentityKey, text, QStringLiteral("backupRestoreText"),
                                  640, m_text, m_controller != nullptr ? kPinRoom : 0);
  body->setObjectName(QStringLiteral("backupRestoreBody"));
  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("backupRestoreCancel"));
  // Kept as a member because "Restore anyway" later replaces the button's text and pinEdited has
  // to put this one back. A blank label falls back to "Restore".
  m_confirmLabel = confirmLabel.trimmed().isEmpty() ? QStringLiteral("Restore") : confirmLabel;
  m_restore = makeButton(ButtonVariant::filled, m_confirmLabel, QStringLiteral("history"));
  m_restore->setObjectName(QStringLiteral("backupRestoreConfirm"));
  // A stray Enter cancels: the dialog opens on "Cancel".
  m_cancel->setAutoDefault(true);
  m_restore->setAutoDefault(true);
  // The keeper's PIN, under the question; shown only when it is asked.
  m_pin = new AppTextField;
  m_pin->setObjectName(QStringLiteral("backupRestorePin"));
  m_pin->setLabel(QStringLiteral("Your PIN (4 digits)"));
  m_pin->setAccessibleName(QStringLiteral("Your PIN"));
  m_pin->setEchoMode(QLineEdit::Password);
  m_pin->setValidator(new AsciiPinValidator(4, m_pin));
  m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                             Qt::ImhNoPredictiveText);
  m_pinNote = makeDialogErrorLine(QStringLiteral("backupRestorePinNote"));
  m_pinNote->setMaxLines(0);
  auto* column = new QWidget;
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  rows->addWidget(body, 1);
  m_pinRow = withErrorLine(m_pin, m_pinNote);
  rows->addWidget(m_pinRow);
  m_pinRow->hide();
  layOutDialogCard(this, kRestoreTitle, {},
                   replacesShop ? QStringLiteral("warning") : QStringLiteral("history"), column,
                   {m_cancel, m_restore});
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_restore, &QPushButton::clicked, this, &BackupRestoreDialog::confirm);
  connect(m_pin, &QLineEdit::textEdited, this, &BackupRestoreDialog::pinEdited);
  if (m_controller != nullptr) {
    m_pinRow->show();
    // Enter in the PIN field, the dialog's one field, runs "Restore".
    m_cancel->setAutoDefault(false);
    m_restore->setAutoDefault(false);
    // An auto-default button becomes the default while it has the focus. With that switched off
    // for both, "Restore" stays the default although "Cancel" takes the focus below.
    m_restore->setDefault(true);
  }
  m_cancel->setFocus();
}

// Decides what a press of the restore button does. Without a PIN check, or once a warning has been
// shown for this PIN, it accepts at once. Otherwise the controller's answer either keeps the
// dialog open with a refusal, accepts, or shows a warning and waits for a second press.
void BackupRestoreDialog::confirm() {
  if (m_controller == nullptr || m_warned) {
    accept();
    return;
  }
  const VelmorantController::RestorePinAnswer answer =
      m_controller->restoreQuestionPinWarning(m_pin->text());
  if (answer.refusal) {
    showDialogError(m_pinNote, m_pin, *answer.refusal);
    // The refused PIN is selected, so the next digit typed replaces it.
    m_pin->selectAll();
    m_pin->setFocus();
    return;
  }
  if (answer.warning.isEmpty()) {
    accept();
    return;
  }
  showDialogError(m_pinNote, nullptr, answer.warning);
  // The next press takes the early exit above and does not put the PIN to the controller again.
  m_warned = true;
  m_restore->setText(QStringLiteral("Restore anyway"));
}

// Connected to textEdited, which reports the person's typing but not text set by the program. With
// no note and no warning there is nothing to take back.
void BackupRestoreDialog::pinEdited() {
  if (!m_pinNote->isVisible() && !m_warned) return;
  showDialogError(m_pinNote, m_pin, QString());
  // The warning belonged to the earlier PIN; clearing the flag sends the changed one through the
  // controller's check again.
  m_warned = false;
  m_restore->setText(m_confirmLabel);
}

QString BackupRestoreDialog::text() const { return m_text->text(); }

// Has no PIN row, so the scrolling text is the card's whole content and needs no extra room below
// it.
BackupRestoreNotice::BackupRestoreNotice(const QString& text, QWidget* parent) : QDialog(parent) {
  auto* body = startRestoreDialog(this, kIdentityKey, text,
                                  QStringLiteral("backupRestoreNoticeText"), 480, m_text);
  m_ok = makeButton(ButtonVariant::filled, QStringLiteral("OK"));
  m_ok->setObjectName(QStringLiteral("backupRestoreNoticeOk"));
  m_ok->setAutoDefault(true);
  m_ok->setDefault(true);
  layOutDialogCard(this, kRestoreTitle, {}, QStringLiteral("warning"), body, {m_ok});
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  m_ok->setFocus();
}

QString BackupRestoreNotice::text() const { return m_text->text(); }

// The text is taken by value because a coroutine's frame must own what it uses across a wait. The
// host is used only before the wait, so a plain pointer is enough.
QCoro::Task<> showBackupRestoreNotice(QWidget* host, QString text) {
  if (host == nullptr || !host->isVisible()) co_return;
  QPointer<BackupRestoreNotice> notice = new BackupRestoreNotice(text, host->window());
  co_await awaitDialogClosed(notice);
  // The dialog is a child of the host's window and goes with it if that window is destroyed during
  // the wait; the guarded pointer is then null.
  if (notice) notice->deleteLater();
}

// The controller is held by address across both waits and must outlive this coroutine. A question
// that was not refused leaves here in one of two ways, discarded or restored; a new early return
// has to keep to that.
QCoro::Task<BackupRestoreOutcome> askToRestoreBackup(QWidget* host, VelmorantController& controller,
                                                     QString path) {
  const QPointer<QWidget> alive(host);
  VelmorantController* shop = &controller;
  BackupRestoreOutcome outcome;
  const VelmorantController::BackupRestoreQuestion question = shop->backupRestoreQuestion(path);
  if (question.refusal) {
    outcome.end = BackupRestoreOutcome::End::refused;
    outcome.text = *question.refusal;
    co_return outcome;
  }
  // Without a host there is no window to ask in, so the question is dropped and the outcome keeps
  // its initial value, cancelled.
  if (!alive) {
    shop->discardBackupRestoreQuestion();
    co_return outcome;
  }
  VelmorantController* pinCheck = nullptr;
  // Handing over the controller is what switches the dialog's PIN check on; a null pointer leaves
  // it a plain confirmation.
  if (question.asksKeeperPin) pinCheck = shop;
  QPointer<BackupRestoreDialog> dialog = new BackupRestoreDialog(
      question.text, question.confirmLabel, question.replacesShop, alive->window(), pinCheck);
  const int answer = co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
  if (answer != QDialog::Accepted) {
    shop->discardBackupRestoreQuestion();
    co_return outcome;
  }
  // From here on neither the host nor the dialog is used, so the restore can finish after the
  // screens are replaced.
  const bool restored = co_await shop->restoreAskedBackup();
  outcome.end = restored ? BackupRestoreOutcome::End::restored : BackupRestoreOutcome::End::failed;
  // Read only after the restore has ended, since until then the message would not tell its result.
  outcome.text = shop->statusMessage();
  co_return outcome;
}

// The host comes as a guarded pointer because it is needed again after the restore, when it may be
// gone. Cancelled and restored outcomes show no notice.
QCoro::Task<> restoreBackupTellingWhyNot(QPointer<QWidget> host, VelmorantController& controller,
                                         QString path) {
  const BackupRestoreOutcome outcome = co_await askToRestoreBackup(host, controller, path);
  const bool tell = outcome.end == BackupRestoreOutcome::End::refused ||
                    outcome.end == BackupRestoreOutcome::End::failed;
  if (tell && host) co_await showBackupRestoreNotice(host, outcome.text);
}

}  // namespace velmorant
