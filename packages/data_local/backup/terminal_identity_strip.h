#pragma once

#include <cstdint>

namespace SQLite {
class Database;
}

namespace velmorant {

// Strips a copy of the database of the terminal that wrote it, inside the
// caller's transaction: its support-bundle intakes, its terminal profile,
// the mark of the live file, the device on the store and the terminal
// profile's own sync tasks go, and
// every queued task is held for a manager's review (its flag the integer 1,
// any adoption the copy carried cleared) with its payload sanitised and no
// device id (a payload that cannot be sanitised keeps it and its device id,
// held all the same). Returns the number of tasks whose payload could not
// be sanitised. Never on the live database.
std::int64_t stripTerminalIdentity(SQLite::Database& copy);

}  // namespace velmorant
