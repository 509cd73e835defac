#pragma once

// The field checks and the contract map a gold customer and a gold supplier
// share; only their sources include this.

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_legacy_balance_type.h"
#include "gold_domain/party/gold_party_validation.h"

#include <QString>

#include <optional>

namespace velmorant {

// What tells one party master's Fields from the other's: its code, its credit
// limit and its closing free text (with the keys they are checked and written
// under), and the tables its contract map names.
template <typename Fields>
struct GoldPartyMasterLayout {
  QString Fields::*code;
  const char* codeKey;
  std::optional<double> Fields::*creditLimit;
  const char* creditLimitKey;
  std::optional<QString> Fields::*note;
  const char* noteKey;
  int noteMaxLength;
  const char* contractTable;
  const char* legacyTable;
  const char* phase3Mapping;
};

// The checked values: every field in the order of Fields; the first failure
// is raised as an ArgumentError naming the field.
template <typename Fields>
Fields checkedGoldPartyFields(const Fields& in, const GoldPartyMasterLayout<Fields>& layout) {
  using V = GoldPartyValidation;
  Fields out;
  out.displayName = V::requiredText(QStringLiteral("displayName"), in.displayName, 50);
  out.*layout.code = V::requiredText(QString::fromLatin1(layout.codeKey), in.*layout.code, 20);
  out.addressLine = V::optionalText(QStringLiteral("addressLine"), in.addressLine, 20);
  out.town = V::optionalText(QStringLiteral("town"), in.town, 20);
  out.telephone = V::optionalText(QStringLiteral("telephone"), in.telephone, 20);
  out.contactPerson = V::optionalText(QStringLiteral("contactPerson"), in.contactPerson, 50);
  out.mobileNo = V::optionalText(QStringLiteral("mobileNo"), in.mobileNo, 20);
  out.officeNo = V::optionalText(QStringLiteral("officeNo"), in.officeNo, 20);
  out.legacyBalanceAmount =
      V::optionalMoney(QStringLiteral("legacyBalanceAmount"), in.legacyBalanceAmount);
  out.*layout.creditLimit = V::optionalNonNegativeMoney(QString::fromLatin1(layout.creditLimitKey),
                                                        in.*layout.creditLimit);
  out.lastTransactionAtText = V::optionalDateTimeText(in.lastTransactionAtText);
  out.legacyBalanceType = in.legacyBalanceType;
  out.isTerminated = in.isTerminated;
  out.*layout.note =
      V::optionalText(QString::fromLatin1(layout.noteKey), in.*layout.note, layout.noteMaxLength);
  out.legacyDebitAmount =
      V::optionalMoney(QStringLiteral("legacyDebitAmount"), in.legacyDebitAmount);
  out.legacyCreditAmount =
      V::optionalMoney(QStringLiteral("legacyCreditAmount"), in.legacyCreditAmount);
  return out;
}

// The contract map of checked values (camelCase keys, absent values as null).
template <typename Fields>
JsonMap goldPartyContractMap(const Fields& fields, const GoldPartyMasterLayout<Fields>& layout) {
  const std::optional<bool> bit = goldLegacyBalanceTypeBit(fields.legacyBalanceType);
  JsonMap map = JsonMap::object();
  map["contractTable"] = layout.contractTable;
  map["legacyTable"] = layout.legacyTable;
  map["phase3Mapping"] = layout.phase3Mapping;
  map["displayName"] = json::text(fields.displayName);
  map[layout.codeKey] = json::text(fields.*layout.code);
  map["addressLine"] = json::text(fields.addressLine);
  map["town"] = json::text(fields.town);
  map["telephone"] = json::text(fields.telephone);
  map["contactPerson"] = json::text(fields.contactPerson);
  map["mobileNo"] = json::text(fields.mobileNo);
  map["officeNo"] = json::text(fields.officeNo);
  map["legacyBalanceAmount"] = json::number(fields.legacyBalanceAmount);
  map[layout.creditLimitKey] = json::number(fields.*layout.creditLimit);
  map["lastTransactionAtText"] = json::text(fields.lastTransactionAtText);
  map["legacyBalanceType"] = json::text(goldLegacyBalanceTypeText(fields.legacyBalanceType));
  map["legacyBalanceTypeBit"] = bit ? JsonMap(*bit) : JsonMap(nullptr);
  map["isTerminated"] = fields.isTerminated;
  map["isActive"] = !fields.isTerminated;
  map[layout.noteKey] = json::text(fields.*layout.note);
  map["legacyDebitAmount"] = json::number(fields.legacyDebitAmount);
  map["legacyCreditAmount"] = json::number(fields.legacyCreditAmount);
  return map;
}

}  // namespace velmorant
