// The runtime scope through which every push goes (sync context, HTTP sync
// client, coordinator, checkout service), the sync token it sends, and the
// cloud link predicates built on the terminal profile.

#include "core_domain/clock.h"
#include "core_domain/text_utils.h"
#include "data_remote/http_remote_backend.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"
#include "sync_engine/backend_sync_port.h"

#include <QUrl>

namespace velmorant {

namespace {

// A token that runs out within this margin is treated as expired already,
// so no push starts with a token that dies on the way.
constexpr std::int64_t kTokenExpiryMarginSeconds = 60;

}  // namespace

// The headers are fixed when the HTTP client is built: a token stored later
// reaches the backend only through the next rebuild. A push still under way
// keeps the previous coordinator alive and is not cancelled.
void VelmorantController::rebuildRuntimeScope(const SyncContext& context) {
  const AppConfig& config = m_state->config;
  m_state->syncContext = context;
  auto backend = std::make_unique<HttpRemoteBackend>(
      QUrl(config.backendBaseUrl), remoteSyncHeaders(),
      HttpRemoteBackendOptions{.httpsOnly = config.isProductionMode()});
  auto port = std::make_shared<BackendSyncPort>(std::move(backend));
  m_state->syncCoordinator = SyncCoordinator::create(m_state->store, std::move(port), context,
                                                     SyncBoundaryGuard{}, QueueResolutionService{});
  rebuildCheckoutService();
}

QString VelmorantController::runtimeSyncAccessToken() const {
  const std::optional<QString>& deviceToken = m_state->terminalProfile.deviceSyncToken;
  if (!isBlank(deviceToken)) return trimText(*deviceToken);
  return trimText(m_state->config.accessToken);
}

QList<std::pair<QString, QString>> VelmorantController::remoteSyncHeaders() const {
  QList<std::pair<QString, QString>> headers{
      {QStringLiteral("accept"), QStringLiteral("application/json")}};
  const QString token = runtimeSyncAccessToken();
  if (!token.isEmpty()) {
    headers.append({QStringLiteral("authorization"), QStringLiteral("Bearer ") + token});
  }
  return headers;
}

bool VelmorantController::terminalSyncTokenExpired() const {
  const std::optional<UtcDateTime>& expiresAt = m_state->terminalProfile.deviceSyncTokenExpiresAt;
  return expiresAt && *expiresAt <= Clock::now().addSeconds(kTokenExpiryMarginSeconds);
}

bool VelmorantController::hasRemoteSyncCredentials() const {
  return !isBlank(m_state->terminalProfile.deviceSyncToken) && !terminalSyncTokenExpired();
}

bool VelmorantController::backendIsLocalOnly() const {
  const QString& address = m_state->config.backendBaseUrl;
  return address.contains(QLatin1String("127.0.0.1")) ||
         address.contains(QLatin1String("localhost"), Qt::CaseInsensitive);
}

bool VelmorantController::onlineSyncConfigured() const {
  return hasRemoteSyncCredentials() && !backendIsLocalOnly();
}

bool VelmorantController::hasCloudIdentityLink() const {
  const std::optional<LocalCloudIdentityMapping> mapping =
      m_state->identityService->currentMapping();
  if (mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked) return true;
  const TerminalProfile& terminal = m_state->terminalProfile;
  if (terminal.cloudProvisioningStatus == CloudProvisioningStatus::linked) return true;
  return !isBlank(terminal.cloudTenantId) && !isBlank(terminal.cloudStoreId) &&
         !isBlank(terminal.cloudBranchId) && !isBlank(terminal.cloudDeviceId);
}

bool VelmorantController::linkedCloudTerminalMissingSyncToken() const {
  return hasCloudIdentityLink() &&
         (isBlank(m_state->terminalProfile.deviceSyncToken) || terminalSyncTokenExpired());
}

SyncCoordinator& VelmorantController::syncCoordinator() const { return *m_state->syncCoordinator; }

}  // namespace velmorant
