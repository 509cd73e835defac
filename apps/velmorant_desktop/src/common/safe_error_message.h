#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace velmorant {

// A caught failure as text fit for the screen: its plain text (the
// sentence without the kind a programmer reads before it, errorPlainText),
// with bearer tokens and database connection addresses blotted out when
// `redactSecrets` is set, then cut to `maxLength` characters followed by
// "..." when it is longer. Every failure a person reads comes through here
// or through errorPlainText.
QString safeErrorMessage(const std::exception& error, std::optional<qsizetype> maxLength = {},
                         bool redactSecrets = false);
// The same for a failure that is already text (a leading kind dropped).
QString safeErrorMessage(const QString& displayText, std::optional<qsizetype> maxLength = {},
                         bool redactSecrets = false);

}  // namespace velmorant
