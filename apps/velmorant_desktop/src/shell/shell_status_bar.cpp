/*
 * Shows a sync, a network and a printer badge at the right end of a row. refresh() reads the
 * controller, the free functions turn the values into text, tone and icon, and place() puts each
 * result at its index. A badge is created the first time, during construction, and later replaced
 * only when its contents differ.
 */
#include "shell/shell_status_bar.h"

#include "design_system/components/status_badge.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>

namespace velmorant {

StatusBarBadge shortSyncLabel(const SyncOverview& overview) {
  switch (overview.posture()) {
    case SyncPosture::needsRecovery:
      return {QStringLiteral("Fix sync"), StatusTone::danger, QStringLiteral("cloud_off")};
    case SyncPosture::queued:
      return {overview.statusLabel(), StatusTone::warning, QStringLiteral("cloud_queue")};
    case SyncPosture::healthy:
      break;
  }
  return {QStringLiteral("Synced"), StatusTone::success, QStringLiteral("cloud_done")};
}

// Derived from the same posture as the sync badge, without a connection test of its own.
StatusBarBadge shortNetworkLabel(const SyncOverview& overview) {
  switch (overview.posture()) {
    case SyncPosture::needsRecovery:
      return {QStringLiteral("Offline"), StatusTone::warning, QStringLiteral("wifi_off")};
    case SyncPosture::queued:
      return {QStringLiteral("Saving"), StatusTone::info, QStringLiteral("wifi_off")};
    case SyncPosture::healthy:
      break;
  }
  return {QStringLiteral("Ready"), StatusTone::success, QStringLiteral("wifi_tethering")};
}

// Only the start of the summary counts, case included; other text, also an empty one, gives
// "Archive".
StatusBarBadge printerBadgeFor(const QString& printerSummary) {
  if (printerSummary.startsWith(QLatin1String("Network printer"))) {
    return {QStringLiteral("Printer"), StatusTone::neutral, QStringLiteral("print")};
  }
  return {QStringLiteral("Archive"), StatusTone::neutral, QStringLiteral("receipt")};
}

ShellStatusBar::ShellStatusBar(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("shellStatusBar"));
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(0, 0, 0, 0);
  m_row->setSpacing(8);
  m_row->addStretch(1);
  refresh();
}

void ShellStatusBar::refresh() {
  // One overview serves both badges, so they describe the same moment.
  const SyncOverview overview = m_controller.syncOverview();
  place(0, shortSyncLabel(overview));
  place(1, shortNetworkLabel(overview));
  place(2, printerBadgeFor(m_controller.printerSummary()));
}

void ShellStatusBar::place(int index, const StatusBarBadge& badge) {
  // A reference to the array entry, so the assignment at the end updates m_badges itself.
  StatusBadge*& slot = m_badges[index];
  if (slot != nullptr && slot->label() == badge.text && slot->tone() == badge.tone &&
      slot->icon() == badge.icon) {
    return;
  }
  auto* fresh = new StatusBadge(badge.text, badge.tone, badge.icon, this);
  static const char* const names[3] = {"shellSyncBadge", "shellNetworkBadge", "shellPrinterBadge"};
  fresh->setObjectName(QString::fromLatin1(names[index]));
  // The stretch is item 0 of the row, so badges 0, 1 and 2 go to places 1, 2 and 3. This needs the
  // lower badges to be there already, which the order in refresh() provides.
  if (slot == nullptr) {
    // After the stretch, in badge order.
    m_row->insertWidget(1 + index, fresh);
  } else {
    delete m_row->replaceWidget(slot, fresh);
    delete slot;
  }
  slot = fresh;
}

}  // namespace velmorant
