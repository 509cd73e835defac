/*
 * Turns the identity enums into their stored names and reads them back, and gives the provisioning
 * status its label. The name overloads write one fixed spelling for each value. Reading goes two
 * ways: the terminal status must match its name exactly, while the other four enums pass through
 * readLeniently with their own synonym table and fallback. A new enum value therefore needs a case
 * in name and an entry in its reader, or it is written but read back as something else.
 */
#include "core_domain/identity/identity_enums.h"

#include "core_domain/identity/user_facing_status_labels.h"
#include "core_domain/text_utils.h"

#include <initializer_list>
#include <utility>

namespace velmorant {

namespace {

// The words are UTF-16 literals, so they can be compared with a QString through a view, without a
// conversion.
template <typename Enum>
using Synonyms = std::initializer_list<std::pair<const char16_t*, Enum>>;

// Searches the table from the top and returns the first match, so a word listed twice would give
// its earlier value. Absent, empty and unknown texts all end at the fallback, and the caller
// cannot tell them apart.
template <typename Enum>
Enum readLeniently(const std::optional<QString>& text, Synonyms<Enum> synonyms, Enum fallback) {
  // Table words must be in the normalized form, lower-case letters and digits only:
  // "Pending-Cloud-Link" arrives here as "pendingcloudlink", and an entry with a hyphen or a
  // capital would never match.
  const QString word = normalizeEnumWord(text.value_or(QString()));
  for (const auto& [synonym, value] : synonyms) {
    if (word == QStringView(synonym)) return value;
  }
  return fallback;
}

}  // namespace

// These names are also what terminalRegistrationStatusFromExactName compares with, so changing a
// spelling makes texts stored under the old one unreadable.
QString name(TerminalRegistrationStatus value) {
  switch (value) {
    case TerminalRegistrationStatus::localOnly:
      return QStringLiteral("localOnly");
    case TerminalRegistrationStatus::pendingRegistration:
      return QStringLiteral("pendingRegistration");
    case TerminalRegistrationStatus::registered:
      return QStringLiteral("registered");
  }
  // Reached only by a number cast to the enum that matches no enumerator; it gives a null text.
  // With no default label above, a compiler can still warn about a missing case.
  return {};
}

// A name does not tell its enum: "localOnly" also belongs to the terminal and mapping statuses, so
// the reader must be chosen by the field the text came from.
QString name(CloudProvisioningStatus value) {
  switch (value) {
    case CloudProvisioningStatus::localOnly:
      return QStringLiteral("localOnly");
    case CloudProvisioningStatus::pending:
      return QStringLiteral("pending");
    case CloudProvisioningStatus::syncing:
      return QStringLiteral("syncing");
    case CloudProvisioningStatus::linked:
      return QStringLiteral("linked");
    case CloudProvisioningStatus::failed:
      return QStringLiteral("failed");
  }
  return {};
}

// Each name, once lower-cased, is a word in deviceRegistrationStateFromName's table, except
// "firstDeviceOffline", which comes back through the fallback.
QString name(DeviceRegistrationState value) {
  switch (value) {
    case DeviceRegistrationState::firstDeviceOffline:
      return QStringLiteral("firstDeviceOffline");
    case DeviceRegistrationState::pendingCloudLink:
      return QStringLiteral("pendingCloudLink");
    case DeviceRegistrationState::cloudLinked:
      return QStringLiteral("cloudLinked");
    case DeviceRegistrationState::joinPending:
      return QStringLiteral("joinPending");
    case DeviceRegistrationState::joinLinked:
      return QStringLiteral("joinLinked");
    case DeviceRegistrationState::disabled:
      return QStringLiteral("disabled");
  }
  return {};
}

QString name(DeviceSetupMode value) {
  switch (value) {
    case DeviceSetupMode::createNewShop:
      return QStringLiteral("createNewShop");
    case DeviceSetupMode::joinExistingShop:
      return QStringLiteral("joinExistingShop");
    case DeviceSetupMode::recoverExistingShop:
      return QStringLiteral("recoverExistingShop");
    case DeviceSetupMode::restoreBackup:
      return QStringLiteral("restoreBackup");
    case DeviceSetupMode::importSetupPack:
      return QStringLiteral("importSetupPack");
  }
  return {};
}

QString name(LocalCloudMappingStatus value) {
  switch (value) {
    case LocalCloudMappingStatus::localOnly:
      return QStringLiteral("localOnly");
    case LocalCloudMappingStatus::pendingCloudLink:
      return QStringLiteral("pendingCloudLink");
    case LocalCloudMappingStatus::cloudLinked:
      return QStringLiteral("cloudLinked");
    case LocalCloudMappingStatus::linkFailed:
      return QStringLiteral("linkFailed");
  }
  return {};
}

// Compares with name() of each listed value, so case and blanks count: "Registered" gives nothing.
// The list is written out by hand, and a value left out of it could not be read back.
std::optional<TerminalRegistrationStatus> terminalRegistrationStatusFromExactName(
    const QString& text) {
  for (auto value :
       {TerminalRegistrationStatus::localOnly, TerminalRegistrationStatus::pendingRegistration,
        TerminalRegistrationStatus::registered}) {
    if (name(value) == text) return value;
  }
  return std::nullopt;
}

// Words match whole, never by their beginning, which is why "pendingcloud" needs an entry beside
// "pending". "localonly" has none, as the fallback already gives that value.
CloudProvisioningStatus cloudProvisioningStatusFromName(const std::optional<QString>& text) {
  using S = CloudProvisioningStatus;
  return readLeniently<S>(text,
                          {{u"pending", S::pending},
                           {u"pendingcloud", S::pending},
                           {u"pendingprovisioning", S::pending},
                           {u"syncing", S::syncing},
                           {u"provisioning", S::syncing},
                           {u"linked", S::linked},
                           {u"synced", S::linked},
                           {u"provisioned", S::linked},
                           {u"failed", S::failed},
                           {u"error", S::failed}},
                          S::localOnly);
}

// Synonyms are read but not written: "revoked" becomes disabled, and name() then stores it as
// "disabled".
DeviceRegistrationState deviceRegistrationStateFromName(const std::optional<QString>& text) {
  using S = DeviceRegistrationState;
  return readLeniently<S>(text,
                          {{u"pendingcloudlink", S::pendingCloudLink},
                           {u"pending", S::pendingCloudLink},
                           {u"cloudlinked", S::cloudLinked},
                           {u"linked", S::cloudLinked},
                           {u"joinpending", S::joinPending},
                           {u"waitingtojoin", S::joinPending},
                           {u"joinlinked", S::joinLinked},
                           {u"devicelinked", S::joinLinked},
                           {u"disabled", S::disabled},
                           {u"revoked", S::disabled}},
                          S::firstDeviceOffline);
}

// A misspelt mode reads as createNewShop, just like a missing one, so a caller that must notice a
// bad text has to check it beforehand.
DeviceSetupMode deviceSetupModeFromName(const std::optional<QString>& text) {
  using M = DeviceSetupMode;
  return readLeniently<M>(text,
                          {{u"joinexistingshop", M::joinExistingShop},
                           {u"join", M::joinExistingShop},
                           {u"joinshop", M::joinExistingShop},
                           {u"recoverexistingshop", M::recoverExistingShop},
                           {u"recover", M::recoverExistingShop},
                           {u"cloudrecovery", M::recoverExistingShop},
                           {u"restorebackup", M::restoreBackup},
                           {u"restore", M::restoreBackup},
                           {u"importsetuppack", M::importSetupPack},
                           {u"setuppack", M::importSetupPack},
                           {u"importpack", M::importSetupPack}},
                          M::createNewShop);
}

// Shares words such as "pending", "linked" and "synced" with the provisioning reader, but maps
// them to this enum's own values: "synced" gives cloudLinked here and linked there.
LocalCloudMappingStatus localCloudMappingStatusFromName(const std::optional<QString>& text) {
  using S = LocalCloudMappingStatus;
  return readLeniently<S>(text,
                          {{u"pendingcloudlink", S::pendingCloudLink},
                           {u"pending", S::pendingCloudLink},
                           {u"pendinglink", S::pendingCloudLink},
                           {u"cloudlinked", S::cloudLinked},
                           {u"linked", S::cloudLinked},
                           {u"synced", S::cloudLinked},
                           {u"linkfailed", S::linkFailed},
                           {u"failed", S::linkFailed},
                           {u"error", S::linkFailed}},
                          S::localOnly);
}

// The label keys are hyphenated and differ from name(): localOnly asks for "first-device-offline"
// and failed for "link-failed". The wording itself comes from UserFacingStatusLabels.
QString customerLabel(CloudProvisioningStatus status) {
  switch (status) {
    case CloudProvisioningStatus::localOnly:
      return UserFacingStatusLabels::labelFor(QStringLiteral("first-device-offline"));
    case CloudProvisioningStatus::pending:
      return UserFacingStatusLabels::labelFor(QStringLiteral("pending-cloud-link"));
    case CloudProvisioningStatus::syncing:
      return UserFacingStatusLabels::labelFor(QStringLiteral("syncing"));
    case CloudProvisioningStatus::linked:
      return UserFacingStatusLabels::labelFor(QStringLiteral("cloud-linked"));
    case CloudProvisioningStatus::failed:
      return UserFacingStatusLabels::labelFor(QStringLiteral("link-failed"));
  }
  return UserFacingStatusLabels::labelFor(QString());
}

}  // namespace velmorant
