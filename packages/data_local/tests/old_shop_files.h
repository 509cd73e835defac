#pragma once

// Shop files as earlier versions of the program wrote them, for the tests
// of their upgrade and of their restore.

#include <SQLiteCpp/Database.h>
#include <QString>

#include <functional>
#include <string>

namespace velmorant::testing {

// Creates `table` as a file of version 20 held it: the gold trade tables
// without their trade hardening columns, the gold master tables without
// their idempotency key, the settings without their last three columns, any
// other table as it is now.
void createVersion20Table(SQLite::Database& db, const std::string& table);

// The first release's file (version 0): staff, categories, products and the
// store without any scope or later column.
void writeVersion0File(SQLite::Database& db);
// A file of version 20: staff and category rows in their legacy tables, gold
// tables before the trade and master hardening, settings before their last
// three columns.
void writeVersion20File(SQLite::Database& db);
// A file of version 22: version 20 with the master hardening and the trade
// hardening of the buying table but its business date.
void writeVersion22File(SQLite::Database& db);

// Writes the file at `path` with `write` and gives it schema version `version`.
void writeOldFile(const QString& path, int version,
                  const std::function<void(SQLite::Database&)>& write);

}  // namespace velmorant::testing
