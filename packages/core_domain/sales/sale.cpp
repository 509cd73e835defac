/*
 * Converts sales, with their lines, payments and tax lines, to and from JSON maps, and works out
 * amounts and item counts from a sale's fields. Sale::toMap() and Sale::fromMap() hand each nested
 * record to that record's own toMap() or fromMap() through two list helpers, so one bad element
 * fails the whole sale. Amounts are stored as they stand; the effective ones are worked out on
 * request and never written back.
 */
#include "core_domain/sales/sale.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include <cstdlib>

namespace velmorant {

namespace {

// saleStatusFromName() searches this list, so a status added to the enum must be added here too or
// stored sales with it cannot be read.
constexpr SaleStatus kAllStatuses[] = {SaleStatus::draft, SaleStatus::completed, SaleStatus::voided,
                                       SaleStatus::refunded};

// The list under `key` with each element read by `read`; an absent list is
// empty when `required` is false.
template <typename T, typename Read>
std::vector<T> readList(const JsonMap& map, const char* key, bool required, Read read) {
  std::vector<T> values;
  // Being optional excuses only a missing key: a value that is there but is not a list still fails
  // below.
  if (!json::has(map, key)) {
    if (required)
      throw FormatError(QStringLiteral("Expected a list for \"%1\".").arg(QLatin1String(key)));
    return values;
  }
  const JsonMap& list = map.at(key);
  if (!list.is_array())
    throw FormatError(QStringLiteral("Expected a list for \"%1\".").arg(QLatin1String(key)));
  values.reserve(list.size());
  for (const JsonMap& element : list) values.push_back(read(element));
  return values;
}

template <typename T>
JsonMap mapList(const std::vector<T>& values) {
  // Starts as an array so that an empty vector is written as an empty list, which readList()
  // accepts for a required key.
  JsonMap list = JsonMap::array();
  for (const T& value : values) list.push_back(value.toMap());
  return list;
}

}  // namespace

QString saleStatusName(SaleStatus status) {
  switch (status) {
    case SaleStatus::draft:
      return QStringLiteral("draft");
    case SaleStatus::completed:
      return QStringLiteral("completed");
    case SaleStatus::voided:
      return QStringLiteral("voided");
    case SaleStatus::refunded:
      return QStringLiteral("refunded");
  }
  // Reached only by a value outside the enum.
  return QStringLiteral("draft");
}

std::optional<SaleStatus> saleStatusFromName(const QString& text) {
  for (SaleStatus status : kAllStatuses) {
    if (text == saleStatusName(status)) return status;
  }
  // There is no fallback here, unlike for payment methods: Sale::fromMap() turns the empty result
  // into a FormatError.
  return std::nullopt;
}

// The quantity is written as an integer and keeps its sign, so a refund line goes out negative.
JsonMap SaleLine::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["saleId"] = json::text(saleId);
  map["productId"] = json::text(productId);
  map["productName"] = json::text(productName);
  map["quantity"] = quantity;
  map["unitPrice"] = unitPrice;
  return map;
}

SaleLine SaleLine::fromMap(const JsonMap& map) {
  return SaleLine{
      .id = json::requireText(map, "id"),
      .saleId = json::requireText(map, "saleId"),
      .productId = json::requireText(map, "productId"),
      .productName = json::requireText(map, "productName"),
      .quantity = json::requireInteger(map, "quantity"),
      .unitPrice = json::requireNumber(map, "unitPrice"),
  };
}

JsonMap Payment::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["saleId"] = json::text(saleId);
  map["method"] = json::text(paymentMethodName(method));
  map["amount"] = amount;
  map["reference"] = json::text(reference);
  map["receivedAt"] = json::time(receivedAt);
  return map;
}

// Only id, saleId and amount are required. A missing method goes to paymentMethodFromName() as an
// absent value and gives cash.
Payment Payment::fromMap(const JsonMap& map) {
  return Payment{
      .id = json::requireText(map, "id"),
      .saleId = json::requireText(map, "saleId"),
      .method = paymentMethodFromName(json::optionalText(map, "method")),
      .amount = json::requireNumber(map, "amount"),
      .reference = json::optionalText(map, "reference"),
      .receivedAt = json::optionalTime(map, "receivedAt"),
  };
}

JsonMap SaleTaxLine::toMap() const {
  JsonMap map = JsonMap::object();
  map["code"] = json::text(code);
  map["label"] = json::text(label);
  map["ratePercent"] = ratePercent;
  map["amount"] = amount;
  return map;
}

SaleTaxLine SaleTaxLine::fromMap(const JsonMap& map) {
  return SaleTaxLine{
      .code = json::requireText(map, "code"),
      .label = json::requireText(map, "label"),
      .ratePercent = json::requireNumber(map, "ratePercent"),
      .amount = json::requireNumber(map, "amount"),
  };
}

