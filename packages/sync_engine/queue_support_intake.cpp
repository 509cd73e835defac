/*
 * Judges a received bundle and turns the verdict into JSON. The inspection decides whether the
 * bundle is blocked, the handoff decides which closing item is added, and both together decide
 * intakeReady. Action, reason and summary are then derived from that result, so they have to be
 * set last.
 */
#include "sync_engine/queue_support_intake.h"

#include "core_domain/json_map.h"

namespace velmorant {

JsonMap QueueSupportIntakePacket::toMap() const {
  JsonMap itemMaps = JsonMap::array();
  for (const QueueSupportIntakeItem& item : items) {
    JsonMap map = JsonMap::object();
    map["title"] = json::text(item.title);
    map["detail"] = json::text(item.detail);
    map["status"] = json::text(queueSupportIntakeStatusName(item.status));
    itemMaps.push_back(std::move(map));
  }
  JsonMap map = JsonMap::object();
  map["summary"] = json::text(summary);
  map["intakeReady"] = intakeReady;
  map["recommendedAction"] = json::text(queueSupportIntakeActionName(recommendedAction));
  map["actionReason"] = json::text(actionReason);
  map["items"] = std::move(itemMaps);
  map["intakeNotes"] = json::textList(intakeNotes);
  return map;
}

QueueSupportIntakePacket QueueSupportIntakeService::build(
    const SupportBundleInspection& inspection, const QueueSupportHandoffPacket& handoff) const {
  using Status = QueueSupportIntakeStatus;
  QueueSupportIntakePacket packet;
  packet.intakeNotes = handoff.supportNotes;
  const bool filesMissing = !inspection.requiredFilesMissing.isEmpty();
  const bool hasWarnings = !inspection.boundaryWarnings.isEmpty();
  const bool blocked = filesMissing || hasWarnings;
  // Shared by the first item and the recovery path item, so a recovery path is not shown as ready
  // beside a blocked bundle.
  const Status bundleStatus = blocked ? Status::blocked : Status::ready;

  // This item and one closing item are added in every case, with up to two findings between them:
  // a clean bundle gives 2 items, one with missing files and warnings gives 4.
  packet.items.push_back({QueueRecoveryTerms::verifyBundleTitle(),
                          blocked ? QueueRecoveryTerms::bundleBlockedDetail()
                                  : QueueRecoveryTerms::bundleVerifiedDetail(),
                          bundleStatus});
  if (filesMissing) {
    packet.items.push_back({QueueRecoveryTerms::requiredFilesTitle(),
                            QStringLiteral("Missing files: ") +
                                inspection.requiredFilesMissing.join(QStringLiteral(", ")) +
                                QLatin1Char('.'),
                            Status::blocked});
    packet.intakeNotes << QueueRecoveryTerms::freshBundleNote();
  }
  if (hasWarnings) {
    packet.items.push_back({QueueRecoveryTerms::boundaryWarningsTitle(),
                            inspection.boundaryWarnings.join(QLatin1Char(' ')), Status::blocked});
    packet.intakeNotes << QueueRecoveryTerms::untrustedBundleNote();
  }
  // A ready handoff alone is not enough: with boundary warnings the path is still listed, but as
  // blocked, and intakeReady stays false.
  if (handoff.ready) {
    packet.items.push_back({QueueRecoveryTerms::recoveryPathTitle(),
                            QueueRecoveryTerms::recoveryPathDetail(handoff.recoveryAction),
                            bundleStatus});
    packet.intakeReady = !blocked;
  } else {
    packet.items.push_back(
        {QueueRecoveryTerms::handoffReadinessTitle(), handoff.summary, Status::actionRequired});
    packet.intakeReady = false;
  }

  if (packet.intakeReady) {
    packet.recommendedAction = QueueSupportIntakeAction::proceedWithVerifiedBundle;
  } else if (hasWarnings) {
    // Tested before the missing files, so a bundle with both problems is escalated. What remains
    // is regenerated, including a clean bundle whose handoff was not ready.
    packet.recommendedAction = QueueSupportIntakeAction::escalateBoundaryMismatch;
  } else {
    packet.recommendedAction = QueueSupportIntakeAction::regenerateBundle;
  }
  packet.actionReason = QueueRecoveryTerms::actionReason(packet.recommendedAction);
  packet.summary = packet.intakeReady ? QueueRecoveryTerms::intakeVerifiedSummary()
                                      : QueueRecoveryTerms::intakeBlockedSummary();
  return packet;
}

}  // namespace velmorant
