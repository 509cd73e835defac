// Reading support bundles: folders of JSON files handed over by another
// terminal. A bundle is untrusted input: no file is read unless it lies
// inside the bundle folder once ".." segments and links are resolved.
#include "data_local/support/support_bundle_check.h"

#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velmorant {

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// order here is also the order in which missing names are reported.
const QStringList& supportBundleRequiredFiles() {
  static const QStringList files = {
      QStringLiteral("snapshot.json"),
      QStringLiteral("queue_reconciliation_report.json"),
      QStringLiteral("queue_recovery_guidance.json"),
      QStringLiteral("support_context.json"),
      QStringLiteral("sync_diagnostics.json"),
  };
  return files;
}

JsonMap SupportBundleInspection::toMap() const {
  JsonMap map = JsonMap::object();
  map["manifest"] = manifest.toMap();
  map["requiredFilesMissing"] = json::textList(requiredFilesMissing);
  map["boundaryWarnings"] = json::textList(boundaryWarnings);
  map["supportContext"] = supportContext;
  map["snapshotSummary"] = snapshotSummary;
  // The key is written even without diagnostics, as a JSON null, so the set of keys stays the
  // same.
  map["syncDiagnostics"] = syncDiagnostics ? syncDiagnostics->toMap() : JsonMap(nullptr);
  map["isReadyForHandoff"] = isReadyForHandoff();
  return map;
}

namespace {

const QString kManifestFileName = QStringLiteral("manifest.json");

// A file named by a bundle, located without following it out of the folder.
struct BundleFile {
  // Missing also covers a folder standing where a file is expected. Outside also covers names
  // refused by their spelling alone, before the disk is looked at.
  enum class Place { Missing, Outside, Inside };
  Place place = Place::Missing;
  QString joinedPath;     // the folder joined with the name, as given
  QString canonicalPath;  // set when Inside: the file that is read
};

// Decides where a manifest name or a fixed file name really leads. The joined path is filled in
// for every outcome, for use in messages, while the canonical path stays empty unless the place is
// Inside.
BundleFile locateBundleFile(const QString& folderPath, const QString& relativePath) {
  BundleFile file;
  file.joinedPath = QDir(folderPath).filePath(relativePath);
  // QDir::filePath returns an absolute name unchanged, dropping the folder, and an empty name
  // would lead to the folder itself. Both are turned away before any lookup.
  if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath)) {
    file.place = BundleFile::Place::Outside;
    return file;
  }
  const QFileInfo info(file.joinedPath);
  // Existence is tested before the folder boundary, so a name such as "../gone.json" with nothing
  // behind it comes back as Missing, not Outside.
  if (!info.exists()) return file;  // also a link that leads nowhere
  const QString folder = QFileInfo(folderPath).canonicalFilePath();
  const QString canonical = info.canonicalFilePath();
  // The closing slash keeps sibling folders apart: without it, "/data/b1" would also be a prefix
  // of "/data/b10/x.json". The root folder already ends in a slash and gets no second one.
  const QString folderPrefix =
      folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  // canonicalFilePath gives an empty text for a path that cannot be resolved. An empty folder has
  // to be caught here, since its prefix would be "/" and match every absolute path.
  if (folder.isEmpty() || canonical.isEmpty() || !canonical.startsWith(folderPrefix)) {
    file.place = BundleFile::Place::Outside;
    return file;
  }
  if (!QFileInfo(canonical).isFile()) return file;  // a folder is no file
  file.place = BundleFile::Place::Inside;
  file.canonicalPath = canonical;
  return file;
}

QByteArray readWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw StateError(QStringLiteral("Could not read the file ") + path + QStringLiteral(": ") +
                     file.errorString());
  }
  return file.readAll();
}

// The hash reads from the open file itself, so a large file is not held in memory as a whole. The
// result is lower-case hex, and verifySupportBundle compares it exactly, so a manifest digest in
// upper case counts as a mismatch.
QString sha256ForFile(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
    throw StateError(QStringLiteral("Could not read the file ") + path + QStringLiteral(": ") +
                     file.errorString());
  }
  return QString::fromLatin1(hash.result().toHex());
}

