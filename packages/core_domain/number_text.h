#pragma once

#include <QString>

#include <cstdint>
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

// The decimal a money figure stands for: the double read at the 15
// significant digits a double holds, digits × 10^exponent, without trailing
// zeros. A figure a person typed, or any decimal of up to 15 significant
// digits, reads back as itself (87.785, not the binary value a hair below
// it); a figure worked out in doubles reads as the decimal it stands for,
// without the arithmetic's error beyond the 15th digit (5 % of 855.90, the
// double 42.794999999999995, reads 42.795; 0.1 + 0.2 reads 0.3). The value
// must be finite.
struct FigureDecimal {
  bool negative = false;
  std::uint64_t digits = 0;  // at most 15 digits, the last not 0; 0 for zero
  int exponent = 0;
};
FigureDecimal figureDecimalOf(double value);

// The text of a figure a person reads (money in every row, total, running
// balance, CSV and receipt, and the grams beside it): the figure's decimal
// (figureDecimalOf) rounded half away from zero to `fractionDigits` places
// (0..20), no grouping, and a minus sign only when the rounded figure is
// not zero (-0.004 reads "0.00", never "-0.00"). So a discount of 42.795
// worked out as 42.794999999999995 reads "42.80", as the typed 42.795 does.
// NaN and the infinities read "NaN", "Infinity" and "-Infinity".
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
