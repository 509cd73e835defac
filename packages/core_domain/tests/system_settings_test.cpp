/*
 * Checks what a settings record and its discount rules hold after being created, changed, read
 * from JSON and written back. Settings tests start from scopeDefaults(), pass changes to
 * copyWith() and read the result, so copyWith() serves both as the way to change a record and as
 * the step that brings values into range. Where a test needs a value that copyWith() would
 * correct, it writes the field directly. Cases that differ just in data run as tables through
 * forEachCase. Tests whose expected text holds a time, or an id made from the time, create a
 * FixedClock first.
 */
#include "core_domain/settings/system_settings.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/settings/discount_rule.h"

#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::FixedClock;
using testing::forEachCase;

// NaN compares false with every number, so a clamp built from plain comparisons can let it
// through; the tables below expect 0 for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The branch holds a blank and the device a colon, so the record's id shows how such characters
// are replaced. Every call builds a new record, which lets a test change its own freely.
SystemSettings scopeDefaults() {
  return SystemSettings::defaults("t1", "store-1", "Main Branch", "dev:01");
}

TEST(SettingsDefaults, WriteTheDefaultRecordOfTheScopeAsThirtyTwoKeys) {
  // Has to exist before the record is made: the expected updatedAt is this clock's time, down to
  // the millisecond.
  FixedClock clock("2026-02-03T04:05:06.789Z");
  const SystemSettings settings = scopeDefaults();
  // Comparing the encoded text also pins the key order, the nulls written for absent printer and
  // LAN values, and the number form: rates keep their ".0" while the port is a plain 9100.
  EXPECT_EQ(
      json::encode(settings.toMap()),
      R"({"id":"settings_store_1_Main_Branch_dev_01","tenantId":"t1","storeId":"store-1",)"
      R"("branchId":"Main Branch","deviceId":"dev:01","enabledPaymentMethods":["cash","mobileMoney","card"],)"
      R"("defaultPaymentMethod":"cash","paymentMethodOrder":["cash","mobileMoney","card","bankTransfer","other"],)"
      R"("customPaymentMethodLabel":"Other","receiptPrinterName":null,"receiptPrinterConnectionType":"usb",)"
      R"("receiptPrinterMode":"archive","receiptPrinterHost":null,"receiptPrinterPort":9100,)"
      R"("receiptPaperWidth":"80mm","receiptCodePage":"CP437","receiptCashDrawerKick":false,)"
      R"("receiptArchiveFallback":true,"defaultDiscountRate":0.0,"defaultTaxRate":0.0,"discountRules":[)"
      R"({"id":"staff_discount","name":"Staff discount","type":"percentage","value":5.0,"isActive":true},)"
      R"({"id":"loyalty_discount","name":"Loyalty discount","type":"percentage","value":2.0,"isActive":true}],)"
      R"("languageCode":"en","themeMode":"system","lanSyncEnabled":false,"lanHost":null,"lanPort":null,)"
      R"("autoBackupEnabled":true,"remoteBackupEnabled":true,"autoSyncEnabled":true,"syncIntervalMinutes":5,)"
      R"("autoBackupIntervalMinutes":30,"updatedAt":"2026-02-03T04:05:06.789Z"})");
  // A new key changes both this count and the text above.
  EXPECT_EQ(settings.toMap().size(), 32u);
  EXPECT_EQ(settings.copyWith(), settings);  // the defaults are already normalised
}

TEST(SettingsDefaults, SettingsIdKeepsLetterCaseAndCollapsesOtherRuns) {
  EXPECT_EQ(SystemSettings::settingsIdForScope("store-1", "Main Branch", "dev:01"),
            "settings_store_1_Main_Branch_dev_01");
  // Parts are cleaned one by one and then joined with "_", so underscores can still meet at the
  // joints. "S 1--x" gives "S_1_x", the absent branch gives nothing and "-d-" gives "_d_"; the two
  // joints plus the leading "_" of the device make the three in a row.
  EXPECT_EQ(SystemSettings::settingsIdForScope("S 1--x", std::nullopt, "-d-"),
            "settings_S_1_x___d_");
}

