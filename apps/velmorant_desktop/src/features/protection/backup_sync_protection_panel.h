#pragma once

#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPushButton;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;

// What the protection panel shows, ready-made by its page from the
// controller; the panel reads nothing itself.
struct BackupSyncProtectionInputs {
  // A long operation runs: the four actions wait.
  bool busy = false;
  // "OK", "Failed" or "Not run today".
  QString localBackupLabel;
  // "OK", "Failed", "No drive" or "Not checked".
  QString pendriveLabel;
  // "Saved here", "Connection setup refreshing", "Needs review", "Protected"
  // or "Waiting".
  QString onlineCopyLabel;
  // Sync tasks waiting, held for review (failed) and already synced.
  std::int64_t waiting = 0;
  std::int64_t review = 0;
  std::int64_t synced = 0;
  // When protection last ran ("Not yet", "just now", "5m ago" ...).
  QString lastCheckLabel;
  // Where backup copies are saved.
  QString backupFolder;
  // The last copy of the shop this computer holds (its file): the copy the
  // last backup run made, or after a restore the file restored from; empty
  // when there is none.
  QString lastCopyPath;
  // The copy made before a restore or a join replaced this computer's shop,
  // until a backup makes a copy of the shop held now; else empty.
  QString leftShopCopyPath;
  // The latest result message; may be empty.
  QString syncMessage;
  // Changes held for a manager's adoption (a restored backup's unsent
  // work), apart from the failed work of `review`, and the sync line that
  // tells of them ("N restored sync task(s) still require manager
  // adoption"); 0 and empty when none are held.
  std::int64_t heldForAdoption = 0;
  QString heldLine{};

  friend bool operator==(const BackupSyncProtectionInputs&,
                         const BackupSyncProtectionInputs&) = default;
};

// What the four buttons run. Each is given by the page (which awaits the
// controller and then shows its status message); an empty one does nothing.
struct BackupSyncProtectionActions {
  std::function<void()> backUpNow;
  std::function<void()> syncNow;
  std::function<void()> repairCloudLink;
  std::function<void()> restoreFromBackup;
  // "Review held changes" and the held sync line: the held changes' review.
  std::function<void()> reviewHeldChanges{};
};

// One status tile of the panel: an icon, the title, and the value as a
// badge in the tile's tone, in a rounded bordered box.
class ProtectionMiniCard : public QWidget {
  Q_OBJECT

 public:
  ProtectionMiniCard(const QString& title, const QString& icon, QWidget* parent = nullptr);

  void setValue(const QString& value, StatusTone tone);
  QString title() const { return m_title; }
  QString value() const;
  StatusTone tone() const;
  StatusBadge* badge() const { return m_badge; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
};

// "Backup & sync": in one card where the shop's data is protected (the
// local backup, the pendrive copy and the online copy, as three tiles side
// by side from 840 px of width, stacked below), how much sync work waits, is
// held for review and is synced, when protection last ran, the latest
// result message ("Recent sync work is ready." when there is none), the
// backup folder, the file of the last copy of the shop this computer holds
// and, after a restore or a join replaced its shop, the copy of the shop
// that left; with "Back up now",
// "Sync now" and "Repair cloud link" in its header and "Restore from
// backup…" under the copies, all four disabled while busy. While
// changes are held for a manager's adoption it also shows their count as
// its own badge ("N held for adoption", apart from the failed work's "N
// review") and, under the badges, "Review held changes" and the sync line
// that tells of them as a link; both open the review. Stateless: its page hands it new inputs on every
// controller notification (setInputs), keeping the focus where it is: a
// button that had the focus when the run began has it again afterwards,
// and the page does not scroll away to another control meanwhile.
//
// A working copy reads "OK" (the controller's word) or "Ready": both are
// success-toned; any other local backup state warns, any other pendrive
// state is information. The online copy warns while tasks wait for review,
// is a success when nothing waits, and information otherwise.
class BackupSyncProtectionPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTileRowBreakpoint = 840;
  static constexpr const char* kIdentityKey = "backup_sync_protection_panel";

  BackupSyncProtectionPanel(BackupSyncProtectionInputs inputs, BackupSyncProtectionActions actions,
                            QWidget* parent = nullptr);

  const BackupSyncProtectionInputs& inputs() const { return m_inputs; }
  void setInputs(const BackupSyncProtectionInputs& inputs);

  static StatusTone onlineTone(std::int64_t review, std::int64_t waiting);
  static StatusTone localBackupTone(const QString& label);
  static StatusTone pendriveTone(const QString& label);
  // "Recent sync work is ready." for an empty message.
  static QString shownSyncMessage(const QString& message);

  QPushButton* backUpButton() const { return m_backUp; }
  QPushButton* syncButton() const { return m_sync; }
  QPushButton* repairButton() const { return m_repair; }
  QPushButton* restoreButton() const { return m_restore; }
  // Shown while changes are held for adoption.
  QPushButton* reviewHeldButton() const { return m_reviewHeld; }
  QPushButton* heldLineButton() const { return m_heldLine; }
  ProtectionMiniCard* localBackupTile() const { return m_tiles[0]; }
  ProtectionMiniCard* pendriveTile() const { return m_tiles[1]; }
  ProtectionMiniCard* onlineCopyTile() const { return m_tiles[2]; }
  BreakpointBox* tileBox() const { return m_tileBox; }
  // Waiting, review, synced and last check, in that order, and "N held for
  // adoption" after them while changes are held.
  QList<StatusBadge*> badges() const;
  ElidedLabel* messageLabel() const { return m_message; }
  ElidedLabel* folderLabel() const { return m_folder; }
  // "Last copy: " and the file name of the last copy; hidden before the first.
  ElidedLabel* lastCopyLabel() const { return m_lastCopy; }
  // "Copy of the shop that left: " and that copy's file name; hidden when
  // there is none.
  ElidedLabel* leftShopCopyLabel() const { return m_leftShopCopy; }

 private:
  void refresh();

  BackupSyncProtectionInputs m_inputs;
  BackupSyncProtectionActions m_actions;
  QPushButton* m_backUp = nullptr;
  QPushButton* m_sync = nullptr;
  QPushButton* m_repair = nullptr;
  QPushButton* m_restore = nullptr;
  QWidget* m_heldRow = nullptr;
  QPushButton* m_reviewHeld = nullptr;
  QPushButton* m_heldLine = nullptr;
  // The action button that had the focus when the buttons went to wait.
  QPointer<QPushButton> m_focusWhileBusy;
  ProtectionMiniCard* m_tiles[3] = {nullptr, nullptr, nullptr};
  BreakpointBox* m_tileBox = nullptr;
  QWidget* m_badgeRow = nullptr;
  ElidedLabel* m_message = nullptr;
  ElidedLabel* m_folder = nullptr;
  ElidedLabel* m_lastCopy = nullptr;
  ElidedLabel* m_leftShopCopy = nullptr;
};

}  // namespace velmorant
