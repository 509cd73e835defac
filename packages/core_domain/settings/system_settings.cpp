/*
 * Builds, repairs and exports the settings of one shop scope. defaults() fills a fresh record with
 * its scope, id and time. copyWith() lays the given changes over a copy and then runs normalize()
 * on the whole record, so values that were out of range before the change are repaired as well.
 * toMap() writes the fields as they stand, except for the payment order, which it completes
 * through the same helper that normalize() uses.
 */
#include "core_domain/settings/system_settings.h"

#include "core_domain/clock.h"
#include "core_domain/json_map.h"
#include "core_domain/settings/settings_text.h"
#include "core_domain/text_utils.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace velmorant {

namespace {

// The text trimmed (and lower-cased when asked) when it is one of `allowed`,
// else `fallback`.
QString oneOf(const QString& text, bool lowerCase, std::initializer_list<const char*> allowed,
              const char* fallback) {
  // With lower-casing on, " USB " matches "usb" and the lower-case form is returned, so the result
  // has one of the listed spellings.
  const QString value = lowerCase ? trimText(text).toLower() : trimText(text);
  for (const char* candidate : allowed) {
    if (value == QLatin1String(candidate)) return value;
  }
  return QString::fromLatin1(fallback);
}

// NaN needs its own branch because std::clamp would return it unchanged. A rate of 120 becomes
// 100, and -3 becomes 0.
double clampRate(double rate) { return std::isnan(rate) ? 0.0 : std::clamp(rate, 0.0, 100.0); }

std::vector<PaymentMethod> orderWithAllMethods(const std::vector<PaymentMethod>& order) {
  // Inserting a method that is already in the set leaves its place alone. The order {card, cash,
  // card} therefore begins card, cash, and the three missing methods follow.
  PaymentMethodSet ordered = PaymentMethodSet::fromRange(order);
  for (PaymentMethod method : kAllPaymentMethods) ordered.insert(method);
  return ordered.values();
}

JsonMap methodNames(const std::vector<PaymentMethod>& methods) {
  JsonMap list = JsonMap::array();
  for (PaymentMethod method : methods) list.push_back(json::text(paymentMethodName(method)));
  return list;
}

// Repairs the record in place. The payment steps depend on their order: the enabled set is filled
// before the default method is checked against it, because front() needs at least one member.
void normalize(SystemSettings& s) {
  if (s.enabledPaymentMethods.empty())
    s.enabledPaymentMethods = PaymentMethodSet{PaymentMethod::cash};
  // With only card enabled and cash as the default, the default becomes card.
  if (!s.enabledPaymentMethods.contains(s.defaultPaymentMethod)) {
    s.defaultPaymentMethod = s.enabledPaymentMethods.front();
  }
  s.paymentMethodOrder = orderWithAllMethods(s.paymentMethodOrder);
  for (DiscountRule& rule : s.discountRules) rule = rule.normalized();
  s.receiptPrinterConnectionType =
      oneOf(s.receiptPrinterConnectionType, true, {"usb", "bluetooth", "ethernet"}, "usb");
  s.receiptPrinterMode =
      oneOf(s.receiptPrinterMode, true, {"archive", "system", "escpos_network"}, "archive");
  // Letter case counts here, unlike in the other lists: "58MM" is not found and becomes "80mm".
  s.receiptPaperWidth = oneOf(s.receiptPaperWidth, false, {"58mm", "80mm"}, "80mm");
  s.receiptCodePage = trimText(s.receiptCodePage);
  if (s.receiptCodePage.isEmpty()) s.receiptCodePage = QStringLiteral("CP437");
  s.customPaymentMethodLabel = trimText(s.customPaymentMethodLabel);
  if (s.customPaymentMethodLabel.isEmpty()) s.customPaymentMethodLabel = QStringLiteral("Other");
  // The type is named because the int bounds and the 64-bit field would otherwise give std::clamp
  // conflicting template arguments. Port 0 becomes 1, and 70000 becomes 65535.
  s.receiptPrinterPort = std::clamp<std::int64_t>(s.receiptPrinterPort, 1, 65535);
  s.defaultDiscountRate = clampRate(s.defaultDiscountRate);
  s.defaultTaxRate = clampRate(s.defaultTaxRate);
  s.languageCode = oneOf(s.languageCode, true, {"en", "tw", "ee"}, "en");
  s.themeMode = oneOf(s.themeMode, true, {"system", "light", "dark"}, "system");
  s.syncIntervalMinutes = std::clamp<std::int64_t>(s.syncIntervalMinutes, 1, 60);
  s.autoBackupIntervalMinutes = std::clamp<std::int64_t>(s.autoBackupIntervalMinutes, 5, 480);
  // Applied to every copy, so a record that holds false here leaves copyWith() with true.
  s.remoteBackupEnabled = true;
}

// For a field that is itself optional, T is the optional type. A present outer value with an empty
// inner one then overwrites the field: a lanPort of 8080 becomes absent, while an empty outer
// value keeps 8080.
template <typename T>
void take(T& field, const std::optional<T>& given) {
  if (given) field = *given;
}

}  // namespace

