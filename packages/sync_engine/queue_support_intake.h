#pragma once

#include "sync_engine/queue_recovery_terms.h"
#include "sync_engine/queue_support_handoff.h"

#include "core_domain/json_map_fwd.h"
#include "data_local/support/support_bundle_check.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmorant {

// One check of a support intake.
struct QueueSupportIntakeItem {
  QString title{};
  QString detail{};
  QueueSupportIntakeStatus status = QueueSupportIntakeStatus::ready;

  friend bool operator==(const QueueSupportIntakeItem&, const QueueSupportIntakeItem&) = default;
};

// The verdict on a support bundle received for this terminal, stored with
// its intake record.
struct QueueSupportIntakePacket {
  QString summary{};
  bool intakeReady = false;
  QueueSupportIntakeAction recommendedAction = QueueSupportIntakeAction::regenerateBundle;
  QString actionReason{};
  std::vector<QueueSupportIntakeItem> items{};
  QStringList intakeNotes{};

  // "summary", "intakeReady", "recommendedAction" (its name), "actionReason",
  // "items" (each "title", "detail", "status" by name) and "intakeNotes", in
  // that order.
  JsonMap toMap() const;

  friend bool operator==(const QueueSupportIntakePacket&,
                         const QueueSupportIntakePacket&) = default;
};

// Judges a received support bundle against the prepared handoff: a bundle
// with missing files or boundary warnings is blocked and never trusted for
// local recovery. Stateless.
class QueueSupportIntakeService {
 public:
  QueueSupportIntakePacket build(const SupportBundleInspection& inspection,
                                 const QueueSupportHandoffPacket& handoff) const;
};

}  // namespace velmorant
