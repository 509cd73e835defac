#include "providers/sample_shop_data.h"

#include "core_domain/catalog/product_unit_type.h"

#include <algorithm>
#include <optional>

namespace velmorant {

StoreProfile sampleStoreProfile() {
  return StoreProfile{
      .id = QStringLiteral("store_demo"),
      .tenantId = QStringLiteral("tenant_demo"),
      .branchId = QStringLiteral("branch_accra_main"),
      .deviceId = QStringLiteral("device_demo"),
      .name = QString::fromUtf16(kSampleStoreName),
      .currencyCode = QStringLiteral("GHS"),
      .countryCode = QStringLiteral("GH"),
      .timeZone = QStringLiteral("Africa/Accra"),
      .phone = QStringLiteral("+233 000 000 000"),
      .address = QStringLiteral("Ghana"),
      .mobileMoneyNumber = QStringLiteral("0550000000"),
  };
}

std::optional<QString> realContactNumber(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString number = value->trimmed();
  if (number.isEmpty()) return std::nullopt;
  const StoreProfile sample = sampleStoreProfile();
  if (number == sample.phone || number == sample.mobileMoneyNumber) return std::nullopt;
  return number;
}

const std::vector<SampleUser>& sampleUsers() {
  static const std::vector<SampleUser> users{
      {QStringLiteral("own_001"), QStringLiteral("owner"), QStringLiteral("Store Owner"),
       UserRole::owner, QStringLiteral("1357")},
      {QStringLiteral("adm_001"), QStringLiteral("admin"), QStringLiteral("Store Admin"),
       UserRole::admin, QStringLiteral("2468")},
      {QStringLiteral("mgr_001"), QStringLiteral("manager"), QStringLiteral("Store Manager"),
       UserRole::manager, QStringLiteral("3579")},
      {QStringLiteral("cash_001"), QStringLiteral("cashier"), QStringLiteral("Front Cashier"),
       UserRole::cashier, QStringLiteral("4680")},
  };
  return users;
}

bool isSampleUserId(const QString& userId) {
  const auto& users = sampleUsers();
  return std::any_of(users.begin(), users.end(),
                     [&](const SampleUser& user) { return user.id == userId; });
}

std::vector<Category> sampleCategories() {
  const auto category = [](const char* id, const char* name) {
    return Category{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name)};
  };
  return {category("groceries", "Groceries"), category("drinks", "Drinks"),
          category("household", "Household"), category("frozen", "Frozen"),
          category("general", "General")};
}

Category generalCategory() {
  return Category{.id = QStringLiteral("general"), .name = QStringLiteral("General")};
}

std::vector<UnitType> builtInUnitTypes() {
  std::vector<UnitType> unitTypes;
  for (const ProductUnitType unit : kProductUnitTypes) {
    const QString name = productUnitTypeName(unit);
    unitTypes.push_back(UnitType{
        .id = name, .name = name, .isStockTrackedByDefault = unit != ProductUnitType::service});
  }
  return unitTypes;
}

std::vector<Product> sampleProducts(UtcDateTime seededAt) {
  struct Row {
    const char* id;
    const char* sku;
    const char* name;
    const char* categoryId;
    double unitPrice;
    std::int64_t stockOnHand;
    const char* barcode;
    std::int64_t reorderLevel;
    int expiryDays;  // 0: no expiry date
  };
  static constexpr Row rows[] = {
      {"prod_001", "RICE-5KG", "Imported Rice 5kg", "groceries", 85, 28, "1001001", 6, 45},
      {"prod_002", "SARDINE-425", "Tomato Sardine 425g", "groceries", 18, 44, "1001002", 10, 18},
      {"prod_003", "WATER-500", "Bottled Water 500ml", "drinks", 3.5, 120, "1001003", 24, 120},
      {"prod_004", "SOAP-BAR", "Laundry Soap Bar", "household", 9, 17, "1001004", 5, 0},
      {"prod_005", "ICECREAM-VAN-500", "Vanilla Ice Cream 500ml", "frozen", 4, 36, "1001005", 8, 7},
  };
  std::vector<Product> products;
  for (const Row& row : rows) {
    products.push_back(Product{
        .id = QString::fromLatin1(row.id),
        .sku = QString::fromLatin1(row.sku),
        .name = QString::fromLatin1(row.name),
        .categoryId = QString::fromLatin1(row.categoryId),
        .unitPrice = row.unitPrice,
        .stockOnHand = row.stockOnHand,
        .barcode = QString::fromLatin1(row.barcode),
        .costPrice = 0,
        .reorderLevel = row.reorderLevel,
        .isAvailable = true,
        .unitType = ProductUnitType::unit,
        .isFavorite = false,
        .isStockTracked = true,
        .expiryDate =
            row.expiryDays > 0 ? std::optional(seededAt.addDays(row.expiryDays)) : std::nullopt,
    });
  }
  return products;
}

}  // namespace velmorant
