#pragma once

#include <QString>

#include <optional>

namespace velmorant {

class SqliteLocalStore;

// The idempotency key the shop's row of the gold record `entityId` holds,
// found by the entity type of a queued change of it (a write's table-shaped
// or contract task, a master's save): the key its write was stamped with,
// which the write's tasks carry, alone or with their suffix after it.
// Nothing when the type is no gold record's that keeps a key, or the row is
// not there or holds none.
std::optional<QString> goldRecordIdempotencyKey(SqliteLocalStore& store, const QString& entityType,
                                                const QString& entityId);

}  // namespace velmorant
