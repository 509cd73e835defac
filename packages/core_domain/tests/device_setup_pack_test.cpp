/*
 * Checks the setup pack that lets a second device join an existing shop: making it, writing and
 * reading it as JSON or as a prefixed base64 code, and the checks run before a join. Most tests
 * start from one demo pack made under a fixed clock, change one thing in the pack, its map or its
 * text, and compare the exact failure message. Reading and join validation are separate steps, so
 * a pack can read well and still be refused afterwards. The checks stop at the first fault, so
 * several cases leave later faults in place to prove the order.
 */
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::FixedClock;
using testing::forEachCase;

// The pack's wording for expiry. The join payload reports the same state as "Setup code has
// expired. Generate a new code from the main device.", so the two messages cannot share one
// constant.
const QString kExpired = "Setup file has expired. Generate a new setup file from the main device.";
const QString kIntegrity =
    "Setup file integrity check failed. Generate a new setup file from the main device.";
const QString kPrivate = "Setup file contains private fields and cannot be used.";
// Expected when the text does not carry the full prefix, colon included. Once the prefix matches,
// every fault in what follows gives kCodeUnreadable instead.
const QString kCodeInvalid =
    "Setup code is not valid. Use a setup file, QR payload, or a code generated from the main "
    "device.";
const QString kCodeUnreadable =
    "Setup code could not be read. Generate a new code from the main device.";

// The message of the StateError that `action` fails with, or "" when it passes.
QString failureOf(const std::function<void()>& action) {
  try {
    // Only StateError is turned into text. An exception that is not a StateError leaves this
    // helper and fails the running test, so a wrong error type cannot pass for a matching message.
    action();
  } catch (const StateError& error) {
    return error.message();
  }
  // A null QString compares equal to "" in Qt, so callers can test for success with an empty
  // literal. A StateError with an empty message would look the same as success.
  return QString();
}

// Builds a code from any text, valid JSON or not, so tests can put broken payloads behind a
// correct prefix. The defaults are the URL alphabet without trailing "=" signs; other prefixes and
// base64 forms are passed in by the round-trip test.
QString setupCode(const QString& json, const QString& prefix = "VELMORANT-SETUP:",
                  QByteArray::Base64Options options = QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals) {
  return prefix + QString::fromLatin1(json.toUtf8().toBase64(options));
}

// Supplies the clock and demo data shared by the tests. GoogleTest builds a new fixture object for
// each test, so advancing the clock in one test does not carry over to the next.
class DeviceSetupPackTest : public ::testing::Test {
 protected:
  // DeviceSetupPack::create and isExpired take no time argument, yet both follow this clock: its
  // start becomes issuedAt, and advancing it expires a pack that already exists. It is a member so
  // that it lives as long as the test body.
  FixedClock clock{"2026-01-01T00:00:00.000Z"};

  // The fixed clock and these values together determine the pack id and the checksum 0f2f603e.
  // Changing any of them, or the start time above, means updating the literal id, checksum and
  // JSON text expected below.
  static DeviceSetupPack demoPack() {
    return DeviceSetupPack::create({.shopName = "Demo Gold",
                                    .branchName = "Main Branch",
                                    .localTenantId = "tenant_1",
                                    .localStoreId = "store_1",
                                    .localBranchId = "Main Branch",
                                    .issuerDeviceId = "device_1"});
  }
  static JsonMap demoMap() { return demoPack().toMap(); }
  // Reads an edited setup file and validates it for joining.
  static QString joinFailureOf(const JsonMap& map) {
    // Goes through text on purpose of coverage, so the message may come from the reader or from
    // the join checks. An empty result means that both steps passed.
    return failureOf([&] { DeviceSetupPack::fromJson(json::encode(map)).validateForDeviceJoin(); });
  }
};

// Pins the hash to known results, since packs written earlier can be verified only while the
// algorithm stays the same. The empty text returns the FNV-1a 32-bit starting value 811c9dc5
// unchanged.
TEST(IntegrityChecksum, IsFnv1aOverUtf16CodeUnits) {
  EXPECT_EQ(DeviceSetupPack::integrityHash(u"abc"), "1a47e90b");
  EXPECT_EQ(DeviceSetupPack::integrityHash(u""), "811c9dc5");
  EXPECT_EQ(DeviceSetupPack::integrityHash(u"\u00e9"),
            "6c0b6c44");  // one unit, not two UTF-8 bytes
  // The whole 16-bit unit goes in with one XOR: 811c9dc5 ^ 20ac = 811cbd69, and multiplying by the
  // FNV prime 01000193 leaves a93e2c4b in the low 32 bits. Hashing byte by byte would take two
  // multiplications for this character.
  EXPECT_EQ(DeviceSetupPack::integrityHash(u"\u20ac"), "a93e2c4b");
  // Sorted by key, absent values as empty text.
  JsonMap map = JsonMap::object();
  // "b" goes in before "a", so the expected text "a=|b=2" is reached only if the checksum sorts
  // the keys itself rather than using the map's order.
  map["b"] = "2";
  map["a"] = nullptr;
  EXPECT_EQ(DeviceSetupPack::integrityChecksumOf(map), DeviceSetupPack::integrityHash(u"a=|b=2"));
}