TEST(SettingsCopy, ClampsNumbersIntoTheirRanges) {
  using Change = SystemSettingsChanges;
  struct Case {
    const char* name;
    Change change;
    // Returns double so that whole-number and fractional fields fit in one table.
    std::function<double(const SystemSettings&)> read;
    double expected;
  };
  // The cast loses nothing: ports, and the minutes below, are small whole numbers that a double
  // holds exactly, so comparing with EXPECT_EQ is sound.
  const auto port = [](const SystemSettings& s) { return double(s.receiptPrinterPort); };
  const auto sync = [](const SystemSettings& s) { return double(s.syncIntervalMinutes); };
  const auto backup = [](const SystemSettings& s) { return double(s.autoBackupIntervalMinutes); };
  const auto tax = [](const SystemSettings& s) { return s.defaultTaxRate; };
  const auto discount = [](const SystemSettings& s) { return s.defaultDiscountRate; };
  // The cases put the port in 1 to 65535, sync minutes in 1 to 60, backup minutes in 5 to 480 and
  // both rates in 0 to 100. Values outside move to the nearer end, so 70000 becomes 65535 and an
  // infinite discount becomes 100, while NaN, which has no nearer end, becomes 0.
  forEachCase<Case>(
      {
          {"port 0", Change{.receiptPrinterPort = 0}, port, 1},
          {"port 70000", Change{.receiptPrinterPort = 70000}, port, 65535},
          {"port 9101", Change{.receiptPrinterPort = 9101}, port, 9101},
          {"sync 0", Change{.syncIntervalMinutes = 0}, sync, 1},
          {"sync 90", Change{.syncIntervalMinutes = 90}, sync, 60},
          {"backup 1", Change{.autoBackupIntervalMinutes = 1}, backup, 5},
          {"backup 1000", Change{.autoBackupIntervalMinutes = 1000}, backup, 480},
          {"tax 120", Change{.defaultTaxRate = 120}, tax, 100},
          {"tax 12.5", Change{.defaultTaxRate = 12.5}, tax, 12.5},
          {"tax NaN", Change{.defaultTaxRate = kNaN}, tax, 0},
          {"discount -5", Change{.defaultDiscountRate = -5}, discount, 0},
          {"discount infinite",
           Change{.defaultDiscountRate = std::numeric_limits<double>::infinity()}, discount, 100},
      },
      [](const Case& c) {
        // Starts from new defaults in each case, so no value carries over from the case before.
        EXPECT_EQ(c.read(scopeDefaults().copyWith(c.change)), c.expected) << c.name;
      });
}

TEST(SettingsCopy, BringsTextsIntoTheirListsOrBackToTheirDefaults) {
  using Change = SystemSettingsChanges;
  struct Case {
    Change change;
    // A pointer to member lets one table check a different text field in each row.
    QString SystemSettings::*field;
    QString expected;
  };
  // Connection type, mode, language and theme match whatever their letter case, but paper width
  // does not: " 58mm " is trimmed and accepted, while "58MM" falls back to 80mm. A hyphen does not
  // stand for an underscore, so "escpos-network" ends as archive. Blank code pages and labels
  // return to their defaults.
  forEachCase<Case>(
      {
          {Change{.receiptPrinterConnectionType = " Ethernet "},
           &SystemSettings::receiptPrinterConnectionType, "ethernet"},
          {Change{.receiptPrinterConnectionType = "wifi"},
           &SystemSettings::receiptPrinterConnectionType, "usb"},
          {Change{.receiptPrinterMode = "ESCPOS_NETWORK"}, &SystemSettings::receiptPrinterMode,
           "escpos_network"},
          {Change{.receiptPrinterMode = "escpos-network"}, &SystemSettings::receiptPrinterMode,
           "archive"},
          {Change{.receiptPaperWidth = " 58mm "}, &SystemSettings::receiptPaperWidth, "58mm"},
          {Change{.receiptPaperWidth = "58MM"}, &SystemSettings::receiptPaperWidth, "80mm"},
          {Change{.receiptCodePage = " CP858 "}, &SystemSettings::receiptCodePage, "CP858"},
          {Change{.receiptCodePage = "   "}, &SystemSettings::receiptCodePage, "CP437"},
          {Change{.customPaymentMethodLabel = "  Cheque "},
           &SystemSettings::customPaymentMethodLabel, "Cheque"},
          {Change{.customPaymentMethodLabel = " "}, &SystemSettings::customPaymentMethodLabel,
           "Other"},
          {Change{.languageCode = "FR"}, &SystemSettings::languageCode, "en"},
          {Change{.languageCode = " TW "}, &SystemSettings::languageCode, "tw"},
          {Change{.themeMode = "Dark"}, &SystemSettings::themeMode, "dark"},
          {Change{.themeMode = "sepia"}, &SystemSettings::themeMode, "system"},
      },
      [](const Case& c) { EXPECT_EQ(scopeDefaults().copyWith(c.change).*c.field, c.expected); });
}

