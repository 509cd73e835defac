/*
 * Turns a sale and the list's flags into the texts, tones and button states of one receipt row,
 * without painting or widgets. present() gathers everything into one view value, using the small
 * status, sync and payment helpers, which other receipt screens can call too. The row keys are
 * made from four fixed prefixes, and saleIdOfKey() reads them back with the same prefixes.
 */
#include "features/sales/sale_row.h"

#include "features/common/sales_display_helpers.h"

#include "common/money_formatters.h"
#include "core_domain/text_utils.h"

#include <array>

namespace velmorant {
namespace {

// No prefix is the beginning of another, so saleIdOfKey() finds the right one whatever order it
// tries them in. Keep that true when adding one.
const QString kRailPrefix = QStringLiteral("sale-row-rail-");
const QString kStackPrefix = QStringLiteral("sale-row-stack-");
const QString kMetadataPrefix = QStringLiteral("sale-row-metadata-wrap-");
const QString kActionsPrefix = QStringLiteral("sale-row-actions-wrap-");

}  // namespace

SaleStatusText saleStatusDisplay(const Sale& sale) {
  switch (sale.status) {
    case SaleStatus::draft:
      return {QStringLiteral("Draft"), StatusTone::neutral};
    case SaleStatus::completed:
      return {QStringLiteral("Completed"), StatusTone::success};
    case SaleStatus::voided:
      return {QStringLiteral("Voided"), StatusTone::danger};
    case SaleStatus::refunded:
      return {QStringLiteral("Reversed"), StatusTone::warning};
  }
  // Reached just for a value outside the four cases above, which is then shown as a draft.
  return {QStringLiteral("Draft"), StatusTone::neutral};
}

SaleStatusText saleSyncDisplay(const Sale& sale) {
  if (sale.syncedAt) return {QStringLiteral("Synced"), StatusTone::success};
  return {QStringLiteral("Pending sync"), StatusTone::warning};
}

// The empty test has to come first, because front() on an empty list is undefined.
QString firstPaymentLabel(const Sale& sale) {
  return sale.payments.empty() ? QStringLiteral("Unspecified")
                               : paymentMethodLabel(sale.payments.front().method);
}

QString SaleRow::rowRailKeyFor(const QString& saleId) { return kRailPrefix + saleId; }
QString SaleRow::rowStackKeyFor(const QString& saleId) { return kStackPrefix + saleId; }
QString SaleRow::metadataWrapKeyFor(const QString& saleId) { return kMetadataPrefix + saleId; }
QString SaleRow::actionWrapKeyFor(const QString& saleId) { return kActionsPrefix + saleId; }

QStringList SaleRow::keysFor(const QString& saleId) {
  return {rowRailKeyFor(saleId), rowStackKeyFor(saleId), metadataWrapKeyFor(saleId),
          actionWrapKeyFor(saleId)};
}

std::optional<QString> SaleRow::saleIdOfKey(const QString& key) {
  static const std::array<const QString*, 4> prefixes = {&kRailPrefix, &kStackPrefix,
                                                         &kMetadataPrefix, &kActionsPrefix};
  // "sale-row-rail-42" gives "42". A key that is a bare prefix gives an empty id, not none.
  for (const QString* prefix : prefixes) {
    if (key.startsWith(*prefix)) return key.mid(prefix->size());
  }
  return std::nullopt;
}

// Reads nothing but its input, so equal inputs give equal views.
SaleRowView SaleRow::present(const SaleRowInput& input) {
  const Sale& sale = input.sale;
  SaleRowView view;
  view.saleId = sale.id;
  view.selected = input.selected;

  view.receiptLabel = receiptLabelFor(sale);
  view.itemsAndTime = QString::number(sale.totalItems()) + QStringLiteral(" item(s) - ") +
                      saleLocalTimeText(sale);
  // The order of the notes matters: the delegate draws them from the left and drops the later ones
  // when room runs out.
  view.notes.push_back({QStringLiteral("Saved by operator"), StatusTone::neutral});
  if (!isBlank(sale.customerName)) {
    view.notes.push_back({trimText(*sale.customerName), StatusTone::info});
  }
  if (!isBlank(sale.sessionId)) {
    view.notes.push_back({QStringLiteral("Register session linked"), StatusTone::neutral});
  }

  view.status = saleStatusDisplay(sale);
  view.payment = {firstPaymentLabel(sale), StatusTone::info};
  view.sync = saleSyncDisplay(sale);

  view.totalText = formatMoney(sale.totalAmount);
  // A refunded sale shows the reversal in place of its tax amount.
  view.amountNote = sale.status == SaleStatus::refunded
                        ? QStringLiteral("Receipt reversed")
                        : QStringLiteral("Tax GHS ") + moneyAmountText(sale.effectiveTaxAmount()) +
                              QStringLiteral(" included");

  view.open = {QStringLiteral("Open"), QStringLiteral("visibility"),
               QStringLiteral("View receipt detail"), !input.isBusy};
  view.reprint = {QStringLiteral("Reprint"), QStringLiteral("print"),
                  QStringLiteral("Reprint receipt"), !input.isBusy};
  // Without canRefund the button is disabled whatever isBusy says. The delegate sizes its button
  // slots from the labels "Open", "Reprint" and "Reversed", so a longer label here needs a change
  // in widestActionWidths() too.
  view.refund = input.canRefund
                    ? SaleRowAction{QStringLiteral("Reverse"), QStringLiteral("replay"),
                                    QStringLiteral("Reverse this receipt"), !input.isBusy}
                    : SaleRowAction{QStringLiteral("Reversed"), QStringLiteral("replay"),
                                    QStringLiteral("Receipt already reversed"), false};
  return view;
}

}  // namespace velmorant
