#pragma once

#include "data_remote/cloud_shop_recovery.h"
#include "data_remote/json_http_client.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace velmorant {

// The client with which a new or rebuilt computer takes over an existing
// cloud shop: it signs in with an owner's or admin's cloud account, lists
// the branches that account may recover, registers this computer as a new
// device of the chosen branch, signs in again as that device and downloads
// the branch's whole baseline page by page, checking every page's revision
// cursor. It writes nothing locally.
//
// Requests go to "/api" followed by the operation's path on the base
// address's host: POST "/auth/login", "/domain/stores/list",
// "/domain/branches/list", "/domain/devices/register" and GET
// "/sync/velmorant/pull". Failures: the exchange's RemoteTransportError,
// RemoteTimeoutError (12 s per step) and, with httpsOnly, its StateError for
// an address that is neither https nor on this computer; a RemoteHttpError
// for a refusal (the backend's "message", else "Cloud recovery failed
// (<status>)."); a FormatError for an answer that lacks what the recovery
// needs or a baseline page whose cursor or revisions do not hold. A failure
// after the device registration leaves the device registered in the cloud.
class HttpCloudShopRecoveryPort {
 public:
  static constexpr int kBaselinePageSize = 500;
  static constexpr int kMaxBaselinePages = 100;

  explicit HttpCloudShopRecoveryPort(QUrl baseUri, JsonHttpExchangeOptions options = {
                                                       .stepTimeout = std::chrono::seconds(12)});
  ~HttpCloudShopRecoveryPort();
  HttpCloudShopRecoveryPort(const HttpCloudShopRecoveryPort&) = delete;
  HttpCloudShopRecoveryPort& operator=(const HttpCloudShopRecoveryPort&) = delete;

  const QUrl& baseUri() const;
  const JsonHttpExchangeOptions& options() const;

  // Signs in (no tenant, no device), then lists the stores and branches of
  // the session's tenant. The options are the listed branches that have a
  // store (only the session's own store or branch when it names one), else
  // one made from the session's store and branch; none at all is a
  // FormatError.
  QCoro::Task<CloudShopRecoveryLoginResult> loadRecoveryOptions(QString email, QString password);

  // Registers `newLocalDeviceId` as a device of the option's branch under
  // the label (trimmed; "Recovered Velmorant terminal" when blank), signs in
  // as that device and downloads the branch's whole baseline.
  QCoro::Task<CloudShopRecoveryApplyResult> approveRegisterAndDownloadBaseline(
      QString deviceLabel, QString newLocalDeviceId, CloudShopRecoveryOption option,
      QString password, CloudShopRecoverySession session);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace velmorant
