#pragma once

#include <QString>
#include <QStringList>

namespace velmorant {

// File names of the shop database and of the earlier product's database.
inline constexpr char kDatabaseFileName[] = "velmorant.db";
inline constexpr char kLegacyDatabaseFileName[] = "tessavane.db";

// Creates the parent folder of the database file (with its ancestors) when
// missing, then adopts an earlier database when none exists yet. Returns the
// path unchanged. Fails with a StateError when the folder cannot be created
// or an adoption fails.
QString prepareDatabasePath(const QString& databasePath);

// When no file exists at `databasePath`, copies the first existing legacy
// candidate into place (see legacyDatabaseCandidates). The copy goes through
// SQLite (write-ahead log included), is written under a temporary name and
// renamed when complete; the legacy file is left where it is. A failed copy
// leaves no database file behind and raises a StateError naming the legacy
// file, so that the next start tries again instead of starting empty.
void copyLegacyDatabaseIfNeeded(const QString& databasePath);

// The earlier database paths for a target path, in the order they are tried:
// `tessavane.db` beside the target, then for the separators "\" and "/" the
// target with "velmorant.db" renamed and a folder named exactly `Velmorant`
// renamed to `Tessavane` (only when the path has such a folder).
QStringList legacyDatabaseCandidates(const QString& databasePath);

}  // namespace velmorant
