#pragma once

#include <QStringView>

#include <compare>

namespace velmorant {

// Sync revisions travel as texts holding a non-negative whole number of any
// size: "0" or digits without a leading zero, no sign and no blanks around.
bool isCanonicalRevision(QStringView text);

// Orders two canonical revisions by their value: the longer is larger, and
// of two equally long ones the one whose text sorts later.
std::strong_ordering compareCanonicalRevisions(QStringView left, QStringView right);

}  // namespace velmorant
