#include "core_domain/setup/onboarding_join_payload.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

namespace velmorant {

bool OnboardingJoinPayload::isExpired() const { return Clock::now() > expiresAt; }

void OnboardingJoinPayload::validateForDeviceJoin() const {
  if (isBlank(setupPackId))
    throw StateError(QStringLiteral("Setup code is required to join an existing shop."));
  if (isBlank(shopName) || isBlank(branchName)) {
    throw StateError(QStringLiteral("Setup code is missing shop or branch details."));
  }
  if (isBlank(localTenantId) || isBlank(localStoreId) || isBlank(localBranchId)) {
    throw StateError(QStringLiteral("Setup code is missing shop identity details."));
  }
  if (isExpired())
    throw StateError(
        QStringLiteral("Setup code has expired. Generate a new code from the main device."));
}

}  // namespace velmorant
