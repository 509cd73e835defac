#pragma once

#include "data_local/gold/gold_transaction_local_record.h"

#include "core_domain/json_map.h"
#include "core_domain/sync/sync_task.h"
#include "gold_domain/audit/gold_audit_intent.h"
#include "gold_domain/cash/gold_cash_entry_connection.h"
#include "gold_domain/inventory/gold_inventory_balance_movement.h"
#include "gold_domain/inventory/gold_inventory_buy_lot.h"
#include "gold_domain/inventory/gold_inventory_sell_depletion_request.h"
#include "gold_domain/payments/gold_payment_debit_application_plan.h"

namespace velmorant {

// The plan of one gold write, made by its write boundary
// (gold_write_boundaries.h): the record completed with its audit intent id,
// business date, idempotency key and side-effect map, the audit intent, the
// stock, cash and ledger effects the write implies, and the boundary sync
// task that carries the record in its table shape. The store writes the
// record, the audit event made from the intent and both sync tasks from it
// in one transaction.
//
// toContractMap() gives the envelope's snake_case map, which the audit
// event's details and the contract sync task carry: the work item and
// policy, the table and record id, the scope, business date, idempotency
// key and audit intent id, the side-effect surfaces, the record's contract
// map, its effects, the audit intent, the boundary task, the side-effect
// flags, the runtime scope and "production_release_authorized": false.

struct GoldBuyingWriteSideEffectEnvelope {
  GoldBuyingTransactionLocalRecord record;
  GoldAuditIntent auditIntent;
  GoldInventoryBuyLot buyLot;
  GoldInventoryBalanceMovement buyMovement;
  GoldCashEntryConnection cashConnection;
  SyncTask syncTask;

  JsonMap toContractMap() const;
};

struct GoldSellingWriteSideEffectEnvelope {
  GoldSellingTransactionLocalRecord record;
  GoldAuditIntent auditIntent;
  GoldInventorySellDepletionRequest sellDepletionRequest;
  GoldInventoryBalanceMovement sellMovement;
  GoldCashEntryConnection cashConnection;
  SyncTask syncTask;

  JsonMap toContractMap() const;
};

struct GoldPaymentDebitWriteSideEffectEnvelope {
  GoldAccountMovementLocalRecord record;
  GoldAuditIntent auditIntent;
  GoldPaymentDebitApplicationPlan applicationPlan;
  GoldCashEntryConnection cashConnection;
  SyncTask syncTask;

  JsonMap toContractMap() const;
};

struct GoldExpenseWriteSideEffectEnvelope {
  GoldExpenseLocalRecord record;
  GoldAuditIntent auditIntent;
  SyncTask syncTask;

  JsonMap toContractMap() const;
};

struct GoldCapitalWriteSideEffectEnvelope {
  GoldCapitalMovementLocalRecord record;
  GoldAuditIntent auditIntent;
  SyncTask syncTask;

  JsonMap toContractMap() const;
};

}  // namespace velmorant
