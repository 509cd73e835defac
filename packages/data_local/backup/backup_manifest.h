#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmorant {

// The coverage version that this release writes into backup manifests and
// accepts when it verifies a backup.
inline constexpr const char* kBackupCoverageVersion = "V4F-01";

// The 15 gold tables that every backup must contain, in their fixed order.
const QStringList& backupCoverageTables();

// Row counts of tables, in the order in which they were counted.
using BackupTableRowCounts = std::vector<std::pair<QString, std::int64_t>>;

// The JSON sidecar written beside every backup file
// (`<backup file>.manifest.json`, indented by two spaces).
struct BackupManifest {
  QString backupFileName{};  // base name of the backup file
  UtcDateTime exportedAt{};
  std::int64_t fileSizeBytes = 0;
  QString sha256{};  // 64 lower-case hex digits
  std::optional<QString> storeId{};
  std::optional<QString> tenantId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::int64_t sessionCount = 0;
  std::int64_t saleCount = 0;
  std::int64_t syncTaskCount = 0;
  std::optional<QString> velmorantBackupCoverageVersion{};
  std::optional<std::int64_t> velmorantTableCount{};
  QStringList velmorantRequiredTables{};
  BackupTableRowCounts velmorantTableRowCounts{};

  // Keys in the fixed order of the file; absent values as null.
  JsonMap toMap() const;
  // Fails with a FormatError when a required key is missing, a key holds a
  // value of the wrong kind, or "exportedAt" is not a date-time text.
  static BackupManifest fromMap(const JsonMap& map);

  friend bool operator==(const BackupManifest&, const BackupManifest&) = default;
};

// The manifest file of a backup: its full path with ".manifest.json" appended.
QString backupManifestPathFor(const QString& backupPath);

// What an export did besides writing the backup.
struct BackupExportResult {
  QString backupPath{};
  BackupManifest manifest{};
  // Queued sync tasks of the copy whose payload could not be sanitised (not
  // JSON, not a JSON object, or a "deviceId" that is neither text nor null):
  // kept as they were and held for a manager's review.
  std::int64_t unsanitizedSyncTaskCount = 0;

  friend bool operator==(const BackupExportResult&, const BackupExportResult&) = default;
};

}  // namespace velmorant