TEST(SettingsCopy, KeepsPaymentMethodsConsistent) {
  // An empty set would leave no way to pay, so cash is put back and stays the default method.
  const SystemSettings none =
      scopeDefaults().copyWith({.enabledPaymentMethods = PaymentMethodSet{}});
  EXPECT_EQ(none.enabledPaymentMethods, PaymentMethodSet{PaymentMethod::cash});
  EXPECT_EQ(none.defaultPaymentMethod, PaymentMethod::cash);

  // The default method must be one of the enabled ones. With cash gone, the old default no longer
  // qualifies and card takes its place.
  const SystemSettings noCash =
      scopeDefaults().copyWith({.enabledPaymentMethods = PaymentMethodSet{
                                    PaymentMethod::card, PaymentMethod::bankTransfer}});
  EXPECT_EQ(noCash.defaultPaymentMethod, PaymentMethod::card);
  EXPECT_TRUE(noCash.isPaymentMethodEnabled(PaymentMethod::bankTransfer));
  EXPECT_FALSE(noCash.isPaymentMethodEnabled(PaymentMethod::cash));
  EXPECT_EQ(json::encode(noCash.toMap()["enabledPaymentMethods"]), R"(["card","bankTransfer"])");

  // The stored order comes first without its repeats, then the missing methods follow in their
  // default order: card, card, cash becomes card, cash, and then mobileMoney, bankTransfer and
  // other are added.
  const std::vector<PaymentMethod> expectedOrder{PaymentMethod::card, PaymentMethod::cash,
                                                 PaymentMethod::mobileMoney,
                                                 PaymentMethod::bankTransfer, PaymentMethod::other};
  SystemSettings stored = scopeDefaults();  // as read back, not yet normalised
  // Written straight into the field, because copyWith() would already have completed the list. The
  // reader and toMap() must therefore cope with repeats and gaps by themselves.
  stored.paymentMethodOrder = {PaymentMethod::card, PaymentMethod::card, PaymentMethod::cash};
  EXPECT_EQ(stored.orderedPaymentMethods(), expectedOrder);
  EXPECT_EQ(json::encode(stored.toMap()["paymentMethodOrder"]),
            R"(["card","cash","mobileMoney","bankTransfer","other"])");
  EXPECT_EQ(stored.copyWith().paymentMethodOrder, expectedOrder);
}

TEST(SettingsCopy, SwitchesRemoteBackupOnAndClearsOnlyWhenAskedTo) {
  SystemSettings stored = scopeDefaults();
  // Set directly, since copyWith() turns the flag on again even when no change is asked for, as
  // the next two checks show.
  stored.remoteBackupEnabled = false;
  EXPECT_TRUE(stored.copyWith().remoteBackupEnabled);
  EXPECT_TRUE(stored.copyWith({.autoBackupEnabled = false}).remoteBackupEnabled);

  const SystemSettings set =
      scopeDefaults().copyWith({.receiptPrinterName = QString("EPSON TM-T20"),
                                .receiptPrinterHost = QString("10.0.0.9"),
                                .lanHost = QString("10.0.0.2"),
                                .lanPort = std::int64_t{8080}});
  EXPECT_TRUE(set.hasReceiptPrinterPreference());
  // Changing an unrelated field must leave the optional ones as they were: a field left out of the
  // changes means "keep", not "clear".
  const SystemSettings kept = set.copyWith({.themeMode = "light"});
  EXPECT_EQ(kept.receiptPrinterName, "EPSON TM-T20");
  EXPECT_EQ(kept.lanPort, 8080);
  // An empty optional of the field's own type is the request to clear, which differs from leaving
  // the field out. The printer name and LAN port go, while the two hosts, not named here, stay.
  const SystemSettings cleared = set.copyWith(
      {.receiptPrinterName = std::optional<QString>(), .lanPort = std::optional<std::int64_t>()});
  EXPECT_EQ(cleared.receiptPrinterName, std::nullopt);
  EXPECT_EQ(cleared.lanPort, std::nullopt);
  EXPECT_EQ(cleared.receiptPrinterHost, "10.0.0.9");
  EXPECT_EQ(cleared.lanHost, "10.0.0.2");
  // The printer host is still set at this point, so a host without a name does not count as a
  // preference. The next check shows that a blank name does not count either.
  EXPECT_FALSE(cleared.hasReceiptPrinterPreference());
  EXPECT_FALSE(set.copyWith({.receiptPrinterName = QString("  ")}).hasReceiptPrinterPreference());
  EXPECT_EQ(cleared.tenantId, "t1");
  EXPECT_EQ(cleared.branchId, "Main Branch");
}

