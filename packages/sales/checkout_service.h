#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/pos_repository.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

class Cart;
class SyncCoordinator;

// Everything about a sale that the counter decides before it is stored: who
// sells, to whom, in which shift, and the amounts and tax lines the counter
// showed (see saleAmountsForSubtotal).
struct SaleCheckoutDetails {
  QString saleId{};
  QString tenantId{};
  QString storeId{};
  QString deviceId{};
  QString operatorId{};
  std::optional<QString> sessionId{};
  std::optional<QString> customerId{};
  std::optional<QString> customerName{};
  double subtotalAmount = 0;
  double discountAmount = 0;
  double taxAmount = 0;
  std::vector<SaleTaxLine> taxLines{};
  double totalAmount = 0;
  PaymentMethod paymentMethod = PaymentMethod::cash;
  std::optional<QString> paymentReference{};
  std::optional<QString> notes{};
};

// Turns the counter's cart into a stored sale, and a stored sale into its
// refund. Each one is written whole or not at all: the sale rows, the stock
// of every tracked product, its stock movements and the sync tasks go to the
// store in one batch, so a failure leaves nothing behind. Stock is checked
// against the store at that moment, not against the cart's copies.
//
// Stock reads and movements use the coordinator's scope. Built again with
// every runtime scope; it keeps no state between calls.
class CheckoutService {
 public:
  CheckoutService(PosRepository repository, std::shared_ptr<SyncCoordinator> coordinator);

  // Stores the cart as a completed sale paid in full by one payment, lowers
  // the stock of the tracked products, queues the sale and then each stock
  // movement for sync (consecutive sequence numbers) and clears the cart.
  // StateError, with the cart and the store untouched, for an empty cart
  // ("Cannot complete an empty sale"), a product no longer in the store
  // ("Cannot decrement stock. Product not found: " and its id) or too little
  // stock ("Cannot sell more units than available for " and its name).
  Sale completeSale(Cart& cart, const SaleCheckoutDetails& details);

  // Whether the sale may still be refunded: a refunded sale (the original
  // or the refund itself) never is.
  static bool canBeRefunded(const Sale& sale);

  // Refunds the stored sale `original` in full: it is stored again as
  // refunded ("Refunded by " and the operator), a refund sale with negated
  // lines and amounts and one cash payment out is stored in the shift
  // `sessionId` (the refunding operator's open shift), the stock of the
  // tracked products still in the store comes back, and the update, the
  // refund and the movements are queued for sync in that order. The sale is
  // read again from the store first; StateError, with nothing written, when
  // it is not there ("Sale not found: " and its id) or is already refunded
  // ("Sale already refunded: " and its id). Returns the refund sale.
  // `auditOf`, when given, makes the audit events of the refund, which are
  // written in its batch.
  Sale refundSale(const QString& operatorId, const Sale& original, const QString& refundId,
                  const std::optional<QString>& sessionId,
                  const std::function<std::vector<AuditEvent>(const Sale& refund)>& auditOf = {});

 private:
  struct StockAdjustmentBatch {
    std::vector<Product> products;
    std::vector<StockMovement> movements;
  };

  StockAdjustmentBatch buildSaleStockAdjustments(const Cart& cart, const QString& operatorId,
                                                 const QString& saleId, UtcDateTime now) const;
  StockAdjustmentBatch buildRefundStockAdjustments(const std::vector<SaleLine>& lines,
                                                   const QString& operatorId,
                                                   const QString& originalSaleId,
                                                   UtcDateTime now) const;
  // Products are read in the coordinator's scope; one without a branch
  // belongs to every branch.
  StoreScopeFilter stockScope() const;
  StockMovement stockMovement(const QString& saleId, const QString& productId,
                              StockMovementType type, std::int64_t quantityDelta,
                              const QString& operatorId, UtcDateTime now) const;
  std::vector<SyncTask> prepareStockMovementSyncTasks(const std::vector<StockMovement>& movements,
                                                      std::int64_t firstSequenceNumber) const;

  PosRepository m_repository;
  std::shared_ptr<SyncCoordinator> m_coordinator;
};

}  // namespace velmorant
