// Cloud tenant provisioning: linking the terminal to its cloud shop (a new
// shop's tenant, or a joined device's place in the existing one) and
// fetching a fresh device sync token for a linked terminal.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/email_address.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "data_remote/tenant_provisioning_request.h"
#include "providers/onboarding_texts.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QPointer>

namespace velmorant {

namespace {

// An attempt still marked as under way after this long was cut off.
constexpr std::int64_t kStaleAttemptSeconds = 120;

const QString kTenantEntityType = QStringLiteral("tenant");

// The longest e-mail address there is.
constexpr qsizetype kOwnerEmailLimit = 254;

}  // namespace

std::optional<QString> unshownOwnerEmailReason(const std::optional<QString>& email) {
  const QString text = trimText(email.value_or(QString()));
  if (!isWellFormedEmailAddress(text)) return std::nullopt;
  const std::optional<OneLineTextFault> fault = oneLineTextFault(text, kOwnerEmailLimit);
  if (!fault) return std::nullopt;
  if (*fault == OneLineTextFault::tooLong) {
    return QStringLiteral("is longer than %1 characters, more than an email address holds")
        .arg(kOwnerEmailLimit);
  }
  return QStringLiteral("holds a line break or an invisible character, which no screen shows");
}

std::optional<QString> shownOwnerEmail(const std::optional<QString>& email) {
  const QString text = trimText(email.value_or(QString()));
  if (!isWellFormedEmailAddress(text) || unshownOwnerEmailReason(text)) return std::nullopt;
  return text;
}

bool VelmorantController::awaitsOwnerEmailCheck() const {
  if (hasCloudIdentityLink()) return false;
  // This computer's restore of the shop, and what a keeper saw since.
  const std::optional<PlacedRestore> restore = placedRestore();
  if (!restore) return false;
  if (restore->details.value(kOwnerEmailShownKey, false) == true) return false;
  return !auditedInScopeAfter(kOwnerEmailSeenEventType, restore->row);
}

// Nothing of the cloud link is written before the backend has answered with
// a token; every failure ends here as false, recorded on the terminal, in the
// status message and in the audit. The operation does not take the busy
// flag: overlapping attempts are held off by the "syncing" status (for
// 120 s) unless forced.
QCoro::Task<bool> VelmorantController::provisionCloudTenantNow(bool force) {
  const bool wasLinked = hasCloudIdentityLink();
  if (!wasLinked && !m_state->config.cloudTenantProvisioningCanRun()) co_return false;
  // A restored shop's owner email goes to the cloud only once seen.
  if (!wasLinked && awaitsOwnerEmailCheck()) co_return false;
  const UtcDateTime now = Clock::now();

  if (wasLinked && hasRemoteSyncCredentials()) {
    try {
      rebuildRuntimeScope(m_state->syncContext);
      finalizeCloudTenantOnboardingTasks(m_state->terminalProfile.cloudLinkedAt.value_or(now),
                                         std::nullopt);
    } catch (const std::exception& error) {
      co_return recordCloudProvisioningFailure(safeCloudProvisioningError(error), wasLinked, now);
    }
    co_return true;
  }

  if (!force) {
    const CloudProvisioningStatus status = m_state->terminalProfile.cloudProvisioningStatus;
    if (status == CloudProvisioningStatus::syncing && !isStaleCloudProvisioningAttempt(now)) {
      co_return false;
    }
    if (status == CloudProvisioningStatus::localOnly) co_return false;
  }

  const QPointer<VelmorantController> alive(this);
  QString failure;
  try {
    DeviceSetupMode mode = DeviceSetupMode::createNewShop;
    if (wasLinked) {
      mode = DeviceSetupMode::joinExistingShop;
    } else if (const std::optional<DeviceRegistrationRecord> registration =
                   m_state->identityService->currentDeviceRegistration();
               registration && registration->setupMode == DeviceSetupMode::joinExistingShop) {
      mode = DeviceSetupMode::joinExistingShop;
    }
    std::optional<UserAccount> ownerAdmin;
    if (mode == DeviceSetupMode::createNewShop) {
      ownerAdmin = primaryOwnerAdminForCloudProvisioning();
      const QString email = trimText(m_state->storeProfile.email.value_or(QString()));
      if (email.isEmpty() || !isWellFormedEmailAddress(email)) {
        throw StateError(
            QStringLiteral("Owner/admin email is required before cloud web portal setup can run."));
      }
    }
    const SyncContext& context = m_state->syncContext;
    TenantProvisioningRequest request{.setupMode = mode,
                                      .localTenantId = context.tenantId,
                                      .localStoreId = context.storeId,
                                      .localBranchId = context.branchId,
                                      .localDeviceId = context.deviceId,
                                      .store = m_state->storeProfile,
                                      .terminal = m_state->terminalProfile,
                                      .ownerAdmin = ownerAdmin};

    // The screens show the attempt while it runs.
    keepTerminalProfile(m_state->terminalProfile.copyWith(
        {.lastProvisioningAttemptAt = now,
         .cloudProvisioningStatus = CloudProvisioningStatus::syncing,
         .cloudProvisioningError = std::nullopt}));
    notifyListeners();

    const TenantProvisioningResult result =
        co_await m_state->tenantProvisioningPort->createTenantFromLocalOnboarding(
            std::move(request));
    if (!alive) co_return false;

    const std::optional<QString> token = trimmedOrAbsent(result.deviceSyncToken);
    if (!token) {
      throw StateError(
          QStringLiteral("Cloud did not return a terminal sync token for this linked terminal."));
    }
    // The link, the profiles that carry it and its audit event, together.
    const StoreProfile previousStore = m_state->storeProfile;
    const TerminalProfile previousTerminal = m_state->terminalProfile;
    StoreProfile store;
    try {
      m_state->repository->runInImmediateTransaction([&] {
        const LocalCloudIdentityMapping mapping = m_state->identityService->saveCloudLink(
            {.cloudTenantId = result.cloudTenantId,
             .cloudStoreId = result.cloudStoreId,
             .cloudBranchId = result.cloudBranchId,
             .cloudDeviceId = result.cloudDeviceId,
             .cloudOwnerAdminId = result.cloudOwnerAdminId});
        store = previousStore.copyWith({.id = mapping.localStoreId,
                                        .tenantId = mapping.localTenantId,
                                        .branchId = mapping.localBranchId,
                                        .deviceId = mapping.localDeviceId,
                                        .cloudTenantId = result.cloudTenantId,
                                        .cloudStoreId = result.cloudStoreId,
                                        .cloudBranchId = result.cloudBranchId});
        m_state->storeProfile = store;
        m_state->repository->saveStoreProfile(store);
        keepTerminalProfile(previousTerminal.copyWith({
            .lastProvisioningAttemptAt = now,
            .cloudTenantId = result.cloudTenantId,
            .cloudStoreId = result.cloudStoreId,
            .cloudBranchId = result.cloudBranchId,
            .cloudDeviceId = result.cloudDeviceId,
            .cloudProvisioningStatus = CloudProvisioningStatus::linked,
            .cloudProvisioningError = std::nullopt,
            .cloudLinkedAt = result.linkedAt,
            .deviceSyncToken = *token,
            .deviceSyncTokenIssuedAt = result.deviceSyncTokenIssuedAt,
            .deviceSyncTokenExpiresAt = result.deviceSyncTokenExpiresAt,
        }));
        JsonMap details = JsonMap::object();
        details["cloudTenantId"] = result.cloudTenantId.toStdString();
        details["cloudStoreId"] = result.cloudStoreId.toStdString();
        details["cloudBranchId"] = result.cloudBranchId.toStdString();
        details["cloudDeviceId"] = result.cloudDeviceId.toStdString();
        details["webMobileVisibility"] = webMobileVisibilityLabel().toStdString();
        recordAuditEvent(details, m_state->syncContext.tenantId, kTenantEntityType,
                         QStringLiteral("cloud_tenant.linked"));
      });
    } catch (...) {
      m_state->storeProfile = previousStore;
      m_state->terminalProfile = previousTerminal;
      throw;
    }
    // The new HTTP sync client carries the new token.
    rebuildRuntimeScope(m_state->syncContext);
    finalizeCloudTenantOnboardingTasks(result.linkedAt, result.responseBody);

    m_state->statusMessage =
        isBlank(result.cloudOwnerAdminId)
            ? QStringLiteral(
                  "Online setup complete. This joined terminal can sync with the existing shop "
                  "account after branch data sync.")
            : QStringLiteral("Cloud setup complete. Web admin account is created for ") +
                  store.email.value_or(QString()) +
                  QStringLiteral(
                      ". Set or reset the cloud password, then sign in at /admin/login to view "
                      "shop reports.");
    notifyListeners();
    co_return true;
  } catch (const std::exception& error) {
    failure = safeCloudProvisioningError(error);
  } catch (...) {
    failure = genericCloudProvisioningError();
  }
  if (!alive) co_return false;
  co_return recordCloudProvisioningFailure(failure, wasLinked, now);
}

bool VelmorantController::recordCloudProvisioningFailure(const QString& userText, bool wasLinked,
                                                         UtcDateTime now) {
  const bool linked = wasLinked || hasCloudIdentityLink();
  // A linked terminal only lacked a fresh token: its local work is safe.
  const QString message =
      linked && userText.startsWith(QLatin1String("Cloud setup could not complete"))
          ? QStringLiteral(
                "Terminal sync token refresh could not complete. Local work remains saved and "
                "will retry automatically.")
          : userText;
  const TerminalProfile previousTerminal = m_state->terminalProfile;
  try {
    m_state->repository->runInImmediateTransaction([&] {
      keepTerminalProfile(previousTerminal.copyWith(
          {.lastProvisioningAttemptAt = now,
           .cloudProvisioningStatus =
               linked ? CloudProvisioningStatus::linked : CloudProvisioningStatus::failed,
           .cloudProvisioningError = message}));
      JsonMap details = JsonMap::object();
      details["message"] = message.toStdString();
      recordAuditEvent(details, m_state->syncContext.tenantId, kTenantEntityType,
                       QStringLiteral("cloud_tenant.provisioning_failed"));
    });
  } catch (...) {
    m_state->terminalProfile = previousTerminal;
    throw;
  }
  m_state->statusMessage = message;
  notifyListeners();
  return false;
}

UserAccount VelmorantController::primaryOwnerAdminForCloudProvisioning() const {
  // The cloud's admin is the shop's owner as its set-up recorded her, not
  // whichever admin happens to be signed in.
  const std::vector<UserAccount> staff = staffUsers();
  if (const std::optional<QString> setUpAdmin = setUpAdminId()) {
    for (const UserAccount& user : staff) {
      if (user.id == *setUpAdmin && user.isActive && isOwnerOrAdmin(user)) return user;
    }
  }
  const std::optional<UserAccount>& current = m_state->currentUser;
  if (current && current->isActive && isOwnerOrAdmin(*current)) return *current;
  for (const UserAccount& user : staff) {
    if (user.isActive && isOwnerOrAdmin(user)) return user;
  }
  throw StateError(QStringLiteral(
      "Cloud setup requires an active owner/admin account. Create or reactivate a tenant admin "
      "before linking this shop online."));
}

bool VelmorantController::isStaleCloudProvisioningAttempt(UtcDateTime now) const {
  const std::optional<UtcDateTime>& last = m_state->terminalProfile.lastProvisioningAttemptAt;
  return !last || !(now < last->addSeconds(kStaleAttemptSeconds));
}

QString VelmorantController::cloudProvisioningCustomerLabel() const {
  return customerLabel(m_state->terminalProfile.cloudProvisioningStatus);
}

VelmorantController::OnlineLink VelmorantController::onlineLink() const {
  // The sync never sends to an address on this computer, linked or not.
  if (backendIsLocalOnly()) return OnlineLink::localOnly;
  const TerminalProfile& terminal = m_state->terminalProfile;
  if (hasCloudIdentityLink() ||
      terminal.registrationStatus == TerminalRegistrationStatus::registered) {
    return linkedCloudTerminalMissingSyncToken() ? OnlineLink::refreshing : OnlineLink::linked;
  }
  // A restored shop whose link waits for its keeper is told so, whatever
  // became of an attempt made before it waited: retrying makes none.
  if (terminal.cloudProvisioningStatus == CloudProvisioningStatus::failed &&
      !awaitsOwnerEmailCheck()) {
    return OnlineLink::failed;
  }
  // A set-up "pending" on a computer that never runs one (its cloud set-up
  // is not turned on) waits for nothing: such a shop is not linked.
  if (terminal.registrationStatus == TerminalRegistrationStatus::pendingRegistration ||
      m_state->config.cloudTenantProvisioningCanRun()) {
    return OnlineLink::pending;
  }
  return OnlineLink::notLinked;
}

QString VelmorantController::terminalRegistrationLabel() const {
  switch (onlineLink()) {
    case OnlineLink::localOnly:
      return QStringLiteral("Local only: changes stay on this computer");
    case OnlineLink::linked:
      return QStringLiteral("Device linked");
    case OnlineLink::refreshing:
      return QStringLiteral("Connection setup refreshing");
    case OnlineLink::pending:
      // "Syncing this device" while the set-up runs.
      if (m_state->terminalProfile.cloudProvisioningStatus == CloudProvisioningStatus::syncing) {
        return cloudProvisioningCustomerLabel();
      }
      if (awaitsOwnerEmailCheck()) {
        return QStringLiteral("Waits for the shop's keeper to save the owner email (Edit shop)");
      }
      return QStringLiteral("Cloud setup pending");
    case OnlineLink::failed:
      return cloudProvisioningCustomerLabel();
    case OnlineLink::notLinked:
      break;
  }
  return QStringLiteral("Store ready offline");
}

}  // namespace velmorant