// Quantities keep their sign, so 2 at 3.50 and -1 at 1.25 give 7.00 - 1.25 = 5.75. The sum is not
// rounded.
double Sale::lineSubtotal() const {
  double sum = 0;
  for (const SaleLine& line : lines) sum += line.unitPrice * static_cast<double>(line.quantity);
  return sum;
}

double Sale::effectiveSubtotalAmount() const {
  // Zero doubles as "not given", because fromMap() fills in 0 for an absent subtotal. Without
  // lines there is nothing to add up and the 0 stands.
  if (subtotalAmount == 0 && !lines.empty()) return lineSubtotal();
  return subtotalAmount;
}

double Sale::effectiveTaxAmount() const {
  // The discount was taken off before the total, so it is added back: total 107, subtotal 100 and
  // discount 3 give a tax of 10. With a total of 97 the same sum gives 0, so a sale that had no
  // tax still reads as such. The subtotal used may itself come from the lines.
  if (taxAmount == 0) return totalAmount - effectiveSubtotalAmount() + discountAmount;
  return taxAmount;
}

std::int64_t Sale::totalItems() const {
  std::int64_t sum = 0;
  // Absolute values are taken per line, before adding, so lines of 3 and -2 count as 5 items, not
  // 1.
  for (const SaleLine& line : lines) sum += std::llabs(line.quantity);
  return sum;
}

// Fields other than status and notes are carried over unchanged, syncedAt included.
Sale Sale::copyWith(const SaleChanges& changes) const {
  Sale copy = *this;
  if (changes.status) copy.status = *changes.status;
  // The outer optional says whether to change the notes and the inner one is the new value, so an
  // empty inner value clears them.
  if (changes.notes) copy.notes = *changes.notes;
  return copy;
}

// Keys and value forms must stay in step with fromMap(), which looks them up by the same names.
JsonMap Sale::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["operatorId"] = json::text(operatorId);
  map["lines"] = mapList(lines);
  map["payments"] = mapList(payments);
  map["subtotalAmount"] = subtotalAmount;
  map["discountAmount"] = discountAmount;
  map["taxAmount"] = taxAmount;
  map["taxLines"] = mapList(taxLines);
  map["totalAmount"] = totalAmount;
  map["createdAt"] = json::time(createdAt);
  map["status"] = json::text(saleStatusName(status));
  map["sessionId"] = json::text(sessionId);
  map["originalSaleId"] = json::text(originalSaleId);
  map["customerId"] = json::text(customerId);
  map["customerName"] = json::text(customerName);
  map["notes"] = json::text(notes);
  map["syncedAt"] = json::time(syncedAt);
  return map;
}

Sale Sale::fromMap(const JsonMap& map) {
  // The status is settled before the sale is built, so an unknown one is reported ahead of
  // problems in other keys.
  const QString statusText = json::requireText(map, "status");
  const std::optional<SaleStatus> status = saleStatusFromName(statusText);
  if (!status)
    throw FormatError(QStringLiteral("Unknown SaleStatus \"%1\" for \"status\".").arg(statusText));
  // Lines and payments must be present, though they may be empty, while taxLines may be missing. A
  // missing subtotal or tax becomes 0, which the effective amounts take as a sign to work the
  // figure out. The saleId inside lines and payments is not compared with the sale's own id.
  return Sale{
      .id = json::requireText(map, "id"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::requireText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .operatorId = json::requireText(map, "operatorId"),
      .lines = readList<SaleLine>(map, "lines", true, &SaleLine::fromMap),
      .payments = readList<Payment>(map, "payments", true, &Payment::fromMap),
      .subtotalAmount = json::optionalNumber(map, "subtotalAmount").value_or(0),
      .discountAmount = json::optionalNumber(map, "discountAmount").value_or(0),
      .taxAmount = json::optionalNumber(map, "taxAmount").value_or(0),
      .taxLines = readList<SaleTaxLine>(map, "taxLines", false, &SaleTaxLine::fromMap),
      .totalAmount = json::requireNumber(map, "totalAmount"),
      .createdAt = json::requireTime(map, "createdAt"),
      .status = *status,
      .sessionId = json::optionalText(map, "sessionId"),
      .originalSaleId = json::optionalText(map, "originalSaleId"),
      .customerId = json::optionalText(map, "customerId"),
      .customerName = json::optionalText(map, "customerName"),
      .notes = json::optionalText(map, "notes"),
      .syncedAt = json::optionalTime(map, "syncedAt"),
  };
}

}  // namespace velmorant
