#include "core_domain/staff/session_record.h"

#include "core_domain/json_map.h"

namespace velmorant {

SessionRecord SessionRecord::copyWith(const SessionRecordChanges& changes) const {
  SessionRecord copy = *this;
  if (changes.closedAt) copy.closedAt = changes.closedAt;
  if (changes.openingFloat) copy.openingFloat = *changes.openingFloat;
  if (changes.closingCash) copy.closingCash = *changes.closingCash;
  if (changes.expectedCash) copy.expectedCash = *changes.expectedCash;
  if (changes.notes) copy.notes = changes.notes;
  return copy;
}

JsonMap SessionRecord::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["operatorId"] = json::text(operatorId);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["openedAt"] = json::time(openedAt);
  map["closedAt"] = json::time(closedAt);
  map["openingFloat"] = openingFloat;
  map["closingCash"] = closingCash;
  map["expectedCash"] = expectedCash;
  map["notes"] = json::text(notes);
  return map;
}

SessionRecord SessionRecord::fromMap(const JsonMap& map) {
  return SessionRecord{
      .id = json::requireText(map, "id"),
      .operatorId = json::requireText(map, "operatorId"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .openedAt = json::requireTime(map, "openedAt"),
      .closedAt = json::optionalTime(map, "closedAt"),
      .openingFloat = json::requireNumber(map, "openingFloat"),
      .closingCash = json::requireNumber(map, "closingCash"),
      .expectedCash = json::requireNumber(map, "expectedCash"),
      .notes = json::optionalText(map, "notes"),
  };
}

}  // namespace velmorant