TEST_F(DeviceSetupPackTest, CreateGivesTheDocumentedPack) {
  const DeviceSetupPack pack = demoPack();
  // The id is "setup-", the branch id as a slug ("Main Branch" becomes "main-branch") and a part
  // taken from the time. localBranchId itself keeps its capitals and its blank.
  EXPECT_EQ(pack.setupPackId, "setup-main-branch-hefg8dts00");
  EXPECT_EQ(pack.integrityChecksum, "0f2f603e");
  EXPECT_EQ(pack.allowedDeviceRole, "cashier");
  EXPECT_EQ(pack.setupMode, DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(pack.expiresAt.toIsoString(), "2026-01-02T00:00:00.000Z");
  // Compares the whole text, so key order and the millisecond date format are fixed too. The keys
  // are not in alphabetical order here, unlike in the checksum's input.
  EXPECT_EQ(
      pack.toJson(),
      R"({"setupPackId":"setup-main-branch-hefg8dts00","shopName":"Demo Gold","branchName":"Main Branch",)"
      R"("localTenantId":"tenant_1","localStoreId":"store_1","localBranchId":"Main Branch",)"
      R"("allowedDeviceRole":"cashier","issuedAt":"2026-01-01T00:00:00.000Z",)"
      R"("expiresAt":"2026-01-02T00:00:00.000Z","issuerDeviceId":"device_1","setupMode":"joinExistingShop",)"
      R"("integrityChecksum":"0f2f603e"})");
  // The form without the checksum holds what the checksum is taken over; a checksum cannot include
  // its own value.
  EXPECT_FALSE(pack.toMap(false).contains("integrityChecksum"));

  // The payload carries the pack id, names, tenant, store and branch ids, role and expiry, but
  // neither the issuer nor the checksum. Whoever holds only a payload therefore cannot repeat the
  // integrity check.
  const auto payload = pack.toJoinPayload();
  EXPECT_EQ(payload, (OnboardingJoinPayload{"setup-main-branch-hefg8dts00", "Demo Gold",
                                            "Main Branch", "tenant_1", "store_1", "Main Branch",
                                            "cashier", pack.expiresAt}));
}

TEST_F(DeviceSetupPackTest, CreateTrimsItsInputsAndSlugsTheBranchId) {
  // The branch id "--!!  " is trimmed to "--!!" and stored so, but it has no letter or digit to
  // make a slug from. The id then uses the word "branch" in that place instead of leaving it
  // empty.
  const auto pack = DeviceSetupPack::create({.shopName = "  Demo Gold ",
                                             .branchName = " Main ",
                                             .localTenantId = " t ",
                                             .localStoreId = " s ",
                                             .localBranchId = "--!!  ",
                                             .issuerDeviceId = " d "});
  EXPECT_TRUE(pack.setupPackId.startsWith("setup-branch-")) << pack.setupPackId.toStdString();
  EXPECT_EQ(pack.shopName, "Demo Gold");
  EXPECT_EQ(pack.localBranchId, "--!!");
  EXPECT_EQ(pack.issuerDeviceId, "d");
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }), "");
  // A run of other characters becomes one dash, and the ends get none: "  North / East--2 " gives
  // "north-east-2", where the three characters " / " and the two dashes each shrink to a single
  // dash.
  EXPECT_EQ(DeviceSetupPack::create({.shopName = "Shop",
                                     .branchName = "B",
                                     .localTenantId = "t",
                                     .localStoreId = "s",
                                     .localBranchId = "  North / East--2 ",
                                     .issuerDeviceId = "d"})
                .setupPackId,
            "setup-north-east-2-hefg8dts00");
}

// The advances add up: 86400 seconds (24 x 3600) reach expiresAt exactly, and one microsecond more
// passes it. The comparison is strict, so the pack is still valid at the instant of expiry itself.
TEST_F(DeviceSetupPackTest, ValidForTwentyFourHoursThenExpired) {
  const DeviceSetupPack pack = demoPack();
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }), "");
  clock.advanceSeconds(86400);  // exactly at expiry: not yet after it
  EXPECT_FALSE(pack.isExpired());
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }), "");
  clock.advanceMicroseconds(1);
  EXPECT_TRUE(pack.isExpired());
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }), kExpired);
}

