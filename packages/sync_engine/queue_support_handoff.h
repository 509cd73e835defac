#pragma once

#include "sync_engine/queue_recovery_checklist.h"
#include "sync_engine/queue_recovery_guidance.h"
#include "sync_engine/queue_recovery_terms.h"

#include "data_local/support/support_bundle_check.h"

#include <QString>
#include <QStringList>

namespace velmorant {

// What is handed to support: the guidance's summary and action with the
// notes to work through, and whether the bundle is complete enough to send.
struct QueueSupportHandoffPacket {
  QString summary{};
  QueueRecoveryAction recoveryAction = QueueRecoveryAction::none;
  bool ready = false;
  QStringList supportNotes{};

  friend bool operator==(const QueueSupportHandoffPacket&,
                         const QueueSupportHandoffPacket&) = default;
};

// Prepares the handoff packet. Only missing bundle files block a handoff;
// boundary warnings travel with it as notes. Stateless.
class QueueSupportHandoffService {
 public:
  QueueSupportHandoffPacket build(const SupportBundleInspection& inspection,
                                  const QueueRecoveryChecklist& checklist,
                                  const QueueRecoveryGuidance& guidance) const;
};

}  // namespace velmorant
