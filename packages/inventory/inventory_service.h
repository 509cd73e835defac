#pragma once

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

class PosRepository;
struct Product;
struct StockMovement;

// The catalogue and stock reads of the counter, and the seeding of an empty
// catalogue. Its scope is read from the stored shop and terminal profiles on
// every call (not from the controller's running scope), so it always follows
// what the store holds.
class InventoryService {
 public:
  explicit InventoryService(const PosRepository& repository) : m_repository(&repository) {}

  // Tenant: the shop profile's tenant; store: the shop profile's id; branch
  // and device: the terminal profile's, else the shop profile's. A missing
  // profile leaves its ids absent, which does not narrow the reads.
  StoreScopeFilter scope() const;

  // The scope's products, favourites first, then by name; a product without
  // a branch belongs to every branch.
  std::vector<Product> listProducts() const;
  // The first product of the scope whose barcode or SKU equals the code
  // exactly, or none.
  std::optional<Product> findByBarcode(const QString& code) const;
  // Every stock movement of the scope, newest first.
  std::vector<StockMovement> recentMovements() const;
  // Stores each product under this service's scope ids (replacing the
  // product's own), without sync tasks, all in one transaction (or in the
  // caller's, when one is open): for filling an empty catalogue.
  void seed(const std::vector<Product>& products) const;

 private:
  const PosRepository* m_repository;
};

}  // namespace velmorant
