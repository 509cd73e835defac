#pragma once

// The restore of the shop from a backup file, the same wherever it is
// offered (the set-up on a new computer, Backup & sync, the notice after a
// join that replaced the shop): the prompt for the file, the controller's
// question about it, the explicit confirmation and the restore itself.

#include "features/common/file_prompts.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

class QPushButton;

namespace velmorant {

class AppTextField;
class ElidedLabel;
class VelmorantController;

// The prompt for a backup file: "Choose backup file", opening in the
// Documents backups folder, offering the program's copies (".db"); the
// dialog reaches any other folder or drive (a pendrive's) from there.
FilePromptRequest backupFileRequest(const VelmorantController& controller);

// The explicit confirmation before a backup takes the place of this
// computer's database: the controller's question (what the copy holds and,
// on a computer that holds a shop, what leaves the screens), scrolling
// inside the card when it is long, "Cancel" (the focus at first; Escape)
// and `confirmLabel` ("Restore"). Window-modal; it runs no loop of its own.
class BackupRestoreDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "backup_restore_dialog";

  // With `keeperPinCheck`, the keeper restores over the shop she is signed
  // in to: "Your PIN" (four digits) confirms it; Enter in it runs
  // "Restore" (the dialog still opens on "Cancel"). Her PIN is put to the
  // controller (restoreQuestionPinWarning): a refusal is shown under the
  // field and nothing more happens; a warning is shown there and the
  // button becomes "Restore anyway", which restores on the next press; no
  // warning restores. Typing again takes back the warning.
  BackupRestoreDialog(const QString& text, const QString& confirmLabel, bool replacesShop,
                      QWidget* parent = nullptr, VelmorantController* keeperPinCheck = nullptr);

  QString text() const;
  ElidedLabel* textLabel() const { return m_text; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* restoreButton() const { return m_restore; }
  AppTextField* pinField() const { return m_pin; }
  // The refusal of a PIN, or the warning that it will not sign the keeper
  // in to the restored shop; hidden while there is neither.
  ElidedLabel* pinNote() const { return m_pinNote; }


 private:
  void confirm();
  void pinEdited();

  ElidedLabel* m_text = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_restore = nullptr;
  QWidget* m_pinRow = nullptr;
  AppTextField* m_pin = nullptr;
  ElidedLabel* m_pinNote = nullptr;
  QString m_confirmLabel;
  VelmorantController* m_controller = nullptr;
  // The warning was shown for the PIN in the field: the next press restores.
  bool m_warned = false;
};

// A refused or failed restore, told whole until "OK" (Enter, Escape): its
// reason may name the file, two versions or a folder, more than the
// message bar holds. Window-modal; it runs no loop of its own.
class BackupRestoreNotice : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "backup_restore_notice";

  explicit BackupRestoreNotice(const QString& text, QWidget* parent = nullptr);

  QString text() const;
  QPushButton* okButton() const { return m_ok; }

 private:
  ElidedLabel* m_text = nullptr;
  QPushButton* m_ok = nullptr;
};

// Tells `text` in a BackupRestoreNotice over `host`'s window while `host`
// is shown, and resumes once it is closed.
QCoro::Task<> showBackupRestoreNotice(QWidget* host, QString text);

// How a restore asked by askToRestoreBackup ended.
struct BackupRestoreOutcome {
  enum class End { refused, cancelled, restored, failed };
  End end = End::cancelled;
  // The refusal, or the controller's status message once the restore has
  // run (what was restored, or why nothing changed); empty when cancelled.
  QString text;
};

// Asks the controller's question about the backup file at `path`. A file
// it refuses ends there, nothing asked and nothing changed. Otherwise the
// confirmation opens over `host`'s window: "Cancel" drops the question's
// copy; "Restore" runs the restore, after which nobody is signed in and the
// shell shows the PIN sign-in. `host` may go meanwhile (the shell replaces
// its screens after a restore): the restore still ends and is reported.
QCoro::Task<BackupRestoreOutcome> askToRestoreBackup(QWidget* host,
                                                     VelmorantController& controller,
                                                     QString path);

// askToRestoreBackup, with a refusal or a failure told whole in a
// BackupRestoreNotice while `host` is shown; a restored shop is told by the
// PIN sign-in that takes the screen.
QCoro::Task<> restoreBackupTellingWhyNot(QPointer<QWidget> host, VelmorantController& controller,
                                         QString path);

}  // namespace velmorant
