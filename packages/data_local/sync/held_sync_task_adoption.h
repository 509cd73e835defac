#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// A manager's adoption of the queued changes held for review (those a
// restored backup brought from the computer it was made on, or that the
// queue held for breaking its scope): who adopts them, when, and the
// computer they are sent from from now on.
struct HeldSyncTaskAdoption {
  UtcDateTime adoptedAt{};
  QString userId{};
  QString role{};
  // This computer's local device id: the task's device and local device.
  QString deviceId{};
  // This computer's cloud device id, when it has one: a task keeps a cloud
  // device id only when it is this one; any other is cleared, so the next
  // cloud-id backfill gives it this computer's.
  std::optional<QString> cloudDeviceId{};
};

}  // namespace velmorant
