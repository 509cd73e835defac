#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace velmorant {

// A caught failure as text fit for the screen or a stored result: its
// display text ("Bad state: …", "Exception: …", or the failure's own text),
// with bearer tokens and database connection addresses blotted out when
// `redactSecrets` is set, then cut to `maxLength` characters followed by
// "..." when it is longer.
QString safeErrorMessage(const std::exception& error, std::optional<qsizetype> maxLength = {},
                         bool redactSecrets = false);
// The same for a failure that is already text.
QString safeErrorMessage(const QString& displayText, std::optional<qsizetype> maxLength = {},
                         bool redactSecrets = false);

// A status text as a person reads it: the first "Bad state: " (how a refused
// state reads to a programmer, as in "Staff save failed: Bad state: …") is
// taken out; the sentence around it stays.
QString withoutStatePrefix(QString text);

}  // namespace velmorant
