#pragma once

#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/gold/gold_write_side_effect_envelopes.h"

#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>

namespace velmorant {

// The pending sync task builders: each makes the contract sync task of one
// gold write, the task the sync engine pushes to the backend. Its payload is
// the gold sync payload envelope, a flat JSON object with camelCase keys in
// a fixed order:
//
//   "microchunk", "sourceMicrophase", "policy", "scope", "id", "tenantId",
//   "storeId", "branchId", "deviceId", "velmorantSyncContractVersion" (1),
//   "velmorantSyncNamespace", "velmorantSyncEntityType",
//   "velmorantSyncWriteEventType", "velmorantWriteEventType",
//   "velmorantWriteFamily", "velmorantConflictClass",
//   "velmorantMergePolicy" ("manager_review"), "velmorantLocalTable",
//   "velmorantDomainArea", "velmorantIdempotencyKey",
//   "velmorantIdempotencyKeyVersion", "velmorantRecordVersion",
//   "velmorantMutationVersion" (each 1), "operation", "state" ("pending"),
//   "sequenceNumber", "occurredAtLocal", the domain maps of the write, then
//   for transaction writes "legacyV4BTaskId" and "legacyV4BEntityType" (the
//   boundary task's id and entity type), "backendMaterialized" (false),
//   "productionReleaseAuthorized" (false) and for master saves
//   "liveSyncStarted" (false).
//
// The task carries the record's scope, the sequence number given, the
// stamp time as its creation times, state pending, no retries. Before it is
// pushed the sync boundary guard normalises the envelope against the gold
// sync contract.
//
// Each builder first checks the write's idempotency key, branch id and
// device id (masters: branch, device, then key): absent or blank is a
// StateError ("<work item> cannot enqueue Velmorant ... sync task because
// <field> is empty."), surrounding blanks an ArgumentError named after the
// field ("<work item> rejects unnormalized ... sync enqueue
// scope/idempotency fields."). Through the local write service these never
// fail; they guard any other caller.

// Contract task ids end with ":v6b01-buying-sync" ... ":v6b04-capital-sync";
// the task keeps the write's idempotency key.
class VelmorantBuyingPendingSyncTaskBuilder {
 public:
  static SyncTask build(UtcDateTime time, const GoldBuyingWriteSideEffectEnvelope& envelope,
                        std::int64_t sequenceNumber);
};

class VelmorantSellingPendingSyncTaskBuilder {
 public:
  static SyncTask build(UtcDateTime time, const GoldSellingWriteSideEffectEnvelope& envelope,
                        std::int64_t sequenceNumber);
};

class VelmorantPaymentDebitPendingSyncTaskBuilder {
 public:
  static SyncTask build(UtcDateTime time, const GoldPaymentDebitWriteSideEffectEnvelope& envelope,
                        std::int64_t sequenceNumber);
};

class VelmorantExpensePendingSyncTaskBuilder {
 public:
  static SyncTask build(UtcDateTime time, const GoldExpenseWriteSideEffectEnvelope& envelope,
                        std::int64_t sequenceNumber);
};

class VelmorantCapitalPendingSyncTaskBuilder {
 public:
  static SyncTask build(UtcDateTime time, const GoldCapitalWriteSideEffectEnvelope& envelope,
                        std::int64_t sequenceNumber);
};

// Which contract names a capital write goes under: an addition or a
// deduction writes a capital movement row ("gold_capital_movement", table
// "gold_capital_movements", event "gold_capital_movement_committed"), an
// initialisation only the capital state ("gold_capital_state", table
// "gold_capital_state", event "gold_capital_state_written").
class VelmorantExpenseCapitalSyncEnqueueContract {
 public:
  static QString capitalEntityTypeFor(const GoldCapitalMovementLocalRecord& record);
  static QString capitalLocalTableFor(const GoldCapitalMovementLocalRecord& record);
  static QString capitalWriteEventTypeFor(const GoldCapitalMovementLocalRecord& record);
};

// The master saves' tasks (operation update). Every save of a master is a
// change of its own: the task id is the record id, ":v14af-customer-master-
// sync" (supplier, expense category likewise) and ":" with the stamp time's
// microseconds since the epoch, and the task's key (in the task and the
// envelope) is the record's key followed by ":" and the same stamp. The
// local write service hands out strictly increasing stamp times, so a later
// save never takes the id or the key of an earlier one, whose receipt the
// backend may already hold.
class VelmorantMasterPendingSyncTaskBuilder {
 public:
  static SyncTask buildCustomer(UtcDateTime time, const GoldCustomerLocalRecord& record,
                                std::int64_t sequenceNumber);
  static SyncTask buildSupplier(UtcDateTime time, const GoldSupplierLocalRecord& record,
                                std::int64_t sequenceNumber);
  static SyncTask buildExpenseCategory(UtcDateTime time,
                                       const GoldExpenseCategoryLocalRecord& record,
                                       std::int64_t sequenceNumber);
};

}  // namespace velmorant