SystemSettings SystemSettings::defaults(const std::optional<QString>& tenantId,
                                        const QString& storeId,
                                        const std::optional<QString>& branchId,
                                        const std::optional<QString>& deviceId) {
  // The member initialisers supply the remaining values. normalize() is not run on them, so a
  // changed initialiser must already lie in the ranges and lists that it enforces.
  SystemSettings settings;
  settings.id = settingsIdForScope(storeId, branchId, deviceId);
  settings.tenantId = tenantId;
  settings.storeId = storeId;
  settings.branchId = branchId;
  settings.deviceId = deviceId;
  settings.updatedAt = Clock::now();
  return settings;
}

QString SystemSettings::settingsIdForScope(const QString& storeId,
                                           const std::optional<QString>& branchId,
                                           const std::optional<QString>& deviceId) {
  const auto part = [](const QString& text) {
    return settings_text::replaceRuns(text, /*keepUpperCase=*/true);
  };
  // The separators are written even for absent parts: store "shop 1" with branch "main" and no
  // device gives "settings_shop_1_main_".
  return QStringLiteral("settings_") + part(storeId) + QLatin1Char('_') +
         part(branchId.value_or(QString())) + QLatin1Char('_') + part(deviceId.value_or(QString()));
}

// These rules carry fixed ids, so normalized() keeps them even when a rule is renamed.
std::vector<DiscountRule> SystemSettings::defaultDiscountRules() {
  return {
      DiscountRule{.id = QStringLiteral("staff_discount"),
                   .name = QStringLiteral("Staff discount"),
                   .type = DiscountType::percentage,
                   .value = 5,
                   .isActive = true},
      DiscountRule{.id = QStringLiteral("loyalty_discount"),
                   .name = QStringLiteral("Loyalty discount"),
                   .type = DiscountType::percentage,
                   .value = 2,
                   .isActive = true},
  };
}

SystemSettings SystemSettings::copyWith(const SystemSettingsChanges& c) const {
  SystemSettings s = *this;
  // Taken as given: the id is not derived again from the scope ids.
  take(s.id, c.id);
  take(s.enabledPaymentMethods, c.enabledPaymentMethods);
  take(s.defaultPaymentMethod, c.defaultPaymentMethod);
  take(s.paymentMethodOrder, c.paymentMethodOrder);
  take(s.customPaymentMethodLabel, c.customPaymentMethodLabel);
  take(s.receiptPrinterName, c.receiptPrinterName);
  take(s.receiptPrinterConnectionType, c.receiptPrinterConnectionType);
  take(s.receiptPrinterMode, c.receiptPrinterMode);
  take(s.receiptPrinterHost, c.receiptPrinterHost);
  take(s.receiptPrinterPort, c.receiptPrinterPort);
  take(s.receiptPaperWidth, c.receiptPaperWidth);
  take(s.receiptCodePage, c.receiptCodePage);
  take(s.receiptCashDrawerKick, c.receiptCashDrawerKick);
  take(s.receiptArchiveFallback, c.receiptArchiveFallback);
  take(s.defaultDiscountRate, c.defaultDiscountRate);
  take(s.defaultTaxRate, c.defaultTaxRate);
  take(s.discountRules, c.discountRules);
  take(s.languageCode, c.languageCode);
  take(s.themeMode, c.themeMode);
  take(s.lanSyncEnabled, c.lanSyncEnabled);
  take(s.lanHost, c.lanHost);
  take(s.lanPort, c.lanPort);
  take(s.autoBackupEnabled, c.autoBackupEnabled);
  take(s.autoSyncEnabled, c.autoSyncEnabled);
  take(s.syncIntervalMinutes, c.syncIntervalMinutes);
  take(s.autoBackupIntervalMinutes, c.autoBackupIntervalMinutes);
  // The time does not advance by itself; without a given value the copy keeps the old one.
  take(s.updatedAt, c.updatedAt);
  // Has to follow all the changes, since some checks span several fields: a new enabled set can
  // rule out a default method that was not itself changed.
  normalize(s);
  return s;
}

