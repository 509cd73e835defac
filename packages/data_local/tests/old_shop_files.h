#pragma once

// Shop files as earlier versions of the program wrote them, for the tests
// of their upgrade and of their restore.

#include <SQLiteCpp/Database.h>
#include <QString>

#include <functional>

namespace velmorant::testing {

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