// Turns the JSON library's exceptions into FormatError so that callers handle one error type for
// bad content. An empty file is a syntax error as well, not an empty object.
JsonMap decodeFile(const QString& path) {
  const QByteArray bytes = readWholeFile(path);
  try {
    return JsonMap::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& error) {
    // A syntax error, and also a number beyond the range of a double.
    throw FormatError(QString::fromUtf8(error.what()));
  }
}

// A JSON object file at the top of the bundle; empty when there is none.
// A file that leads out of the folder is not read: it adds a boundary
// warning and counts as absent.
JsonMap readBundleJsonMap(const QString& folderPath, const QString& fileName,
                          QStringList& boundaryWarnings) {
  const BundleFile file = locateBundleFile(folderPath, fileName);
  if (file.place == BundleFile::Place::Missing) return JsonMap::object();
  if (file.place == BundleFile::Place::Outside) {
    boundaryWarnings.append(QStringLiteral("Support bundle file ") + fileName +
                            QStringLiteral(" lies outside the bundle folder."));
    return JsonMap::object();
  }
  JsonMap value = decodeFile(file.canonicalPath);
  // A file that is present but holds, say, an array stops the inspection; it is not downgraded to
  // a warning.
  if (!value.is_object()) {
    throw StateError(QStringLiteral("Support bundle file ") + fileName +
                     QStringLiteral(" must contain a JSON object."));
  }
  return value;
}

// Compares one scope id in two steps, which can each add a warning. With context "t1", manifest
// "t2" and terminal "t1" only the first warns; with terminal "t3" both do.
void appendBoundaryWarning(const std::optional<QString>& contextValue,
                           const std::optional<QString>& terminalValue, const QString& label,
                           const std::optional<QString>& manifestValue, QStringList& warnings) {
  if (contextValue && manifestValue && *contextValue != *manifestValue) {
    warnings.append(QStringLiteral("Support bundle ") + label +
                    QStringLiteral(" context does not match its manifest."));
  }
  // The context's id wins over the manifest's. A bundle naming no id passes, but a bundle id
  // compared with a terminal that has none is a mismatch, because an empty optional differs from
  // any value.
  const std::optional<QString> bundleValue = contextValue ? contextValue : manifestValue;
  if (bundleValue && bundleValue != terminalValue) {
    warnings.append(QStringLiteral("Support bundle ") + label +
                    QStringLiteral(" does not match the current terminal context."));
  }
}

// An absent or null key counts as 0, which lets an absent snapshot, read as an empty object, still
// give a full summary. Any other value that is not an array fails.
std::int64_t arrayLength(const JsonMap& snapshot, const char* key) {
  const auto found = snapshot.find(key);
  if (found == snapshot.end() || found->is_null()) return 0;
  if (!found->is_array()) {
    throw FormatError(QStringLiteral("Expected an array for \"%1\".").arg(QLatin1String(key)));
  }
  return static_cast<std::int64_t>(found->size());
}

JsonMap snapshotSummaryOf(const JsonMap& snapshot) {
  JsonMap summary = JsonMap::object();
  summary["salesCount"] = arrayLength(snapshot, "sales");
  summary["syncTaskCount"] = arrayLength(snapshot, "syncTasks");
  summary["resolvedSyncTaskCount"] = arrayLength(snapshot, "resolvedSyncTasks");
  summary["auditEventCount"] = arrayLength(snapshot, "auditEvents");
  const auto savedAt = snapshot.find("savedAt");
  // Copied as it stands, without being parsed as a time.
  summary["savedAt"] = savedAt == snapshot.end() ? JsonMap(nullptr) : *savedAt;
  return summary;
}

SupportBundleManifest requireManifest(const QString& folderPath) {
  auto manifest = SqliteLocalStore::readSupportBundleManifest(folderPath);
  if (!manifest) {
    throw StateError(QStringLiteral("Support bundle manifest is missing at ") + folderPath);
  }
  return *manifest;
}

}  // namespace

