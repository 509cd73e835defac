/*
 * Converts a support bundle's sync diagnostics to a JSON object and back. Writing puts down every
 * stored field plus one flag worked out from the counts, and reading takes the stored fields back
 * key by key but passes over that flag. The two directions share nothing but the key names, so a
 * key changed in one must be changed in the other. Reading is lenient about the error code counts
 * and strict about the task samples.
 */
#include "data_local/support/support_bundle_sync_diagnostics.h"

#include "data_local/store/record_rows.h"

#include "core_domain/errors.h"

namespace velmorant {

namespace {

// A code listed twice keeps only its last count: ("A", 1), ("A", 2) gives {"A": 2}.
JsonMap errorCodeCountsMap(const SupportBundleErrorCodeCounts& counts) {
  JsonMap map = JsonMap::object();
  for (const auto& [code, count] : counts) map[code.toStdString()] = count;
  return map;
}

JsonMap samplesList(const std::vector<JsonMap>& samples) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  JsonMap list = JsonMap::array();
  for (const auto& sample : samples) list.push_back(sample);
  return list;
}

// An object of error codes; a value that is not a number counts 0, and a
// value that is not an object gives no codes at all.
SupportBundleErrorCodeCounts readErrorCodeCounts(const JsonMap& map) {
  SupportBundleErrorCodeCounts counts;
  const auto found = map.find("errorCodeCounts");
  if (found == map.end() || !found->is_object()) return counts;
  for (auto it = found->begin(); it != found->end(); ++it) {
    // The kind is tested before the conversion, so {"A": 3, "B": "x"} gives A with 3 and keeps B
    // with 0 instead of failing the read.
    const std::int64_t count =
        it.value().is_number() ? jsonNumberAsInteger(it.value(), "errorCodeCounts") : 0;
    counts.emplace_back(QString::fromStdString(it.key()), count);
  }
  return counts;
}

// A missing key or a null gives an empty list; any other value that is not an array throws.
std::vector<JsonMap> readSamples(const JsonMap& map, const char* key) {
  std::vector<JsonMap> samples;
  const auto found = map.find(key);
  if (found == map.end() || found->is_null()) return samples;
  if (!found->is_array()) {
    throw FormatError(QStringLiteral("Expected an array for \"%1\".").arg(QLatin1String(key)));
  }
  for (const JsonMap& element : *found) {
    // One wrong element fails the whole read; no partial list is returned.
    if (!element.is_object()) {
      throw FormatError(QStringLiteral("Expected an object in \"%1\".").arg(QLatin1String(key)));
    }
    samples.push_back(element);
  }
  return samples;
}

}  // namespace

bool SupportBundleSyncDiagnostics::hasSyncEvidence() const {
  // Each count must be above 0, so a negative one read from a file is no evidence either.
  return pendingCount > 0 || syncingCount > 0 || failedCount > 0 || syncedCount > 0 ||
         resolvedCount > 0;
}

JsonMap SupportBundleSyncDiagnostics::toMap() const {
  JsonMap map = JsonMap::object();
  map["generatedAt"] = json::time(generatedAt);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["pendingCount"] = pendingCount;
  map["syncingCount"] = syncingCount;
  map["failedCount"] = failedCount;
  map["conflictCount"] = conflictCount;
  map["managerReviewCount"] = managerReviewCount;
  map["syncedCount"] = syncedCount;
  map["resolvedCount"] = resolvedCount;
  map["highestRetryCount"] = highestRetryCount;
  map["oldestPendingAt"] = json::time(oldestPendingAt);
  map["latestFailureAt"] = json::time(latestFailureAt);
  map["latestSyncedAt"] = json::time(latestSyncedAt);
  map["actionLabel"] = json::text(actionLabel);
  map["actionReason"] = json::text(actionReason);
  map["errorCodeCounts"] = errorCodeCountsMap(errorCodeCounts);
  // Written as stored: nothing here derives it from the counts above or checks that the two agree.
  map["dominantErrorCode"] = json::text(dominantErrorCode);
  // A derived value for readers of the file. fromMap does not read it, so changing it in the file
  // has no effect on the struct.
  map["hasSyncEvidence"] = hasSyncEvidence();
  map["liveTaskSamples"] = samplesList(liveTaskSamples);
  map["failedTaskSamples"] = samplesList(failedTaskSamples);
  map["syncedTaskSamples"] = samplesList(syncedTaskSamples);
  map["resolvedTaskSamples"] = samplesList(resolvedTaskSamples);
  return map;
}

SupportBundleSyncDiagnostics SupportBundleSyncDiagnostics::fromMap(const JsonMap& map) {
  // Tested before any key is looked up, so a document that is an array or a text fails with this
  // message.
  if (!map.is_object()) {
    throw FormatError(QStringLiteral("Sync diagnostics must be a JSON object."));
  }
  SupportBundleSyncDiagnostics d;
  d.generatedAt = json::requireTime(map, "generatedAt");
  d.tenantId = json::optionalText(map, "tenantId");
  d.storeId = json::optionalText(map, "storeId");
  d.branchId = json::optionalText(map, "branchId");
  d.deviceId = json::optionalText(map, "deviceId");
  // The counts have no fallback: a zero must be written out, as toMap does.
  d.pendingCount = requireJsonInteger(map, "pendingCount");
  d.syncingCount = requireJsonInteger(map, "syncingCount");
  d.failedCount = requireJsonInteger(map, "failedCount");
  d.conflictCount = requireJsonInteger(map, "conflictCount");
  d.managerReviewCount = requireJsonInteger(map, "managerReviewCount");
  d.syncedCount = requireJsonInteger(map, "syncedCount");
  d.resolvedCount = requireJsonInteger(map, "resolvedCount");
  d.highestRetryCount = requireJsonInteger(map, "highestRetryCount");
  d.oldestPendingAt = json::optionalTime(map, "oldestPendingAt");
  d.latestFailureAt = json::optionalTime(map, "latestFailureAt");
  d.latestSyncedAt = json::optionalTime(map, "latestSyncedAt");
  d.actionLabel = json::requireText(map, "actionLabel");
  d.actionReason = json::requireText(map, "actionReason");
  d.errorCodeCounts = readErrorCodeCounts(map);
  // The fallback equals the member's default, so an absent code reads the same as a freshly made
  // struct.
  d.dominantErrorCode =
      json::optionalText(map, "dominantErrorCode").value_or(QStringLiteral("VLSYNC_NONE"));
  d.liveTaskSamples = readSamples(map, "liveTaskSamples");
  d.failedTaskSamples = readSamples(map, "failedTaskSamples");
  d.syncedTaskSamples = readSamples(map, "syncedTaskSamples");
  d.resolvedTaskSamples = readSamples(map, "resolvedTaskSamples");
  return d;
}

}  // namespace velmorant
