#pragma once

#include "data_remote/json_http_client.h"
#include "data_remote/tenant_provisioning_request.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace velmorant {

// The client of the backend's provisioning exchange: one JSON POST to
// "/api/offline-onboarding/provision" on the base address's host that
// creates (or links again) the cloud shop of a locally onboarded terminal.
//
// Failures: the request's own StateErrors (toMap) before anything is sent;
// the exchange's RemoteTransportError, RemoteTimeoutError (12 s per step)
// and, with httpsOnly, its StateError for an address that is neither https
// nor on this computer; a RemoteHttpError for a refusal (the backend's
// "message", else "Cloud tenant provisioning failed (<status>).") or for a
// successful answer without an object or a cloud id; a FormatError for a
// "linkedAt" that is no date-time. Nothing of the answer, and never a token,
// is logged.
class HttpTenantProvisioningBackend {
 public:
  // `provisioningKey` (trimmed) goes out as "x-velmorant-provisioning-key"
  // when it is not blank.
  HttpTenantProvisioningBackend(QUrl baseUri, QString provisioningKey,
                                JsonHttpExchangeOptions options = {
                                    .stepTimeout = std::chrono::seconds(12)});
  ~HttpTenantProvisioningBackend();
  HttpTenantProvisioningBackend(const HttpTenantProvisioningBackend&) = delete;
  HttpTenantProvisioningBackend& operator=(const HttpTenantProvisioningBackend&) = delete;

  const QUrl& baseUri() const;
  const JsonHttpExchangeOptions& options() const;
  QUrl provisioningUrl() const;

  QCoro::Task<TenantProvisioningResult> createTenantFromLocalOnboarding(
      TenantProvisioningRequest request);

  // The result an answer of status 200 to 299 stands for (see above).
  static TenantProvisioningResult resultFor(const JsonHttpResponse& response);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

// What the controller holds for provisioning: forwards to its HTTP backend.
class BackendTenantProvisioningPort {
 public:
  explicit BackendTenantProvisioningPort(std::unique_ptr<HttpTenantProvisioningBackend> backend);

  HttpTenantProvisioningBackend& backend() const { return *m_backend; }

  QCoro::Task<TenantProvisioningResult> createTenantFromLocalOnboarding(
      TenantProvisioningRequest request);

 private:
  std::unique_ptr<HttpTenantProvisioningBackend> m_backend;
};

}  // namespace velmorant
