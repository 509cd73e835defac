#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/sales/payment_method.h"
#include "core_domain/settings/discount_rule.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// The values a SystemSettings::copyWith replaces; a member left empty keeps
// the old value. The printer name and host, the LAN host and the LAN port can
// also be cleared by giving an empty inner value (`.lanHost = std::optional<QString>()`;
// note that `.lanHost = std::nullopt` means "keep"). The scope ids and
// `remoteBackupEnabled` have no member: they cannot be changed here.
struct SystemSettingsChanges {
  std::optional<QString> id{};
  std::optional<PaymentMethodSet> enabledPaymentMethods{};
  std::optional<PaymentMethod> defaultPaymentMethod{};
  std::optional<std::vector<PaymentMethod>> paymentMethodOrder{};
  std::optional<QString> customPaymentMethodLabel{};
  std::optional<std::optional<QString>> receiptPrinterName{};
  std::optional<QString> receiptPrinterConnectionType{};
  std::optional<QString> receiptPrinterMode{};
  std::optional<std::optional<QString>> receiptPrinterHost{};
  std::optional<std::int64_t> receiptPrinterPort{};
  std::optional<QString> receiptPaperWidth{};
  std::optional<QString> receiptCodePage{};
  std::optional<bool> receiptCashDrawerKick{};
  std::optional<bool> receiptArchiveFallback{};
  std::optional<double> defaultDiscountRate{};
  std::optional<double> defaultTaxRate{};
  std::optional<std::vector<DiscountRule>> discountRules{};
  std::optional<QString> languageCode{};
  std::optional<QString> themeMode{};
  std::optional<bool> lanSyncEnabled{};
  std::optional<std::optional<QString>> lanHost{};
  std::optional<std::optional<std::int64_t>> lanPort{};
  std::optional<bool> autoBackupEnabled{};
  std::optional<bool> autoSyncEnabled{};
  std::optional<std::int64_t> syncIntervalMinutes{};
  std::optional<std::int64_t> autoBackupIntervalMinutes{};
  std::optional<UtcDateTime> updatedAt{};
};

// The settings of one shop scope. The member initialisers are the defaults
// (but for the id, the scope ids and the time, which defaults() fills in).
// Every record that has passed through copyWith() is normalised: its values
// lie in their ranges and lists.
struct SystemSettings {
  QString id{};
  std::optional<QString> tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  PaymentMethodSet enabledPaymentMethods{PaymentMethod::cash, PaymentMethod::mobileMoney,
                                         PaymentMethod::card};
  PaymentMethod defaultPaymentMethod = PaymentMethod::cash;
  std::vector<PaymentMethod> paymentMethodOrder{kAllPaymentMethods.begin(),
                                                kAllPaymentMethods.end()};
  QString customPaymentMethodLabel = QStringLiteral("Other");
  std::optional<QString> receiptPrinterName{};
  QString receiptPrinterConnectionType = QStringLiteral("usb");  // "usb", "bluetooth" or "ethernet"
  QString receiptPrinterMode =
      QStringLiteral("archive");  // "archive", "system" or "escpos_network"
  std::optional<QString> receiptPrinterHost{};
  std::int64_t receiptPrinterPort = 9100;              // 1 to 65535
  QString receiptPaperWidth = QStringLiteral("80mm");  // "58mm" or "80mm"
  QString receiptCodePage = QStringLiteral("CP437");
  bool receiptCashDrawerKick = false;
  bool receiptArchiveFallback = true;
  double defaultDiscountRate = 0;  // percent, 0 to 100
  double defaultTaxRate = 0;       // percent, 0 to 100
  std::vector<DiscountRule> discountRules = defaultDiscountRules();
  QString languageCode = QStringLiteral("en");   // "en", "tw" or "ee"
  QString themeMode = QStringLiteral("system");  // "system", "light" or "dark"
  bool lanSyncEnabled = false;
  std::optional<QString> lanHost{};
  std::optional<std::int64_t> lanPort{};
  bool autoBackupEnabled = true;
  bool remoteBackupEnabled = true;
  bool autoSyncEnabled = true;
  std::int64_t syncIntervalMinutes = 5;         // 1 to 60
  std::int64_t autoBackupIntervalMinutes = 30;  // 5 to 480

  UtcDateTime updatedAt{};

  // The default settings of a scope, with the scope's settings id and the
  // current time.
  static SystemSettings defaults(const std::optional<QString>& tenantId, const QString& storeId,
                                 const std::optional<QString>& branchId,
                                 const std::optional<QString>& deviceId);
  // "settings_" and the store, branch and device ids joined by "_", each with
  // every run of characters other than A-Z, a-z and 0-9 made one "_" (an
  // absent id counts as empty text; the tenant takes no part).
  static QString settingsIdForScope(const QString& storeId, const std::optional<QString>& branchId,
                                    const std::optional<QString>& deviceId);
  // The two built-in rules "Staff discount" (5 %) and "Loyalty discount" (2 %), both active.
  static std::vector<DiscountRule> defaultDiscountRules();

  // A normalised copy with the given values (see SystemSettingsChanges).
  // Never fails: unknown texts fall back to their defaults, numbers are
  // clamped to their ranges (a rate that is not a number becomes 0), an empty
  // enabled set becomes cash alone, a default method that is not enabled
  // becomes the first enabled one, and remote backup is switched on.
  SystemSettings copyWith(const SystemSettingsChanges& changes = {}) const;

  // paymentMethodOrder without repeats (the first occurrence wins), then every
  // missing method in enum order: always all five methods.
  std::vector<PaymentMethod> orderedPaymentMethods() const;
  // "Cash", "Mobile money", "Card/POS", "Bank transfer", "Other/custom"; for
  // other, the trimmed custom label when it is not blank.
  QString labelForPaymentMethod(PaymentMethod method) const;
  bool isPaymentMethodEnabled(PaymentMethod method) const;
  // A printer name is present and not blank.
  bool hasReceiptPrinterPreference() const;

  // The sync payload and the settings export: 32 keys in field order,
  // "paymentMethodOrder" as orderedPaymentMethods().
  JsonMap toMap() const;

  friend bool operator==(const SystemSettings&, const SystemSettings&) = default;
};

}  // namespace velmorant
