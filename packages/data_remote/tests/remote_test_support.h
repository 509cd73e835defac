/*
 * Supplies the fixed product change, its push request and a client aimed at a TestBackend, plus a
 * helper that turns a failing task into a value to inspect. The usual path runs from productTask
 * through productRequest into the push of a client made by clientFor, and ends in failureOf or
 * waitForTask.
 */
#pragma once

#include "core_domain/sync/sync_task.h"
#include "data_remote/http_remote_backend.h"

#include "support/test_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmorant::testing {

// Tests compare against this moment as text, "2026-06-01T08:15:30.125Z", so changing it breaks
// them.
inline const UtcDateTime kTaskTime = UtcDateTime::fromUtcFields(2026, 6, 1, 8, 15, 30, 125);

// A queued product change of the local scope t1/s1/b1/d1.
inline SyncTask productTask(const QString& payload = QStringLiteral(R"({"id":"p1","name":"Rice"})"),
                            SyncOperation operation = SyncOperation::update) {
  return SyncTask({.id = QStringLiteral("sync_t1_s1_d1_product_p1_1"),
                   .entityType = QStringLiteral("product"),
                   .entityId = QStringLiteral("p1"),
                   .operation = operation,
                   .payloadJson = payload,
                   .tenantId = QStringLiteral("t1"),
                   .storeId = QStringLiteral("s1"),
                   .branchId = QStringLiteral("b1"),
                   .deviceId = QStringLiteral("d1"),
                   .createdAtLocal = kTaskTime,
                   .idempotencyKey = QStringLiteral("sync_t1_s1_d1_product_p1_1"),
                   .sequenceNumber = 3,
                   .createdAt = kTaskTime});
}

// The push request of productTask().
inline RemoteSyncRequest productRequest() { return RemoteSyncRequest::fromTask(productTask()); }

// The default token is the backend's own default; pass another to send a different bearer token.
inline HttpHeaderList syncHeaders(const QString& token = TestBackend::kDefaultToken) {
  return {{QStringLiteral("accept"), QStringLiteral("application/json")},
          {QStringLiteral("authorization"), QStringLiteral("Bearer ") + token}};
}

inline std::unique_ptr<HttpRemoteBackend> clientFor(const TestBackend& backend,
                                                    HttpRemoteBackendOptions options = {},
                                                    HttpHeaderList headers = syncHeaders()) {
  return std::make_unique<HttpRemoteBackend>(backend.baseUrl(), std::move(headers), options);
}

// The error of type `Error` that `task` ends with; fails the test when it
// succeeds or throws something else.
template <typename Error, typename T>
std::optional<Error> failureOf(QCoro::Task<T>&& task) {
  // The caller's call expression runs before this block is entered, so an error is caught here if
  // the task carries it, not if the call itself throws.
  try {
    waitForTask(std::move(task));
  } catch (const Error& error) {
    // Returned by value, so the error outlives the handler; a more derived error is cut down to
    // Error.
    return error;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "failed with another error: " << error.what();
    return std::nullopt;
  }
  // ADD_FAILURE does not stop the test, so callers check the empty result before they use it.
  ADD_FAILURE() << "succeeded";
  return std::nullopt;
}

}  // namespace velmorant::testing
