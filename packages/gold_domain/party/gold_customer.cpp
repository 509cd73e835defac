#include "gold_domain/party/gold_customer.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

namespace {

GoldCustomer::Fields checked(const GoldCustomer::Fields& in) {
  using V = GoldPartyValidation;
  GoldCustomer::Fields out;
  out.displayName = V::requiredText(QStringLiteral("displayName"), in.displayName, 50);
  out.legacyCustomerCode =
      V::requiredText(QStringLiteral("legacyCustomerCode"), in.legacyCustomerCode, 20);
  out.addressLine = V::optionalText(QStringLiteral("addressLine"), in.addressLine, 20);
  out.town = V::optionalText(QStringLiteral("town"), in.town, 20);
  out.telephone = V::optionalText(QStringLiteral("telephone"), in.telephone, 20);
  out.contactPerson = V::optionalText(QStringLiteral("contactPerson"), in.contactPerson, 50);
  out.mobileNo = V::optionalText(QStringLiteral("mobileNo"), in.mobileNo, 20);
  out.officeNo = V::optionalText(QStringLiteral("officeNo"), in.officeNo, 20);
  out.legacyBalanceAmount =
      V::optionalMoney(QStringLiteral("legacyBalanceAmount"), in.legacyBalanceAmount);
  out.creditLimitAmount =
      V::optionalNonNegativeMoney(QStringLiteral("creditLimitAmount"), in.creditLimitAmount);
  out.lastTransactionAtText = V::optionalDateTimeText(in.lastTransactionAtText);
  out.legacyBalanceType = in.legacyBalanceType;
  out.isTerminated = in.isTerminated;
  out.depotName = V::optionalText(QStringLiteral("depotName"), in.depotName, 30);
  out.legacyDebitAmount =
      V::optionalMoney(QStringLiteral("legacyDebitAmount"), in.legacyDebitAmount);
  out.legacyCreditAmount =
      V::optionalMoney(QStringLiteral("legacyCreditAmount"), in.legacyCreditAmount);
  return out;
}

}  // namespace

GoldCustomer::GoldCustomer(const Fields& fields) : m_fields(checked(fields)) {}

JsonMap GoldCustomer::toContractMap() const {
  const std::optional<bool> bit = goldLegacyBalanceTypeBit(m_fields.legacyBalanceType);
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_customers";
  map["legacyTable"] = "Customers";
  map["phase3Mapping"] = "3B";
  map["displayName"] = json::text(m_fields.displayName);
  map["legacyCustomerCode"] = json::text(m_fields.legacyCustomerCode);
  map["addressLine"] = json::text(m_fields.addressLine);
  map["town"] = json::text(m_fields.town);
  map["telephone"] = json::text(m_fields.telephone);
  map["contactPerson"] = json::text(m_fields.contactPerson);
  map["mobileNo"] = json::text(m_fields.mobileNo);
  map["officeNo"] = json::text(m_fields.officeNo);
  map["legacyBalanceAmount"] = json::number(m_fields.legacyBalanceAmount);
  map["creditLimitAmount"] = json::number(m_fields.creditLimitAmount);
  map["lastTransactionAtText"] = json::text(m_fields.lastTransactionAtText);
  map["legacyBalanceType"] = json::text(goldLegacyBalanceTypeText(m_fields.legacyBalanceType));
  map["legacyBalanceTypeBit"] = bit ? JsonMap(*bit) : JsonMap(nullptr);
  map["isTerminated"] = m_fields.isTerminated;
  map["isActive"] = !m_fields.isTerminated;
  map["depotName"] = json::text(m_fields.depotName);
  map["legacyDebitAmount"] = json::number(m_fields.legacyDebitAmount);
  map["legacyCreditAmount"] = json::number(m_fields.legacyCreditAmount);
  return map;
}

}  // namespace velmorant
