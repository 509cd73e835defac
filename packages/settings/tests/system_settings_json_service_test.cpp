/*
 * Checks that settings survive a trip through JSON text and that an import cleans up, defaults or
 * refuses what a document holds. Most tests start from customisedSettings, whose values differ
 * from the import defaults, so a value that was kept can be told from one that was reset. The
 * export tests match fragments of the text, including its line breaks and indentation. The import
 * tests lay small documents over those settings and check the returned value, and the last one
 * also checks that the settings passed in are unchanged.
 */
#include "settings/system_settings_json_service.h"

#include "core_domain/errors.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::forEachCase;

// A shop whose settings differ from the defaults in every imported value.
SystemSettings customisedSettings() {
  // Fixes the time that ends up in updatedAt, which the export test looks for literally. Nothing
  // passes the clock to defaults() or copyWith(), so it has to exist before they run.
  testing::FixedClock clock("2026-03-14T09:26:53.589793Z");
  // The store, branch and device become part of the settings id,
  // "settings_store_1_branch_1_device_1"; the tenant does not.
  SystemSettings base = SystemSettings::defaults(QString("tenant_1"), "store_1",
                                                 QString("branch_1"), QString("device_1"));
  // Designated initialisers must follow the order in which the fields are declared. Texts and
  // ports that can be cleared are wrapped in a second optional: the outer one says "change this",
  // the inner one holds the new value or none. The last three values are not touched by an import
  // and are set here so that a later test can see them kept.
  return base.copyWith({
      .enabledPaymentMethods =
          PaymentMethodSet{PaymentMethod::bankTransfer, PaymentMethod::cash, PaymentMethod::other},
      .defaultPaymentMethod = PaymentMethod::other,
      .paymentMethodOrder = std::vector{PaymentMethod::other, PaymentMethod::card},
      .customPaymentMethodLabel = QString("Cheque"),
      .receiptPrinterName = std::optional<QString>("EPSON TM-T20"),
      .receiptPrinterConnectionType = QString("ethernet"),
      .receiptPrinterMode = QString("escpos_network"),
      .receiptPrinterHost = std::optional<QString>("192.168.1.50"),
      .receiptPrinterPort = 9101,
      .receiptPaperWidth = QString("58mm"),
      .receiptCodePage = QString("CP858"),
      .receiptCashDrawerKick = true,
      .receiptArchiveFallback = false,
      .defaultDiscountRate = 2.5,
      .defaultTaxRate = 12.5,
      .discountRules = std::vector<DiscountRule>{{.id = "vip",
                                                  .name = "VIP",
                                                  .type = DiscountType::fixed,
                                                  .value = 0.1,
                                                  .isActive = false}},
      .languageCode = QString("tw"),
      .themeMode = QString("dark"),
      .lanSyncEnabled = true,
      .lanHost = std::optional<QString>("10.0.0.2"),
      .lanPort = std::optional<std::int64_t>(8080),
      .autoBackupEnabled = false,
      .autoSyncEnabled = false,
      .syncIntervalMinutes = 15,
      .autoBackupIntervalMinutes = 60,
  });
}

TEST(SystemSettingsJson, ExportThenImportGivesEqualSettings) {
  const SystemSettings settings = customisedSettings();
  const QString text = SystemSettingsJsonService::exportSettings(settings);

  // Together with the check on updatedAt below, this pins the key order: id comes first and
  // updatedAt last.
  EXPECT_TRUE(text.startsWith("{\n  \"id\": \"settings_store_1_branch_1_device_1\",\n"));
  EXPECT_TRUE(text.contains("\n  \"defaultTaxRate\": 12.5,\n"));
  EXPECT_TRUE(text.contains("\n  \"receiptPrinterPort\": 9101,\n"));
  EXPECT_TRUE(text.contains("\n      \"value\": 0.1,\n"));  // rules nest by two more spaces
  EXPECT_TRUE(text.contains("\n  \"updatedAt\": \"2026-03-14T09:26:53.589793Z\"\n}"));

  // This would also hold if the import simply returned its second argument, so the next step
  // imports over altered settings.
  EXPECT_EQ(SystemSettingsJsonService::importSettings(text, settings), settings);

  // Laid over another shop's values of the same scope, the document brings
  // back every imported value.
  SystemSettings plain = settings;
  // An empty inner optional clears lanPort, whereas leaving the field out would keep 8080. Only
  // values that an import reads may be altered here, because the document could not bring back the
  // others.
  plain = plain.copyWith({.enabledPaymentMethods = PaymentMethodSet{PaymentMethod::card},
                          .receiptPrinterPort = 9100,
                          .discountRules = std::vector<DiscountRule>{},
                          .lanPort = std::optional<std::int64_t>()});
  // Full equality includes updatedAt, which the import does not read, so copyWith must carry the
  // old time along.
  EXPECT_EQ(SystemSettingsJsonService::importSettings(text, plain), settings);
}

