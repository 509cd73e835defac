// The set-up's restore from a backup file: the file is given as the join
// gives its link file (typed, pasted, or chosen with the folder button or
// Ctrl+O), the controller's question about it is confirmed, and the
// restored shop opens at the PIN sign-in, where an owner, admin or manager
// signs in first.

#include "shell/first_run_onboarding_screen.h"

#include "common/local_file_text.h"
#include "common/safe_error_message.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/backup_restore_prompt.h"
#include "features/common/file_prompts.h"
#include "features/common/guarded_action.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

#include <utility>

namespace velmorant {

QWidget* FirstRunOnboardingScreen::restoreStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(onboarding::lead(
      QStringLiteral("Restore from Backup after manager login. The restored shop opens at the "
                     "PIN sign-in, where an owner, admin or manager signs in first."),
      box));
  m_backupFile = onboarding::onboardingField(QStringLiteral("Backup file"), box);
  m_backupFile->setObjectName(QStringLiteral("backupFile"));
  m_backupPickFile = onboarding::setupFileFolderButton(QStringLiteral("chooseBackupFile"));
  m_backupPickFile->setToolTip(QStringLiteral("Choose backup file (Ctrl+O)"));
  m_backupPickFile->setAccessibleName(QStringLiteral("Choose backup file"));
  m_backupFile->setTrailingWidget(m_backupPickFile);
  connect(m_backupPickFile, &QToolButton::clicked, this, [this] {
    startGuardedAction(
        this, [this] { return pickBackupFile(); }, QStringLiteral("Choose backup file"));
  });
  column->addWidget(onboarding::withNote(
      m_backupFile,
      onboarding::note(QStringLiteral("A copy Velmorant made: in the Documents backups folder, "
                                      "or on a pendrive. Choose it with the folder button or "
                                      "type its path."),
                       nullptr)));
  // Ctrl+O chooses the backup file from anywhere in the step.
  auto* pick = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), box);
  pick->setContext(Qt::WidgetWithChildrenShortcut);
  connect(pick, &QShortcut::activated, this, [this] {
    if (m_backupPickFile->isEnabled()) m_backupPickFile->click();
  });
  return box;
}

QCoro::Task<> FirstRunOnboardingScreen::pickBackupFile() {
  QPointer<FirstRunOnboardingScreen> self(this);
  FilePromptRequest request = backupFileRequest(m_controller);
  const std::optional<QString> chosen =
      co_await FilePrompts::current().openPath(this, std::move(request));
  if (!self || !chosen || chosen->trimmed().isEmpty()) co_return;
  // Checked with "Restore backup", as a typed path is; read as chosen
  // while the box still holds its path.
  m_backupChosenFile = *chosen;
  m_backupFile->setText(*chosen);
  clearError();
  if (m_flow == OnboardingFlow::restoreFromBackup && m_backupFile->isVisible()) {
    m_backupFile->setFocus(Qt::OtherFocusReason);
  }
}

QCoro::Task<> FirstRunOnboardingScreen::restoreBackup() {
  const QString given = m_backupFile->text().trimmed();
  if (given.isEmpty()) {
    failOn(0, m_backupFile, QStringLiteral("Choose the backup file to restore."));
    co_return;
  }
  // A chosen file is read as chosen, wherever it lies; a typed or pasted
  // path only when it names a file of this computer.
  const std::optional<QString> typed =
      m_backupChosenFile == given ? std::optional<QString>(given) : typedLocalFilePath(given);
  if (!typed) {
    failOn(0, m_backupFile,
           QStringLiteral("This names a file on another computer, which is not opened from "
                          "here. Copy the backup file to this computer, or choose it with the "
                          "folder button (Ctrl+O)."));
    co_return;
  }
  const QString path = *typed;
  QPointer<FirstRunOnboardingScreen> self(this);
  const BackupRestoreOutcome outcome = co_await askToRestoreBackup(this, m_controller, path);
  if (!self) co_return;
  switch (outcome.end) {
    case BackupRestoreOutcome::End::refused:
      // Refused before anything changed: said on the file it is about.
      failOn(0, m_backupFile, safeErrorMessage(outcome.text, 2 * kErrorTextLimit, true));
      break;
    case BackupRestoreOutcome::End::cancelled:
      if (m_backupFile->isVisible()) m_backupFile->setFocus(Qt::OtherFocusReason);
      break;
    case BackupRestoreOutcome::End::restored:
    case BackupRestoreOutcome::End::failed:
      // Restored, the shell shows the PIN sign-in in place of the set-up.
      handOverEnded(outcome.end == BackupRestoreOutcome::End::restored);
      break;
  }
}

}  // namespace velmorant
