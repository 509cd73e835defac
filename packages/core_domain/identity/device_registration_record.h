#pragma once

#include "core_domain/identity/clearable.h"
#include "core_domain/identity/identity_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// The registration of one device of the shop and the way it was set up.
struct DeviceRegistrationRecord {
  QString localDeviceId{};
  std::optional<QString> cloudDeviceId{};
  QString deviceName{};
  QString deviceRole{};  // such as "cashier"
  DeviceSetupMode setupMode = DeviceSetupMode::createNewShop;
  DeviceRegistrationState registrationState = DeviceRegistrationState::firstDeviceOffline;
  UtcDateTime registeredAt{};
  std::optional<UtcDateTime> linkedAt{};
  std::optional<UtcDateTime> lastSeenAt{};

  // Arguments of copyWith besides the time of the change: the state keeps the
  // old value when left out; the clearable ones also clear the field when
  // given as std::nullopt.
  struct Changes {
    std::optional<DeviceRegistrationState> registrationState{};
    Clearable<QString> cloudDeviceId{};
    Clearable<UtcDateTime> linkedAt{};
  };

  // A copy seen at `lastSeenAt` with the given changes; the local device id,
  // name, role, setup mode and registration time are kept.
  DeviceRegistrationRecord copyWith(UtcDateTime lastSeenAt, const Changes& changes) const;
  DeviceRegistrationRecord copyWith(UtcDateTime lastSeenAt) const {
    return copyWith(lastSeenAt, Changes{});
  }

  friend bool operator==(const DeviceRegistrationRecord&,
                         const DeviceRegistrationRecord&) = default;
};

}  // namespace velmorant
