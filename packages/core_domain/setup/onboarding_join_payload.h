#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

namespace velmorant {

// The short form of a device setup pack that the onboarding works with.
struct OnboardingJoinPayload {
  QString setupPackId{};
  QString shopName{};
  QString branchName{};
  QString localTenantId{};
  QString localStoreId{};
  QString localBranchId{};
  QString deviceRole{};
  UtcDateTime expiresAt{};

  // The current UTC time is after expiresAt.
  bool isExpired() const;

  // Fails with a StateError, checks in this order: a blank pack id, a blank
  // shop or branch name, a blank local tenant, store or branch id, expiry.
  void validateForDeviceJoin() const;

  friend bool operator==(const OnboardingJoinPayload&, const OnboardingJoinPayload&) = default;
};

}  // namespace velmorant
