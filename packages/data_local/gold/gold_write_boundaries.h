#pragma once

#include "data_local/gold/gold_write_side_effect_envelopes.h"

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

namespace velmorant {

class GoldPermissionDecision;

// The write boundaries: each turns one stamped gold record (its idempotency
// key and update time already set by the local write service) into the
// side-effect envelope of its write. A boundary computes no figure of its
// own: the draft holds the kernel's results, and every effect comes from the
// gold rules (audit intent, inventory lot and balance, cash connection,
// payment/debit application) and the draft's maps. Stateless; the gold
// rules' errors propagate unchanged.
//
// Every boundary emits the audit intent of the write (which derives the
// business date from the input's date text), gathers the effects into the
// record's side-effect map, completes the record and builds the boundary
// sync task: id and idempotency key the record id and the write's key, each
// followed by the family's suffix (":v4b01-sync", ...), entity type the
// family's table, no sequence number, created at the stamp time, its
// payload the record in its table shape with the side-effect map and the
// audit intent.

class GoldBuyingWriteBoundary {
 public:
  // Also the buy lot (id: record id + ":buy-lot"), the stock increase
  // (record id + ":inventory-buy-increase") and the cash-out connection.
  static GoldBuyingWriteSideEffectEnvelope prepare(const GoldBuyingTransactionLocalRecord& record,
                                                   UtcDateTime stampTime,
                                                   const QString& idempotencyKey,
                                                   const QString& payloadHashText,
                                                   const GoldPermissionDecision& decision);
};

class GoldSellingWriteBoundary {
 public:
  // Also the depletion request (for the record id itself), the stock
  // decrease (record id + ":inventory-sell-decrease") and the cash-in
  // connection.
  static GoldSellingWriteSideEffectEnvelope prepare(const GoldSellingTransactionLocalRecord& record,
                                                    UtcDateTime stampTime,
                                                    const QString& idempotencyKey,
                                                    const QString& payloadHashText,
                                                    const GoldPermissionDecision& decision);
};

class GoldPaymentDebitWriteBoundary {
 public:
  // Also the application plan of the payment/debit rules and the cash
  // connection.
  static GoldPaymentDebitWriteSideEffectEnvelope prepare(
      const GoldAccountMovementLocalRecord& record, UtcDateTime stampTime,
      const QString& idempotencyKey, const QString& payloadHashText,
      const GoldPermissionDecision& decision);
};

class GoldExpenseCapitalWriteBoundary {
 public:
  static GoldExpenseWriteSideEffectEnvelope prepareExpense(const GoldExpenseLocalRecord& record,
                                                           UtcDateTime stampTime,
                                                           const QString& idempotencyKey,
                                                           const QString& payloadHashText,
                                                           const GoldPermissionDecision& decision);
  // The boundary task names "gold_capital_movements" for every movement
  // type, an initialisation too.
  static GoldCapitalWriteSideEffectEnvelope prepareCapitalMovement(
      const GoldCapitalMovementLocalRecord& record, UtcDateTime stampTime,
      const QString& idempotencyKey, const QString& payloadHashText,
      const GoldPermissionDecision& decision);
};

// Record completion: a copy of the record with its audit intent id,
// business date, idempotency key and side-effect map set, every other field
// kept. The business date, trimmed, must be four digits, "-", two digits,
// "-", two digits (the calendar is not checked); it is kept as given. A
// StateError otherwise: "Velmorant V4 business_date must be YYYY-MM-DD."
// (buys and sales), "Velmorant V4B-03 businessDate must be YYYY-MM-DD."
// (payments and debits), "Velmorant V4B-04 businessDate must be
// YYYY-MM-DD." (expenses and capital).
GoldBuyingTransactionLocalRecord withV4B01SideEffects(
    const GoldBuyingTransactionLocalRecord& record, const QString& auditIntentId,
    const QString& businessDate, const QString& idempotencyKey, const JsonMap& sideEffects);
GoldSellingTransactionLocalRecord withV4B02SideEffects(
    const GoldSellingTransactionLocalRecord& record, const QString& auditIntentId,
    const QString& businessDate, const QString& idempotencyKey, const JsonMap& sideEffects);
GoldAccountMovementLocalRecord withV4B03SideEffects(const GoldAccountMovementLocalRecord& record,
                                                    const QString& auditIntentId,
                                                    const QString& businessDate,
                                                    const QString& idempotencyKey,
                                                    const JsonMap& sideEffects);
GoldExpenseLocalRecord withV4B04SideEffects(const GoldExpenseLocalRecord& record,
                                            const QString& auditIntentId,
                                            const QString& businessDate,
                                            const QString& idempotencyKey,
                                            const JsonMap& sideEffects);
GoldCapitalMovementLocalRecord withV4B04SideEffects(const GoldCapitalMovementLocalRecord& record,
                                                    const QString& auditIntentId,
                                                    const QString& businessDate,
                                                    const QString& idempotencyKey,
                                                    const JsonMap& sideEffects);

}  // namespace velmorant
