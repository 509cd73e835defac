#pragma once

#include "core_domain/identity/clearable.h"
#include "core_domain/json_map.h"

#include <QString>

#include <optional>

namespace velmorant {

// The shop's profile: its local scope ids, name, money and place settings,
// contact, receipt and tax details, and the backend's ids once linked.
struct StoreProfile {
  QString id{};  // the local store id
  std::optional<QString> tenantId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  QString name{};
  QString currencyCode{};
  QString countryCode{};
  QString timeZone{};
  std::optional<QString> phone{};
  std::optional<QString> email{};
  std::optional<QString> address{};
  std::optional<QString> mobileMoneyNumber{};
  std::optional<QString> receiptFooter{};
  std::optional<QString> taxDisplayName{};
  std::optional<QString> taxRegistrationNumber{};
  std::optional<QString> cloudTenantId{};
  std::optional<QString> cloudStoreId{};
  std::optional<QString> cloudBranchId{};

  // Arguments of copyWith. The plain optionals keep the old value when left
  // out; the clearable ones also clear the field when given as std::nullopt.
  struct Changes {
    std::optional<QString> id{};
    std::optional<QString> tenantId{};
    std::optional<QString> branchId{};
    std::optional<QString> deviceId{};
    std::optional<QString> name{};
    std::optional<QString> currencyCode{};
    std::optional<QString> countryCode{};
    std::optional<QString> timeZone{};
    Clearable<QString> phone{};
    Clearable<QString> email{};
    Clearable<QString> address{};
    Clearable<QString> mobileMoneyNumber{};
    Clearable<QString> receiptFooter{};
    Clearable<QString> taxDisplayName{};
    Clearable<QString> taxRegistrationNumber{};
    Clearable<QString> cloudTenantId{};
    Clearable<QString> cloudStoreId{};
    Clearable<QString> cloudBranchId{};
  };

  StoreProfile copyWith(const Changes& changes) const;

  // The eighteen fields under their own names, in declaration order; absent
  // values as null.
  JsonMap toMap() const;
  // Reads a map of toMap's form: "id", "name", "currencyCode", "countryCode"
  // and "timeZone" are required texts, the rest optional texts; a missing or
  // mistyped entry fails with a FormatError naming the key. Texts are taken
  // as they stand.
  static StoreProfile fromMap(const JsonMap& map);

  friend bool operator==(const StoreProfile&, const StoreProfile&) = default;
};

}  // namespace velmorant
