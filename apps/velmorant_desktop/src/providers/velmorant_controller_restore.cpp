// Restoring the shop from a backup file: the question before it and the
// restore itself.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

VelmorantController::BackupRestoreQuestion VelmorantController::backupRestoreQuestion(
    const QString& filePath) {
  Q_UNUSED(filePath);
  BackupRestoreQuestion question;
  question.refusal = QStringLiteral("Restore from Backup after manager login.");
  return question;
}

QCoro::Task<bool> VelmorantController::restoreAskedBackup() { co_return false; }

void VelmorantController::discardBackupRestoreQuestion() {}

bool VelmorantController::awaitsFirstSignInAfterRestore() const { return false; }

}  // namespace velmorant
