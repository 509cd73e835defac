#pragma once

#include "gold_domain/party/gold_legacy_balance_type.h"

#include <QString>

#include <optional>

namespace velmorant {

// The getters a gold customer and a gold supplier share. Master is the
// party class itself; it keeps its checked Fields and hands them out through
// values(), and adds the getters of the fields only it has.
template <typename Master>
class GoldPartyMaster {
 public:
  const QString& displayName() const noexcept { return partyFields().displayName; }
  const std::optional<QString>& addressLine() const noexcept { return partyFields().addressLine; }
  const std::optional<QString>& town() const noexcept { return partyFields().town; }
  const std::optional<QString>& telephone() const noexcept { return partyFields().telephone; }
  const std::optional<QString>& contactPerson() const noexcept {
    return partyFields().contactPerson;
  }
  const std::optional<QString>& mobileNo() const noexcept { return partyFields().mobileNo; }
  const std::optional<QString>& officeNo() const noexcept { return partyFields().officeNo; }
  std::optional<double> legacyBalanceAmount() const noexcept {
    return partyFields().legacyBalanceAmount;
  }
  const std::optional<QString>& lastTransactionAtText() const noexcept {
    return partyFields().lastTransactionAtText;
  }
  GoldLegacyBalanceType legacyBalanceType() const noexcept {
    return partyFields().legacyBalanceType;
  }
  bool isTerminated() const noexcept { return partyFields().isTerminated; }
  bool isActive() const noexcept { return !partyFields().isTerminated; }
  std::optional<double> legacyDebitAmount() const noexcept {
    return partyFields().legacyDebitAmount;
  }
  std::optional<double> legacyCreditAmount() const noexcept {
    return partyFields().legacyCreditAmount;
  }

  friend bool operator==(const GoldPartyMaster&, const GoldPartyMaster&) = default;

 protected:
  GoldPartyMaster() = default;

 private:
  const auto& partyFields() const noexcept { return static_cast<const Master&>(*this).values(); }
};

}  // namespace velmorant