TEST_F(DeviceSetupPackTest, SetupFileAndSetupCodeRoundTrip) {
  const DeviceSetupPack pack = demoPack();
  const QString json = pack.toJson();
  // One entry point takes both forms, so it has to tell JSON from a code even with blanks around
  // the text. The prefix matches in any letter case, blanks may follow it, and both base64
  // alphabets are read, with or without padding.
  forEachCase<QString>(
      {
          json,
          "  \n" + json + "\n",
          setupCode(json),
          setupCode(json, "velmorant-setup:  "),
          setupCode(json, "VELMORANT-SETUP:", QByteArray::Base64UrlEncoding),  // with padding
          setupCode(json, "Velmorant-Setup:", QByteArray::Base64Encoding),     // standard alphabet
          "  " + setupCode(json) + "  ",
      },
      [&](const QString& source) {
        const DeviceSetupPack read = DeviceSetupPack::fromJoinSource(source);
        EXPECT_EQ(read, pack);
        EXPECT_EQ(read.integrityChecksum, "0f2f603e");
        EXPECT_EQ(failureOf([&] { read.validateForDeviceJoin(); }), "");
      });
}

// Each case changes one entry and leaves the old checksum, except for the two that alter the
// checksum itself. The clock stays at the issue time, so even the earlier expiry is still ahead
// and the failure comes from integrity, not from age.
TEST_F(DeviceSetupPackTest, EditedFieldsFailTheIntegrityCheck) {
  struct Case {
    const char* key;
    JsonMap value;
  };
  forEachCase<Case>(
      {
          {"shopName", "Demo gold"},  // the case of one letter
          {"branchName", "Main branch"},
          {"localTenantId", "tenant_2"},
          {"localStoreId", "store_2"},
          {"localBranchId", "Other Branch"},
          {"setupPackId", "setup-main-branch-hefg8dts01"},
          {"issuerDeviceId", "device_2"},
          {"allowedDeviceRole", "manager"},
          {"issuedAt", "2026-01-01T00:00:01.000Z"},
          {"expiresAt", "2026-01-02T00:00:00.001Z"},
          {"expiresAt", "2026-01-02T00:00:00+01:00"},  // another instant
          {"integrityChecksum", "0f2f603f"},
          {"integrityChecksum", "0F2F603E"},
      },
      [&](const Case& c) {
        JsonMap map = demoMap();
        map[c.key] = c.value;
        EXPECT_EQ(joinFailureOf(map), kIntegrity) << c.key;
      });
}

