#pragma once

// Small helpers and names shared by several of VelmorantController's area
// files. Only the controller's own sources include this header.

#include "core_domain/json_map.h"
#include "core_domain/staff/user_account.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace velmorant {

// Entity types of the sync queue and of audit events.
inline const QString kSaleEntityType = QStringLiteral("sale");
inline const QString kStockMovementEntityType = QStringLiteral("stock_movement");
inline const QString kStoreEntityType = QStringLiteral("store");

inline bool isOwnerOrAdmin(const UserAccount& user) {
  return user.role == UserRole::owner || user.role == UserRole::admin;
}

// An audit event's details: a JSON object of the given entries, in order.
inline JsonMap detailsOf(std::initializer_list<std::pair<const char*, JsonMap>> entries) {
  JsonMap details = JsonMap::object();
  for (const auto& [key, value] : entries) details[key] = value;
  return details;
}

}  // namespace velmorant
