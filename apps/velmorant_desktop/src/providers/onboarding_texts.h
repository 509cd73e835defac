#pragma once

// The texts and names of owner onboarding, cloud provisioning and setup
// packs that do not depend on the controller's state.

#include "services/app_config.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <exception>
#include <optional>

namespace velmorant {

// The username an owner's name gives: trimmed, lower case, every run of
// characters other than a-z and 0-9 made one "_", no "_" at either end;
// "operator" when nothing is left ("  Ama   Mensah " gives "ama_mensah").
QString onboardingSlugFor(const QString& name);

// The tax name the wizard's tax code stands for: "ghana_vat_2026" gives
// "VAT/NHIL/GETFund", any other code "Tax".
QString onboardingTaxDisplayName(const QString& taxProfileCode);
// The other way: a name mentioning NHIL or GETFund (any letter case) gives
// "ghana_vat_2026", any other name (or none) "universal_flexible".
QString onboardingTaxProfileCode(const std::optional<QString>& taxDisplayName);

// A store named (trimmed) and not named as the sample shop.
bool storeLooksConfiguredForOnboarding(const StoreProfile& store);

// "offlineFirstSaas", "preprovisionedSaas", "localDevelopment".
QString onboardingModeName(OnboardingMode mode);
// "singleTenant", "multiTenant", "saasTenant".
QString tenantOperatingModeName(TenantOperatingMode mode);

// What the shop is told when linking to the cloud failed. The owner e-mail,
// owner account and sync token refusals are shown as they read (their plain
// text, errorPlainText); a connection that failed or timed out is "Internet or
// cloud server is not reachable."; a refusal is told apart by the HTTP
// status the backend answered (401 and 403: not authorised, 409: a duplicate
// record), never by digits inside a message; anything else asks for a retry.
QString safeCloudProvisioningError(const std::exception& error);
// The text for a failure that is not a std::exception.
QString genericCloudProvisioningError();

// The proposed name of a setup file: the shop name in lower case with every
// run of characters other than a-z and 0-9 made one "-" and no "-" at either
// end ("shop" when nothing is left), "-device-setup-", the time as ISO-8601
// UTC with every ":" made "-", and ".tillvane-device-setup.json".
QString deviceSetupPackFileName(const QString& shopName, UtcDateTime now);

}  // namespace velmorant
