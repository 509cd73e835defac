#pragma once

#include "data_local/staff/staff_tables.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/schema_check_record.h"
#include "data_local/store/sqlite_support.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace SQLite {
class Database;
}

namespace velmorant {

// The start-up migration of the shop database, after the connection pragmas
// and the safety snapshot: brings any file (new, adopted, or written by an
// earlier version) to the current schema. Every step is idempotent; a current
// file whose schema is complete skips them, and a new file gets them all in
// one transaction.
class StartupMigration {
 public:
  StartupMigration(SQLite::Database& db, QString databasePath);

  // Runs the schema steps and then records the run as a migration event
  // (unless there was nothing to do). A failing step stops the run; the event
  // records its error and the error propagates. An upgrade whose event cannot
  // be written fails with a StateError of its own: the file stays upgraded,
  // and its next opening writes the event (finding the safety copy by its
  // name). A file already at the current version gains, in one transaction,
  // whatever it lacks of the tables this program keeps of its own. The
  // passed schema check is remembered last, outside the run's outcome (see
  // schemaCheckWriteFailure).
  void run(const MigrationSafetySnapshot& snapshot);

  // SQLite's result code when the remembered schema check, written in a
  // commit of its own after everything else, could not be written: the
  // file is as current as without it, and the next start reads its schema
  // again. None when it was written or had no need to be.
  std::optional<int> schemaCheckWriteFailure() const { return m_schemaCheckWriteFailure; }

  // The connection pragmas, executed first on every opening.
  static void applyConnectionPragmas(SQLite::Database& db);

 private:
  // Whether every table, column and index that the steps would create is
  // there, with the gold metadata rows, no legacy staff or category rows and
  // no trade row awaiting its business date: then the steps would change
  // nothing. The tables, columns and indexes are read from the schema only
  // when the file's schema changed since the check last passed (see
  // schema_check_record.h); a check that passes after reading them gives
  // in `toRemember` the stamp to remember it by.
  bool schemaIsComplete(std::optional<SchemaStamp>& toRemember);
  // Inside the transaction that made the schema: checks it and remembers a
  // passed check as part of that transaction.
  void rememberCompleteSchema();
  // Remembers a passed check in a commit of its own; a write the disk
  // refuses is kept in m_schemaCheckWriteFailure, not raised.
  void rememberSchemaCheck(const SchemaStamp& stamp);
  // The tables, columns and indexes part of it, read from the schema in two
  // queries.
  bool schemaObjectsAreComplete();
  void runSchemaSteps();
  void ensureColumn(std::string_view column, const std::string& alterStatement,
                    std::string_view table);
  void ensureAddedColumn(std::string_view table, std::string_view column,
                         std::string_view definition);
  void ensureGoldV4A02SchemaHardeningMigration();
  void ensureGoldV4C02WriteMetadataMigration();
  void runCreationStatements();
  void ensureAddedColumnsAndIndexes();
  void ensureGoldSchemaMetadataSeeds();
  void ensureGoldLedgerFigureState();
  void migrateUsersToScopedTable();
  void migrateCategoriesToScopedTable();
  void applySchemaVersion();
  // Inserts the run's event; errors propagate.
  void insertSchemaMigrationEvent(const MigrationSafetySnapshot& snapshot,
                                  const std::optional<UtcDateTime>& completedAt,
                                  const std::optional<QString>& errorMessage);
  // The event of a completed upgrade; a StateError of its own when it
  // cannot be written.
  void recordCompletedUpgrade(const MigrationSafetySnapshot& snapshot);
  // At a file of the current version: the event of the upgrade that brought
  // it there, when that upgrade could not write it. Its safety copy is the
  // newest one taken for this version; it is recorded when no event names it,
  // none was written after it, and the copy was taken of this very file.
  void recordUnrecordedUpgrade();
  // Whether `copy` was taken of this file: it reads, at the version its name
  // gives; the file was not at this version already when it was taken; and
  // the migration events and shop rows it holds are all in the file. A copy
  // another shop's upgrade left beside this file is none.
  bool isSafetyCopyOfThisFile(const MigrationCopy& copy);

  SQLite::Database& m_db;
  QString m_databasePath;
  std::optional<int> m_schemaCheckWriteFailure;
  // Columns of the tables that ensureColumn has looked at, by table.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_knownColumns;
};

// The PIN values a legacy `users` row carries into `scoped_users`.
struct LegacyUserPins {
  SqlValue pin;
  SqlValue pinHash;
};

// The one place where a legacy user's PIN values are turned into what
// `scoped_users` stores: never a plain PIN. A digest already present is kept;
// otherwise a plain PIN becomes its digest, one for each PIN text among the
// accounts of the tenant and store converted with `digests` (see
// PlainPinDigests).
LegacyUserPins convertLegacyUserPins(const SqlValue& pin, const SqlValue& pinHash,
                                     PlainPinDigests& digests, const SqlValue& tenantId = {},
                                     const SqlValue& storeId = {});

// "<tenant>::<store>::<branch>::<device>::<id>", an absent scope id giving empty text.
std::string legacyScopedKey(const SqlValue& tenantId, const SqlValue& storeId,
                            const SqlValue& branchId, const SqlValue& deviceId,
                            const SqlValue& recordId);

}  // namespace velmorant
