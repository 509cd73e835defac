#include "core_domain/staff/cash_movement.h"

#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

namespace velmorant {

QString cashMovementTypeName(CashMovementType type) {
  switch (type) {
    case CashMovementType::payIn:
      return QStringLiteral("payIn");
    case CashMovementType::payOut:
      return QStringLiteral("payOut");
    case CashMovementType::expense:
      return QStringLiteral("expense");
    case CashMovementType::drawerCorrection:
      return QStringLiteral("drawerCorrection");
  }
  return QStringLiteral("drawerCorrection");
}

CashMovementType cashMovementTypeFromName(const std::optional<QString>& text) {
  const QString trimmed = trimText(text.value_or(QString()));
  for (CashMovementType type : kAllCashMovementTypes) {
    if (trimmed == cashMovementTypeName(type)) return type;
  }
  return CashMovementType::drawerCorrection;
}

JsonMap CashMovement::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["sessionId"] = json::text(sessionId);
  map["operatorId"] = json::text(operatorId);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["type"] = json::text(cashMovementTypeName(type));
  map["amount"] = amount;
  map["occurredAt"] = json::time(occurredAt);
  map["reason"] = json::text(reason);
  map["notes"] = json::text(notes);
  return map;
}

CashMovement CashMovement::fromMap(const JsonMap& map) {
  return CashMovement{
      .id = json::requireText(map, "id"),
      .sessionId = json::requireText(map, "sessionId"),
      .operatorId = json::requireText(map, "operatorId"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .type = cashMovementTypeFromName(json::optionalText(map, "type")),
      .amount = json::requireNumber(map, "amount"),
      .occurredAt = json::requireTime(map, "occurredAt"),
      .reason = json::optionalText(map, "reason"),
      .notes = json::optionalText(map, "notes"),
  };
}

}  // namespace velmorant