TEST(SystemSettingsJson, RealsAreWrittenWithAPoint) {
  // The tax rate is given as a whole number on purpose: it must still come out as 15.0, while a
  // count such as syncIntervalMinutes stays without a point.
  const SystemSettings settings =
      SystemSettings::defaults(std::nullopt, "s", std::nullopt, std::nullopt)
          .copyWith({.defaultDiscountRate = 0.0, .defaultTaxRate = 15});
  const QString text = SystemSettingsJsonService::exportSettings(settings);
  EXPECT_TRUE(text.contains("\"defaultDiscountRate\": 0.0,"));
  EXPECT_TRUE(text.contains("\"defaultTaxRate\": 15.0,"));
  EXPECT_TRUE(text.contains("\"value\": 5.0,"));  // the built-in staff discount
  EXPECT_TRUE(text.contains("\"syncIntervalMinutes\": 5,"));
  // An absent value is written as null, not left out.
  EXPECT_TRUE(text.contains("\"tenantId\": null,"));
}

// Importing "{}" is not a no-op: each key the import reads counts as missing, so most customised
// values fall back to fixed defaults or are cleared.
TEST(SystemSettingsJson, EmptyObjectImportsTheDefaultsAndKeepsWhatImportNeverReads) {
  const SystemSettings current = customisedSettings();
  const SystemSettings imported = SystemSettingsJsonService::importSettings("{}", current);

  EXPECT_EQ(imported.enabledPaymentMethods, PaymentMethodSet{PaymentMethod::cash});
  EXPECT_EQ(imported.defaultPaymentMethod, PaymentMethod::cash);
  // The order read from the document is empty, and copyWith appends every missing method in enum
  // order.
  EXPECT_EQ(imported.paymentMethodOrder,
            std::vector<PaymentMethod>(kAllPaymentMethods.begin(), kAllPaymentMethods.end()));
  // This differs from SystemSettings::defaults, which comes with a built-in staff discount.
  EXPECT_TRUE(imported.discountRules.empty());
  EXPECT_EQ(imported.customPaymentMethodLabel, "Other");
  EXPECT_EQ(imported.receiptPrinterName, std::nullopt);
  EXPECT_EQ(imported.receiptPrinterHost, std::nullopt);
  EXPECT_EQ(imported.receiptPrinterMode, "archive");
  EXPECT_EQ(imported.receiptPrinterConnectionType, "usb");
  EXPECT_EQ(imported.receiptPaperWidth, "80mm");
  EXPECT_EQ(imported.receiptCodePage, "CP437");
  EXPECT_FALSE(imported.receiptCashDrawerKick);
  // This flag and autoBackupEnabled go off only for a JSON false, so a missing key turns them on;
  // the other two flags need a JSON true.
  EXPECT_TRUE(imported.receiptArchiveFallback);
  EXPECT_EQ(imported.defaultDiscountRate, 0.0);
  EXPECT_EQ(imported.defaultTaxRate, 0.0);
  EXPECT_EQ(imported.languageCode, "en");
  EXPECT_EQ(imported.themeMode, "system");
  EXPECT_FALSE(imported.lanSyncEnabled);
  EXPECT_EQ(imported.lanHost, std::nullopt);
  // A missing LAN port is cleared, while a missing receipt printer port keeps its current 9101, as
  // checked below.
  EXPECT_EQ(imported.lanPort, std::nullopt);
  EXPECT_TRUE(imported.autoBackupEnabled);
  EXPECT_TRUE(imported.remoteBackupEnabled);

  // Never read from a document: the current values stay.
  EXPECT_EQ(imported.receiptPrinterPort, 9101);
  EXPECT_EQ(imported.id, current.id);
  EXPECT_EQ(imported.tenantId, current.tenantId);
  EXPECT_EQ(imported.storeId, current.storeId);
  EXPECT_EQ(imported.branchId, current.branchId);
  EXPECT_EQ(imported.deviceId, current.deviceId);
  EXPECT_FALSE(imported.autoSyncEnabled);
  // The built-in interval is 5, so 15 shows that the current value was kept and not reset.
  EXPECT_EQ(imported.syncIntervalMinutes, 15);
  EXPECT_EQ(imported.autoBackupIntervalMinutes, 60);
  EXPECT_EQ(imported.updatedAt, current.updatedAt);
}

