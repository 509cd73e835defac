// Owner onboarding, cloud tenant provisioning, device setup packs and joining
// a shop.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// Construction step 18: what a local onboarding left behind (its identity
// mapping and registration), laid over the profiles just read. Nothing is
// laid over them yet.
void VelmorantController::applyLocalOnboardingToProfiles() {}

}  // namespace velmorant