TEST_F(DeviceSetupPackTest, JoinModeWrittenAsASynonymFailsItsOwnChecksum) {
  // A file written with the mode "join" and a checksum over that text reads as
  // joinExistingShop, but the checksum is taken again over the mode's name.
  JsonMap map = demoMap();
  // The old checksum is removed first so that the new one covers the same keys as toMap(false).
  map.erase("integrityChecksum");
  map["setupMode"] = "join";
  map["integrityChecksum"] = DeviceSetupPack::integrityChecksumOf(map).toStdString();
  EXPECT_EQ(DeviceSetupPack::fromMap(map).setupMode, DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(joinFailureOf(map), kIntegrity);
}

TEST_F(DeviceSetupPackTest, HarmlessChangesKeepTheFileValid) {
  using Edit = std::function<void(JsonMap&)>;
  // These edits pass because the checksum is taken over the values as read, not over the file's
  // text. Texts are trimmed, 03:00 at +03:00 is the same instant as 00:00Z, and an unknown key
  // such as "note" is left out. Removing the role works only because the demo role equals the
  // default, "cashier".
  forEachCase<Edit>({
                        [](JsonMap& m) { m["shopName"] = "  Demo Gold\t"; },
                        [](JsonMap& m) { m["localBranchId"] = " Main Branch "; },
                        [](JsonMap& m) { m["issuedAt"] = "2026-01-01T00:00:00Z"; },
                        [](JsonMap& m) { m["expiresAt"] = "2026-01-02T03:00:00+03:00"; },
                        [](JsonMap& m) { m["expiresAt"] = "2026-01-02T00:00:00.000000Z"; },
                        [](JsonMap& m) { m["setupMode"] = " join_existing_shop "; },
                        [](JsonMap& m) { m.erase("allowedDeviceRole"); },  // reads as "cashier"
                        [](JsonMap& m) { m["note"] = "printed at the counter"; },
                        [](JsonMap& m) {
                          // Puts the same entries back in the opposite order. The file stays valid
                          // because the checksum sorts by key, as the first test shows.
                          JsonMap reversed = JsonMap::object();
                          for (auto it = m.rbegin(); it != m.rend(); ++it)
                            reversed[it.key()] = it.value();
                          m = reversed;
                        },
                    },
                    [&](const Edit& edit) {
                      JsonMap map = demoMap();
                      edit(map);
                      EXPECT_EQ(joinFailureOf(map), "") << map.dump();
                    });

  JsonMap withoutRole = demoMap();
  withoutRole.erase("allowedDeviceRole");
  EXPECT_EQ(DeviceSetupPack::fromMap(withoutRole).allowedDeviceRole, "cashier");
}

TEST_F(DeviceSetupPackTest, ReadersReportMissingAndInvalidEntries) {
  struct Case {
    const char* key;
    // A separate marker is needed for removal because null is a value under test: a key that is
    // present with null and a key that is absent must both be reported as missing.
    JsonMap value;  // a discarded value removes the key
    QString message;
  };
  forEachCase<Case>(
      {
          {"setupPackId", JsonMap(JsonMap::value_t::discarded),
           "Setup file is missing setupPackId."},
          {"shopName", "   ", "Setup file is missing shopName."},
          {"branchName", nullptr, "Setup file is missing branchName."},
          {"localTenantId", "", "Setup file is missing localTenantId."},
          {"localStoreId", JsonMap(JsonMap::value_t::discarded),
           "Setup file is missing localStoreId."},
          {"localBranchId", "\t", "Setup file is missing localBranchId."},
          {"issuerDeviceId", nullptr, "Setup file is missing issuerDeviceId."},
          {"integrityChecksum", JsonMap(JsonMap::value_t::discarded),
           "Setup file is missing integrityChecksum."},
          {"issuedAt", "yesterday", "Setup file has an invalid issuedAt value."},
          {"issuedAt", 1767225600000, "Setup file has an invalid issuedAt value."},
          {"expiresAt", JsonMap(JsonMap::value_t::discarded),
           "Setup file has an invalid expiresAt value."},
      },
      [&](const Case& c) {
        JsonMap map = demoMap();
        if (c.value.is_discarded()) {
          map.erase(c.key);
        } else {
          map[c.key] = c.value;
        }
        // The same map is read in two ways. Read directly, the message names the entry at fault;
        // wrapped in a code, the reader's message is replaced by the general one, so the entry's
        // name is lost there.
        EXPECT_EQ(failureOf([&] { DeviceSetupPack::fromJson(json::encode(map)); }), c.message);
        // Through a setup code every reading failure has one message.
        EXPECT_EQ(failureOf([&] { DeviceSetupPack::fromJoinSource(setupCode(json::encode(map))); }),
                  kCodeUnreadable);
      });

  JsonMap mistyped = demoMap();
  // The type matters by field: a number for shopName is a FormatError, while a number for
  // issuedAt, in the table above, gives the setup file's own message about an invalid value.
  mistyped["shopName"] = 42;  // a reader error, not one of the setup file's messages
  EXPECT_THROW(DeviceSetupPack::fromMap(mistyped), FormatError);
  // This is well-formed JSON, so it gets past the parser and is refused for not being an object.
  // Broken JSON raises FormatError instead.
  EXPECT_EQ(failureOf([] { DeviceSetupPack::fromJson("[1,2]"); }),
            "Setup file is not a valid device setup pack.");
  EXPECT_THROW(DeviceSetupPack::fromJson("{not json"), FormatError);
  EXPECT_THROW(DeviceSetupPack::fromJoinSource("  {not json"), FormatError);
  // A number beyond the double range is unreadable text too, not the decoder's own error.
  EXPECT_THROW(DeviceSetupPack::fromJson(R"({"packVersion": 1e400})"), FormatError);
  EXPECT_THROW(DeviceSetupPack::fromJoinSource(R"(  {"packVersion": -1e400})"), FormatError);
}

// The cases fall into two stages. Without the complete prefix the text is no code at all; with it,
// an empty payload, bad base64, bytes that are not UTF-8, broken JSON and JSON that is not an
// object all end in the same unreadable message.
TEST_F(DeviceSetupPackTest, SetupCodesNeedThePrefixAndReadablePayload) {
  struct Case {
    QString code;
    QString message;
  };
  const QString json = demoPack().toJson();
  forEachCase<Case>(
      {
          {QString::fromLatin1(json.toUtf8().toBase64(QByteArray::Base64UrlEncoding)),
           kCodeInvalid},
          {"", kCodeInvalid},
          {"VELMORANT-SETUP", kCodeInvalid},
          {"VELMORANT-SETUP:", kCodeUnreadable},
          {"VELMORANT-SETUP:!!not base64!!", kCodeUnreadable},
          {"VELMORANT-SETUP:" + json, kCodeUnreadable},
          {setupCode(json).chopped(1), kCodeUnreadable},  // a truncated payload
          {setupCode(json) + "===", kCodeUnreadable},
          {setupCode("[1]"), kCodeUnreadable},
          {setupCode("{\"a\":"), kCodeUnreadable},
          {setupCode("{\"a\":1e400}"), kCodeUnreadable},
          {"VELMORANT-SETUP:" + QString::fromLatin1(QByteArray("{\"a\":\"\xff\"}").toBase64()),
           kCodeUnreadable},
      },
      [](const Case& c) {
        EXPECT_EQ(failureOf([&] { DeviceSetupPack::fromSetupCode(c.code); }), c.message)
            << c.code.toStdString();
      });
}

// The edits are made on the finished pack and its checksum is not renewed. Changing the mode, a
// name or an id therefore also breaks the checksum, and getting the more specific message shows
// that those checks come before the integrity check.
TEST_F(DeviceSetupPackTest, JoinChecksRunInTheirOrder) {
  struct Case {
    std::function<void(DeviceSetupPack&)> edit;
    QString message;
  };
  forEachCase<Case>(
      {
          {[](DeviceSetupPack& p) { p.setupMode = DeviceSetupMode::restoreBackup; },
           "Setup file is not for joining an existing shop."},
          {[](DeviceSetupPack& p) { p.shopName = " "; },
           "Setup file is missing shop or branch details."},
          {[](DeviceSetupPack& p) { p.branchName = ""; },
           "Setup file is missing shop or branch details."},
          {[](DeviceSetupPack& p) { p.localStoreId = " "; },
           "Setup file is missing shop identity details."},
          {[](DeviceSetupPack& p) { p.issuerDeviceId = ""; },
           "Setup file is missing shop identity details."},
          {[](DeviceSetupPack& p) { p.sourceKeys.append("ownerPin"); }, kPrivate},
      },
      [&](const Case& c) {
        DeviceSetupPack pack = demoPack();
        c.edit(pack);
        EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }), c.message);
      });

  // Expiry comes before the shop details for a pack, after them for a payload.
  DeviceSetupPack pack = demoPack();
  pack.shopName = "";
  // The payload is taken after the name is emptied, so it has the same gap as the pack. One second
  // past the 86400 of validity, both have two faults, and each reports the one its own order
  // reaches first.
  OnboardingJoinPayload payload = pack.toJoinPayload();
  clock.advanceSeconds(86401);
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }), kExpired);
  EXPECT_EQ(failureOf([&] { payload.validateForDeviceJoin(); }),
            "Setup code is missing shop or branch details.");
  // The pack now has a wrong mode, a passed expiry and an empty name. The mode's message wins,
  // which puts that check ahead of expiry.
  pack.setupMode = DeviceSetupMode::createNewShop;
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }),
            "Setup file is not for joining an existing shop.");
}