std::vector<PaymentMethod> SystemSettings::orderedPaymentMethods() const {
  return orderWithAllMethods(paymentMethodOrder);
}

QString SystemSettings::labelForPaymentMethod(PaymentMethod method) const {
  switch (method) {
    case PaymentMethod::cash:
      return QStringLiteral("Cash");
    case PaymentMethod::mobileMoney:
      return QStringLiteral("Mobile money");
    case PaymentMethod::card:
      return QStringLiteral("Card/POS");
    case PaymentMethod::bankTransfer:
      return QStringLiteral("Bank transfer");
    case PaymentMethod::other:
      break;
  }
  // Only `other` gets here. normalize() replaces a blank label by "Other", so the last fallback
  // serves records whose label was blanked without passing through copyWith().
  if (!isBlank(customPaymentMethodLabel)) return trimText(customPaymentMethodLabel);
  return QStringLiteral("Other/custom");
}

bool SystemSettings::isPaymentMethodEnabled(PaymentMethod method) const {
  return enabledPaymentMethods.contains(method);
}

bool SystemSettings::hasReceiptPrinterPreference() const { return !isBlank(receiptPrinterName); }

JsonMap SystemSettings::toMap() const {
  JsonMap rules = JsonMap::array();
  for (const DiscountRule& rule : discountRules) rules.push_back(rule.toMap());

  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["enabledPaymentMethods"] = methodNames(enabledPaymentMethods.values());
  map["defaultPaymentMethod"] = json::text(paymentMethodName(defaultPaymentMethod));
  // Completed again here because a record filled field by field may hold a partial order.
  map["paymentMethodOrder"] = methodNames(orderedPaymentMethods());
  map["customPaymentMethodLabel"] = json::text(customPaymentMethodLabel);
  map["receiptPrinterName"] = json::text(receiptPrinterName);
  map["receiptPrinterConnectionType"] = json::text(receiptPrinterConnectionType);
  map["receiptPrinterMode"] = json::text(receiptPrinterMode);
  map["receiptPrinterHost"] = json::text(receiptPrinterHost);
  map["receiptPrinterPort"] = receiptPrinterPort;
  map["receiptPaperWidth"] = json::text(receiptPaperWidth);
  map["receiptCodePage"] = json::text(receiptCodePage);
  map["receiptCashDrawerKick"] = receiptCashDrawerKick;
  map["receiptArchiveFallback"] = receiptArchiveFallback;
  map["defaultDiscountRate"] = defaultDiscountRate;
  map["defaultTaxRate"] = defaultTaxRate;
  // Moved because `rules` is not used again, which spares a copy of the whole array.
  map["discountRules"] = std::move(rules);
  map["languageCode"] = json::text(languageCode);
  map["themeMode"] = json::text(themeMode);
  map["lanSyncEnabled"] = lanSyncEnabled;
  map["lanHost"] = json::text(lanHost);
  map["lanPort"] = json::integer(lanPort);
  map["autoBackupEnabled"] = autoBackupEnabled;
  map["remoteBackupEnabled"] = remoteBackupEnabled;
  map["autoSyncEnabled"] = autoSyncEnabled;
  map["syncIntervalMinutes"] = syncIntervalMinutes;
  map["autoBackupIntervalMinutes"] = autoBackupIntervalMinutes;
  map["updatedAt"] = json::time(updatedAt);
  return map;
}

}  // namespace velmorant
