#pragma once

#include "features/protection/backup_sync_protection_panel.h"

#include <QDialog>
#include <QString>

#include <optional>

class QPushButton;

namespace velmorant {

struct OperationalBackupResult;
class VelmorantController;

// How long the message bar shows the controller's status after each action.
inline constexpr int kProtectionBackupMessageMs = 5000;
inline constexpr int kProtectionSyncMessageMs = 5000;
inline constexpr int kProtectionRepairMessageMs = 6000;

// "OK" when the last backup run created its Documents copy, "Failed" when
// that copy failed, else "Not run today" (also before the first run).
QString localBackupLabel(const std::optional<OperationalBackupResult>& lastRun);

// What the protection panel shows, as the controller has it now: its busy
// flag, the local backup label, its pendrive and online copy labels, the
// sync overview's waiting (queued), review (failed) and synced counts, the
// last protection time, the Documents backup folder and its status message.
BackupSyncProtectionInputs backupSyncProtectionInputs(const VelmorantController& controller);

// The panel's four actions for `page`: "Back up now" runs the operational
// backup, "Sync now" the sync protection, "Repair cloud link" the cloud link
// repair after RepairCloudLinkDialog is accepted, and "Restore from
// backup…" asks for a backup file (opening in the Documents backups
// folder) and runs the controller's question and restore
// (askToRestoreBackup); a restore ends at the PIN sign-in, whose screen
// says what was restored, and a refused or failed one is told in a notice
// (BackupRestoreNotice). The others await the controller and then, while
// `page` is still shown, replace the message on screen by the
// controller's status message; a cancelled prompt or question says
// nothing. Errors thrown by an action go to the
// message bar and the crash log (guardedAction); nothing escapes. The
// held changes' review is left to the page, which keeps its one dialog.
BackupSyncProtectionActions backupSyncProtectionActions(QWidget* page,
                                                        VelmorantController& controller);

class HeldChangesDialog;

// The held changes' review over `page`, "Review held changes" and the held
// sync line run it: the HeldChangesDialog of the controller's held changes
// (none when nothing is held or the controller is busy). "Adopt and send"
// runs the controller's adoption and its sync: adopted, the dialog closes
// and the message bar shows how the sending went; refused or failed, the
// dialog says why and stays open.
HeldChangesDialog* openHeldChangesReview(QWidget* page, VelmorantController& controller);

// "Repair cloud link": says what the repair does and leaves the choice to
// the person: "Cancel" (or Escape) closes it rejected, "Repair" accepted.
// Window-modal; it never runs a loop of its own.
class RepairCloudLinkDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "repair_cloud_link_dialog";

  explicit RepairCloudLinkDialog(QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* repairButton() const { return m_repair; }

 private:
  QPushButton* m_cancel = nullptr;
  QPushButton* m_repair = nullptr;
};

}  // namespace velmorant