TEST(SystemSettingsJson, ImportNormalisesWhatTheDocumentSays) {
  struct Case {
    const char* name;
    QString document;
    // Each row checks only the fields its document is about; the rest of the imported settings
    // goes unchecked.
    std::function<void(const SystemSettings&)> check;
  };
  // Since these values differ from the fallbacks, a row that expects "archive" or "80mm" cannot
  // pass on a leftover value.
  const SystemSettings current = customisedSettings();
  forEachCase<Case>(
      {
          {"names that match no method give cash alone",
           R"({"enabledPaymentMethods": ["cheque", "voucher"], "defaultPaymentMethod": "cheque"})",
           [](const SystemSettings& s) {
             // An unknown name is read as cash rather than skipped, and the set keeps the two
             // results once.
             EXPECT_EQ(s.enabledPaymentMethods, PaymentMethodSet{PaymentMethod::cash});
             EXPECT_EQ(s.defaultPaymentMethod, PaymentMethod::cash);
           }},
          {"a default that is not enabled gives the first enabled method",
           R"({"enabledPaymentMethods": ["cash"], "defaultPaymentMethod": "card"})",
           [](const SystemSettings& s) {
             // Card is a known method but not an enabled one, so the default moves to the first
             // method that is.
             EXPECT_EQ(s.enabledPaymentMethods, PaymentMethodSet{PaymentMethod::cash});
             EXPECT_EQ(s.defaultPaymentMethod, PaymentMethod::cash);
           }},
          {"synonyms, repeats and elements that are not text",
           R"({"enabledPaymentMethods": ["MoMo", 7, " POS ", "bank", "momo", null, "Custom"],
               "defaultPaymentMethod": "mobile money"})",
           [](const SystemSettings& s) {
             // Names match regardless of letter case and outer spaces, "momo" repeats "MoMo", and
             // 7 and null are dropped before any lookup. The extra parentheses keep the macro from
             // splitting the braced list at its commas.
             EXPECT_EQ(s.enabledPaymentMethods,
                       (PaymentMethodSet{PaymentMethod::mobileMoney, PaymentMethod::card,
                                         PaymentMethod::bankTransfer, PaymentMethod::other}));
             EXPECT_EQ(s.defaultPaymentMethod, PaymentMethod::mobileMoney);
           }},
          {"a method order is completed in enum order",
           R"({"paymentMethodOrder": ["card", 5, "card", "other"]})",
           [](const SystemSettings& s) {
             // Card and other keep their places from the document; cash, mobile money and bank
             // transfer follow.
             EXPECT_EQ(s.paymentMethodOrder,
                       (std::vector{PaymentMethod::card, PaymentMethod::other, PaymentMethod::cash,
                                    PaymentMethod::mobileMoney, PaymentMethod::bankTransfer}));
           }},
          {"ports and rates are clamped, ports cut to whole numbers",
           R"({"receiptPrinterPort": 70000, "defaultTaxRate": 180.5, "defaultDiscountRate": -4,
               "lanPort": 8081.9})",
           [](const SystemSettings& s) {
             EXPECT_EQ(s.receiptPrinterPort, 65535);
             EXPECT_EQ(s.defaultTaxRate, 100.0);
             EXPECT_EQ(s.defaultDiscountRate, 0.0);
             // Cut toward zero, not rounded: 8081.9 gives 8081 and not 8082.
             EXPECT_EQ(s.lanPort, 8081);
           }},
          {"a port below 1 and a huge one", R"({"receiptPrinterPort": 0, "lanPort": 1e300})",
           [](const SystemSettings& s) {
             EXPECT_EQ(s.receiptPrinterPort, 1);
             // Casting 1e300 straight to a 64-bit integer would be undefined behaviour, so the
             // value is held at the top of the range before any cast.
             EXPECT_EQ(s.lanPort, std::numeric_limits<std::int64_t>::max());
           }},
          {"remote backup stays on", R"({"remoteBackupEnabled": false})",
           [](const SystemSettings& s) { EXPECT_TRUE(s.remoteBackupEnabled); }},
          {"flags read only real booleans",
           R"({"receiptCashDrawerKick": 1, "lanSyncEnabled": "true",
               "receiptArchiveFallback": "false", "autoBackupEnabled": false})",
           [](const SystemSettings& s) {
             // The number 1 and the text "true" are not JSON booleans, so these two stay off. For
             // the same reason the text "false" does not switch off receiptArchiveFallback below.
             EXPECT_FALSE(s.receiptCashDrawerKick);
             EXPECT_FALSE(s.lanSyncEnabled);
             EXPECT_TRUE(s.receiptArchiveFallback);
             EXPECT_FALSE(s.autoBackupEnabled);
           }},
          {"texts are trimmed, blanks cleared, unknown choices fall back",
           R"({"receiptPrinterMode": " System ", "receiptPrinterName": "   ",
               "receiptPrinterHost": " printer.local ", "receiptPaperWidth": "58MM",
               "receiptCodePage": "  ", "themeMode": "LIGHT", "languageCode": "fr",
               "receiptPrinterConnectionType": "wifi", "customPaymentMethodLabel": "  Voucher "})",
           [](const SystemSettings& s) {
             EXPECT_EQ(s.receiptPrinterMode, "system");
             EXPECT_EQ(s.receiptPrinterName, std::nullopt);
             EXPECT_EQ(s.receiptPrinterHost, "printer.local");
             EXPECT_EQ(s.receiptPaperWidth, "80mm");  // the width keeps its letter case
             // A blank code page gives the fixed default, not the current CP858. The unsupported
             // language "fr" likewise gives "en", not the current "tw".
             EXPECT_EQ(s.receiptCodePage, "CP437");
             EXPECT_EQ(s.themeMode, "light");
             EXPECT_EQ(s.languageCode, "en");
             EXPECT_EQ(s.receiptPrinterConnectionType, "usb");
             EXPECT_EQ(s.customPaymentMethodLabel, "Voucher");
           }},
          {"discount rules: objects only, each normalised",
           R"({"discountRules": [{"id": " r1 ", "name": "  ", "type": "FIXED", "value": -3,
                                  "isActive": 1}, "skip me", {"name": "Bulk", "value": 250}]})",
           [](const SystemSettings& s) {
             // Must stop the check on a mismatch, because the lines below index both rules. The
             // text element "skip me" is dropped without failing the import.
             ASSERT_EQ(s.discountRules.size(), 2u);
             // The id is trimmed, the blank name replaced and -3 raised to 0. Inside a rule,
             // isActive accepts the number 1 as on, unlike the flags at the top level.
             EXPECT_EQ(s.discountRules[0], (DiscountRule{.id = "r1",
                                                         .name = "Discount",
                                                         .type = DiscountType::fixed,
                                                         .value = 0,
                                                         .isActive = true}));
             EXPECT_EQ(s.discountRules[1].name, "Bulk");
             EXPECT_EQ(s.discountRules[1].type, DiscountType::percentage);
             // A percentage is capped at 100, so 250 becomes 100. The type itself was missing and
             // defaulted to percentage.
             EXPECT_EQ(s.discountRules[1].value, 100.0);
             EXPECT_FALSE(s.discountRules[1].isActive);
             // A rule without an id is given a generated one, of which only the prefix is checked.
             EXPECT_TRUE(s.discountRules[1].id.startsWith("discount_"));
           }},
          {"nulls count as absent",
           R"({"receiptPrinterPort": null, "receiptPrinterMode": null, "lanHost": null})",
           [](const SystemSettings& s) {
             // A null port keeps the current number, while a null mode takes its default and a
             // null host is cleared.
             EXPECT_EQ(s.receiptPrinterPort, 9101);
             EXPECT_EQ(s.receiptPrinterMode, "archive");
             EXPECT_EQ(s.lanHost, std::nullopt);
           }},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        c.check(SystemSettingsJsonService::importSettings(c.document, current));
      });
}

