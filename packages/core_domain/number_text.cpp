#include "core_domain/number_text.h"

#include "core_domain/errors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

namespace {

QString nonFiniteText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// For a decimal number text that from_chars found out of range: whether its
// magnitude is large (overflow) rather than tiny (underflow). The position of
// the first non-zero digit relative to the point, plus the exponent, tells.
bool decimalMagnitudeIsAboveOne(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::int64_t leadingPower = 0;  // power of ten of the first non-zero digit, plus one
  bool seenNonZero = false;
  bool afterPoint = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!seenNonZero) {
      if (c != '0') {
        seenNonZero = true;
        if (!afterPoint) leadingPower = 1;
      } else if (afterPoint) {
        --leadingPower;
      }
    } else if (!afterPoint) {
      ++leadingPower;
    }
  }
  std::int64_t exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      // Saturates: any exponent this long is far outside the double range.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return leadingPower + exponent > 0;
}

void checkFractionDigits(int fractionDigits) {
  if (fractionDigits < 0 || fractionDigits > 20) {
    throw RangeError(
        QStringLiteral("Invalid value: Not in inclusive range 0..20: %1").arg(fractionDigits));
  }
}

}  // namespace

QString doubleToFixedText(double value, int fractionDigits) {
  checkFractionDigits(fractionDigits);
  if (!std::isfinite(value)) return nonFiniteText(value);
  if (std::fabs(value) >= 1e21) return doubleToText(value);

  // Rounding needs the digits past the cut to be exact. A short expansion
  // (correctly rounded by to_chars) is enough unless the digits after the
  // cut look like a tie ("5000..." or "4999..."), where the rounding of the
  // short expansion could hide which side of the tie the value lies on; then
  // the full expansion (at most 1074 fraction digits) decides. The texts are
  // worked on in place: amounts are written many times over for every
  // record read.
  const double magnitude = std::fabs(value);
  const auto digits = static_cast<std::size_t>(fractionDigits);
  constexpr int kGuardDigits = 30;
  std::array<char, 128> shortBuffer{};
  const auto shortResult =
      std::to_chars(shortBuffer.data(), shortBuffer.data() + shortBuffer.size(), magnitude,
                    std::chars_format::fixed, fractionDigits + kGuardDigits);
  std::string_view exact(shortBuffer.data(),
                         static_cast<std::size_t>(shortResult.ptr - shortBuffer.data()));
  std::vector<char> longBuffer;
  {
    const std::string_view tail = exact.substr(exact.find('.') + 1 + digits);
    const bool nearTie =
        tail.find_first_not_of('0', 1) == std::string_view::npos
            ? tail[0] == '5'
            : (tail[0] == '4' && tail.find_first_not_of('9', 1) == std::string_view::npos);
    if (nearTie) {
      constexpr int kExactDigits = 1100;
      longBuffer.resize(kExactDigits + 64);
      const auto result = std::to_chars(longBuffer.data(), longBuffer.data() + longBuffer.size(),
                                        magnitude, std::chars_format::fixed, kExactDigits);
      exact = std::string_view(longBuffer.data(),
                               static_cast<std::size_t>(result.ptr - longBuffer.data()));
    }
  }
  const std::size_t point = exact.find('.');
  const std::string_view fraction = exact.substr(point + 1);
  // The kept digits (the integer part, at most 21 digits, then the fraction
  // to the cut), behind a spare place for a carry out of the first digit,
  // rounded half up on the first digit cut off.
  std::array<char, 48> kept{};
  std::size_t first = 1;
  std::size_t end = first;
  for (std::size_t i = 0; i < point; ++i) kept[end++] = exact[i];
  const std::size_t integerEnd = end;
  for (std::size_t i = 0; i < digits; ++i) kept[end++] = fraction[i];
  if (fraction[digits] >= '5') {
    std::size_t i = end;
    while (i > first && kept[i - 1] == '9') kept[--i] = '0';
    if (i > first) {
      ++kept[i - 1];
    } else {
      kept[--first] = '1';
    }
  }
  std::array<char, 52> text{};
  std::size_t length = 0;
  if (std::signbit(value)) text[length++] = '-';
  for (std::size_t i = first; i < integerEnd; ++i) text[length++] = kept[i];
  if (digits > 0) {
    text[length++] = '.';
    for (std::size_t i = integerEnd; i < end; ++i) text[length++] = kept[i];
  }
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(length));
}

