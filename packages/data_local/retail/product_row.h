#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace velmorant {

struct Product;

// The columns of a product's row, its texts in UTF-8 and its times in their
// stored form (UtcDateTime::toIsoString): what the store writes for a
// Product, for a writer that reads its texts as UTF-8 (the rebuild of a shop
// from its cloud records) and needs no round trip through QString.
struct ProductRow {
  std::string id;
  std::string sku;
  std::string name;
  std::string categoryId;
  std::optional<std::string> tenantId;
  std::optional<std::string> storeId;
  std::optional<std::string> branchId;
  std::optional<std::string> deviceId;
  std::optional<std::string> barcode;
  std::optional<std::string> imageUrl;
  double unitPrice = 0;
  double costPrice = 0;
  std::int64_t stockOnHand = 0;
  std::int64_t reorderLevel = 0;
  bool isAvailable = true;
  std::string unitTypeName;
  bool isFavorite = false;
  std::optional<std::string> posColor;
  bool isStockTracked = true;
  std::optional<std::string> expiryDate;
  std::string updatedAt;
};

// The row stored for `product`; one without `updatedAt` is stored with the
// current time.
ProductRow productRowOf(const Product& product);

// Writes product rows (CatalogTables::upsertProductRow) with a statement of
// its own, prepared once: for a writer of many rows in one go (the rebuild
// of a shop from its cloud records), which then spares the lookup of the
// connection's kept statement for every row. It must not outlive the
// connection.
class ProductRowWriter {
 public:
  explicit ProductRowWriter(SQLite::Database& db);
  ~ProductRowWriter();
  ProductRowWriter(const ProductRowWriter&) = delete;
  ProductRowWriter& operator=(const ProductRowWriter&) = delete;

  // The row's texts are bound where they are: it stays unchanged until the
  // next row is written.
  void upsert(const ProductRow& row);

 private:
  std::unique_ptr<SQLite::Statement> m_upsert;
};

}  // namespace velmorant