// A shop or branch name keeps the store profile's rules: at most 120
// characters, on one line, nothing invisible in it; the refusal never
// quotes the name. It is checked with the names, before the ids.
TEST_F(DeviceSetupPackTest, ANameBreakingTheProfilesRulesIsRefusedWithoutQuotingIt) {
  const QString tooLong = "Setup file has a shop name longer than 120 characters.";
  const QString unseen =
      "Setup file has a line break or an invisible control character in its shop name.";
  struct Case {
    const char* name;
    QString shopName;
    QString message;  // empty: accepted
  };
  // The ring emoji lies outside the 16-bit range and is stored as a surrogate pair, which is
  // accepted, while half of such a pair on its own is refused. Setting the name on the pack skips
  // the reader's trimming, so the text is checked exactly as given.
  forEachCase<Case>(
      {
          {"120 characters", QString(120, u'G'), {}},
          {"letters of any script", QStringLiteral("Caf\u00e9 \u014a \u91d1 \U0001F48D Gold"), {}},
          {"121 characters", QString(121, u'G'), tooLong},
          {"100,000 characters", QString(100'000, u'G'), tooLong},
          {"a line break", "Kofi\nGold", unseen},
          {"a carriage return", "Kofi\rGold", unseen},
          {"a tab", "Kofi\tGold", unseen},
          {"a next-line character", QStringLiteral("Kofi\u0085Gold"), unseen},
          {"a line separator", QStringLiteral("Kofi\u2028Gold"), unseen},
          {"a paragraph separator", QStringLiteral("Kofi\u2029Gold"), unseen},
          {"a right-to-left override", QStringLiteral("Kofi\u202eGold"), unseen},
          {"a zero-width space", QStringLiteral("Kofi\u200bGold"), unseen},
          {"a lone surrogate", QStringLiteral("Kofi") + QChar(0xD800) + QStringLiteral("Gold"),
           unseen},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        DeviceSetupPack pack = demoPack();
        pack.shopName = c.shopName;
        EXPECT_EQ(failureOf([&] { pack.validateNames(); }), c.message);
        // Gives even an accepted name a later fault to run into. If the name passes, the message
        // about identity details appears; if not, the name's own message must still come first.
        pack.localStoreId = "";  // the ids are checked after the names
        EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }),
                  c.message.isEmpty() ? QString("Setup file is missing shop identity details.")
                                      : c.message);
      });
  DeviceSetupPack branch = demoPack();
  branch.branchName = QString(121, u'B');
  EXPECT_EQ(failureOf([&] { branch.validateForDeviceJoin(); }),
            "Setup file has a branch name longer than 120 characters.");
  branch.branchName = "Main\nBranch";
  EXPECT_EQ(failureOf([&] { branch.validateForDeviceJoin(); }),
            "Setup file has a line break or an invisible control character in its branch name.");
  // A pack made with such a name reads back as made: the rule is the join's.
  const DeviceSetupPack made = DeviceSetupPack::create({.shopName = QString(200, u'K'),
                                                        .branchName = "Main Branch",
                                                        .localTenantId = "tenant_1",
                                                        .localStoreId = "store_1",
                                                        .localBranchId = "main",
                                                        .issuerDeviceId = "device_1"});
  // Neither create nor reading applies the 120-character limit, so the 200 characters survive the
  // round trip. Only validation for a join would refuse this name.
  EXPECT_EQ(DeviceSetupPack::fromJoinSource(made.toJson()).shopName.size(), 200);
}

