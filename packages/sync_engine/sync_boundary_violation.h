#pragma once

#include "core_domain/errors.h"

namespace velmorant {

// A queued change that points outside the active shop scope or breaks the
// outbox contract (its payload names another record, tenant, store, branch or
// device than its task). Such a change is never retried blindly: the sender
// holds it for manager review. Shown like any state error ("Bad state: ...").
class SyncBoundaryViolation : public StateError {
 public:
  explicit SyncBoundaryViolation(const QString& message) : StateError(message) {}
};

}  // namespace velmorant
