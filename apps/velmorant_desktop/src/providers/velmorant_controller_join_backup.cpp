// The copy of this computer's file made before a join that replaced its
// shop, for the screens that offer to restore it.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

const std::optional<QString>& VelmorantController::backupBeforeLastJoin() const {
  return m_state->backupBeforeLastJoin;
}

}  // namespace velmorant
