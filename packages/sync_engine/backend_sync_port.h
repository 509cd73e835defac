#pragma once

#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"
#include "data_remote/http_remote_backend.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velmorant {

// What the backend answered to one pushed task.
struct SyncPushResult {
  int statusCode = 0;
  QString responseBody{};
  UtcDateTime syncedAt{};
  std::optional<QString> syncReceiptId{};
};

// The sync coordinator's door to the cloud backend: turns a queued task into
// a push request and the backend's answer into a SyncPushResult. Failures
// are the backend's (see HttpRemoteBackend).
class BackendSyncPort {
 public:
  explicit BackendSyncPort(std::unique_ptr<HttpRemoteBackend> backend);

  HttpRemoteBackend& backend() const { return *m_backend; }

  QCoro::Task<SyncPushResult> pushTask(SyncTask task);

 private:
  std::unique_ptr<HttpRemoteBackend> m_backend;
};

}  // namespace velmorant
