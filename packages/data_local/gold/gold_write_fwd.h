#pragma once

// Names of the gold write path's values without their definitions, for
// headers that only declare operations on them
// (gold_write_side_effect_envelopes.h and gold_receipt_reprint_audit.h
// define them).

namespace velmorant {

struct GoldBuyingWriteSideEffectEnvelope;
struct GoldSellingWriteSideEffectEnvelope;
struct GoldPaymentDebitWriteSideEffectEnvelope;
struct GoldExpenseWriteSideEffectEnvelope;
struct GoldCapitalWriteSideEffectEnvelope;
struct GoldReceiptReprintRequest;

}  // namespace velmorant
