#pragma once

#include "data_local/support/support_bundle_manifest.h"
#include "data_local/support/support_bundle_sync_diagnostics.h"

#include "core_domain/json_map.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmorant {

// The file names a support bundle must list in its manifest, in order.
const QStringList& supportBundleRequiredFiles();

// The running terminal's scope, against which a bundle is compared.
struct SupportBundleTerminalScope {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
};

// What the inspection of one support bundle folder found.
struct SupportBundleInspection {
  SupportBundleManifest manifest{};
  QStringList requiredFilesMissing{};
  QStringList boundaryWarnings{};
  JsonMap supportContext = JsonMap::object();  // "support_context.json", empty when absent
  // "salesCount", "syncTaskCount", "resolvedSyncTaskCount", "auditEventCount", "savedAt".
  JsonMap snapshotSummary = JsonMap::object();
  std::optional<SupportBundleSyncDiagnostics> syncDiagnostics{};

  bool isReadyForHandoff() const {
    return requiredFilesMissing.isEmpty() && boundaryWarnings.isEmpty();
  }

  JsonMap toMap() const;

  friend bool operator==(const SupportBundleInspection&, const SupportBundleInspection&) = default;
};

}  // namespace velmorant
