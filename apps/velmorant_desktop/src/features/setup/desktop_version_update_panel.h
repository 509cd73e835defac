#pragma once

#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QWidget>

namespace velmorant {

class AppUpdaterService;
class ElidedLabel;
class StatusBadge;
class SyncBanner;
enum class UpdaterPhase;

// "Desktop version and updates": which build runs here, which release
// channel it follows and what the self-updater is doing, as three badges
// (the version, the channel, the updater's status), the path of the last
// pre-update backup once there is one, and the "Update package staged"
// banner while an update waits to be installed. It offers no action and
// follows every notification of the updater by itself.
class DesktopVersionUpdatePanel : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopVersionUpdatePanel(AppUpdaterService& updater, QWidget* parent = nullptr);

  // Warning after an error, info while an update is offered or staged,
  // else neutral.
  static StatusTone statusTone(UpdaterPhase phase);

  // The version, channel and status badges, in that order.
  QList<StatusBadge*> badges() const;
  // Null while there is no pre-update backup.
  ElidedLabel* backupLine() const { return m_backupLine; }
  // Null outside readyToInstall.
  SyncBanner* stagedBanner() const { return m_staged; }

 private:
  void refresh();

  AppUpdaterService& m_updater;
  QWidget* m_body = nullptr;
  QWidget* m_badgeRow = nullptr;
  ElidedLabel* m_backupLine = nullptr;
  SyncBanner* m_staged = nullptr;
};

}  // namespace velmorant
