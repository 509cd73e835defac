#pragma once

#include <QString>

#include <cstdint>

namespace velmorant {

// How the sync queue stands, worst first: failed work needs a manager, queued
// work is only saved on this terminal, otherwise all is sent.
enum class SyncPosture { healthy, queued, needsRecovery };

// The one-line summary of the sync queue that the status bar and the gold
// dashboard show. The controller counts the live queue and the synced archive
// of the running scope and composes the last-sync text.
struct SyncOverview {
  std::int64_t queuedCount = 0;  // live tasks that are pending or syncing
  std::int64_t alertCount = 0;   // live tasks that have failed
  std::int64_t syncedCount = 0;  // archived synced tasks of the scope
  QString lastSyncText{};

  // needsRecovery with any alert, else queued with any queued task, else healthy.
  SyncPosture posture() const;
  // "Manager review needed", "Saved here" or "Ready".
  QString networkLabel() const;
  // "2 alert(s)", "3 saved change(s)", "12 synced", or "All clear" when
  // nothing was ever synced.
  QString statusLabel() const;

  friend bool operator==(const SyncOverview&, const SyncOverview&) = default;
};

}  // namespace velmorant
