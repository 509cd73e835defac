#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace velmorant {

// Fixed text of a double with `fractionDigits` digits after the point: the
// double's exact binary value rounded to that many digits, ties away from
// zero, a minus sign also when a negative value rounds to zero, no grouping,
// no point when the digit count is 0, and the shortest text (exponent form)
// from a magnitude of 1e21. NaN and the infinities read "NaN", "Infinity",
// "-Infinity". `fractionDigits` must lie in 0..20.
QString doubleToFixedText(double value, int fractionDigits);

// Shortest text that reads back as the same double: "1.0", "0.1", "1e+21",
// "1e-7", "NaN", "Infinity", "-Infinity".
QString doubleToText(double value);

// The nearest double of a number text; fails with a FormatError naming the
// text when it is not a number.
double parseDoubleText(const QString& text);

// The number parseDoubleText reads from a text of ASCII characters, read
// where it stands; nothing where that fails or gives NaN or an infinity.
std::optional<double> finiteNumberOfAsciiText(std::string_view text);

}  // namespace velmorant
