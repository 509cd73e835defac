#pragma once

#include "data_local/gold/gold_local_records_fwd.h"

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"
#include "gold_domain/expenses/gold_expense_category.h"
#include "gold_domain/party/gold_customer.h"
#include "gold_domain/party/gold_supplier.h"

#include <QString>

#include <optional>

namespace velmorant {

// The stored gold masters: a customer, a supplier or an expense category,
// each wrapping its domain value (checked again whenever the row is read)
// with the row's identity, scope and write metadata. Plain values: build them
// with designated initialisers, change a copy to edit one. Times are UTC.
// A row without a branch or device is seen by every branch or device of its
// store.

// A row of gold_customers.
struct GoldCustomerLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldCustomer customer;
  // The retail customer this gold customer is linked to (velmorant_customer_id).
  std::optional<QString> velmorantCustomerId;
  std::optional<QString> legacySourceRowHash;
  std::optional<QString> idempotencyKey{};
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  // "id", "tenantId", "storeId", "branchId", "deviceId",
  // "velmorantCustomerId", "legacySourceRowHash", "idempotencyKey",
  // "createdAt", "updatedAt", then the customer's contract map.
  JsonMap toContractMap() const;
  // A copy with the idempotency key and update time of a local write.
  GoldCustomerLocalRecord withV4C02WriteMetadata(const QString& newIdempotencyKey,
                                                 UtcDateTime newUpdatedAt) const;

  friend bool operator==(const GoldCustomerLocalRecord&, const GoldCustomerLocalRecord&) = default;
};

// A row of gold_suppliers.
struct GoldSupplierLocalRecord {
  // The sync version of a supplier created here or stored without one.
  static constexpr const char* kLocalSyncVersion = "local";

  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldSupplier supplier;
  // The party bridge this supplier is linked to (velmorant_party_bridge_id).
  std::optional<QString> velmorantPartyBridgeId;
  std::optional<QString> legacySourceRowHash;
  std::optional<QString> idempotencyKey{};
  QString syncVersion = QString::fromLatin1(kLocalSyncVersion);
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  // "id", "tenantId", "storeId", "branchId", "deviceId",
  // "velmorantPartyBridgeId", "legacySourceRowHash", "idempotencyKey",
  // "syncVersion", "createdAt", "updatedAt", then the supplier's contract map.
  JsonMap toContractMap() const;
  GoldSupplierLocalRecord withV4C02WriteMetadata(const QString& newIdempotencyKey,
                                                 UtcDateTime newUpdatedAt) const;

  friend bool operator==(const GoldSupplierLocalRecord&, const GoldSupplierLocalRecord&) = default;
};

// A row of gold_expense_categories.
struct GoldExpenseCategoryLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldExpenseCategory category;
  std::optional<QString> legacySourceRowHash{};
  std::optional<QString> idempotencyKey{};
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  // "id", "tenantId", "storeId", "branchId", "deviceId",
  // "legacySourceRowHash", "idempotencyKey", "createdAt", "updatedAt", then
  // the category's contract map.
  JsonMap toContractMap() const;
  // "microphase" "5E", "persistenceScope", "category" (the category's
  // contract map) and "legacyCategory": what the store keeps as
  // domain_category_json; the JSON text is compact.
  JsonMap toPersistedDomainCategoryMap() const;
  QString toPersistedDomainCategoryJson() const;
  // The legacy "Category" row as compact JSON text.
  QString toLegacyCategoryJson() const;
  GoldExpenseCategoryLocalRecord withV4C02WriteMetadata(const QString& newIdempotencyKey,
                                                        UtcDateTime newUpdatedAt) const;

  friend bool operator==(const GoldExpenseCategoryLocalRecord&,
                         const GoldExpenseCategoryLocalRecord&) = default;
};

}  // namespace velmorant
