// Recovering a shop from the cloud: the owner's or an admin's cloud sign-in
// with the branches it may recover, then the recovery itself: this terminal
// registered as a new device of the chosen branch, the branch's baseline
// downloaded and the local shop rebuilt from it in one transaction, with a
// new admin signed in.

#include "auth/pin_auth_service.h"
#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/email_address.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "data_remote/cloud_shop_recovery.h"
#include "providers/catalog_rules.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QPointer>

namespace velmorant {

namespace {

// Stands in for a device label that is blank after trimming, so the cloud registration and the
// local records always carry a readable name.
const QString kRecoveredTerminalLabel = QStringLiteral("Recovered Velmorant terminal");
const QString kRecoveredAdminUsername = QStringLiteral("recovered_admin");
// Compared with QString::size(), so it counts UTF-16 units of the untrimmed text: 7 is refused and
// 8 is accepted, spaces included.
constexpr qsizetype kMinimumCloudPasswordLength = 8;

// The local admin's username from the cloud e-mail: the part before the
// first "@" made an id as a typed category name is ("Owner.Adum" gives
// "owner_adum"); "recovered_admin" when nothing is left.
QString usernameFromEmail(const QString& email) {
  const QString username = normalizeCategoryId(email.section(QLatin1Char('@'), 0, 0));
  return username.isEmpty() ? kRecoveredAdminUsername : username;
}

QString signedInStatusText(std::size_t optionCount) {
  // Only the wording depends on the count. Even a single branch is not taken by itself:
  // runShopRecovery still needs its option key.
  return optionCount == 1
             ? QStringLiteral(
                   "Cloud account found. Confirm the branch and create a local PIN for this PC.")
             : QStringLiteral("Cloud account found. Choose the branch to recover on this PC.");
}

}  // namespace

// ---- Signing in with the cloud account

QCoro::Task<bool> VelmorantController::loadRecoverExistingShopOptions(QString email,
                                                                      QString password) {
  // The captured values live in the closure, not in the coroutine frame, so the moved body has to
  // stay alive until its task has finished.
  BusyOperationBody body = [this, email, password]() -> QCoro::Task<QString> {
    // Taken before the first suspension. It turns null when the controller is destroyed, and
    // m_state may only be touched after a co_await once this has been checked.
    const QPointer<VelmorantController> alive(this);
    try {
      const QString normalizedEmail = trimText(email).toLower();
      if (!isWellFormedEmailAddress(normalizedEmail)) {
        throw StateError(QStringLiteral("Enter a valid owner/admin email."));
      }
      // The password is sent exactly as typed.
      if (password.size() < kMinimumCloudPasswordLength) {
        throw StateError(QStringLiteral("Cloud password must be at least 8 characters."));
      }
      const CloudShopRecoveryLoginResult login =
          co_await m_state->cloudShopRecoveryPort->loadRecoveryOptions(normalizedEmail, password);
      if (!alive) co_return QString();
      // The three values are set together, only after the port has answered. The later recovery
      // needs them all: the session and password go out again with the registration request, and
      // the options resolve the chosen key.
      m_state->cloudRecoverySession = login.session;
      m_state->cloudRecoveryPassword = password;
      m_state->cloudRecoveryOptions = login.options;
      co_return signedInStatusText(login.options.size());
    } catch (...) {
      // A failed attempt also drops what an earlier sign-in left, even when only a local check
      // refused it, so a recovery cannot run on with the previous account's branches. The port may
      // also throw after the controller is gone, hence the guard.
      if (alive) {
        m_state->cloudRecoverySession.reset();
        m_state->cloudRecoveryPassword.reset();
        m_state->cloudRecoveryOptions.clear();
      }
      // Passed on so that the busy operation sees the failure; any outcome other than succeeded
      // becomes false for the caller.
      throw;
    }
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Recover shop login"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

std::vector<CloudShopRecoveryOption> VelmorantController::cloudRecoveryOptions() const {
  // Returns a copy, so a list the caller holds is unaffected when a later sign-in replaces or
  // clears the stored one.
  return m_state->cloudRecoveryOptions;
}

// ---- The recovery

QCoro::Task<bool> VelmorantController::recoverExistingShopFromCloud(QString deviceLabel,
                                                                    QString optionKey,
                                                                    QString displayName,
                                                                    QString pin) {
  // The four texts are copied into the closure and again into runShopRecovery's own parameters, so
  // they outlast the caller's arguments across the download.
  BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
    co_return co_await runShopRecovery(deviceLabel, optionKey, displayName, pin);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Recover shop"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

// Runs in three stages: checks and copies of the current state, one awaited download, then a local
// rewrite without suspension. Up to the end of the transaction a problem is thrown and the old
// shop stays; after it, an opening failure is only reported in the returned text.
QCoro::Task<QString> VelmorantController::runShopRecovery(QString deviceLabel, QString optionKey,
                                                          QString displayName, QString pin) {
  // Every check ends the recovery before any request or write.
  if (!m_state->cloudRecoverySession || !m_state->cloudRecoveryPassword) {
    throw StateError(QStringLiteral("Sign in with the owner/admin cloud account first."));
  }
  // Copied out of the state because other code can run while the download is awaited, and a failed
  // sign-in in that time would reset both optionals.
  const CloudShopRecoverySession session = *m_state->cloudRecoverySession;
  const QString password = *m_state->cloudRecoveryPassword;
  std::optional<CloudShopRecoveryOption> chosen;
  // The key must match exactly, and the first match wins if two options share one.
  for (const CloudShopRecoveryOption& option : m_state->cloudRecoveryOptions) {
    if (option.key == optionKey) {
      chosen = option;
      break;
    }
  }
  if (!chosen) throw StateError(QStringLiteral("Choose a valid business branch."));
  const CloudShopRecoveryOption option = *chosen;
  // The trimmed form is what gets checked, compared and hashed: " 4821 " becomes the PIN 4821.
  const QString trimmedPin = trimText(pin);
  if (!PinAuthService::isFourDigitPin(trimmedPin)) {
    throw StateError(QStringLiteral("PIN must be exactly 4 digits."));
  }
  if (isPinAlreadyAssigned(trimmedPin, std::nullopt, true)) {
    throw StateError(QStringLiteral("This PIN is already used by another operator."));
  }

  // One time, taken before the registration, stamps the recovered identity.
  const UtcDateTime now = Clock::now();
  // A rollback restores the repository but not these in-memory values, so they are kept here for
  // the catch block below. A new in-memory value changed inside the transaction needs the same
  // treatment.
  const StoreProfile previousStore = m_state->storeProfile;
  const TerminalProfile previousTerminal = m_state->terminalProfile;
  const SystemSettings previousSettings = m_state->systemSettings;
  const std::optional<QString> previousPrinterName = m_state->receiptPrinterName;
  const SyncContext previousContext = m_state->syncContext;
  // Both ids are made anew on each attempt. The device id goes to the cloud and into every local
  // record built below, so all of them must use this one value.
  const QString deviceId = createLocalIdentity(QStringLiteral("device_recovered"));
  const QString adminId = createLocalIdentity(QStringLiteral("owner_admin_recovered"));

  const QString trimmedLabel = trimText(deviceLabel);
  const QString label = trimmedLabel.isEmpty() ? kRecoveredTerminalLabel : trimmedLabel;
  const QPointer<VelmorantController> alive(this);
  CloudShopRecoveryApplyResult download;
  // When this function is set it replaces the port for the download. It takes the same arguments
  // and gives the same result type, so everything after it is common to both paths.
  if (m_state->cloudRecoveryDownload) {
    download = co_await m_state->cloudRecoveryDownload(label, deviceId, option, password, session);
  } else {
    download = co_await m_state->cloudShopRecoveryPort->approveRegisterAndDownloadBaseline(
        label, deviceId, option, password, session);
  }
  // The controller went away during the download, so nothing local is written.
  if (!alive) co_return QString();

  // The port has checked every page; what may still be missing is judged here.
  const VelmorantDeviceRecoveryPreflight preflight = evaluateVelmorantCloudRecoveryPreflight(
      true, download.baselinePages, !isBlank(download.cloudDeviceId),
      !isBlank(deviceId) && deviceId != previousTerminal.deviceId);
  if (!preflight.isReady) {
    throw StateError(QStringLiteral("Velmorant cloud recovery preflight failed: ") +
                     preflight.blockingReasons.join(QStringLiteral(", ")));
  }

  const QString trimmedName = trimText(displayName);
  const QString name = trimmedName.isEmpty() ? session.email : trimmedName;
  // Tenant, store and branch use the cloud's ids locally as well, so each pair holds the same
  // value. Only the device has two ids: the one created here and the one the cloud returned.
  const LocalCloudIdentityMapping mapping{
      .id = QStringLiteral("primary"),
      .localTenantId = option.tenantId,
      .localStoreId = option.storeId,
      .localBranchId = option.branchId,
      .localDeviceId = deviceId,
      .localOwnerAdminId = adminId,
      .cloudTenantId = option.tenantId,
      .cloudStoreId = option.storeId,
      .cloudBranchId = option.branchId,
      .cloudDeviceId = download.cloudDeviceId,
      .mappingStatus = LocalCloudMappingStatus::cloudLinked,
      .createdAt = now,
      .updatedAt = now,
      .linkedAt = now,
  };
  // registeredAt arrives with the download, while linkedAt and lastSeenAt are the time taken
  // before it, so they need not be equal.
  const DeviceRegistrationRecord registration{
      .localDeviceId = deviceId,
      .cloudDeviceId = download.cloudDeviceId,
      .deviceName = label,
      .deviceRole = QStringLiteral("admin"),
      .setupMode = DeviceSetupMode::recoverExistingShop,
      .registrationState = DeviceRegistrationState::cloudLinked,
      .registeredAt = download.registeredAt,
      .linkedAt = now,
      .lastSeenAt = now,
  };
  // Built from scratch: nothing is carried over from previousStore, and fields not named here keep
  // their defaults. Currency, country and time zone are fixed here rather than read from the
  // option.
  const StoreProfile store{
      .id = option.storeId,
      .tenantId = option.tenantId,
      .branchId = option.branchId,
      .deviceId = deviceId,
      .name = option.storeName,
      .currencyCode = QStringLiteral("GHS"),
      .countryCode = QStringLiteral("GH"),
      .timeZone = QStringLiteral("Africa/Accra"),
      .email = session.email,
      .cloudTenantId = option.tenantId,
      .cloudStoreId = option.storeId,
      .cloudBranchId = option.branchId,
  };
  // backendTerminalId and cloudDeviceId hold the same returned id and must change together. The
  // sync token is dated by the download's own time, not by the earlier one in now.
  const TerminalProfile terminal{
      .deviceId = deviceId,
      .deviceLabel = label,
      .provisionedAt = now,
      .tenantId = option.tenantId,
      .storeId = option.storeId,
      .branchId = option.branchId,
      .registrationStatus = TerminalRegistrationStatus::registered,
      .backendTerminalId = download.cloudDeviceId,
      .registeredAt = download.registeredAt,
      .lastProvisioningAttemptAt = now,
      .lastSeenAt = now,
      .cloudTenantId = option.tenantId,
      .cloudStoreId = option.storeId,
      .cloudBranchId = option.branchId,
      .cloudDeviceId = download.cloudDeviceId,
      .cloudProvisioningStatus = CloudProvisioningStatus::linked,
      .cloudLinkedAt = now,
      .deviceSyncToken = download.deviceAccessToken,
      .deviceSyncTokenIssuedAt = download.downloadedAt,
  };
  // The account holds only a hash of the PIN, and its tenant, store, branch and device match the
  // recovered scope.
  const UserAccount admin{
      .id = adminId,
      .username = usernameFromEmail(session.email),
      .displayName = name,
      .role = UserRole::admin,
      .tenantId = option.tenantId,
      .storeId = option.storeId,
      .branchId = option.branchId,
      .deviceId = deviceId,
      .pinHash = PinAuthService::hashPin(trimmedPin),
      .isActive = true,
      .permissions = defaultPermissions(UserRole::admin),
  };

  const auto count = [](std::size_t value) { return static_cast<std::int64_t>(value); };
  // Reads the surrounding locals by reference, so it may only be called within this function. It
  // needs the finished report, and it leaves the password and the device token out of the audit
  // details.
  const auto recoveredDetails = [&](const CloudRecoveryBaselineApplyReport& applied) {
    JsonMap details = JsonMap::object();
    details["storeId"] = option.storeId.toStdString();
    details["branchId"] = option.branchId.toStdString();
    details["cloudDeviceId"] = download.cloudDeviceId.toStdString();
    details["pulledItems"] = count(download.baselineItems.size());
    details["appliedItems"] = applied.appliedItems;
    details["skippedItems"] = applied.skippedItems;
    details["malformedItems"] = applied.malformedItems;
    details["unsupportedItems"] = applied.unsupportedItems;
    details["baselinePages"] = download.baselinePages;
    details["nextRevision"] = download.nextRevision.toStdString();
    details["hasMore"] = download.hasMore;
    return details;
  };
  const SyncContext recovered{.tenantId = option.tenantId,
                              .storeId = option.storeId,
                              .branchId = option.branchId,
                              .deviceId = deviceId};

  // All of the local shop or none of it. The previous shop's profile rows
  // and device registrations go: a later start must find the recovered
  // identity, not the one it replaced. The terminal works in the recovered
  // branch from the end of it, with the recovered settings (or the defaults
  // of the new scope when the baseline carried none), stored with the
  // recovery's audit event.
  const PosRepository& repository = *m_state->repository;
  // Declared outside the transaction because the closing status text also reads its counts.
  CloudRecoveryBaselineApplyReport report;
  try {
    // A plain function, not a coroutine: it cannot suspend between the first write and the last.
    // An exception from any step reaches the catch block below.
    repository.runInImmediateTransaction([&] {
      repository.saveLocalCloudIdentityMapping(mapping);
      repository.saveDeviceRegistration(registration);
      // The new registration is saved first and then spared by its id, so only the older ones are
      // removed.
      repository.removeDeviceRegistrationsOtherThan(deviceId);
      m_state->storeProfile = store;
      repository.saveStoreProfile(store);
      repository.removeStoreProfilesOtherThan(store.id);
      keepTerminalProfile(terminal);
      // The old accounts stay stored but are switched off. This must come before the new admin is
      // saved, or the loop would switch that account off too, and before the baseline, so that it
      // does not touch anything the baseline brings.
      for (UserAccount user : repository.listUsers()) {
        user.isActive = false;
        repository.saveUser(user);
      }
      repository.saveUser(admin);
      report = applyCloudRecoveryBaseline(download.baselineItems, session.email, deviceId, adminId,
                                          option);
      // The scope changes before the settings are loaded, so they are read for the recovered
      // branch. The audit event comes last, when the report's counts are final.
      rebuildRuntimeScope(recovered);
      loadSystemSettings();
      repository.saveAuditEvent(buildAuditEventFor(
          recovered, admin, recoveredDetails(report), deviceId,
          QStringLiteral("deviceRegistration"), QStringLiteral("device.recovered_existing_shop")));
    });
  } catch (...) {
    // Puts memory back in step with the rolled-back repository; the scope is rebuilt last, over
    // the restored profiles. The cloud sign-in is kept, so the user can try again without a new
    // login.
    m_state->storeProfile = previousStore;
    m_state->terminalProfile = previousTerminal;
    m_state->systemSettings = previousSettings;
    m_state->receiptPrinterName = previousPrinterName;
    rebuildRuntimeScope(previousContext);
    throw;
  }

  // The shop is recovered: the new admin is signed in here. A copy made
  // before was of the computer's file without this shop.
  m_state->cart.clear();
  m_state->selectedCustomerId.reset();
  keepBackupsApartFromShopThatLeft(std::nullopt, std::nullopt);
  m_state->currentUser = admin;
  m_state->activeSession.reset();
  // With these gone, another recovery is refused by the first check until someone signs in to the
  // cloud again.
  m_state->cloudRecoverySession.reset();
  m_state->cloudRecoveryPassword.reset();
  // For 120 items in 3 pages with 118 applied: "Recovered Shop A / Main. Downloaded 120 cloud
  // baseline record(s) across 3 page(s), restored 118."
  const QString recoveredText =
      QStringLiteral("Recovered ") + option.storeName + QStringLiteral(" / ") + option.branchName +
      QStringLiteral(". Downloaded ") + QString::number(download.baselineItems.size()) +
      QStringLiteral(" cloud baseline record(s) across ") +
      QString::number(download.baselinePages) + QStringLiteral(" page(s), restored ") +
      QString::number(report.appliedItems) + QStringLiteral(".");
  // What follows stands on its own: the recovery stays done when it fails.
  try {
    refreshAuthService();
    ensureSession();
  } catch (const std::exception& error) {
    // Returning text instead of rethrowing lets the body finish normally, so this failure does not
    // present a committed recovery as a failed one.
    co_return recoveredText + QStringLiteral(" The admin's shift could not be opened (") +
        errorPlainText(error) +
        QStringLiteral("): restart Velmorant and sign in with the new PIN.");
  }
  co_return recoveredText + QStringLiteral(" You can continue offline with the new local PIN.");
}

}  // namespace velmorant
