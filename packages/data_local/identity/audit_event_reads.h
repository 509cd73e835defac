#pragma once

// A look into the audit log for one kind of event, without reading the log:
// the store walks the events newest written first and stops at the first
// one that answers.

#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmorant {

class SqliteLocalStore;
struct AuditEventFilter;

// The place in the log (its row number, which grows with every event
// written, whatever the clock said) of the newest event of the filter's
// scope whose type is one of `eventTypes` and, with `after`, that was
// written after the event at that place; none when there is none.
std::optional<std::int64_t> latestAuditEventRow(SqliteLocalStore& store,
                                                const AuditEventFilter& filter,
                                                const QStringList& eventTypes,
                                                std::optional<std::int64_t> after = {});

}  // namespace velmorant
