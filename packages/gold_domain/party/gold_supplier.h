#pragma once

#include "gold_domain/party/gold_legacy_balance_type.h"
#include "gold_domain/party/gold_party_master.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace velmorant {

// A gold supplier master: a buyer the shop sells gold to. Every field is
// checked when the value is built, in the order of Fields, and the first
// failure is raised as an ArgumentError naming the field.
class GoldSupplier : public GoldPartyMaster<GoldSupplier> {
 public:
  // The values as collected; texts are trimmed and blank optional texts
  // become none when the supplier is built.
  struct Fields {
    QString displayName;                           // required, at most 50
    QString legacySupplierCode;                    // required, at most 20
    std::optional<QString> addressLine;            // at most 20
    std::optional<QString> town;                   // at most 20
    std::optional<QString> telephone;              // at most 20
    std::optional<QString> contactPerson;          // at most 50
    std::optional<QString> mobileNo;               // at most 20
    std::optional<QString> officeNo;               // at most 20
    std::optional<double> legacyBalanceAmount;     // finite
    std::optional<double> legacyCreditLimit;       // finite, at least 0
    std::optional<QString> lastTransactionAtText;  // at most 40, a date/time
    GoldLegacyBalanceType legacyBalanceType = GoldLegacyBalanceType::unknown;
    bool isTerminated = false;
    std::optional<QString> remarks;            // at most 50
    std::optional<double> legacyDebitAmount;   // finite
    std::optional<double> legacyCreditAmount;  // finite

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldSupplier(const Fields& fields);

  // The checked values; change a copy and build a new supplier to edit one.
  const Fields& values() const noexcept { return m_fields; }

  // The getters of the fields both parties have come from GoldPartyMaster.
  const QString& legacySupplierCode() const noexcept { return m_fields.legacySupplierCode; }
  std::optional<double> legacyCreditLimit() const noexcept { return m_fields.legacyCreditLimit; }
  const std::optional<QString>& remarks() const noexcept { return m_fields.remarks; }

  // The supplier's contract map (camelCase keys, absent values as null),
  // stored as JSON and sent in the party's sync payload. The result is a
  // JsonMap (core_domain/json_map.h).
  nlohmann::ordered_json toContractMap() const;

  friend bool operator==(const GoldSupplier&, const GoldSupplier&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
