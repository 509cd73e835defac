// Backups, periodic and manual sync runs, sync settings, readiness labels,
// queue views and support bundle intake.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// Construction step 21: the last support bundle taken in by this terminal,
// read back from the store. None is read back yet.
void VelmorantController::restoreLastSupportBundleIntake() {}

}  // namespace velmorant
