// The gold reports of the running scope (for who may view reports) and what
// the history's detail dialog offers for one saved transaction: its detail
// rows, its receipt preview and the request to print its receipt again.
// Each call reads the scope anew; only the reprint request and a refused
// report read write (their one audit event).

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_history_read_models.h"
#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_receipt_reprint_audit.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_history_service.h"
#include "gold_domain/permissions/gold_protected_operation.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

namespace {

// Builds a new service on each call from the DAOs the repository hands out. The five summary
// reports below share it, so a change to its wiring reaches all of them; the customer and supplier
// balances go through the party service instead.
GoldStockCapitalReportSummaryService summaryServiceOn(const PosRepository& repository) {
  return GoldStockCapitalReportSummaryService(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
}

// Takes the same DAOs as the summary service, less the receipt report DAO. The reprint request is
// its one user here and reads the receipt outputs separately.
GoldTransactionHistoryService historyServiceOn(const PosRepository& repository) {
  return GoldTransactionHistoryService(repository.goldTransactionDao(),
                                       repository.goldAccountMovementDao(),
                                       repository.goldExpenseCapitalDao());
}

// The label the six reports pass to the permission check, so a refusal reads the same whichever
// report was asked for.
const QString kGoldReportsAction = QStringLiteral("Gold reports");

// Goes into both the reprint command and the permission decision. The decision keeps it because
// reprintReceipt is one of the operations that carry a reason.
const QString kReprintReason =
    QStringLiteral("Controlled reprint request from transaction history");

}  // namespace

// ---- Reports

VelmorantGoldStockInventoryProfitReport VelmorantController::buildGoldStockInventoryProfitReport() {
  // The check stands ahead of the scope and the DAOs, so a refusal ends the call before any ledger
  // row is read. Keep this order in each report.
  requirePermission(StaffPermission::reports, kGoldReportsAction);
  return summaryServiceOn(*m_state->repository)
      .buildGoldStockInventoryProfitReport(goldLedgerScope());
}

VelmorantCapitalCashExpenseReport VelmorantController::buildGoldCapitalCashExpenseReport() {
  requirePermission(StaffPermission::reports, kGoldReportsAction);
  return summaryServiceOn(*m_state->repository).buildCapitalCashExpenseReport(goldLedgerScope());
}

VelmorantDailyBuyingSellingBusinessReport
VelmorantController::buildGoldDailyBuyingSellingBusinessReport() {
  requirePermission(StaffPermission::reports, kGoldReportsAction);
  return summaryServiceOn(*m_state->repository)
      .buildDailyBuyingSellingBusinessReport(goldLedgerScope());
}

GoldTradeDayReports VelmorantController::buildGoldTradeDayReports() {
  requirePermission(StaffPermission::reports, kGoldReportsAction);
  return summaryServiceOn(*m_state->repository).buildTradeDayReports(goldLedgerScope());
}

GoldDailyBusinessReportReadModel VelmorantController::buildGoldDailyBusinessReport() {
  requirePermission(StaffPermission::reports, kGoldReportsAction);
  return summaryServiceOn(*m_state->repository).buildDailyBusinessReport(goldLedgerScope());
}

VelmorantCustomerSupplierBalancesReport
VelmorantController::buildGoldCustomerSupplierBalancesReport() {
  requirePermission(StaffPermission::reports, kGoldReportsAction);
  const PosRepository& repository = *m_state->repository;
  const GoldPartyAccountSummaryService parties(repository.goldPartyDao(),
                                               repository.goldTransactionDao(),
                                               repository.goldAccountMovementDao());
  // Taken once and used for both party lists, the output descriptors and the report itself, so the
  // four describe the same scope. The descriptor query wants the scope's filter, not the scope.
  const GoldLedgerScope scope = goldLedgerScope();
  return VelmorantCustomerSupplierBalancesReport::fromSummaries(
      scope, parties.listCustomerAccountSummaries(scope),
      parties.listSupplierAccountSummaries(scope),
      repository.goldReceiptReportDao().listOutputDescriptors(scope.filter()));
}

// ---- History detail, receipt preview and reprint requests

GoldTransactionHistoryDetailReadModel VelmorantController::buildGoldTransactionHistoryDetail(
    const GoldTransactionHistoryEntry& entry) const {
  // Maps the entry it was handed and reads nothing else here, so the dialog shows the transaction
  // as it stood when the caller loaded that entry.
  return GoldTransactionHistoryDetailReadModel::fromEntry(entry);
}

GoldPostTransactionReceiptReadModel VelmorantController::buildGoldPostTransactionReceiptDisplay(
    const GoldTransactionHistoryEntry& entry) const {
  // The receipt outputs come from the same call the reprint request uses, so preview and reprint
  // choose from the same source.
  return GoldPostTransactionReceiptReadModel::fromEntry(entry, goldReceiptReportOutputs());
}

GoldReceiptReprintFromHistoryReadModel VelmorantController::requestGoldReceiptReprintFromHistory(
    const GoldTransactionHistoryEntry& entry) {
  const PosRepository& repository = *m_state->repository;
  const GoldTransactionHistoryService history = historyServiceOn(repository);
  const SyncContext& context = m_state->syncContext;
  // One instant serves the command, the payload text and the permission decision. A second clock
  // read would let them disagree about when the request was made.
  const UtcDateTime requestedAt = Clock::now();
  // The idempotency key holds tenant, store and entry but no time: tenant "t1", store "s1" and
  // entry "e9" give "v5h02-reprint:t1:s1:e9" on each request. The payload text does include the
  // time, so two requests for one entry share the key but not the payload text.
  const GoldReceiptReprintFromHistoryCommand command{
      .reason = kReprintReason,
      .operatorUserId = goldActorUserId(),
      .sourceSurface = QStringLiteral("Velmorant transaction history detail dialog"),
      .requestedAtText = requestedAt.toIsoString(),
      .payloadHashText = goldPayloadHashText(entry.id, requestedAt),
      .idempotencyKey = QStringLiteral("v5h02-reprint:") + context.tenantId + u':' +
                        context.storeId + u':' + entry.id};
  const GoldPermissionDecision decision = goldServicePermissionDecision(
      GoldProtectedOperation::reprintReceipt, requestedAt, entry.id, kReprintReason);

  // A first pass without an audit event, made to learn whether the reprint may be requested and
  // which descriptor it would use.
  const GoldReceiptReprintFromHistoryReadModel preview =
      history.buildReceiptReprintFromHistory(command, entry, decision, goldReceiptReportOutputs());
  // Stays empty when the preview refuses. The result and the closing message both take their
  // outcome from it.
  std::optional<AuditEvent> auditEvent;
  // Recording depends on this test, and so does the dereference of reprintDescriptor() below; keep
  // that access inside the branch. The time, payload text and key are copied from the command so
  // the audit record matches it.
  if (preview.canRequestReprint()) {
    auditEvent =
        repository.goldReceiptReportDao().recordReceiptReprintAuditEvent(GoldReceiptReprintRequest{
            .tenantId = context.tenantId,
            .storeId = context.storeId,
            .branchId = context.branchId,
            .deviceId = context.deviceId,
            .targetRecordId = entry.id,
            .permissionDecision = decision,
            .requestedAtText = command.requestedAtText,
            .payloadHashText = command.payloadHashText,
            .idempotencyKey = command.idempotencyKey,
            .outputContract = preview.reprintDescriptor()->descriptor.outputContract()});
  }
  // Built again from the same command and decision, now with the event if one was recorded. The
  // preview was made before the event existed and cannot report it.
  GoldReceiptReprintFromHistoryReadModel result = GoldReceiptReprintFromHistoryReadModel::fromEntry(
      command, entry, decision, goldReceiptReportOutputs(), auditEvent);
  // A reprint that is not available is told here and in the returned model, not by an exception,
  // so callers must look at the result.
  finishPlainOperation(
      auditEvent ? QStringLiteral("Receipt reprint request recorded for ") + entry.id +
                       QStringLiteral(". Reprinting does not create another transaction.")
                 : QStringLiteral("Receipt reprint is not available for ") + entry.id +
                       QStringLiteral(". Check manager access and the saved receipt record."));
  return result;
}

}  // namespace velmorant
