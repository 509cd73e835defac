#include "features/common/backup_restore_prompt.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_card.h"
#include "providers/velmorant_controller.h"

#include <QPointer>
#include <QPushButton>

#include <utility>

namespace velmorant {

FilePromptRequest backupFileRequest(const VelmorantController& controller) {
  FilePromptRequest request;
  request.title = QStringLiteral("Choose backup file");
  request.extensions = QStringList{QStringLiteral("db")};
  request.startFolder = controller.documentsBackupDirectory();
  return request;
}

namespace {

const QString kRestoreTitle = QStringLiteral("Restore from backup");

// The part both restore dialogs share: window-modal under their title, the
// text read as it stands (a file or shop name is never taken for markup)
// in a body that scrolls once taller than `maxHeight`.
AppCompactDialogContent* startRestoreDialog(QDialog* dialog, const char* identityKey,
                                            const QString& text, const QString& textName,
                                            int maxHeight, ElidedLabel*& label) {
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
  return new AppCompactDialogContent(label, limits);
}

}  // namespace

BackupRestoreDialog::BackupRestoreDialog(const QString& text, const QString& confirmLabel,
                                         bool replacesShop, QWidget* parent)
    : QDialog(parent) {
  // A long question (many records, a deep backup folder) scrolls inside the
  // card, so its buttons stay in the window.
  auto* body = startRestoreDialog(this, kIdentityKey, text, QStringLiteral("backupRestoreText"),
                                  640, m_text);
  body->setObjectName(QStringLiteral("backupRestoreBody"));
  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("backupRestoreCancel"));
  const QString confirm =
      confirmLabel.trimmed().isEmpty() ? QStringLiteral("Restore") : confirmLabel;
  m_restore = makeButton(ButtonVariant::filled, confirm, QStringLiteral("history"));
  m_restore->setObjectName(QStringLiteral("backupRestoreConfirm"));
  // A stray Enter cancels: the dialog opens on "Cancel".
  m_cancel->setAutoDefault(true);
  m_restore->setAutoDefault(true);
  layOutDialogCard(this, kRestoreTitle, {},
                   replacesShop ? QStringLiteral("warning") : QStringLiteral("history"), body,
                   {m_cancel, m_restore});
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_restore, &QPushButton::clicked, this, &QDialog::accept);
  m_cancel->setFocus();
}

QString BackupRestoreDialog::text() const { return m_text->text(); }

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

QCoro::Task<> showBackupRestoreNotice(QWidget* host, QString text) {
  if (host == nullptr || !host->isVisible()) co_return;
  QPointer<BackupRestoreNotice> notice = new BackupRestoreNotice(text, host->window());
  co_await awaitDialogClosed(notice);
  if (notice) notice->deleteLater();
}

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
  if (!alive) {
    shop->discardBackupRestoreQuestion();
    co_return outcome;
  }
  QPointer<BackupRestoreDialog> dialog = new BackupRestoreDialog(
      question.text, question.confirmLabel, question.replacesShop, alive->window());
  const int answer = co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
  if (answer != QDialog::Accepted) {
    shop->discardBackupRestoreQuestion();
    co_return outcome;
  }
  const bool restored = co_await shop->restoreAskedBackup();
  outcome.end = restored ? BackupRestoreOutcome::End::restored : BackupRestoreOutcome::End::failed;
  outcome.text = shop->statusMessage();
  co_return outcome;
}

QCoro::Task<> restoreBackupTellingWhyNot(QPointer<QWidget> host, VelmorantController& controller,
                                         QString path) {
  const BackupRestoreOutcome outcome = co_await askToRestoreBackup(host, controller, path);
  const bool tell = outcome.end == BackupRestoreOutcome::End::refused ||
                    outcome.end == BackupRestoreOutcome::End::failed;
  if (tell && host) co_await showBackupRestoreNotice(host, outcome.text);
}

}  // namespace velmorant
