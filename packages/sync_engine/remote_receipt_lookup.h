#pragma once

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

class BackendSyncPort;

// The receipt lookup could not tell whether the backend already holds a
// task's change: a receipt on the list is not canonical evidence, the
// receipt of the task's key was made for another request (another payload,
// or another record whose change took the key) or is not applied, or the
// list could not be read at all ("Remote receipt lookup failed before
// completion: ..."). Never a boundary violation: the task is retried later.
// Its display text is the message itself.
class RemoteReceiptLookupError : public VelmorantError {
 public:
  explicit RemoteReceiptLookupError(const QString& message);
};

// Pages read for one task before the lookup gives up and lets the push ask
// the backend (which answers a repeated key and payload with the original
// receipt); receipts per page.
inline constexpr int kReceiptLookupPageLimit = 20;
inline constexpr int kReceiptLookupPageSize = 200;

// Whether a task may already be known to the backend, so that its receipt
// must be looked up before it is pushed. A task that was never sent cannot
// have one: pending, never retried, never held for review nor taken over
// from a restored backup.
bool mayHaveRemoteReceipt(const SyncTask& task);

// Looks the receipt of the normalised `task` up in the backend's receipt list
// of its scope (cloud ids where the task has them, else its local ids, else
// `context`'s), from revision "0", at most kReceiptLookupPageLimit pages.
// Returns the task's receipt when the backend applied it, nothing when the
// list does not hold it (or it was not found within the page limit). Fails
// with a RemoteReceiptLookupError, or passes on the page's own
// RemoteReceiptEvidenceError. The port is kept alive until the lookup ends.
//
// A change a manager adopted here (`reviewAdoptedAt` set) came with a copy
// of the shop from another computer, which may have sent it before it
// died: its key is looked up under this terminal's device first, then under
// each of `restoredFromDevices` (the devices the copy came from, cloud and
// local ids), each scope from revision "0" and at most
// kReceiptLookupPageLimit pages. The copy's payload no longer names the
// device that sent it, so a receipt of its key with another fingerprint
// completes it all the same when it is "APPLIED" or "DUPLICATE" and names
// the same record and operation where it names them; the backend keeps one
// request per key. A device scope whose list the backend refuses for good
// (not an authentication failure) is passed over. Any other task keeps the
// strict fingerprint check and its own scope alone.
QCoro::Task<std::optional<JsonMap>> findRemoteReceipt(
    std::shared_ptr<BackendSyncPort> port, SyncTask task, SyncContext context,
    std::vector<QString> restoredFromDevices = {});

// Whether `task` is a change a manager adopted on this computer.
bool isAdoptedTask(const SyncTask& task);

// The receipt id of a listed receipt: its first "receiptId", "id" or
// "syncReceiptId" that is a text that is not blank, as written.
std::optional<QString> listedReceiptId(const JsonMap& receipt);

// When the backend processed a receipt: its first "processedAtIso",
// "processedAt", "appliedAt", "createdAt" or "updatedAt" that reads as a
// date-time, else the current time.
UtcDateTime receiptProcessedAt(const JsonMap& receipt);

}  // namespace velmorant
