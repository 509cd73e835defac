/*
 * Copies a shop profile with changes and converts it to and from a JSON map. toMap and fromMap are
 * a pair that share their key spellings, so a key renamed or added in one must be changed in the
 * other as well. The fields that are plain texts in the struct are the ones fromMap requires; the
 * optional ones may be null in the map.
 */
#include "core_domain/identity/store_profile.h"

namespace velmorant {

// Fields follow two rules. tenantId, branchId and deviceId are optional in the profile but plain
// optionals in Changes, so an empty one means "keep" and a copy can set or replace them, not clear
// them. The clearable fields, phone to cloudBranchId, can be emptied: passing std::nullopt as
// phone removes it.
StoreProfile StoreProfile::copyWith(const Changes& changes) const {
  return StoreProfile{
      .id = changes.id.value_or(id),
      .tenantId = changes.tenantId ? changes.tenantId : tenantId,
      .branchId = changes.branchId ? changes.branchId : branchId,
      .deviceId = changes.deviceId ? changes.deviceId : deviceId,
      .name = changes.name.value_or(name),
      .currencyCode = changes.currencyCode.value_or(currencyCode),
      .countryCode = changes.countryCode.value_or(countryCode),
      .timeZone = changes.timeZone.value_or(timeZone),
      .phone = changes.phone.applyTo(phone),
      .email = changes.email.applyTo(email),
      .address = changes.address.applyTo(address),
      .mobileMoneyNumber = changes.mobileMoneyNumber.applyTo(mobileMoneyNumber),
      .receiptFooter = changes.receiptFooter.applyTo(receiptFooter),
      .taxDisplayName = changes.taxDisplayName.applyTo(taxDisplayName),
      .taxRegistrationNumber = changes.taxRegistrationNumber.applyTo(taxRegistrationNumber),
      .cloudTenantId = changes.cloudTenantId.applyTo(cloudTenantId),
      .cloudStoreId = changes.cloudStoreId.applyTo(cloudStoreId),
      .cloudBranchId = changes.cloudBranchId.applyTo(cloudBranchId),
  };
}

JsonMap StoreProfile::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  // An absent optional still gets its key, so the map has the same keys for each profile.
  map["tenantId"] = json::text(tenantId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["name"] = json::text(name);
  map["currencyCode"] = json::text(currencyCode);
  map["countryCode"] = json::text(countryCode);
  map["timeZone"] = json::text(timeZone);
  map["phone"] = json::text(phone);
  map["email"] = json::text(email);
  map["address"] = json::text(address);
  map["mobileMoneyNumber"] = json::text(mobileMoneyNumber);
  map["receiptFooter"] = json::text(receiptFooter);
  map["taxDisplayName"] = json::text(taxDisplayName);
  map["taxRegistrationNumber"] = json::text(taxRegistrationNumber);
  map["cloudTenantId"] = json::text(cloudTenantId);
  map["cloudStoreId"] = json::text(cloudStoreId);
  map["cloudBranchId"] = json::text(cloudBranchId);
  return map;
}

StoreProfile StoreProfile::fromMap(const JsonMap& map) {
  // Braced initializers run in the order written, so the first bad entry decides the error: with
  // both "id" and "name" missing, the failure names "id". No profile is returned then, not even a
  // partly filled one.
  return StoreProfile{
      .id = json::requireText(map, "id"),
      .tenantId = json::optionalText(map, "tenantId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .name = json::requireText(map, "name"),
      .currencyCode = json::requireText(map, "currencyCode"),
      .countryCode = json::requireText(map, "countryCode"),
      .timeZone = json::requireText(map, "timeZone"),
      .phone = json::optionalText(map, "phone"),
      .email = json::optionalText(map, "email"),
      .address = json::optionalText(map, "address"),
      .mobileMoneyNumber = json::optionalText(map, "mobileMoneyNumber"),
      .receiptFooter = json::optionalText(map, "receiptFooter"),
      .taxDisplayName = json::optionalText(map, "taxDisplayName"),
      .taxRegistrationNumber = json::optionalText(map, "taxRegistrationNumber"),
      .cloudTenantId = json::optionalText(map, "cloudTenantId"),
      .cloudStoreId = json::optionalText(map, "cloudStoreId"),
      .cloudBranchId = json::optionalText(map, "cloudBranchId"),
  };
}

}  // namespace velmorant
