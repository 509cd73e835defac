#pragma once

// Names of the gold local records without their definitions, for headers
// that only declare reads or writes of them (gold_transaction_local_record.h,
// gold_master_local_records.h and gold_receipt_report_local_records.h
// define them).

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;
class GoldAccountMovementDraft;
class GoldExpenseDraft;
class GoldCapitalMovementDraft;

template <typename Draft>
struct GoldTransactionLocalRecord;

using GoldBuyingTransactionLocalRecord = GoldTransactionLocalRecord<GoldBuyingTransactionDraft>;
using GoldSellingTransactionLocalRecord = GoldTransactionLocalRecord<GoldSellingTransactionDraft>;
using GoldAccountMovementLocalRecord = GoldTransactionLocalRecord<GoldAccountMovementDraft>;
using GoldExpenseLocalRecord = GoldTransactionLocalRecord<GoldExpenseDraft>;
using GoldCapitalMovementLocalRecord = GoldTransactionLocalRecord<GoldCapitalMovementDraft>;

struct GoldCustomerLocalRecord;
struct GoldSupplierLocalRecord;
struct GoldExpenseCategoryLocalRecord;

struct GoldReceiptReportOutputLocalRecord;
struct GoldReceiptReportActionLocalRecord;
struct GoldReceiptReportDataCommandLocalRecord;
struct GoldReceiptReportExceptionLocalRecord;
struct GoldReceiptReportCatalogSummaryLocalRecord;

}  // namespace velmorant
