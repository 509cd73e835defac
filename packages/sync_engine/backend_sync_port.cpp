#include "sync_engine/backend_sync_port.h"

namespace velmorant {

BackendSyncPort::BackendSyncPort(std::unique_ptr<HttpRemoteBackend> backend)
    : m_backend(std::move(backend)) {}

QCoro::Task<SyncPushResult> BackendSyncPort::pushTask(SyncTask task) {
  // The request is built before the first suspension, so the port may be
  // replaced while the push is under way.
  JsonMap payload;
  RemoteSyncRequest request = RemoteSyncRequest::fromTask(task, &payload);
  auto push = m_backend->push(std::move(request), std::move(payload));
  const RemotePushResponse response = co_await std::move(push);
  co_return SyncPushResult{
      .statusCode = response.statusCode,
      .responseBody = response.body,
      .syncedAt = response.syncedAt,
      .syncReceiptId = response.syncReceiptId,
  };
}

}  // namespace velmorant
