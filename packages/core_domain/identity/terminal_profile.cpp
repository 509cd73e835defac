/*
 * Rebuilds a terminal's profile in three ways: as a changed copy, as an ordered JSON map and back
 * from such a map. Each conversion names the fields one after another, so a field added to the
 * struct has to be added in copyWith, toMap and fromMap alike. Writing and reading share the key
 * texts, and an absent value written as null reads back as absent. The enums take a detour through
 * their names, with the registration status checked more strictly than the provisioning status.
 */
#include "core_domain/identity/terminal_profile.h"

#include "core_domain/errors.h"

namespace velmorant {

namespace {

// Returns an optional, unlike value_or, because the current value may itself be absent. With
// current "s1", an empty given yields "s1" and a given "s2" yields "s2"; if both are empty the
// field stays empty. A field merged this way can be replaced but not emptied.
template <typename T>
std::optional<T> keepUnlessGiven(const std::optional<T>& given, const std::optional<T>& current) {
  return given ? given : current;
}

// Two kinds of failure leave here: a missing, null or non-text entry stops in requireText with a
// FormatError, while a text that matches no value name reaches the ArgumentError below, which
// carries the offending text.
TerminalRegistrationStatus readRegistrationStatus(const JsonMap& map) {
  const QString text = json::requireText(map, "registrationStatus");
  if (auto status = terminalRegistrationStatusFromExactName(text)) return *status;
  throw ArgumentError(QStringLiteral("registrationStatus"),
                      QStringLiteral("No TerminalRegistrationStatus value with that name"), text);
}

}  // namespace

TerminalProfile TerminalProfile::copyWith(const Changes& changes) const {
  // A field left out of this list would not be kept but would silently take its default from the
  // struct; without its line, registrationStatus would fall back to localOnly. That is why the
  // fields that cannot be changed are copied by name too. Designated initialisers must also follow
  // the declaration order of the struct.
  return TerminalProfile{
      .deviceId = changes.deviceId.value_or(deviceId),
      .deviceLabel = changes.deviceLabel.value_or(deviceLabel),
      .provisionedAt = changes.provisionedAt.value_or(provisionedAt),
      .tenantId = keepUnlessGiven(changes.tenantId, tenantId),
      .storeId = keepUnlessGiven(changes.storeId, storeId),
      .branchId = keepUnlessGiven(changes.branchId, branchId),
      .registrationStatus = registrationStatus,
      .backendTerminalId = backendTerminalId,
      .registeredAt = registeredAt,
      .lastProvisioningAttemptAt =
          keepUnlessGiven(changes.lastProvisioningAttemptAt, lastProvisioningAttemptAt),
      .lastProvisioningError = lastProvisioningError,
      .lastSeenAt = keepUnlessGiven(changes.lastSeenAt, lastSeenAt),
      .cloudTenantId = changes.cloudTenantId.applyTo(cloudTenantId),
      .cloudStoreId = changes.cloudStoreId.applyTo(cloudStoreId),
      .cloudBranchId = changes.cloudBranchId.applyTo(cloudBranchId),
      .cloudDeviceId = changes.cloudDeviceId.applyTo(cloudDeviceId),
      .cloudProvisioningStatus = changes.cloudProvisioningStatus.value_or(cloudProvisioningStatus),
      .cloudProvisioningError = changes.cloudProvisioningError.applyTo(cloudProvisioningError),
      .cloudLinkedAt = keepUnlessGiven(changes.cloudLinkedAt, cloudLinkedAt),
      .deviceSyncToken = changes.deviceSyncToken.applyTo(deviceSyncToken),
      .deviceSyncTokenIssuedAt = changes.deviceSyncTokenIssuedAt.applyTo(deviceSyncTokenIssuedAt),
      .deviceSyncTokenExpiresAt =
          changes.deviceSyncTokenExpiresAt.applyTo(deviceSyncTokenExpiresAt),
  };
}

JsonMap TerminalProfile::toMap() const {
  JsonMap map = JsonMap::object();
  // The map keeps its keys in order of first insertion, so the sequence of these assignments is
  // the key order of the encoded text; moving a line changes that text for the same profile.
  map["deviceId"] = json::text(deviceId);
  map["deviceLabel"] = json::text(deviceLabel);
  map["provisionedAt"] = json::time(provisionedAt);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["registrationStatus"] = json::text(name(registrationStatus));
  map["backendTerminalId"] = json::text(backendTerminalId);
  map["registeredAt"] = json::time(registeredAt);
  map["lastProvisioningAttemptAt"] = json::time(lastProvisioningAttemptAt);
  map["lastProvisioningError"] = json::text(lastProvisioningError);
  map["lastSeenAt"] = json::time(lastSeenAt);
  map["cloudTenantId"] = json::text(cloudTenantId);
  map["cloudStoreId"] = json::text(cloudStoreId);
  map["cloudBranchId"] = json::text(cloudBranchId);
  map["cloudDeviceId"] = json::text(cloudDeviceId);
  map["cloudProvisioningStatus"] = json::text(name(cloudProvisioningStatus));
  map["cloudProvisioningError"] = json::text(cloudProvisioningError);
  map["cloudLinkedAt"] = json::time(cloudLinkedAt);
  map["deviceSyncToken"] = json::text(deviceSyncToken);
  map["deviceSyncTokenIssuedAt"] = json::time(deviceSyncTokenIssuedAt);
  map["deviceSyncTokenExpiresAt"] = json::time(deviceSyncTokenExpiresAt);
  return map;
}

TerminalProfile TerminalProfile::fromMap(const JsonMap& map) {
  // Braced initialisers run from top to bottom, so the first bad entry in this order is the one
  // reported: a map lacking both "deviceId" and "provisionedAt" fails naming "deviceId". Keys not
  // looked up here are ignored and are lost when the profile is written again.
  return TerminalProfile{
      .deviceId = json::requireText(map, "deviceId"),
      .deviceLabel = json::requireText(map, "deviceLabel"),
      .provisionedAt = json::requireTime(map, "provisionedAt"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .registrationStatus = readRegistrationStatus(map),
      .backendTerminalId = json::optionalText(map, "backendTerminalId"),
      .registeredAt = json::optionalTime(map, "registeredAt"),
      .lastProvisioningAttemptAt = json::optionalTime(map, "lastProvisioningAttemptAt"),
      .lastProvisioningError = json::optionalText(map, "lastProvisioningError"),
      .lastSeenAt = json::optionalTime(map, "lastSeenAt"),
      .cloudTenantId = json::optionalText(map, "cloudTenantId"),
      .cloudStoreId = json::optionalText(map, "cloudStoreId"),
      .cloudBranchId = json::optionalText(map, "cloudBranchId"),
      .cloudDeviceId = json::optionalText(map, "cloudDeviceId"),
      .cloudProvisioningStatus =
          cloudProvisioningStatusFromName(json::optionalText(map, "cloudProvisioningStatus")),
      .cloudProvisioningError = json::optionalText(map, "cloudProvisioningError"),
      .cloudLinkedAt = json::optionalTime(map, "cloudLinkedAt"),
      .deviceSyncToken = json::optionalText(map, "deviceSyncToken"),
      .deviceSyncTokenIssuedAt = json::optionalTime(map, "deviceSyncTokenIssuedAt"),
      .deviceSyncTokenExpiresAt = json::optionalTime(map, "deviceSyncTokenExpiresAt"),
  };
}

}  // namespace velmorant