FigureDecimal figureDecimalOf(double value) {
  const double magnitude = std::fabs(value);
  FigureDecimal figure{.negative = std::signbit(value)};
  // Figures from 10^-7 up to 10^15, scaled by a power of ten to 15 integer
  // digits: the powers up to 10^22 are exact doubles and the product lies
  // within 1/16 of its exact value, so the nearest integer is the correctly
  // rounded reading unless the product lies near a half, which the full
  // expansion below decides. Amounts are read many times over for every
  // report, this way a few times faster.
  static constexpr std::array<double, 23> kPowers = [] {
    std::array<double, 23> powers{};
    double power = 1;
    for (double& entry : powers) {
      entry = power;
      power *= 10;
    }
    return powers;
  }();
  if (magnitude >= 1e-7 && magnitude < 1e15) {
    // floor(log10 of the magnitude) is floor(log10 2^e) for its binary
    // exponent e (78913 / 2^18 is log10 2 to the digits that matter here),
    // or one more.
    const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
    int scale = 14 - ((binary * 78913) >> 18);
    double scaled = magnitude * kPowers[static_cast<std::size_t>(scale)];
    if (scaled >= 1e15) {
      --scale;
      scaled = magnitude * kPowers[static_cast<std::size_t>(scale)];
    }
    // The nearest integer, ties to even: below 2^52, adding 2^52 leaves no
    // fraction digits to keep.
    const double nearest = (scaled + 0x1p52) - 0x1p52;
    if (std::fabs(scaled - nearest) <= 0.375 && nearest >= 1e14 && nearest <= 1e15) {
      figure.digits = static_cast<std::uint64_t>(nearest);
      figure.exponent = -scale;
      while (figure.digits % 10000 == 0) {
        figure.digits /= 10000;
        figure.exponent += 4;
      }
      while (figure.digits % 10 == 0) {
        figure.digits /= 10;
        ++figure.exponent;
      }
      return figure;
    }
  }
  // The 15 significant digits, correctly rounded from the double's exact
  // value: d.dddddddddddddde±x.
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                     std::chars_format::scientific, 14);
  const std::string_view scientific(buffer.data(),
                                    static_cast<std::size_t>(written.ptr - buffer.data()));
  const std::size_t e = scientific.find('e');
  for (const char c : scientific.substr(0, e)) {
    if (c != '.') figure.digits = figure.digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  int exponent = 0;
  const std::size_t exponentAt = e + 1 + (scientific[e + 1] == '+' ? 1 : 0);
  std::from_chars(scientific.data() + exponentAt, scientific.data() + scientific.size(), exponent);
  figure.exponent = exponent - 14;
  if (figure.digits == 0) {
    figure.exponent = 0;
    return figure;
  }
  while (figure.digits % 10 == 0) {
    figure.digits /= 10;
    ++figure.exponent;
  }
  return figure;
}

