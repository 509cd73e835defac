#include "settings/system_settings_json_service.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmorant {

namespace {

// A JSON number cut toward zero to a whole number; values beyond the 64-bit
// range are held at its ends rather than overflowing.
std::int64_t truncateToInteger(double value) {
  constexpr double kLimit = 9223372036854775807.0;  // 2^63, the first value out of range
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<std::int64_t> optionalTruncatedInteger(const JsonMap& map, const char* key) {
  const std::optional<double> value = json::optionalNumber(map, key);
  if (!value) return std::nullopt;
  return truncateToInteger(*value);
}

// A flag that is on only for the JSON value true.
bool isTrue(const JsonMap& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// A flag that is on unless the JSON value is false (so a missing key is on).
bool isNotFalse(const JsonMap& map, const char* key) {
  const auto it = map.find(key);
  return !(it != map.end() && it->is_boolean() && !it->get<bool>());
}

const JsonMap* listEntry(const JsonMap& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_array()) return nullptr;
  return &*it;
}

// The text elements of a list as methods, each once, in first-seen order;
// other elements are skipped.
PaymentMethodSet methodsOf(const JsonMap* list) {
  PaymentMethodSet methods;
  if (!list) return methods;
  for (const JsonMap& element : *list) {
    if (element.is_string()) methods.insert(paymentMethodFromName(json::toQString(element)));
  }
  return methods;
}

std::vector<DiscountRule> rulesOf(const JsonMap* list) {
  std::vector<DiscountRule> rules;
  if (!list) return rules;
  for (const JsonMap& element : *list) {
    if (element.is_object()) rules.push_back(DiscountRule::fromMap(element));
  }
  return rules;
}

QString textOr(const std::optional<QString>& text, const char* fallback) {
  return text ? *text : QString::fromLatin1(fallback);
}

}  // namespace

QString SystemSettingsJsonService::exportSettings(const SystemSettings& settings) {
  return json::encodeIndented(settings.toMap());
}

SystemSettings SystemSettingsJsonService::importSettings(const QString& jsonText,
                                                         const SystemSettings& current) {
  const JsonMap document = json::decode(jsonText);
  if (!document.is_object()) throw FormatError(QStringLiteral("Settings JSON must be an object."));

  // Every typed value is read before anything is built, so a wrong kind
  // anywhere in the document fails the whole import.
  const auto defaultMethod = json::optionalText(document, "defaultPaymentMethod");
  const auto customLabel = json::optionalText(document, "customPaymentMethodLabel");
  const auto printerName = json::optionalText(document, "receiptPrinterName");
  const auto connectionType = json::optionalText(document, "receiptPrinterConnectionType");
  const auto printerMode = json::optionalText(document, "receiptPrinterMode");
  const auto printerHost = json::optionalText(document, "receiptPrinterHost");
  const auto printerPort = optionalTruncatedInteger(document, "receiptPrinterPort");
  const auto paperWidth = json::optionalText(document, "receiptPaperWidth");
  const auto codePage = json::optionalText(document, "receiptCodePage");
  const auto discountRate = json::optionalNumber(document, "defaultDiscountRate");
  const auto taxRate = json::optionalNumber(document, "defaultTaxRate");
  const auto languageCode = json::optionalText(document, "languageCode");
  const auto themeMode = json::optionalText(document, "themeMode");
  const auto lanHost = json::optionalText(document, "lanHost");
  const auto lanPort = optionalTruncatedInteger(document, "lanPort");
  const std::vector<DiscountRule> rules = rulesOf(listEntry(document, "discountRules"));

  const PaymentMethodSet enabled = methodsOf(listEntry(document, "enabledPaymentMethods"));
  const PaymentMethodSet order = methodsOf(listEntry(document, "paymentMethodOrder"));

  SystemSettingsChanges changes;
  changes.enabledPaymentMethods = enabled.empty() ? PaymentMethodSet{PaymentMethod::cash} : enabled;
  changes.defaultPaymentMethod = paymentMethodFromName(defaultMethod);
  changes.paymentMethodOrder = order.values();  // copyWith appends the missing methods
  changes.customPaymentMethodLabel = isBlank(customLabel) ? QStringLiteral("Other") : *customLabel;
  changes.receiptPrinterName.emplace(trimmedOrAbsent(printerName));  // blank clears
  changes.receiptPrinterConnectionType = textOr(connectionType, "usb");
  changes.receiptPrinterMode = textOr(printerMode, "archive");
  changes.receiptPrinterHost.emplace(trimmedOrAbsent(printerHost));
  if (printerPort) changes.receiptPrinterPort = *printerPort;  // absent keeps the current port
  changes.receiptPaperWidth = textOr(paperWidth, "80mm");
  changes.receiptCodePage = textOr(codePage, "CP437");
  changes.receiptCashDrawerKick = isTrue(document, "receiptCashDrawerKick");
  changes.receiptArchiveFallback = isNotFalse(document, "receiptArchiveFallback");
  changes.defaultDiscountRate = discountRate.value_or(0);
  changes.defaultTaxRate = taxRate.value_or(0);
  changes.discountRules = rules;
  changes.languageCode = textOr(languageCode, "en");
  changes.themeMode = textOr(themeMode, "system");
  changes.lanSyncEnabled = isTrue(document, "lanSyncEnabled");
  changes.lanHost.emplace(trimmedOrAbsent(lanHost));
  changes.lanPort.emplace(lanPort);  // absent clears
  changes.autoBackupEnabled = isNotFalse(document, "autoBackupEnabled");
  // "remoteBackupEnabled" is not applied: every settings copy keeps remote
  // backup on.
  return current.copyWith(changes);
}

}  // namespace velmorant
