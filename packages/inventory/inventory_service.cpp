#include "inventory/inventory_service.h"

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

namespace velmorant {

StoreScopeFilter InventoryService::scope() const { return m_repository->getStoredProfileScope(); }

std::vector<Product> InventoryService::listProducts() const {
  return m_repository->listProducts(scope());
}

std::optional<Product> InventoryService::findByBarcode(const QString& code) const {
  return m_repository->findProductByBarcode(code, scope());
}

std::vector<StockMovement> InventoryService::recentMovements() const {
  return m_repository->listStockMovements(scope());
}

void InventoryService::seed(const std::vector<Product>& products) const {
  const StoreScopeFilter ids = scope();
  const auto write = [&] {
    for (const Product& product : products) {
      Product scoped = product;
      scoped.tenantId = ids.tenantId;
      scoped.storeId = ids.storeId;
      scoped.branchId = ids.branchId;
      scoped.deviceId = ids.deviceId;
      m_repository->upsertProduct(scoped);
    }
  };
  // All or nothing: a seed cut short would leave a catalogue that no longer
  // counts as empty, and so would never be completed. Inside a caller's
  // transaction the rows simply join it.
  m_repository->store().runInImmediateTransactionOrJoin(write);
}

}  // namespace velmorant