QString figureText(double value, int fractionDigits) {
  checkFractionDigits(fractionDigits);
  if (!std::isfinite(value)) return nonFiniteText(value);
  const FigureDecimal figure = figureDecimalOf(value);
  std::array<char, 24> digitBuffer{};
  const auto written =
      std::to_chars(digitBuffer.data(), digitBuffer.data() + digitBuffer.size(), figure.digits);
  const std::string_view digits(digitBuffer.data(),
                                static_cast<std::size_t>(written.ptr - digitBuffer.data()));
  // digits[i] stands at the power 10^(point - 1 - i); the point falls after
  // `point` digits, which may lie before the first digit or past the last.
  const int point = static_cast<int>(digits.size()) + figure.exponent;
  const auto digitAt = [&digits](int i) {
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)]
                                                         : '0';
  };
  const int integerDigits = std::max(point, 1);
  std::string kept;
  kept.reserve(static_cast<std::size_t>(integerDigits + fractionDigits) + 1);
  for (int i = point - integerDigits; i < point + fractionDigits; ++i) kept.push_back(digitAt(i));
  // Half away from zero on the magnitude: the first digit cut off decides.
  if (digitAt(point + fractionDigits) >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i > 0) {
      ++kept[i - 1];
    } else {
      kept.insert(kept.begin(), '1');
    }
  }
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  std::string text = figure.negative && !zero ? "-" : "";
  const std::size_t fraction = static_cast<std::size_t>(fractionDigits);
  text.append(kept, 0, kept.size() - fraction);
  if (fraction > 0) {
    text.push_back('.');
    text.append(kept, kept.size() - fraction, fraction);
  }
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString doubleToText(double value) {
  if (!std::isfinite(value)) return nonFiniteText(value);
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                              std::chars_format::scientific);
  std::string scientific(buffer.data(), result.ptr);
  const auto e = scientific.find('e');
  std::string mantissa = scientific.substr(0, e);
  const int exponent = std::stoi(scientific.substr(e + 1));
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the point after the first n digits

  std::string text = value < 0 ? "-" : "";
  if (k <= n && n <= 21) {
    text += digits + std::string(static_cast<size_t>(n - k), '0') + ".0";
  } else if (0 < n && n <= 21) {
    text += digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    text += "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  } else {
    text += digits.substr(0, 1);
    if (k > 1) text += "." + digits.substr(1);
    text += 'e';
    text += (n - 1) >= 0 ? "+" : "-";
    text += std::to_string(std::abs(n - 1));
  }
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

enum class NumberTextReading { number, notANumber, beyondRange };

// A trimmed number text in UTF-8: "NaN", "Infinity", "-Infinity" or a
// decimal number with an optional sign; a number too small for a double is
// the zero of its sign.
NumberTextReading readTrimmedNumberText(std::string_view text, double& value) {
  if (text == "NaN") {
    value = std::nan("");
    return NumberTextReading::number;
  }
  if (text == "Infinity" || text == "-Infinity") {
    value = text.front() == '-' ? -INFINITY : INFINITY;
    return NumberTextReading::number;
  }
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (!text.empty() && text.front() == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec == std::errc::invalid_argument || ptr != end) {
    return NumberTextReading::notANumber;
  }
  if (ec == std::errc::result_out_of_range) {
    // Too large for a double is an error; too small is the zero of its sign,
    // the nearest double.
    if (decimalMagnitudeIsAboveOne(std::string_view(begin, end))) {
      return NumberTextReading::beyondRange;
    }
    value = text.front() == '-' ? -0.0 : 0.0;
  }
  return NumberTextReading::number;
}

}  // namespace

double parseDoubleText(const QString& text) {
  const std::string utf8 = text.trimmed().toStdString();
  double value = 0;
  switch (readTrimmedNumberText(utf8, value)) {
    case NumberTextReading::number:
      break;
    case NumberTextReading::notANumber:
      throw FormatError(QStringLiteral("Invalid double: ") + text);
    case NumberTextReading::beyondRange:
      throw FormatError(QStringLiteral("Invalid double: ") + text +
                        QStringLiteral(" is beyond the range of a double"));
  }
  return value;
}

std::optional<double> finiteNumberOfAsciiText(std::string_view text) {
  // QString::trimmed takes these blanks off a text of ASCII characters.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  double value = 0;
  if (readTrimmedNumberText(text, value) != NumberTextReading::number || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace velmorant
