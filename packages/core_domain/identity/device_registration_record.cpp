/*
 * Builds the changed copy of a device registration.
 */
#include "core_domain/identity/device_registration_record.h"

namespace velmorant {

DeviceRegistrationRecord DeviceRegistrationRecord::copyWith(UtcDateTime lastSeenAt,
                                                            const Changes& changes) const {
  // The clearable fields go through applyTo, so they can be emptied; the state can only be
  // replaced. Here lastSeenAt is the parameter, which hides the member.
  return DeviceRegistrationRecord{
      .localDeviceId = localDeviceId,
      .cloudDeviceId = changes.cloudDeviceId.applyTo(cloudDeviceId),
      .deviceName = deviceName,
      .deviceRole = deviceRole,
      .setupMode = setupMode,
      .registrationState = changes.registrationState.value_or(registrationState),
      .registeredAt = registeredAt,
      .linkedAt = changes.linkedAt.applyTo(linkedAt),
      .lastSeenAt = lastSeenAt,
  };
}

}  // namespace velmorant