// Stops with an exception at the first listed file that fails; a normal return means that every
// entry was found inside the folder with its stated size and hash. A name leading outside is
// reported as missing too.
void SqliteLocalStore::verifySupportBundle(const QString& folderPath) {
  if (!QFileInfo(folderPath).isDir()) {
    throw StateError(QStringLiteral("Support bundle not found at ") + folderPath);
  }
  const SupportBundleManifest manifest = requireManifest(folderPath);
  for (const SupportBundleFileManifest& entry : manifest.files) {
    const BundleFile file = locateBundleFile(folderPath, entry.relativePath);
    if (file.place != BundleFile::Place::Inside) {
      throw StateError(QStringLiteral("Support bundle file is missing: ") + entry.relativePath);
    }
    // The size comes from file metadata, so a file of the wrong length is rejected before the
    // costlier hashing.
    if (QFileInfo(file.canonicalPath).size() != entry.fileSizeBytes) {
      throw StateError(QStringLiteral("Support bundle file size mismatch for ") +
                       entry.relativePath + QStringLiteral("."));
    }
    if (sha256ForFile(file.canonicalPath) != entry.sha256) {
      throw StateError(QStringLiteral("Support bundle checksum mismatch for ") +
                       entry.relativePath + QStringLiteral("."));
    }
  }
}

// No manifest gives nullopt, which requireManifest turns into an error. A manifest that exists but
// cannot be read or parsed throws from here.
std::optional<SupportBundleManifest> SqliteLocalStore::readSupportBundleManifest(
    const QString& folderPath) {
  const BundleFile file = locateBundleFile(folderPath, kManifestFileName);
  // A manifest that leads out of the folder is not read: the bundle has none.
  if (file.place != BundleFile::Place::Inside) return std::nullopt;
  const JsonMap value = decodeFile(file.canonicalPath);
  if (!value.is_object()) {
    throw StateError(QStringLiteral("Support bundle manifest at ") + file.joinedPath +
                     QStringLiteral(" is invalid."));
  }
  return SupportBundleManifest::fromMap(value);
}

SupportBundleInspection SqliteLocalStore::inspectSupportBundle(
    const QString& folderPath, const SupportBundleTerminalScope& terminal) {
  // Verification comes first and throws, so findings are gathered only for a bundle whose listed
  // files match. Later problems of scope or completeness are collected as warnings and missing
  // names.
  verifySupportBundle(folderPath);
  SupportBundleInspection inspection;
  inspection.manifest = requireManifest(folderPath);

  for (const QString& required : supportBundleRequiredFiles()) {
    // Names are compared as written, so an entry "./snapshot.json" does not count as listing
    // "snapshot.json".
    const bool listed = std::any_of(
        inspection.manifest.files.begin(), inspection.manifest.files.end(),
        [&](const SupportBundleFileManifest& file) { return file.relativePath == required; });
    if (!listed) inspection.requiredFilesMissing.append(required);
  }

  // A reference into the result: the file reads and the scope comparisons below append to the same
  // list, in that order.
  QStringList& warnings = inspection.boundaryWarnings;
  inspection.supportContext =
      readBundleJsonMap(folderPath, QStringLiteral("support_context.json"), warnings);
  const JsonMap snapshot = readBundleJsonMap(folderPath, QStringLiteral("snapshot.json"), warnings);
  const JsonMap diagnostics =
      readBundleJsonMap(folderPath, QStringLiteral("sync_diagnostics.json"), warnings);

  const JsonMap& context = inspection.supportContext;
  const SupportBundleManifest& manifest = inspection.manifest;
  appendBoundaryWarning(json::optionalText(context, "tenantId"), terminal.tenantId,
                        QStringLiteral("tenant"), manifest.tenantId, warnings);
  appendBoundaryWarning(json::optionalText(context, "storeId"), terminal.storeId,
                        QStringLiteral("store"), manifest.storeId, warnings);
  appendBoundaryWarning(json::optionalText(context, "branchId"), terminal.branchId,
                        QStringLiteral("branch"), manifest.branchId, warnings);
  appendBoundaryWarning(json::optionalText(context, "deviceId"), terminal.deviceId,
                        QStringLiteral("device"), manifest.deviceId, warnings);

  inspection.snapshotSummary = snapshotSummaryOf(snapshot);
  // An absent file and a file holding an empty object look alike here, and both leave the
  // diagnostics unset.
  if (!diagnostics.empty()) {
    inspection.syncDiagnostics = SupportBundleSyncDiagnostics::fromMap(diagnostics);
  }
  return inspection;
}

}  // namespace velmorant
