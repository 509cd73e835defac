#pragma once

#include <QString>

#include <exception>

namespace velmorant {

// The status line of a failed controller operation: its label, " failed: "
// and the error's plain text, so a refused staff save reads
// "Staff save failed: PIN must be exactly 4 digits".
QString operationFailureText(const QString& label, const std::exception& error);
// The same for a failure that is not a std::exception.
QString operationFailureText(const QString& label);

}  // namespace velmorant