// The first three documents are not JSON at all; the next four are valid JSON whose top level is
// not an object. In the last row a wrong kind inside one discount rule refuses the whole document,
// although its themeMode is fine.
TEST(SystemSettingsJson, BadDocumentsAreRefusedWithTheirReason) {
  struct Case {
    QString document;
    QString expected;  // empty: any decoder message
  };
  const SystemSettings current = customisedSettings();
  // A separate copy, compared at the end to show that failed imports leave their input alone.
  const SystemSettings before = current;
  forEachCase<Case>(
      {
          {"", ""},
          {"{\"receiptPrinterName\": ", ""},
          {"settings", ""},
          {"[]", "Settings JSON must be an object."},
          {"[{\"receiptPrinterName\": \"A\"}]", "Settings JSON must be an object."},
          {"\"{}\"", "Settings JSON must be an object."},
          {"null", "Settings JSON must be an object."},
          {R"({"receiptPrinterName": 42})", R"(Expected a text for "receiptPrinterName".)"},
          {R"({"themeMode": ["dark"]})", R"(Expected a text for "themeMode".)"},
          {R"({"defaultTaxRate": "15"})", R"(Expected a number for "defaultTaxRate".)"},
          {R"({"lanPort": true})", R"(Expected a number for "lanPort".)"},
          {R"({"themeMode": "dark", "discountRules": [{"value": "5"}]})",
           R"(Expected a number for "value".)"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.document.toStdString());
        try {
          SystemSettingsJsonService::importSettings(c.document, current);
          // Reached only if the import returns. Only FormatError is caught, so an exception of
          // another type escapes and fails the test too.
          ADD_FAILURE() << "import accepted the document";
        } catch (const FormatError& error) {
          // Checked for every row, so even the decoder's own failures must carry a text to
          // display.
          EXPECT_FALSE(error.displayText().isEmpty());
          if (!c.expected.isEmpty()) {
            EXPECT_EQ(error.displayText(), c.expected);
          }
        }
      });
  EXPECT_EQ(current, before);
}

}  // namespace
}  // namespace velmorant
