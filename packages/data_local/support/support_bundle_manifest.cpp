/*
 * Converts a bundle manifest and its file entries to and from JSON, with both directions using the
 * same keys. The manifest's methods hand each entry of the file list to the entry type's own toMap
 * or fromMap and keep the order. Reading builds a complete value or throws, so callers do not see
 * a half-filled manifest.
 */
#include "data_local/support/support_bundle_manifest.h"

#include "data_local/store/record_rows.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

namespace velmorant {

JsonMap SupportBundleFileManifest::toMap() const {
  JsonMap map = JsonMap::object();
  map["relativePath"] = json::text(relativePath);
  map["fileSizeBytes"] = fileSizeBytes;
  map["sha256"] = json::text(sha256);
  return map;
}

// The path is taken as plain text and not checked here; verifySupportBundle locates it within the
// folder before use.
SupportBundleFileManifest SupportBundleFileManifest::fromMap(const JsonMap& map) {
  SupportBundleFileManifest file;
  file.relativePath = json::requireText(map, "relativePath");
  file.fileSizeBytes = requireJsonInteger(map, "fileSizeBytes");
  file.sha256 = json::requireText(map, "sha256");
  return file;
}

JsonMap SupportBundleManifest::toMap() const {
  JsonMap fileMaps = JsonMap::array();
  for (const auto& file : files) fileMaps.push_back(file.toMap());
  JsonMap map = JsonMap::object();
  map["bundleId"] = json::text(bundleId);
  map["generatedAt"] = json::time(generatedAt);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["files"] = std::move(fileMaps);
  return map;
}

SupportBundleManifest SupportBundleManifest::fromMap(const JsonMap& map) {
  SupportBundleManifest manifest;
  manifest.bundleId = json::requireText(map, "bundleId");
  manifest.generatedAt = json::requireTime(map, "generatedAt");
  manifest.tenantId = json::optionalText(map, "tenantId");
  manifest.storeId = json::optionalText(map, "storeId");
  manifest.branchId = json::optionalText(map, "branchId");
  manifest.deviceId = json::optionalText(map, "deviceId");
  // An absent or null list reads as no files, while any other value that is not an array is an
  // error.
  if (const auto files = map.find("files"); files != map.end() && !files->is_null()) {
    if (!files->is_array()) throw FormatError(QStringLiteral("Expected an array for \"files\"."));
    for (const JsonMap& element : *files) {
      // One malformed entry fails the whole manifest instead of being skipped.
      if (!element.is_object()) {
        throw FormatError(QStringLiteral("Expected an object in \"files\"."));
      }
      manifest.files.push_back(SupportBundleFileManifest::fromMap(element));
    }
  }
  return manifest;
}

}  // namespace velmorant
