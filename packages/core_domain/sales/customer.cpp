/*
 * Builds a customer's display text and converts the record to and from its JSON map.
 */
#include "core_domain/sales/customer.h"

#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <QStringList>

namespace velmorant {

// A blank phone or e-mail leaves no stray separator: name "N" with phone "555" and a blank e-mail
// gives "N — 555". Reading *phone and *email relies on isBlank being true for an absent value.
QString Customer::displayLabel() const {
  QStringList contacts;
  if (!isBlank(phone)) contacts.append(*phone);
  if (!isBlank(email)) contacts.append(*email);
  if (contacts.isEmpty()) return name;
  return name + QStringLiteral(" — ") + contacts.join(QStringLiteral(" • "));
}

JsonMap Customer::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["name"] = json::text(name);
  map["phone"] = json::text(phone);
  map["email"] = json::text(email);
  map["address"] = json::text(address);
  map["notes"] = json::text(notes);
  map["createdAt"] = json::time(createdAt);
  map["updatedAt"] = json::time(updatedAt);
  return map;
}

// Only id, storeId, name and the two times are required. The braces evaluate their initializers in
// order, so with several bad keys the first in this order is the one reported. Key names must
// match those in toMap().
Customer Customer::fromMap(const JsonMap& map) {
  return Customer{
      .id = json::requireText(map, "id"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::requireText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .name = json::requireText(map, "name"),
      .phone = json::optionalText(map, "phone"),
      .email = json::optionalText(map, "email"),
      .address = json::optionalText(map, "address"),
      .notes = json::optionalText(map, "notes"),
      .createdAt = json::requireTime(map, "createdAt"),
      .updatedAt = json::requireTime(map, "updatedAt"),
  };
}

}  // namespace velmorant
