#pragma once

#include "gold_domain/party/gold_legacy_balance_type.h"
#include "gold_domain/party/gold_party_master.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace velmorant {

// A gold customer master: a person who sells gold to the shop. Every field is
// checked when the value is built, in the order of Fields, and the first
// failure is raised as an ArgumentError naming the field.
class GoldCustomer : public GoldPartyMaster<GoldCustomer> {
 public:
  // The values as collected; texts are trimmed and blank optional texts
  // become none when the customer is built.
  struct Fields {
    QString displayName;                           // required, at most 50
    QString legacyCustomerCode;                    // required, at most 20
    std::optional<QString> addressLine;            // at most 20
    std::optional<QString> town;                   // at most 20
    std::optional<QString> telephone;              // at most 20
    std::optional<QString> contactPerson;          // at most 50
    std::optional<QString> mobileNo;               // at most 20
    std::optional<QString> officeNo;               // at most 20
    std::optional<double> legacyBalanceAmount;     // finite
    std::optional<double> creditLimitAmount;       // finite, at least 0
    std::optional<QString> lastTransactionAtText;  // at most 40, a date/time
    GoldLegacyBalanceType legacyBalanceType = GoldLegacyBalanceType::unknown;
    bool isTerminated = false;
    std::optional<QString> depotName;          // at most 30
    std::optional<double> legacyDebitAmount;   // finite
    std::optional<double> legacyCreditAmount;  // finite

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldCustomer(const Fields& fields);

  // The checked values; change a copy and build a new customer to edit one.
  const Fields& values() const noexcept { return m_fields; }

  // The getters of the fields both parties have come from GoldPartyMaster.
  const QString& legacyCustomerCode() const noexcept { return m_fields.legacyCustomerCode; }
  std::optional<double> creditLimitAmount() const noexcept { return m_fields.creditLimitAmount; }
  const std::optional<QString>& depotName() const noexcept { return m_fields.depotName; }

  // The customer's contract map (camelCase keys, absent values as null),
  // stored as JSON and sent in the party's sync payload. The result is a
  // JsonMap (core_domain/json_map.h).
  nlohmann::ordered_json toContractMap() const;

  friend bool operator==(const GoldCustomer&, const GoldCustomer&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