TEST(SettingsLabels, NameEachMethodAndUseTheTrimmedCustomLabelForOther) {
  SystemSettings settings = scopeDefaults();
  struct Case {
    PaymentMethod method;
    QString customLabel;
    QString expected;
  };
  forEachCase<Case>(
      {
          {PaymentMethod::cash, "Cheque", "Cash"},
          {PaymentMethod::mobileMoney, "", "Mobile money"},
          {PaymentMethod::card, "", "Card/POS"},
          {PaymentMethod::bankTransfer, "", "Bank transfer"},
          {PaymentMethod::other, "  Cheque ", "Cheque"},
          {PaymentMethod::other, "   ", "Other/custom"},
      },
      [&](const Case& c) {
        // Goes past copyWith(), which would turn a blank label into "Other". The label method does
        // its own trimming and has a different fallback, "Other/custom". The record is shared by
        // the cases, so each one sets the label before reading.
        settings.customPaymentMethodLabel = c.customLabel;
        EXPECT_EQ(settings.labelForPaymentMethod(c.method), c.expected);
      });
}

TEST(DiscountRules, NormalisingFixesNamesIdsAndValues) {
  struct Case {
    // Braces fill a rule by position: id, name, type, value, active. A field added in between
    // would shift the values in these tables.
    DiscountRule rule;
    DiscountRule expected;
  };
  // A blank id is built from the name, in lower case with other characters turned into "_": "Staff
  // 10%" gives "discount_staff_10_". The name is settled first, so a blank one becomes "Discount"
  // and the id "discount_discount". Percentages stay within 0 to 100 and negative fixed amounts
  // become 0. An infinite fixed amount also becomes 0, unlike the infinite default rate, which
  // becomes 100.
  forEachCase<Case>(
      {
          {{" ", "Staff 10%", DiscountType::percentage, 10, true},
           {"discount_staff_10_", "Staff 10%", DiscountType::percentage, 10, true}},
          {{"", "  ", DiscountType::fixed, -5, false},
           {"discount_discount", "Discount", DiscountType::fixed, 0, false}},
          {{" vip ", " VIP ", DiscountType::fixed, 7.5, true},
           {"vip", "VIP", DiscountType::fixed, 7.5, true}},
          {{"p", "P", DiscountType::percentage, 150, true},
           {"p", "P", DiscountType::percentage, 100, true}},
          {{"p", "P", DiscountType::percentage, -1, true},
           {"p", "P", DiscountType::percentage, 0, true}},
          {{"p", "P", DiscountType::percentage, kNaN, true},
           {"p", "P", DiscountType::percentage, 0, true}},
          {{"f", "F", DiscountType::fixed, std::numeric_limits<double>::infinity(), true},
           {"f", "F", DiscountType::fixed, 0, true}},
      },
      [](const Case& c) {
        EXPECT_EQ(c.rule.normalized(), c.expected) << c.rule.name.toStdString();
      });

  // Switching a rule off also normalises it: the missing id is made from the name and 120 drops to
  // 100.
  const DiscountRule toggled =
      DiscountRule{"", "Staff", DiscountType::percentage, 120, true}.copyWith(false);
  EXPECT_EQ(toggled,
            (DiscountRule{"discount_staff", "Staff", DiscountType::percentage, 100, false}));
  // The settings normalise the rules they are given. The name is trimmed before the id is made
  // from it, so the outer blanks of " Gold Club " leave no underscores in "discount_gold_club".
  const SystemSettings settings =
      scopeDefaults().copyWith({.discountRules = std::vector<DiscountRule>{
                                    {"", " Gold Club ", DiscountType::percentage, 300, true}}});
  EXPECT_EQ(settings.discountRules,
            (std::vector<DiscountRule>{
                {"discount_gold_club", "Gold Club", DiscountType::percentage, 100, true}}));
}

