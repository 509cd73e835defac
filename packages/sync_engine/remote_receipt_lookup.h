#pragma once

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

class BackendSyncPort;
class RemoteReceiptEvidenceError;
class RemoteSyncRejectedException;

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

// Pages of one device's receipt list read in one flush run for the changes
// a manager adopted: 200,000 receipts, years of a busy shop's syncs.
inline constexpr int kAdoptedReceiptPageLimit = 1000;

// Whether a task may already be known to the backend, so that its receipt
// must be looked up before it is pushed. A task that was never sent cannot
// have one: pending, never retried, never held for review nor taken over
// from a restored backup.
bool mayHaveRemoteReceipt(const SyncTask& task);

// Looks the receipt of the normalised `task` up in the backend's receipt list
// of its scope (cloud ids where the task has them, else its local ids, else
// `context`'s), from revision "0", at most kReceiptLookupPageLimit pages.
// Returns the task's receipt when the backend applied it, nothing when the
// list does not hold it (or it was not found within the page limit). Its
// receipt must have been made for the very request the task would push
// (same fingerprint). Fails with a RemoteReceiptLookupError, or passes on
// the page's own RemoteReceiptEvidenceError. The port is kept alive until
// the lookup ends. A change a manager adopted here is looked up in the
// run's AdoptedReceipts instead.
QCoro::Task<std::optional<JsonMap>> findRemoteReceipt(std::shared_ptr<BackendSyncPort> port,
                                                      SyncTask task, SyncContext context);

// The receipts of the changes a manager adopted here, read once in a flush
// run. Such a change came with a copy of the shop from another computer,
// which may have sent it before it died, and its receipt is then among that
// computer's last, newest ones: each device list of the run's lookup scope
// (this terminal's device first, then each device the copy came from, cloud
// and local ids) is read from revision "0" to its end, keeping the first
// receipt of each key the run looks for. A device list the backend refuses
// for good (not an authentication failure) is passed over, unless it is
// this terminal's own. A list longer than kAdoptedReceiptPageLimit pages is
// read that far only: a change whose receipt lies beyond is pushed, and the
// backend's idempotency answers it (a key it holds for another request is
// refused for good, with the backend's reason).
class AdoptedReceipts {
 public:
  // Whether these receipts were read for the normalised adopted `task`: its
  // lookup scope and its key.
  bool readFor(const SyncTask& task, const SyncContext& context) const;

  // The receipt of the normalised adopted `task` when the backend applied
  // it, nothing when none was read for its key. The copy's payload no
  // longer names the device that sent it, so a receipt made for another
  // payload completes it all the same when its request fingerprint starts
  // with the task's own record part, "type|id|operation|" (the same record
  // and operation), and it is "APPLIED" or "DUPLICATE": the backend keeps
  // one request per key. Any other receipt of its key, or a read that
  // failed, fails with a RemoteReceiptLookupError (or the page's own
  // RemoteReceiptEvidenceError); the task is retried later.
  std::optional<JsonMap> receiptOf(const SyncTask& task) const;

 private:
  friend QCoro::Task<AdoptedReceipts> readAdoptedReceipts(std::shared_ptr<BackendSyncPort> port,
                                                          SyncTask task, SyncContext context,
                                                          std::vector<QString> restoredFromDevices,
                                                          QSet<QString> keys);

  QString m_scope;
  QSet<QString> m_keys;
  QHash<QString, JsonMap> m_byKey;
  std::exception_ptr m_failure;
};

// Reads the receipts of `keys` (the adopted changes of a flush run) in the
// lookup scope of the normalised adopted `task`, under this terminal's
// device and each of `restoredFromDevices`. Never fails: a failure is kept
// and given by receiptOf. The port is kept alive until the read ends.
QCoro::Task<AdoptedReceipts> readAdoptedReceipts(std::shared_ptr<BackendSyncPort> port,
                                                 SyncTask task, SyncContext context,
                                                 std::vector<QString> restoredFromDevices,
                                                 QSet<QString> keys);

// A refusal the backend will repeat: not retryable and no authentication or
// token failure (those clear up once the terminal has a fresh token).
bool isFinalRefusal(const RemoteSyncRejectedException& refusal);

// Whether `task` is a change a manager adopted on this computer.
bool isAdoptedTask(const SyncTask& task);

// Whether `task` is a change a restored copy brought and a manager adopted
// here: made by another computer than this terminal's device
// (`ownDeviceId`), or queued by the restore for a record of the copy
// (kRestoredSyncTaskIdPrefix). Such a change may be in the cloud already,
// sent by whichever computer held a copy of it before: the one the copy
// came from, or another that restored the same copy.
bool cameWithRestoredCopy(const SyncTask& task, const QString& ownDeviceId);

// A push the backend refused because it holds the request's key for
// another request: for good, with the code "idempotency_key_reused".
bool isKeyReusedRefusal(const RemoteSyncRejectedException& refusal);

// Whether the idempotency key of `task` is shown by its shape to be its own
// record's, as the program makes the keys: a key the restore queued
// ("restored-sync:<tenant>:<store>:<device>:<type>:<id>:<digest>") names
// the task's entity type and id; a gold write's or master's is the key its
// record's row holds (`goldRecordKey`), alone or with one suffix after a
// ":" (a boundary task's, a master save's stamp), or, for a record whose
// row keeps no key, ends with ":<id>" and at most such a suffix; a prepared
// task's ("sync_<scope>_<type>_<id>_<stamp>", each segment normalised)
// ends with the task's type and id. Any other key shows nothing. A key
// refused as used for another request is this change's only when it is
// its record's: a changed copy may give a change another record's key.
bool keyNamesItsRecord(const SyncTask& task, const std::optional<QString>& goldRecordKey);

// The receipt a push of the normalised adopted `task` was answered with,
// when that receipt is the change's own under another device of the shop
// (the scope check failed on the device alone): its key, tenant, store
// and branch, a fingerprint of the same record and operation, "APPLIED"
// or "DUPLICATE". Nothing for any other failed answer.
std::optional<JsonMap> otherDevicesReceiptOf(const RemoteReceiptEvidenceError& error,
                                             const SyncTask& task);

// The receipt id of a listed receipt: its first "receiptId", "id" or
// "syncReceiptId" that is a text that is not blank, as written.
std::optional<QString> listedReceiptId(const JsonMap& receipt);

// When the backend processed a receipt: its first "processedAtIso",
// "processedAt", "appliedAt", "createdAt" or "updatedAt" that reads as a
// date-time, else the current time.
UtcDateTime receiptProcessedAt(const JsonMap& receipt);

}  // namespace velmorant