// Every id a pack carries is held to one line of at most 128 characters,
// longer than any this system makes: a link file whose id would be stored
// with every record is refused, naming the id and never quoting it. A blank
// inside an id is kept.
TEST_F(DeviceSetupPackTest, AnIdLongerThanAnyMadeOrNotOnOneLineIsRefusedWithoutQuotingIt) {
  struct Id {
    const char* key;
    QString words;
  };
  const Id ids[] = {{"setupPackId", "setup file id"},
                    {"localTenantId", "shop id"},
                    {"localStoreId", "store id"},
                    {"localBranchId", "branch id"},
                    {"issuerDeviceId", "device id"}};
  enum class Fault { none, tooLong, unseen };
  struct Case {
    const char* name;
    QString id;
    Fault fault;
  };
  // The limit counts characters, not encoded bytes: 127 letters and one accented letter make 128
  // characters but 129 bytes in UTF-8, and that id is accepted.
  const std::vector<Case> cases = {
      {"one the program makes", "local_branch_offline_first_1797507705027514", Fault::none},
      {"a generated device id", "local_device_mfh1k2x9c_1b3k7q", Fault::none},
      {"a blank inside", "Main Branch", Fault::none},
      {"exactly 128 characters", QString(127, u'i') + QStringLiteral("\u00e9"), Fault::none},
      {"129 characters", QString(129, u'i'), Fault::tooLong},
      {"100,000 characters", QString(100'000, u'i'), Fault::tooLong},
      {"a tab", "xqz\t1", Fault::unseen},
      {"a line break", "xqz\n1", Fault::unseen},
      {"a line separator", QStringLiteral("xqz\u20281"), Fault::unseen},
      {"a left-to-right mark", QStringLiteral("xqz\u200e1"), Fault::unseen},
      {"a zero-width space", QStringLiteral("xqz\u200b1"), Fault::unseen},
  };
  for (const Id& id : ids) {
    forEachCase<Case>(cases, [&](const Case& c) {
      SCOPED_TRACE(std::string(id.key) + ": " + c.name);
      JsonMap map = demoMap();
      map[id.key] = json::text(c.id);
      // The checksum is renewed after the id is changed. Without this, the ids that should be
      // accepted would fail the integrity check and never give the empty message.
      map.erase("integrityChecksum");
      map["integrityChecksum"] = json::text(DeviceSetupPack::integrityChecksumOf(map));
      const QString text = json::encode(map);
      QString expected;
      if (c.fault == Fault::tooLong) {
        expected = "Setup file has a " + id.words + " longer than 128 characters.";
      } else if (c.fault == Fault::unseen) {
        expected = "Setup file has a line break or an invisible control character in its " +
                   id.words + ".";
      }
      // A setup file and a setup code alike.
      for (const QString& given : {text, setupCode(text)}) {
        // Reading must succeed even for a refused id, since no failure is expected on this line;
        // the limits apply only in the validation calls that follow.
        const DeviceSetupPack pack = DeviceSetupPack::fromJoinSource(given);
        EXPECT_EQ(failureOf([&] { pack.validateIds(); }), expected);
        const QString message = failureOf([&] { pack.validateForDeviceJoin(); });
        EXPECT_EQ(message, expected);
        // Each refused id begins with three letters no message holds.
        if (!expected.isEmpty()) {
          EXPECT_FALSE(message.contains(c.id.left(3))) << message.toStdString();
        }
      }
    });
  }

  // The ids are checked after the names and before the checksum.
  DeviceSetupPack pack = demoPack();
  // The checksum no longer matches after this edit, yet the id's message is the one reported.
  // Adding a bad branch name next then moves the report to the name, which fixes the order as
  // names, ids, checksum.
  pack.localBranchId = QString(129, u'b');
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }),
            "Setup file has a branch id longer than 128 characters.");
  pack.branchName = "Main\nBranch";
  EXPECT_EQ(failureOf([&] { pack.validateForDeviceJoin(); }),
            "Setup file has a line break or an invisible control character in its branch name.");
}

