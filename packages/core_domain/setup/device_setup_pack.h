#pragma once

#include "core_domain/errors.h"
#include "core_domain/identity/identity_enums.h"
#include "core_domain/json_map.h"
#include "core_domain/setup/onboarding_join_payload.h"
#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmorant {

// A setup file's text that is not JSON at all, in the system's words and
// never quoting the text: "This file is not a shop link file (not valid
// JSON at line 2)." The reader says "This file"; a caller that was given
// the text itself says "This text" with the same detail.
class SetupFileSyntaxError : public FormatError {
 public:
  SetupFileSyntaxError(const QString& subject, const QString& detail);
  // "not valid JSON at line 2".
  const QString& detail() const noexcept { return m_detail; }

 private:
  QString m_detail;
};

// A pack that lets a second terminal join an existing shop without a cloud
// link. The main terminal issues one for a branch and saves it as a setup file
// (toJson); the joining terminal reads a setup file or a setup code
// ("VELMORANT-SETUP:" and the same JSON as base64url), validates it and takes
// the shop's local ids from it. Every failure is a StateError whose message is
// shown to the user as it stands.
struct DeviceSetupPack {
  QString setupPackId{};
  QString shopName{};
  QString branchName{};
  QString localTenantId{};
  QString localStoreId{};
  QString localBranchId{};
  QString allowedDeviceRole{};  // "cashier" for every pack this system issues
  UtcDateTime issuedAt{};
  UtcDateTime expiresAt{};  // issuedAt plus 24 hours
  QString issuerDeviceId{};
  DeviceSetupMode setupMode = DeviceSetupMode::joinExistingShop;
  QString integrityChecksum{};  // 8 lower-case hex digits
  // The key names of the map the pack was read from, in that map's order
  // (empty for a pack built in code). Other keys are otherwise ignored, but a
  // private key name among them makes the pack unusable (validateNoSecrets).
  QStringList sourceKeys{};

  struct CreateArguments {
    QString shopName{};
    QString branchName{};
    QString localTenantId{};
    QString localStoreId{};
    QString localBranchId{};
    QString issuerDeviceId{};
  };

  // A new pack for a cashier to join the shop, issued now and expiring 24
  // hours later, with its integrity checksum.
  static DeviceSetupPack create(const CreateArguments& arguments);

  // The setup file's map: twelve texts in a fixed order, times in the
  // system's date-time form; "integrityChecksum" left out when asked.
  JsonMap toMap(bool includeChecksum = true) const;
  // The setup file: toMap() as compact JSON.
  QString toJson() const;

  // The longest shop or branch name a pack may carry, as the store
  // profile's name: 120 characters (UTF-16 code units).
  static constexpr qsizetype kNameLengthLimit = 120;
  // The longest id a pack may carry (the pack's own, the shop's tenant,
  // store and branch ids and the issuing device's): longer than any this
  // system makes, such as "local_branch_offline_first_1797507705027514" or
  // a pack id made by create.
  static constexpr qsizetype kIdLengthLimit = 128;

  // Readers; none of them validates the pack for joining. Text that is not
  // JSON fails with a SetupFileSyntaxError.
  static DeviceSetupPack fromMap(const JsonMap& map);
  static DeviceSetupPack fromJson(const QString& text);
  static DeviceSetupPack fromSetupCode(const QString& code);
  // Setup file JSON when the trimmed text begins with "{", else a setup code.
  static DeviceSetupPack fromJoinSource(const QString& text);
  // Whether the trimmed text begins as a setup code does ("VELMORANT-SETUP:",
  // in any letter case).
  static bool startsAsSetupCode(const QString& text);

  // The current UTC time is after expiresAt.
  bool isExpired() const;
  // Fails when a key name of the pack or of the map it was read from is a
  // private one (see the source); values are not searched.
  void validateNoSecrets() const;
  // The shop and branch names keep the store profile's rules, so a name a
  // join would store is shown on one line and at a bounded length: fails
  // when either is longer than kNameLengthLimit or holds a line break or
  // another control or format character (Unicode Cc, Cf, Zl, Zp, or a lone
  // surrogate). The message never quotes the name.
  void validateNames() const;
  // The ids a join would store and send with every record (setupPackId,
  // localTenantId, localStoreId, localBranchId, issuerDeviceId) are held
  // to one line and a bounded length the same way: fails when one is
  // longer than kIdLengthLimit or holds a line break or another control or
  // format character. A blank inside an id ("Main Branch") is kept. The
  // message never quotes the id.
  void validateIds() const;
  // Checks, in this order: the join mode, expiry, shop and branch names
  // (present, then validateNames), the local ids and issuer (present, then
  // validateIds), private keys, the integrity checksum.
  void validateForDeviceJoin() const;

  OnboardingJoinPayload toJoinPayload() const;

  // The checksum of a map: its entries sorted by key (UTF-16 code units),
  // written "key=value" (an absent value as empty text) and joined by "|",
  // hashed with integrityHash.
  static QString integrityChecksumOf(const JsonMap& map);
  // 32-bit FNV-1a over the text's UTF-16 code units, as 8 lower-case hex digits.
  static QString integrityHash(QStringView text);

  // Packs are equal when their twelve fields are; the source keys do not count.
  friend bool operator==(const DeviceSetupPack& a, const DeviceSetupPack& b);
};

}  // namespace velmorant
