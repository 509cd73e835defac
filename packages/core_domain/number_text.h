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

// The text of a figure a person reads (money in every row, total, running
// balance, CSV and receipt, and the grams beside it): the value's exact
// decimal rounded half away from zero to `fractionDigits` places (0..20),
// no grouping, and a minus sign only when the rounded figure is not zero
// (-0.004 reads "0.00", never "-0.00"). A double stands for the decimal of
// its shortest round-trip text: the digits a person typed (87.785, not the
// binary value a hair below it, reads "87.79") or the exact sum it was
// rounded from once. NaN and the infinities read "NaN", "Infinity" and
// "-Infinity".
QString figureText(double value, int fractionDigits = 2);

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
