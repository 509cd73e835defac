/*
 * Turns gold customer, supplier and expense category records into JSON maps and makes copies of
 * them stamped with new write metadata. A contract map starts from the shared scope entries, adds
 * the record's own link and metadata fields, and ends by merging in the map of the wrapped domain
 * value. The expense category also has a persisted form, which nests its contract map beside its
 * legacy map, and two methods that encode a map to text. The record a method is called on stays
 * unchanged: maps are built afresh and stamping returns a copy.
 */
#include "data_local/gold/gold_master_local_records.h"

#include "core_domain/json_map.h"

namespace velmorant {

namespace {

// The five scope entries every master map begins with.
JsonMap scopeEntries(const QString& id, const QString& tenantId, const QString& storeId,
                     const std::optional<QString>& branchId,
                     const std::optional<QString>& deviceId) {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  return map;
}

// A template because the records share no base class; it works for a copyable type with members
// named idempotencyKey and updatedAt. The copy keeps its createdAt, so a stamped row still shows
// when it was first made.
template <typename Record>
Record stamped(const Record& record, const QString& idempotencyKey, UtcDateTime updatedAt) {
  Record copy = record;
  copy.idempotencyKey = idempotencyKey;
  copy.updatedAt = updatedAt;
  return copy;
}

}  // namespace

JsonMap GoldCustomerLocalRecord::toContractMap() const {
  JsonMap map = scopeEntries(id, tenantId, storeId, branchId, deviceId);
  map["velmorantCustomerId"] = json::text(velmorantCustomerId);
  map["legacySourceRowHash"] = json::text(legacySourceRowHash);
  map["idempotencyKey"] = json::text(idempotencyKey);
  map["createdAt"] = json::time(createdAt);
  map["updatedAt"] = json::time(updatedAt);
  // Merged at the top level, not nested under a key, so the customer's entries sit beside the
  // scope entries.
  map.update(customer.toContractMap());
  return map;
}

GoldCustomerLocalRecord GoldCustomerLocalRecord::withV4C02WriteMetadata(
    const QString& newIdempotencyKey, UtcDateTime newUpdatedAt) const {
  return stamped(*this, newIdempotencyKey, newUpdatedAt);
}

JsonMap GoldSupplierLocalRecord::toContractMap() const {
  JsonMap map = scopeEntries(id, tenantId, storeId, branchId, deviceId);
  map["velmorantPartyBridgeId"] = json::text(velmorantPartyBridgeId);
  map["legacySourceRowHash"] = json::text(legacySourceRowHash);
  map["idempotencyKey"] = json::text(idempotencyKey);
  map["syncVersion"] = json::text(syncVersion);
  map["createdAt"] = json::time(createdAt);
  map["updatedAt"] = json::time(updatedAt);
  map.update(supplier.toContractMap());
  return map;
}

GoldSupplierLocalRecord GoldSupplierLocalRecord::withV4C02WriteMetadata(
    const QString& newIdempotencyKey, UtcDateTime newUpdatedAt) const {
  return stamped(*this, newIdempotencyKey, newUpdatedAt);
}

JsonMap GoldExpenseCategoryLocalRecord::toContractMap() const {
  JsonMap map = scopeEntries(id, tenantId, storeId, branchId, deviceId);
  map["legacySourceRowHash"] = json::text(legacySourceRowHash);
  map["idempotencyKey"] = json::text(idempotencyKey);
  map["createdAt"] = json::time(createdAt);
  map["updatedAt"] = json::time(updatedAt);
  map.update(category.toCategoryContractMap());
  return map;
}

// Unlike toContractMap, this leaves out the row's id, scope, keys and times, and nests the
// category under its own key in both shapes.
JsonMap GoldExpenseCategoryLocalRecord::toPersistedDomainCategoryMap() const {
  JsonMap map = JsonMap::object();
  map["microphase"] = "5E";
  map["persistenceScope"] = "ADDITIVE_EXPENSE_CATEGORY_ONLY_NO_VELMORANT_CATEGORY_REWRITE";
  map["category"] = category.toCategoryContractMap();
  map["legacyCategory"] = category.toLegacyCategoryMap();
  return map;
}

QString GoldExpenseCategoryLocalRecord::toPersistedDomainCategoryJson() const {
  return json::encode(toPersistedDomainCategoryMap());
}

QString GoldExpenseCategoryLocalRecord::toLegacyCategoryJson() const {
  return json::encode(category.toLegacyCategoryMap());
}

GoldExpenseCategoryLocalRecord GoldExpenseCategoryLocalRecord::withV4C02WriteMetadata(
    const QString& newIdempotencyKey, UtcDateTime newUpdatedAt) const {
  return stamped(*this, newIdempotencyKey, newUpdatedAt);
}

}  // namespace velmorant
