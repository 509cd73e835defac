/*
 * Turns the queue counts into display text, with both labels switching on posture() so they follow
 * one ranking.
 */
#include "sync_engine/sync_overview.h"

namespace velmorant {

SyncPosture SyncOverview::posture() const {
  // Tested before the queue, so 2 alerts with 5 queued tasks give needsRecovery and neither label
  // mentions the 5.
  if (alertCount >= 1) return SyncPosture::needsRecovery;
  if (queuedCount >= 1) return SyncPosture::queued;
  return SyncPosture::healthy;
}

QString SyncOverview::networkLabel() const {
  switch (posture()) {
    case SyncPosture::needsRecovery:
      return QStringLiteral("Manager review needed");
    case SyncPosture::queued:
      return QStringLiteral("Saved here");
    case SyncPosture::healthy:
      break;
  }
  return QStringLiteral("Ready");
}

QString SyncOverview::statusLabel() const {
  switch (posture()) {
    case SyncPosture::needsRecovery:
      return QString::number(alertCount) + QStringLiteral(" alert(s)");
    case SyncPosture::queued:
      return QString::number(queuedCount) + QStringLiteral(" saved change(s)");
    case SyncPosture::healthy:
      break;
  }
  // Only the healthy posture gets here, so the synced count stays hidden while alertCount or
  // queuedCount is positive.
  if (syncedCount < 1) return QStringLiteral("All clear");
  return QString::number(syncedCount) + QStringLiteral(" synced");
}

}  // namespace velmorant