// A pack made for a branch id of the longest length keeps its own id
// within the limit too: the branch's part of it is cut, the time kept.
TEST_F(DeviceSetupPackTest, APackMadeForTheLongestBranchIdJoins) {
  // "setup-" takes 6 characters and "-hefg8dts00" takes 11, which leaves at most 111 of 128 for
  // the branch. The third id becomes 110 letters, a dash and "c", 112 in all. Cutting that at 111
  // would end on the dash and double it before the time, so the trailing dash has to go as well.
  forEachCase<QString>(
      {QString(128, u'b'), QString(100, u'b') + QStringLiteral("-") + QString(27, u'c'),
       QString(110, u'b') + QStringLiteral(" / c")},
      [&](const QString& branchId) {
        SCOPED_TRACE(branchId.toStdString());
        const DeviceSetupPack pack = DeviceSetupPack::create({.shopName = "Demo Gold",
                                                              .branchName = "Main Branch",
                                                              .localTenantId = "tenant_1",
                                                              .localStoreId = "store_1",
                                                              .localBranchId = branchId,
                                                              .issuerDeviceId = "device_1"});
        EXPECT_LE(pack.setupPackId.size(), DeviceSetupPack::kIdLengthLimit);
        EXPECT_TRUE(pack.setupPackId.startsWith("setup-bbbb")) << pack.setupPackId.toStdString();
        EXPECT_TRUE(pack.setupPackId.endsWith("b-hefg8dts00") ||
                    pack.setupPackId.endsWith("c-hefg8dts00"))
            << pack.setupPackId.toStdString();
        EXPECT_FALSE(pack.setupPackId.contains("--"));
        // The shortened pack id must also survive the full path of writing, reading and join
        // checks, so the cut has to happen before the checksum is taken.
        EXPECT_EQ(failureOf([&] {
                    DeviceSetupPack::fromJoinSource(pack.toJson()).validateForDeviceJoin();
                  }),
                  "");
      });
}

// Text that is not JSON is refused in the system's words, with the line
// where reading stopped (counted in the text as given), never quoting it.
TEST_F(DeviceSetupPackTest, TextThatIsNoJsonIsRefusedInPlainWordsWithItsLine) {
  // Catches the syntax error by its own type, to check that the general plain-text function
  // returns the same words as the error itself. Nothing thrown gives an empty text, which matches
  // none of the expected messages.
  const auto syntaxFailureOf = [](const std::function<void()>& read) -> QString {
    try {
      read();
    } catch (const SetupFileSyntaxError& error) {
      EXPECT_EQ(errorPlainText(error), error.message());
      return error.message();
    }
    return QString();
  };
  struct Case {
    QString text;
    QString message;
  };
  forEachCase<Case>(
      {
          {"{not json", "This file is not a shop link file (not valid JSON at line 1)."},
          {"{\n  \"shopName\": <b>Kofi</b>\n}",
           "This file is not a shop link file (not valid JSON at line 2)."},
          {"\n\n  {\"shopName\": \"Kofi\",\n\"a\": }",
           "This file is not a shop link file (not valid JSON at line 4)."},
          // Cut short: reading stops where the text does.
          {"{\"shopName\": \"Kofi\",\n\n",
           "This file is not a shop link file (not valid JSON at line 1)."},
          {R"({"packVersion": 1e400})",
           "This file is not a shop link file (a number in it is out of range)."},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.text.toStdString());
        const QString message = syntaxFailureOf([&] { DeviceSetupPack::fromJoinSource(c.text); });
        EXPECT_EQ(message, c.message);
        // "json.exception" is part of the JSON library's own error text, so finding it would mean
        // that the library's message had leaked to the user.
        EXPECT_FALSE(message.contains("json.exception"));
        EXPECT_FALSE(message.contains("Kofi"));
      });
  EXPECT_EQ(syntaxFailureOf([] { DeviceSetupPack::fromJson("{\n\"a\":1,\n,}"); }),
            "This file is not a shop link file (not valid JSON at line 3).");
  // The first argument is the subject of the sentence, so the same error can speak of pasted text
  // rather than a file. The second goes in brackets and can also be read alone through detail().
  const SetupFileSyntaxError asText(QStringLiteral("This text"),
                                    QStringLiteral("not valid JSON at line 2"));
  EXPECT_EQ(asText.message(), "This text is not a shop link file (not valid JSON at line 2).");
  EXPECT_EQ(asText.detail(), "not valid JSON at line 2");
}

