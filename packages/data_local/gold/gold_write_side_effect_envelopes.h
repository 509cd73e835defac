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

#include <functional>
#include <memory>
#include <string>

namespace velmorant {

// A text of an envelope written once, when first asked for (or given by the
// boundary that wrote it already), and shared by the envelope's copies: the
// record's and the audit intent's contract maps and the envelope's own map
// are each carried by several texts of one write (its two tasks, its audit
// event), which take them in as they were written. The envelopes are
// immutable, so a text once written stays true.
class GoldWriteText {
 public:
  const std::string& get(const std::function<std::string()>& write) const {
    if (!m_text) m_text = std::make_shared<const std::string>(write());
    return *m_text;
  }
  void set(std::string text) { m_text = std::make_shared<const std::string>(std::move(text)); }

 private:
  mutable std::shared_ptr<const std::string> m_text;
};

// The texts every envelope writes once.
struct GoldWriteTexts {
  GoldWriteText record;
  GoldWriteText auditIntent;
  GoldWriteText envelope;
  // The boundary task's payload, as its UTF-8 text.
  GoldWriteText boundaryPayload;
  // The record's side-effect map and its persisted domain draft.
  GoldWriteText sideEffects;
  GoldWriteText persistedDraft;
};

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
// contractMapText(), recordContractMapText(), auditIntentContractMapText()
// and persistedDomainDraftText() give the compact JSON texts of the
// envelope's, the record's and the intent's maps and of the record's
// persisted domain draft, each written once.
//
// The fields are constant: an envelope is made whole by its boundary and
// never changed.

struct GoldBuyingWriteSideEffectEnvelope {
  const GoldBuyingTransactionLocalRecord record;
  const GoldAuditIntent auditIntent;
  const GoldInventoryBuyLot buyLot;
  const GoldInventoryBalanceMovement buyMovement;
  const GoldCashEntryConnection cashConnection;
  const SyncTask syncTask;

  GoldWriteTexts texts{};

  JsonMap toContractMap() const;
  const std::string& contractMapText() const;
  const std::string& recordContractMapText() const;
  const std::string& auditIntentContractMapText() const;
  // The record's toPersistedDomainDraftJson(), in UTF-8.
  const std::string& persistedDomainDraftText() const;
};

struct GoldSellingWriteSideEffectEnvelope {
  const GoldSellingTransactionLocalRecord record;
  const GoldAuditIntent auditIntent;
  const GoldInventorySellDepletionRequest sellDepletionRequest;
  const GoldInventoryBalanceMovement sellMovement;
  const GoldCashEntryConnection cashConnection;
  const SyncTask syncTask;

  GoldWriteTexts texts{};

  JsonMap toContractMap() const;
  const std::string& contractMapText() const;
  const std::string& recordContractMapText() const;
  const std::string& auditIntentContractMapText() const;
  // The record's toPersistedDomainDraftJson(), in UTF-8.
  const std::string& persistedDomainDraftText() const;
};

struct GoldPaymentDebitWriteSideEffectEnvelope {
  const GoldAccountMovementLocalRecord record;
  const GoldAuditIntent auditIntent;
  const GoldPaymentDebitApplicationPlan applicationPlan;
  const GoldCashEntryConnection cashConnection;
  const SyncTask syncTask;

  GoldWriteTexts texts{};

  JsonMap toContractMap() const;
  const std::string& contractMapText() const;
  const std::string& recordContractMapText() const;
  const std::string& auditIntentContractMapText() const;
  // The record's toPersistedDomainDraftJson(), in UTF-8.
  const std::string& persistedDomainDraftText() const;
};

struct GoldExpenseWriteSideEffectEnvelope {
  const GoldExpenseLocalRecord record;
  const GoldAuditIntent auditIntent;
  const SyncTask syncTask;

  GoldWriteTexts texts{};

  JsonMap toContractMap() const;
  const std::string& contractMapText() const;
  const std::string& recordContractMapText() const;
  const std::string& auditIntentContractMapText() const;
  // The record's toPersistedDomainDraftJson(), in UTF-8.
  const std::string& persistedDomainDraftText() const;
};

struct GoldCapitalWriteSideEffectEnvelope {
  const GoldCapitalMovementLocalRecord record;
  const GoldAuditIntent auditIntent;
  const SyncTask syncTask;

  GoldWriteTexts texts{};

  JsonMap toContractMap() const;
  const std::string& contractMapText() const;
  const std::string& recordContractMapText() const;
  const std::string& auditIntentContractMapText() const;
  // The record's toPersistedDomainDraftJson(), in UTF-8.
  const std::string& persistedDomainDraftText() const;
};

}  // namespace velmorant
