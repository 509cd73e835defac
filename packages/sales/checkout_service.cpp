/*
 * Turns a cart into a stored sale, and a stored sale into a refund that mirrors it with negative
 * amounts. Both paths first build everything in memory: the sale records, the changed products,
 * the stock movements, and one sync task for each sale record and movement. They then pass it all
 * to the repository in a single commitSaleMutationBatch call, so the checks made here throw before
 * that call. Sequence numbers run through the tasks in order, sales first and stock movements
 * after them.
 */
#include "sales/checkout_service.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "data_local/sqlite_local_store.h"
#include "sales/cart.h"
#include "sync_engine/sync_coordinator.h"

#include <utility>

namespace velmorant {
namespace {

// Also used by stockMovement as a part of the movement id, so changing this text changes those ids
// as well as the entity name on sync tasks.
const QString kSaleEntity = QStringLiteral("sale");
const QString kStockMovementEntity = QStringLiteral("stock_movement");

// Minus the amount, without turning a zero into a negative zero (which would
// read "-0.00" on a receipt and in the sync payload).
double negated(double amount) { return amount == 0 ? 0.0 : -amount; }

}  // namespace

// The coordinator must not be null: both operations read its context without a check.
CheckoutService::CheckoutService(PosRepository repository,
                                 std::shared_ptr<SyncCoordinator> coordinator)
    : m_repository(repository), m_coordinator(std::move(coordinator)) {}

// The amounts, tax lines and ids are taken from the details as given and are not recomputed from
// the cart, so the caller must have worked them out for this same cart.
Sale CheckoutService::completeSale(Cart& cart, const SaleCheckoutDetails& details) {
  if (cart.isEmpty()) throw StateError(QStringLiteral("Cannot complete an empty sale"));
  // One time is shared by the sale, its payment, the product updates and the stock movements, so
  // all of them carry the same moment.
  const UtcDateTime now = UtcDateTime::now();
  const SyncContext& scope = m_coordinator->context();

  Sale sale{.id = details.saleId,
            .tenantId = details.tenantId,
            .storeId = details.storeId,
            .branchId = scope.branchId,
            .deviceId = details.deviceId,
            .operatorId = details.operatorId,
            .subtotalAmount = details.subtotalAmount,
            .discountAmount = details.discountAmount,
            .taxAmount = details.taxAmount,
            .taxLines = details.taxLines,
            .totalAmount = details.totalAmount,
            .createdAt = now,
            .status = SaleStatus::completed,
            .sessionId = details.sessionId,
            .customerId = details.customerId,
            .customerName = details.customerName,
            .notes = details.notes};
  const std::vector<CartLine> cartLines = cart.lines();
  sale.lines.reserve(cartLines.size());
  for (const CartLine& line : cartLines) {
    // The cart holds at most one line per product, which keeps these ids distinct within a sale:
    // sale S1 with product P7 gives S1_P7.
    sale.lines.push_back(SaleLine{.id = details.saleId + QLatin1Char('_') + line.product.id,
                                  .saleId = details.saleId,
                                  .productId = line.product.id,
                                  .productName = line.product.name,
                                  .quantity = line.quantity,
                                  .unitPrice = line.product.unitPrice});
  }
  sale.payments.push_back(Payment{.id = details.saleId + QStringLiteral("_payment"),
                                  .saleId = details.saleId,
                                  .method = details.paymentMethod,
                                  .amount = details.totalAmount,
                                  .reference = details.paymentReference,
                                  .receivedAt = now});

  // Built before the sync tasks and the commit, because it throws when a product is gone or short
  // of stock; the cart then still holds its lines.
  StockAdjustmentBatch stock = buildSaleStockAdjustments(cart, details.operatorId, sale.id, now);

  std::vector<SyncTask> tasks;
  tasks.reserve(1 + stock.movements.size());
  tasks.push_back(
      m_coordinator->preparePendingTask(sale.id, kSaleEntity, SyncOperation::create, sale.toMap()));
  // The sale's task gets its number from the coordinator, and the movements count on from it: a
  // sale numbered 10 with two movements gives them 11 and 12.
  const std::int64_t saleSequence = tasks.front().sequenceNumber().value();
  for (SyncTask& task : prepareStockMovementSyncTasks(stock.movements, saleSequence + 1)) {
    tasks.push_back(std::move(task));
  }

  m_repository.commitSaleMutationBatch(stock.products, {sale}, stock.movements, tasks);
  // Cleared only once the commit has returned. If the commit throws, the cashier's lines are still
  // in the cart.
  cart.clear();
  return sale;
}

// The refund record is itself stored with the refunded status, so this test turns away a second
// refund of a sale and also a refund of a refund.
bool CheckoutService::canBeRefunded(const Sale& sale) {
  return sale.status != SaleStatus::refunded;
}

Sale CheckoutService::refundSale(
    const QString& operatorId, const Sale& original, const QString& refundId,
    const std::optional<QString>& sessionId,
    const std::function<std::vector<AuditEvent>(const Sale& refund)>& auditOf) {
  const SyncContext& scope = m_coordinator->context();
  // The caller's copy may be older than a refund made since: the store decides.
  const std::optional<Sale> stored = m_repository.getSaleById(
      original.id,
      {.tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId});
  if (!stored) throw StateError(QStringLiteral("Sale not found: ") + original.id);
  if (!canBeRefunded(*stored)) {
    throw StateError(QStringLiteral("Sale already refunded: ") + original.id);
  }
  // From here on the figures come from the stored sale; of the caller's copy only the id was used.
  const Sale& sale = *stored;
  const UtcDateTime now = UtcDateTime::now();

  // The scope and customer are copied from the stored sale, while the operator and session are
  // those of the refund. A total of 12.50 becomes -12.50, and a discount of 0 stays a plain 0.
  Sale refund{.id = refundId,
              .tenantId = sale.tenantId,
              .storeId = sale.storeId,
              .branchId = sale.branchId,
              .deviceId = sale.deviceId,
              .operatorId = operatorId,
              .subtotalAmount = negated(sale.subtotalAmount),
              .discountAmount = negated(sale.discountAmount),
              .taxAmount = negated(sale.taxAmount),
              .totalAmount = negated(sale.totalAmount),
              .createdAt = now,
              .status = SaleStatus::refunded,
              .sessionId = sessionId,
              .originalSaleId = sale.id,
              .customerId = sale.customerId,
              .customerName = sale.customerName,
              .notes = QStringLiteral("Refund for ") + sale.id};
  refund.lines.reserve(sale.lines.size());
  for (const SaleLine& line : sale.lines) {
    // Only the quantity changes sign. The unit price stays positive, so 3 units at 2.00 become -3
    // at 2.00, which multiplies out to -6.00; negating both would give a positive amount again.
    refund.lines.push_back(SaleLine{.id = refundId + QLatin1Char('_') + line.productId,
                                    .saleId = refundId,
                                    .productId = line.productId,
                                    .productName = line.productName,
                                    .quantity = -line.quantity,
                                    .unitPrice = line.unitPrice});
  }
  refund.taxLines.reserve(sale.taxLines.size());
  for (const SaleTaxLine& line : sale.taxLines) {
    refund.taxLines.push_back(SaleTaxLine{.code = line.code,
                                          .label = line.label,
                                          .ratePercent = line.ratePercent,
                                          .amount = negated(line.amount)});
  }
  // The money going back is recorded as cash whatever method paid for the sale, and carries no
  // reference.
  refund.payments.push_back(Payment{.id = refundId + QStringLiteral("_payment"),
                                    .saleId = refundId,
                                    .method = PaymentMethod::cash,
                                    .amount = negated(sale.totalAmount),
                                    .receivedAt = now});

  // This changed status is what canBeRefunded finds at the next attempt, so the original has to be
  // committed together with its refund.
  const Sale refundedOriginal =
      sale.copyWith({.status = SaleStatus::refunded,
                     .notes = std::optional<QString>(QStringLiteral("Refunded by ") + operatorId)});

  // The movements are tied to the original sale's id, not to the refund's, and use the positive
  // quantities of the original lines.
  StockAdjustmentBatch stock = buildRefundStockAdjustments(sale.lines, operatorId, sale.id, now);

  // Read once and counted on by hand, since none of these tasks is stored yet: if the next number
  // is 40, the original takes 40, the refund 41 and the movements start at 42.
  const std::int64_t first = m_repository.store().nextSyncSequenceNumber();
  std::vector<SyncTask> tasks;
  tasks.reserve(2 + stock.movements.size());
  tasks.push_back(m_coordinator->preparePendingTask(
      refundedOriginal.id, kSaleEntity, SyncOperation::update, refundedOriginal.toMap(), first));
  tasks.push_back(m_coordinator->preparePendingTask(refund.id, kSaleEntity, SyncOperation::create,
                                                    refund.toMap(), first + 1));
  for (SyncTask& task : prepareStockMovementSyncTasks(stock.movements, first + 2)) {
    tasks.push_back(std::move(task));
  }

  // The audit callback runs while the arguments are being evaluated, so it sees the finished
  // refund before anything is committed, and an exception from it stops the commit. An empty
  // callback gives no audit events.
  m_repository.commitSaleMutationBatch(stock.products, {refundedOriginal, refund}, stock.movements,
                                       tasks,
                                       auditOf ? auditOf(refund) : std::vector<AuditEvent>{});
  return refund;
}

// Writes nothing itself: it returns the new product states and the matching movements for the
// caller to commit.
CheckoutService::StockAdjustmentBatch CheckoutService::buildSaleStockAdjustments(
    const Cart& cart, const QString& operatorId, const QString& saleId, UtcDateTime now) const {
  const StoreScopeFilter filter = stockScope();
  StockAdjustmentBatch batch;
  // Each new stock figure starts from the stored one, not from earlier entries in the batch. That
  // works because the cart has one line per product; two lines of the same product would each
  // subtract from the same starting stock.
  for (const CartLine& line : cart.lines()) {
    if (!line.product.affectsInventory()) continue;
    // The cart's copy may date from when the line was first added, so the stock is read again from
    // the repository.
    const std::optional<Product> stored = m_repository.getProductById(line.product.id, filter);
    if (!stored) {
      throw StateError(QStringLiteral("Cannot decrement stock. Product not found: ") +
                       line.product.id);
    }
    // Selling the last units is allowed: 5 in stock and 5 sold leaves 0, while 6 would leave -1
    // and throws.
    if (stored->stockOnHand - line.quantity < 0) {
      throw StateError(QStringLiteral("Cannot sell more units than available for ") + stored->name);
    }
    batch.products.push_back(
        stored->copyWith({.stockOnHand = stored->stockOnHand - line.quantity, .updatedAt = now}));
    batch.movements.push_back(stockMovement(saleId, line.product.id, StockMovementType::sale,
                                            -line.quantity, operatorId, now));
  }
  return batch;
}

// Unlike a sale, a refund does not throw for a missing product; it skips the stock change for that
// line.
CheckoutService::StockAdjustmentBatch CheckoutService::buildRefundStockAdjustments(
    const std::vector<SaleLine>& lines, const QString& operatorId, const QString& originalSaleId,
    UtcDateTime now) const {
  const StoreScopeFilter filter = stockScope();
  StockAdjustmentBatch batch;
  for (const SaleLine& line : lines) {
    const std::optional<Product> stored = m_repository.getProductById(line.productId, filter);
    // A product deleted since, or one that keeps no stock: the sale line is
    // reversed all the same, with no stock movement.
    if (!stored || !stored->affectsInventory()) continue;
    // Units go back onto the present stock, not onto the figure from the time of the sale: with 4
    // there now, a line of 3 gives 7.
    batch.products.push_back(
        stored->copyWith({.stockOnHand = stored->stockOnHand + line.quantity, .updatedAt = now}));
    StockMovement movement = stockMovement(
        originalSaleId, line.productId, StockMovementType::refund, line.quantity, operatorId, now);
    movement.reference = QStringLiteral("Refund");
    batch.movements.push_back(std::move(movement));
  }
  return batch;
}

// Includes the branch, which the sale lookup in refundSale leaves out of its filter.
StoreScopeFilter CheckoutService::stockScope() const {
  const SyncContext& scope = m_coordinator->context();
  return StoreScopeFilter{.tenantId = scope.tenantId,
                          .storeId = scope.storeId,
                          .branchId = scope.branchId,
                          .deviceId = scope.deviceId};
}

// The caller sets the sign of quantityDelta: negative for units leaving with a sale, positive for
// units coming back.
StockMovement CheckoutService::stockMovement(const QString& saleId, const QString& productId,
                                             StockMovementType type, std::int64_t quantityDelta,
                                             const QString& operatorId, UtcDateTime now) const {
  const SyncContext& scope = m_coordinator->context();
  // A sale and its refund share the sale id and product id, so this word is what tells the parts
  // of their movement ids apart. Every type other than sale becomes "refund" here, which fits the
  // two types passed in above.
  const QString typeWord = type == StockMovementType::sale ? kSaleEntity : QStringLiteral("refund");
  return StockMovement{
      .id = ScopedIdFactory::create(QStringLiteral("move"), {saleId, productId, typeWord},
                                    {.tenantId = scope.tenantId,
                                     .storeId = scope.storeId,
                                     .deviceId = scope.deviceId,
                                     .now = now}),
      .productId = productId,
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .quantityDelta = quantityDelta,
      .type = type,
      .occurredAt = now,
      .saleId = saleId,
      .operatorId = operatorId,
      .conflictStatus = SyncConflictStatus::none};
}

// The caller must pass the first number after those given to its sale tasks, or the numbers would
// collide.
std::vector<SyncTask> CheckoutService::prepareStockMovementSyncTasks(
    const std::vector<StockMovement>& movements, std::int64_t firstSequenceNumber) const {
  std::vector<SyncTask> tasks;
  tasks.reserve(movements.size());
  std::int64_t sequence = firstSequenceNumber;
  for (const StockMovement& movement : movements) {
    // Tasks keep the order of the movements, and the number goes up by one after each.
    tasks.push_back(m_coordinator->preparePendingTask(
        movement.id, kStockMovementEntity, SyncOperation::create, movement.toMap(), sequence++));
  }
  return tasks;
}

}  // namespace velmorant
