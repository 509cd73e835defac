#pragma once

#include <QString>

namespace velmorant {

// The status line of a failed controller operation: its label, " failed: "
// and the error's text as a person is told it (the controller's
// operationErrorText), so a refused staff save reads "Staff save failed:
// PIN must be exactly 4 digits".
QString operationFailureText(const QString& label, const QString& errorText);
// The same for a failure that is not a std::exception.
QString operationFailureText(const QString& label);

}  // namespace velmorant