TEST(DiscountRules, ReaderIsLenientButRejectsMistypedTextsAndNumbers) {
  // When read from a map, a rule without an id gets "discount_" and the clock's microseconds, not
  // its name as in normalized(). Without a fixed clock the expected ids could not be written down.
  FixedClock clock(UtcDateTime::fromMicrosecondsSinceEpoch(1767225600123456));
  const JsonMap vip =
      JsonMap::parse(R"({"name":"  VIP  ","type":"FIXED","value":-5,"isActive":1})");
  EXPECT_EQ(DiscountRule::fromMap(vip),
            (DiscountRule{"discount_1767225600123456", "VIP", DiscountType::fixed, 0, true}));
  // Any type text other than "fixed" reads as a percentage, and the cap follows the type that was
  // read, so 150 becomes 100.
  JsonMap percent = vip;
  percent["type"] = "percent";
  percent["value"] = 150;
  EXPECT_EQ(DiscountRule::fromMap(percent), (DiscountRule{"discount_1767225600123456", "VIP",
                                                          DiscountType::percentage, 100, true}));
  // An empty object is accepted, but the rule comes out inactive, so a discount has to be switched
  // on explicitly.
  EXPECT_EQ(
      DiscountRule::fromMap(JsonMap::object()),
      (DiscountRule{"discount_1767225600123456", "Discount", DiscountType::percentage, 0, false}));
  EXPECT_EQ(DiscountRule::fromMap(JsonMap::parse(R"({"id":" r1 ","name":"R","value":3})")).id,
            "r1");
  // This rule has its own id and values in range, so reading it back must change nothing.
  const DiscountRule rule = scopeDefaults().discountRules.front();
  EXPECT_EQ(DiscountRule::fromMap(rule.toMap()), rule);

  struct ActiveCase {
    const char* flag;
    bool expected;
  };
  // True and numbers equal to 1 switch a rule on; 2, null and the text "true" leave it off without
  // an error.
  forEachCase<ActiveCase>({{"true", true},
                           {"1", true},
                           {"1.0", true},
                           {"false", false},
                           {"0", false},
                           {"2", false},
                           {R"("true")", false},
                           {"null", false}},
                          [](const ActiveCase& c) {
                            JsonMap map = JsonMap::parse(R"({"id":"a","name":"A"})");
                            // Parsing the flag as JSON keeps a boolean, a whole number, a fraction
                            // and a quoted text apart.
                            map["isActive"] = JsonMap::parse(c.flag);
                            EXPECT_EQ(DiscountRule::fromMap(map).isActive, c.expected) << c.flag;
                          });

  // Each object holds one mistyped key and nothing else. As the empty object above reads without
  // error, the throw must come from that key. Even "5" in quotes is refused as a value.
  for (const char* text :
       {R"({"id":7})", R"({"name":false})", R"({"type":1})", R"({"value":"5"})"}) {
    EXPECT_THROW(DiscountRule::fromMap(JsonMap::parse(text)), FormatError) << text;
  }
}

// Unknown or absent type texts become a percentage instead of failing; the match with "fixed"
// ignores outer blanks and letter case but needs the whole word.
TEST(DiscountRules, TypeReaderOnlyKnowsFixed) {
  EXPECT_EQ(discountTypeFromName(std::nullopt), DiscountType::percentage);
  EXPECT_EQ(discountTypeFromName(" Fixed "), DiscountType::fixed);
  EXPECT_EQ(discountTypeFromName("fixed-amount"), DiscountType::percentage);
  EXPECT_EQ(discountTypeFromName("percentage"), DiscountType::percentage);
}

}  // namespace
}  // namespace velmorant
