#include "sync_engine/backend_sync_port.h"

#include "core_domain/compact_json_object.h"

#include <string_view>

namespace velmorant {

BackendSyncPort::BackendSyncPort(std::unique_ptr<HttpRemoteBackend> backend)
    : m_backend(std::move(backend)) {}

QCoro::Task<SyncPushResult> BackendSyncPort::pushTask(SyncTask task) {
  // The request is built before the first suspension, so the port may be
  // replaced while the push is under way. A payload as the queue writes it
  // (compact) is read at its top level only and sent as it is stored;
  // any other text is decoded whole and written again.
  QCoro::Task<RemotePushResponse> push = [&] {
    const QByteArray text = task.payloadJson().toUtf8();
    if (std::optional<CompactJsonObject> compact = CompactJsonObject::read(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
      RemoteSyncRequest request = RemoteSyncRequest::fromTask(task, compact->members());
      return m_backend->pushCompact(std::move(request), std::move(compact->members()));
    }
    JsonMap payload;
    RemoteSyncRequest request = RemoteSyncRequest::fromTask(task, &payload);
    return m_backend->push(std::move(request), std::move(payload));
  }();
  const RemotePushResponse response = co_await std::move(push);
  co_return SyncPushResult{
      .statusCode = response.statusCode,
      .responseBody = response.body,
      .syncedAt = response.syncedAt,
      .syncReceiptId = response.syncReceiptId,
  };
}

}  // namespace velmorant
