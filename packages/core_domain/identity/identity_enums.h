#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// How far this terminal is registered with the backend.
enum class TerminalRegistrationStatus { localOnly, pendingRegistration, registered };

// How far this terminal's shop is linked to the cloud backend.
enum class CloudProvisioningStatus { localOnly, pending, syncing, linked, failed };

// The state of one device of the shop.
enum class DeviceRegistrationState {
  firstDeviceOffline,
  pendingCloudLink,
  cloudLinked,
  joinPending,
  joinLinked,
  disabled
};

// The way a device was set up.
enum class DeviceSetupMode {
  createNewShop,
  joinExistingShop,
  recoverExistingShop,
  restoreBackup,
  importSetupPack
};

// How far the local ids are mapped to the backend's ids.
enum class LocalCloudMappingStatus { localOnly, pendingCloudLink, cloudLinked, linkFailed };

// Value names, as stored ("joinExistingShop").
QString name(TerminalRegistrationStatus value);
QString name(CloudProvisioningStatus value);
QString name(DeviceRegistrationState value);
QString name(DeviceSetupMode value);
QString name(LocalCloudMappingStatus value);

// The registration status is read back only by its exact name; anything else
// gives nothing.
std::optional<TerminalRegistrationStatus> terminalRegistrationStatusFromExactName(
    const QString& text);

// Lenient readers: the text is trimmed (nothing counts as empty text),
// lower-cased and stripped of every character other than a-z and 0-9, then
// matched against each value's name and its synonyms; anything else gives the
// enum's default. They never fail.
CloudProvisioningStatus cloudProvisioningStatusFromName(
    const std::optional<QString>& text);  // default localOnly
DeviceRegistrationState deviceRegistrationStateFromName(
    const std::optional<QString>& text);  // default firstDeviceOffline
DeviceSetupMode deviceSetupModeFromName(
    const std::optional<QString>& text);  // default createNewShop
LocalCloudMappingStatus localCloudMappingStatusFromName(
    const std::optional<QString>& text);  // default localOnly

// The label the shop sees for a provisioning status ("Cloud linked").
QString customerLabel(CloudProvisioningStatus status);

}  // namespace velmorant
