#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// The scope filters of a store read: a given id keeps only the rows whose
// column equals it exactly (an empty text is a value and matches only empty
// text; a NULL column never equals a given id); an absent id keeps every row.
// Whether a row without a branch or device also passes a given one, and
// whether a read filters the branch at all, depends on the table; each read
// says so. The retail, sync and settings reads all take this one filter
// (SyncScopeFilter and SettingsScopeFilter name it too).
//
//   store.getAllProducts({.tenantId = tenant, .storeId = store, .branchId = branch});
struct StoreScopeFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};

  friend bool operator==(const StoreScopeFilter&, const StoreScopeFilter&) = default;
};

}  // namespace velmorant
