/*
 * Supplies the supplier's layout to the shared party checks and contract map, so an error label
 * and its map key come from the same entry.
 */
#include "gold_domain/party/gold_supplier.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_party_master_rules.h"

namespace velmorant {

namespace {

// For example, a credit limit of -1 is rejected under "legacyCreditLimit", and remarks may hold 50
// UTF-16 units after trimming.
constexpr GoldPartyMasterLayout<GoldSupplier::Fields> kSupplierLayout{
    .code = &GoldSupplier::Fields::legacySupplierCode,
    .codeKey = "legacySupplierCode",
    .creditLimit = &GoldSupplier::Fields::legacyCreditLimit,
    .creditLimitKey = "legacyCreditLimit",
    .note = &GoldSupplier::Fields::remarks,
    .noteKey = "remarks",
    .noteMaxLength = 50,
    .contractTable = "gold_suppliers",
    .legacyTable = "Suppliers",
    .phase3Mapping = "3C",
};

}  // namespace

// The checks run in the initialiser, so a failing field throws before any supplier exists.
GoldSupplier::GoldSupplier(const Fields& fields)
    : m_fields(checkedGoldPartyFields(fields, kSupplierLayout)) {}

JsonMap GoldSupplier::toContractMap() const {
  return goldPartyContractMap(m_fields, kSupplierLayout);
}

}  // namespace velmorant
