/*
 * Adds decimal amounts exactly, as 128-bit units over a power of ten while they fit and as a big
 * integer after that. A double enters through its shortest decimal text, or in the running figure
 * sum through its figure digits, and the total leaves as decimal text that is parsed to the
 * nearest double. Both sides of an addition are brought to the finer scale before their units are
 * added. A non-finite amount makes the totals fall back to the plain double sum.
 */
#include "data_local/gold/gold_exact_amount.h"

#include "core_domain/errors.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velmorant {

namespace {

using Wide = GoldExactAmountUnits;

// Digits a 128-bit value always holds (10^38 < 2^127).
constexpr int kWideDigits = 38;

// Does not check for overflow, so the caller keeps the exponent below kWideDigits, as rescaleTo
// does.
Wide pow10Wide(int exponent) {
  Wide value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

std::string wideDigits(Wide value) {
  // The magnitude, digit by digit; the most negative value never occurs
  // (sums widen before they come near it).
  if (value < 0) value = -value;
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// 10^0 .. 10^38, the powers a 128-bit value holds.
constexpr std::array<Wide, kWideDigits + 1> kWidePowers = [] {
  std::array<Wide, kWideDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// Digits a figure has at most (figureDecimalOf).
constexpr int kFigureDigits = 15;

// Whether `units` × 10^shift stays below 10^38 in size, so the product
// fits; answered by a comparison, where a checked 128-bit multiplication
// is a call into the compiler's library.
bool scalesWithin(Wide units, int shift) {
  // The shift must not be negative. Above 38 the table index would be negative; at 38 the limit is
  // 1, so zero units alone pass. A shift of 3 leaves a limit of 10^35.
  if (shift > kWideDigits) return false;
  const Wide limit = kWidePowers[static_cast<std::size_t>(kWideDigits - shift)];
  return units < limit && units > -limit;
}

// units / 10^scale as a plain decimal text ("-0.05", "1500").
std::string unitsText(Wide units, int scale) {
  std::string digits = wideDigits(units);
  if (scale > 0) {
    const auto fraction = static_cast<std::size_t>(scale);
    // Leaves at least one digit before the point: units 5 at scale 2 become "005" and then "0.05".
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return units < 0 ? "-" + digits : digits;
}

// A figure's decimal as an exact amount.
GoldExactAmount figureAmount(const FigureDecimal& figure) {
  const Wide digits = static_cast<Wide>(figure.digits);
  std::string text = unitsText(figure.negative ? -digits : digits, std::max(-figure.exponent, 0));
  // A negative exponent became the scale above and a positive one adds zeros here, so just one of
  // them acts: digits 1234 with exponent -2 give "12.34", digits 15 with exponent 2 give "1500".
  if (figure.exponent > 0) text.append(static_cast<std::size_t>(figure.exponent), '0');
  return *GoldExactAmount::fromText(text);
}

double nearestDouble(const std::string& text) {
  double value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the doubles: infinite when large, zero when tiny.
    const bool negative = text.front() == '-';
    // Large means a nonzero digit stands before the point. With no point, find gives npos, so a
    // nonzero digit anywhere counts; in "0.00…1" the first one comes after the point, so the value
    // is tiny.
    const bool large = text.find_first_not_of("-0.") < text.find('.');
    value = large ? HUGE_VAL : 0.0;
    return negative ? -value : value;
  }
  return value;
}

}  // namespace

GoldExactAmount GoldExactAmount::ofDouble(double value) {
  if (!std::isfinite(value)) {
    throw StateError(
        QStringLiteral("A gold amount that is not a finite number cannot be totalled."));
  }
  // The shortest digits that read back as the value, with their exponent.
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  bool negative = false;
  for (const char c : text.substr(0, e)) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars does not accept a leading "+", which to_chars writes for exponents of zero and up,
  // so it is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  // digits[0].digits[1..] × 10^exponent = digits × 10^(exponent - (n - 1)).
  const int shift = exponent - static_cast<int>(digits.size() - 1);
  std::string plain = negative ? "-" : "";
  // 12.5 is written "1.25e+01": digits "125", exponent 1, shift -1, giving "12.5". 0.05 is
  // "5e-02": shift -2 pads the digits to "005", giving "0.05".
  if (shift >= 0) {
    plain += digits + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    const auto fraction = static_cast<std::size_t>(-shift);
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    plain +=
        digits.substr(0, digits.size() - fraction) + "." + digits.substr(digits.size() - fraction);
  }
  return *fromText(plain);
}

std::optional<GoldExactAmount> GoldExactAmount::fromText(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  GoldExactAmount amount;
  amount.m_scale = static_cast<int>(fraction.size());
  std::string digits(whole);
  digits.append(fraction);
  // Strips leading zeros but keeps the last digit, so "000" becomes "0". Without this, zeros would
  // count towards the 128-bit limit below.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (static_cast<int>(digits.size()) < kWideDigits) {
    for (const char c : digits) amount.m_small = amount.m_small * 10 + (c - '0');
    if (negative) amount.m_small = -amount.m_small;
  } else {
    amount.m_big = GoldBigInt::parse(QString::fromLatin1(negative ? "-" + digits : digits));
  }
  amount.normalize();
  return amount;
}

void GoldExactAmount::widen() {
  if (m_big) return;
  const bool negative = m_small < 0;
  m_big = GoldBigInt::parse(QString::fromLatin1(wideDigits(m_small)));
  // wideDigits gives the magnitude alone, so the sign is put back here. From now on m_big holds
  // the units and m_small is not read.
  if (negative) m_big = -*m_big;
  m_small = 0;
}

// Raises the scale without changing the value: 15 at scale 1 becomes 1500 at scale 3. A lower or
// equal scale does nothing. If the product leaves 128 bits, m_small is still unscaled when it is
// widened.
void GoldExactAmount::rescaleTo(int scale) {
  const int more = scale - m_scale;
  if (more <= 0) return;
  m_scale = scale;
  if (!m_big) {
    Wide scaled = 0;
    if (more < kWideDigits && !__builtin_mul_overflow(m_small, pow10Wide(more), &scaled)) {
      m_small = scaled;
      return;
    }
    widen();
  }
  m_big = *m_big * GoldBigInt::pow10(more);
}

void GoldExactAmount::normalize() {
  if (m_big) {
    while (m_scale > 0) {
      const GoldBigInt::Division division = m_big->divideWithRemainder(GoldBigInt(10));
      if (!division.remainder.isZero()) break;
      m_big = division.quotient;
      --m_scale;
    }
    return;
  }
  while (m_scale > 0 && m_small % 10 == 0) {
    m_small /= 10;
    --m_scale;
  }
}

GoldExactAmount& GoldExactAmount::operator+=(const GoldExactAmount& other) {
  // A copy, because rescaling changes the addend; it also lets an amount be added to itself.
  GoldExactAmount addend = other;
  const int scale = std::max(m_scale, addend.m_scale);
  rescaleTo(scale);
  addend.rescaleTo(scale);
  if (!m_big && !addend.m_big) {
    Wide sum = 0;
    if (!__builtin_add_overflow(m_small, addend.m_small, &sum)) {
      m_small = sum;
      normalize();
      return *this;
    }
  }
  // Reached when either side is already big or the 128-bit sum overflowed. The overflowed result
  // went to a local, so m_small still holds the old units.
  widen();
  addend.widen();
  m_big = *m_big + *addend.m_big;
  normalize();
  return *this;
}

bool GoldExactAmount::isZero() const { return m_big ? m_big->isZero() : m_small == 0; }

std::string GoldExactAmount::toText() const {
  const bool negative = m_big ? m_big->isNegative() : m_small < 0;
  std::string digits = m_big ? m_big->abs().toString().toStdString() : wideDigits(m_small);
  const auto scale = static_cast<std::size_t>(m_scale);
  if (scale > 0) {
    if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    digits.insert(digits.size() - scale, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

GoldSafeDecimal GoldExactAmount::toDecimal(int scale) const {
  // Rounding half away from zero at `scale` digits reads only the digit
  // after them, so the digits beyond that one may be dropped first.
  const int kept = scale + 1;
  GoldSafeDecimal::checkScale(kept);
  std::string text = toText();
  // At scale 2, 2.34567 is cut to "2.345" and rounds to 2.35, while 2.34499 is cut to "2.344" and
  // gives 2.34.
  if (m_scale > kept) text.resize(text.size() - static_cast<std::size_t>(m_scale - kept));
  return GoldSafeDecimal::parse(QString::fromLatin1(text), kept)
      .rescale(scale, GoldDecimalRoundingMode::halfAwayFromZero);
}

double GoldExactAmount::toDouble() const { return nearestDouble(toText()); }

double goldExactTotal(const std::vector<double>& amounts) {
  GoldExactAmount sum;
  double plain = 0.0;
  bool finite = true;
  for (const double amount : amounts) {
    plain += amount;
    if (!std::isfinite(amount)) finite = false;
    // Stops at the first non-finite amount, for which ofDouble would throw; the plain sum runs on
    // over the rest.
    if (finite) sum += GoldExactAmount::ofDouble(amount);
  }
  return finite ? sum.toDouble() : plain;
}

double goldExactTotal(std::initializer_list<double> amounts) {
  return goldExactTotal(std::vector<double>(amounts));
}

FigureSum::Term::Term(double amount) : m_amount(amount) {
  if (std::isfinite(amount)) m_figure = figureDecimalOf(amount);
}

FigureSum::Term FigureSum::Term::operator-() const {
  Term negated = *this;
  negated.m_amount = -m_amount;
  negated.m_figure.negative = !m_figure.negative;
  return negated;
}

void FigureSum::add(const Term& amount) {
  m_plain += amount.m_amount;
  if (!std::isfinite(amount.m_amount)) m_finite = false;
  if (!m_finite) return;
  const FigureDecimal& figure = amount.m_figure;
  // A zero could otherwise raise the scale without changing the sum.
  if (figure.digits == 0) return;
  if (!m_wide) {
    // Both the sum and the figure at the finer of their scales, in 128 bits
    // while that fits.
    const int scale = std::max(m_scale, -figure.exponent);
    const int sumShift = scale - m_scale;
    const int figureShift = scale + figure.exponent;
    Wide units = m_units;
    // A figure of at most 15 digits shifted by up to 23 stays below 10^38. For 12.50 held as 1250
    // at scale 2 plus 0.005 (digits 5, exponent -3), the scale becomes 3, the sum shifts by 1 to
    // 12500 and the figure by 0, giving 12505.
    if (figureShift <= kWideDigits - kFigureDigits && scalesWithin(units, sumShift)) {
      if (sumShift > 0) units *= kWidePowers[static_cast<std::size_t>(sumShift)];
      Wide addend = static_cast<Wide>(figure.digits);
      if (figureShift > 0) addend *= kWidePowers[static_cast<std::size_t>(figureShift)];
      if (!__builtin_add_overflow(units, figure.negative ? -addend : addend, &units)) {
        m_units = units;
        m_scale = scale;
        return;
      }
    }
    // Works on a local copy above, so m_units and m_scale still state the sum before this figure,
    // which is then added below. Later figures go straight to m_wide.
    m_wide = *GoldExactAmount::fromText(unitsText(m_units, m_scale));
  }
  *m_wide += figureAmount(figure);
}

double FigureSum::value() const {
  // The order matters: after a non-finite amount the exact sum is no longer kept up, and once
  // m_wide is set m_units is stale.
  if (!m_finite) return m_plain;
  if (m_wide) return m_wide->toDouble();
  return nearestDouble(unitsText(m_units, m_scale));
}

}  // namespace velmorant
