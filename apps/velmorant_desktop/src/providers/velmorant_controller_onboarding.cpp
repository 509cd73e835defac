// Owner onboarding, cloud tenant provisioning, device setup packs and joining
// a shop.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// Construction step 18: what a local onboarding left behind (its identity
// mapping and registration), laid over the profiles just read. Nothing is
// laid over them yet.
void VelmorantController::applyLocalOnboardingToProfiles() {}

// Cloud tenant provisioning: the sync runs ask it for the cloud link or a
// fresh sync token. Until it is built no terminal is linked or refreshed by
// it, and it says so.
QCoro::Task<bool> VelmorantController::provisionCloudTenantNow(bool force) {
  Q_UNUSED(force);
  co_return false;
}

}  // namespace velmorant
