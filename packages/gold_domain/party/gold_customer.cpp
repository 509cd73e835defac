/*
 * Fixes the customer's own fields, limits and table names in one constant layout that both the
 * constructor's checks and the contract map read.
 */
#include "gold_domain/party/gold_customer.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_party_master_rules.h"

namespace velmorant {

namespace {

// Designated initialisers must follow the member order of GoldPartyMasterLayout. The note is
// depotName: after trimming, 30 UTF-16 units pass and 31 throw.
constexpr GoldPartyMasterLayout<GoldCustomer::Fields> kCustomerLayout{
    .code = &GoldCustomer::Fields::legacyCustomerCode,
    .codeKey = "legacyCustomerCode",
    .creditLimit = &GoldCustomer::Fields::creditLimitAmount,
    .creditLimitKey = "creditLimitAmount",
    .note = &GoldCustomer::Fields::depotName,
    .noteKey = "depotName",
    .noteMaxLength = 30,
    .contractTable = "gold_customers",
    .legacyTable = "Customers",
    .phase3Mapping = "3B",
};

}  // namespace

GoldCustomer::GoldCustomer(const Fields& fields)
    : m_fields(checkedGoldPartyFields(fields, kCustomerLayout)) {}

JsonMap GoldCustomer::toContractMap() const {
  return goldPartyContractMap(m_fields, kCustomerLayout);
}

}  // namespace velmorant
