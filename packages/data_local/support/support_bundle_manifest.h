#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// One file listed in a support bundle's "manifest.json".
struct SupportBundleFileManifest {
  QString relativePath{};
  std::int64_t fileSizeBytes = 0;
  QString sha256{};  // 64 lower-case hex characters, compared exactly

  JsonMap toMap() const;
  // FormatError when a key is missing or of the wrong kind.
  static SupportBundleFileManifest fromMap(const JsonMap& map);

  friend bool operator==(const SupportBundleFileManifest&,
                         const SupportBundleFileManifest&) = default;
};

// The "manifest.json" object of a support bundle.
struct SupportBundleManifest {
  QString bundleId{};
  UtcDateTime generatedAt{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::vector<SupportBundleFileManifest> files{};

  JsonMap toMap() const;
  // FormatError when a required key is missing, a key is of the wrong kind,
  // an element of "files" is not an object, or "generatedAt" is not a
  // date-time text.
  static SupportBundleManifest fromMap(const JsonMap& map);

  friend bool operator==(const SupportBundleManifest&, const SupportBundleManifest&) = default;
};

}  // namespace velmorant
