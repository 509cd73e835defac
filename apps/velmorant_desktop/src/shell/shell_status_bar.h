#pragma once

#include "design_system/foundation/status_palette.h"
#include "sync_engine/sync_overview.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace velmorant {

class StatusBadge;
class VelmorantController;

// What one badge of the status bar says and how.
struct StatusBarBadge {
  QString text;
  StatusTone tone;
  QString icon;
  friend bool operator==(const StatusBarBadge&, const StatusBarBadge&) = default;
};

// The sync badge: "Fix sync" while tasks failed, the queued count
// ("5 saved change(s)") while work waits, else "Synced".
StatusBarBadge shortSyncLabel(const SyncOverview& overview);
// The network badge: "Offline", "Saving" or "Ready" by the same posture.
StatusBarBadge shortNetworkLabel(const SyncOverview& overview);
// "Printer" for the network receipt printer (with or without its host),
// "Archive" for the receipt archive and the Windows printer.
StatusBarBadge printerBadgeFor(const QString& printerSummary);

// The right half of the shell's header bar: the sync, network and printer
// badges, in that order.
class ShellStatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit ShellStatusBar(VelmorantController& controller, QWidget* parent = nullptr);

  // Reads the controller again.
  void refresh();

  StatusBadge* syncBadge() const { return m_badges[0]; }
  StatusBadge* networkBadge() const { return m_badges[1]; }
  StatusBadge* printerBadge() const { return m_badges[2]; }

 private:
  void place(int index, const StatusBarBadge& badge);

  VelmorantController& m_controller;
  QHBoxLayout* m_row = nullptr;
  StatusBadge* m_badges[3] = {nullptr, nullptr, nullptr};
};

}  // namespace velmorant
