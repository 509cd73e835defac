#pragma once

#include <QString>

namespace velmorant {

// A stored operator id as a short label for screens and exported rows:
// the role for the ids the program makes itself ("owner_…" → "Owner"),
// "Velmorant device" for device ids, a short unknown id as it is, and
// "Velmorant operator" for blank, generated or long ids.
QString friendlyOperatorLabel(const QString& operatorId);

}  // namespace velmorant