// Each case has one fault, or none, in a copy of the demo payload. Blank and empty texts count as
// missing alike, and the wording speaks of a setup code where the pack's messages speak of a setup
// file.
TEST_F(DeviceSetupPackTest, JoinPayloadChecksRunInTheirOrder) {
  struct Case {
    std::function<void(OnboardingJoinPayload&)> edit;
    QString message;
  };
  forEachCase<Case>(
      {
          {[](OnboardingJoinPayload&) {}, ""},
          {[](OnboardingJoinPayload& p) { p.setupPackId = " "; },
           "Setup code is required to join an existing shop."},
          {[](OnboardingJoinPayload& p) { p.branchName = ""; },
           "Setup code is missing shop or branch details."},
          {[](OnboardingJoinPayload& p) { p.localTenantId = ""; },
           "Setup code is missing shop identity details."},
          {[](OnboardingJoinPayload& p) { p.localBranchId = " "; },
           "Setup code is missing shop identity details."},
          {[](OnboardingJoinPayload& p) { p.deviceRole = ""; }, ""},  // the role is not checked
          {[](OnboardingJoinPayload& p) { p.expiresAt = p.expiresAt.addSeconds(-86401); },
           "Setup code has expired. Generate a new code from the main device."},
      },
      [&](const Case& c) {
        OnboardingJoinPayload payload = demoPack().toJoinPayload();
        c.edit(payload);
        EXPECT_EQ(failureOf([&] { payload.validateForDeviceJoin(); }), c.message);
      });
}

TEST_F(DeviceSetupPackTest, OnlyPrivateKeyNamesAreRefused) {
  // Values are not searched: shop, branch and pack ids may contain any word.
  const auto pinewood = DeviceSetupPack::create({.shopName = "Pinewood Secret Password Jewellers",
                                                 .branchName = "Shopping Plaza",
                                                 .localTenantId = "tenant_1",
                                                 .localStoreId = "store_1",
                                                 .localBranchId = "PIN branch",
                                                 .issuerDeviceId = "device_1"});
  EXPECT_TRUE(pinewood.setupPackId.startsWith("setup-pin-branch-"));
  EXPECT_EQ(failureOf([&] {
              DeviceSetupPack::fromJoinSource(pinewood.toJson()).validateForDeviceJoin();
            }),
            "");

  struct Case {
    const char* key;
    bool refused;
  };
  // The table shows whole words being matched within a key, not mere runs of letters. A capital, a
  // digit, a dash or an underscore ends a word, so "ownerPin", "pin2" and "managerPINCode" are
  // refused, while "spinner", "pinned" and "secretary" pass.
  forEachCase<Case>(
      {
          {"ownerPin", true},
          {"pin_hash", true},
          {"PIN", true},
          {"pin", true},
          {"managerPINCode", true},
          {"pin2", true},
          {"password", true},
          {"Password", true},
          {"accessToken", true},
          {"access_token", true},
          {"refresh-token", true},
          {"authHeader", true},
          {"Authorization", true},
          {"databaseUrl", true},
          {"db_url", true},
          {"secret", true},
          {"private_metadata", true},
          {"pinned", false},
          {"spinner", false},
          {"shopping", false},
          {"pinewoodBranch", false},
          {"opinion", false},
          {"note", false},
          {"secretary", false},
      },
      [&](const Case& c) {
        JsonMap map = demoMap();
        // The value is neutral, so only the key can cause a refusal. An added key does not enter
        // the checksum, so an accepted one leaves the file fully valid.
        map[c.key] = "harmless";
        EXPECT_EQ(joinFailureOf(map), c.refused ? kPrivate : "") << c.key;
      });

  JsonMap valueOnly = demoMap();
  valueOnly["note"] = "pin 1234, password hunter2";
  EXPECT_EQ(joinFailureOf(valueOnly), "");
}

}  // namespace
}  // namespace velmorant
