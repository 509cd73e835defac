/*
 * Brings a database left by an earlier product to the path where the current one is expected.
 * Preparing a path makes its folder, then looks for something to adopt: an existing target ends
 * the search at once, otherwise the candidate paths are tried in order and the first that is a
 * file is copied. A failed folder or copy surfaces as a StateError.
 */
#include "data_local/store/legacy_database_adoption.h"

#include "data_local/store/database_file_copy.h"
#include "data_local/store/sqlite_support.h"

#include "core_domain/errors.h"
#include "core_domain/security/owner_only_files.h"

#include <SQLiteCpp/Database.h>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmorant {

namespace {

// A data folder made here is made owner-only; one that exists is left as
// it is.
void ensureParentFolder(const QString& filePath) {
  const QString folder = QFileInfo(filePath).path();
  if (!makeOwnerOnlyFolder(folder)) {
    throw StateError(QStringLiteral("Could not create the folder ") + folder +
                     QStringLiteral(" for ") + filePath);
  }
}

void adoptLegacyDatabase(const QString& legacyPath, const QString& databasePath) {
  try {
    // Also made here because copyLegacyDatabaseIfNeeded can be called without prepareDatabasePath;
    // inside the try, a folder failure names the legacy file too.
    ensureParentFolder(databasePath);
    // Read-only, so the earlier product's file stays exactly as it was.
    SQLite::Database legacy(sqlitePath(legacyPath), SQLite::OPEN_READONLY, 5000);
    // Owner-only: an earlier product's file may hold plain PINs.
    copyDatabaseOnline(legacy, databasePath, CopyAccess::ownerOnly);
  } catch (const std::exception& error) {
    throw StateError(QStringLiteral("Could not adopt the earlier database ") + legacyPath +
                     QStringLiteral(" as ") + databasePath + QStringLiteral(": ") +
                     errorPlainText(error) +
                     QStringLiteral(". Nothing was adopted; the next start tries again."));
  }
}

}  // namespace

QString prepareDatabasePath(const QString& databasePath) {
  ensureParentFolder(databasePath);
  copyLegacyDatabaseIfNeeded(databasePath);
  return databasePath;
}

void copyLegacyDatabaseIfNeeded(const QString& databasePath) {
  // Whatever stands at the path counts, even an empty file or a folder.
  if (QFileInfo::exists(databasePath)) return;
  for (const QString& candidate : legacyDatabaseCandidates(databasePath)) {
    if (candidate == databasePath) continue;
    if (!QFileInfo(candidate).isFile()) continue;
    // A failure throws out of the loop, so no later candidate replaces one that could not be
    // copied.
    adoptLegacyDatabase(candidate, databasePath);
    return;
  }
}

QStringList legacyDatabaseCandidates(const QString& databasePath) {
  const QString legacyFileName = QString::fromLatin1(kLegacyDatabaseFileName);
  // The folder of the target, in the target's own separator style.
  const qsizetype lastSeparator = std::max(databasePath.lastIndexOf(QLatin1Char('/')),
                                           databasePath.lastIndexOf(QLatin1Char('\\')));
  // Without a separator lastSeparator is -1, so left(0) is empty and the candidate is the bare
  // file name.
  QStringList candidates{databasePath.left(lastSeparator + 1) + legacyFileName};
  QString renamed = databasePath;
  const qsizetype fileNameAt = renamed.indexOf(QLatin1String(kDatabaseFileName));
  if (fileNameAt >= 0)
    renamed.replace(fileNameAt, qsizetype(sizeof(kDatabaseFileName) - 1), legacyFileName);
  for (const QString& separator : {QStringLiteral("\\"), QStringLiteral("/")}) {
    // Both sides need the same separator: "/d/Velmorant/velmorant.db" adds
    // "/d/Tessavane/tessavane.db" on the "/" pass and nothing on the other.
    const QString folder = separator + QStringLiteral("Velmorant") + separator;
    const qsizetype folderAt = renamed.indexOf(folder);  // case-sensitive
    if (folderAt < 0) continue;
    QString candidate = renamed;
    candidate.replace(folderAt, folder.size(), separator + QStringLiteral("Tessavane") + separator);
    candidates.append(candidate);
  }
  return candidates;
}

}  // namespace velmorant
