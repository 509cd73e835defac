/*
 * Keeps exact decimals as a whole number of minor units beside a scale. The public factories check
 * the scale before calling the private constructor, which checks nothing, so later methods can
 * rely on a scale of 0 to 12. Only a downward rescale can lose digits; comparison rescales upward,
 * while addition and subtraction refuse unequal scales rather than convert.
 */
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <algorithm>
#include <utility>

namespace velmorant {

namespace {

// Compares code units directly because QChar::isDigit would also accept the digits of other
// scripts.
bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

QString goldDecimalRoundingModeName(GoldDecimalRoundingMode mode) {
  switch (mode) {
    case GoldDecimalRoundingMode::truncateTowardZero:
      return QStringLiteral("truncateTowardZero");
    case GoldDecimalRoundingMode::halfAwayFromZero:
      return QStringLiteral("halfAwayFromZero");
  }
  // Reached only by a value outside the two enumerators, such as one cast from an integer; the
  // name is then a null string.
  return {};
}

GoldSafeDecimal::GoldSafeDecimal(GoldBigInt minorUnits, int scale) noexcept
    : m_minorUnits(std::move(minorUnits)), m_scale(scale) {}

void GoldSafeDecimal::checkScale(int scale) {
  if (scale < kMinScale || scale > kMaxScale) {
    throw RangeError(QStringLiteral("Invalid value (scale): Not in inclusive range %1..%2: %3")
                         .arg(kMinScale)
                         .arg(kMaxScale)
                         .arg(scale));
  }
}

GoldSafeDecimal GoldSafeDecimal::parse(const QString& text, int scale) {
  checkScale(scale);
  QString compact = trimText(text);
  // Commas go wherever they stand, so "1,234.5" and "12,34.5" both read as 1234.5; a text of
  // commas alone becomes empty and fails next.
  compact.remove(QLatin1Char(','));
  if (compact.isEmpty())
    throw FormatError(QStringLiteral("GoldSafeDecimal cannot parse an empty decimal value."));

  const qsizetype size = compact.size();
  qsizetype i = 0;
  bool negative = false;
  if (compact.at(0) == QLatin1Char('+') || compact.at(0) == QLatin1Char('-')) {
    negative = compact.at(0) == QLatin1Char('-');
    ++i;
  }
  const qsizetype integerStart = i;
  while (i < size && isAsciiDigit(compact.at(i))) ++i;
  const qsizetype integerEnd = i;
  // Without a point both marks stay where the integer digits end, which gives an empty fraction.
  qsizetype fractionStart = i;
  qsizetype fractionEnd = i;
  if (i < size && compact.at(i) == QLatin1Char('.')) {
    fractionStart = ++i;
    while (i < size && isAsciiDigit(compact.at(i))) ++i;
    fractionEnd = i;
  }
  // The scan stops short of the end at an unexpected character, as in "1.2.3" or "1e5". Equal
  // integer marks reject ".5", while "5." passes with an empty fraction.
  if (integerEnd == integerStart || i != size) {
    throw FormatError(
        QStringLiteral("GoldSafeDecimal expected a fixed numeric decimal string; got %1.")
            .arg(quoted(text)));
  }
  // Trailing zeros count as well, so "1.500" fails at scale 2 although its value would fit.
  const qsizetype fractionDigits = fractionEnd - fractionStart;
  if (fractionDigits > scale) {
    throw FormatError(
        QStringLiteral(
            "GoldSafeDecimal input %1 has %2 fractional digits, exceeding fixed scale %3.")
            .arg(quoted(text))
            .arg(fractionDigits)
            .arg(scale));
  }
  // integer digits × 10^scale + the fraction padded on the right to `scale`
  // digits is the integer read from both digit runs with the padding added.
  QString digits = compact.mid(integerStart, integerEnd - integerStart);
  digits += QStringView(compact).mid(fractionStart, fractionDigits);
  // "-1.5" at scale 3 gives "1", then "15", then "1500", negated below to -1500. The check above
  // keeps the padding count from going negative.
  digits += QString(scale - fractionDigits, QLatin1Char('0'));
  GoldBigInt minorUnits = GoldBigInt::parse(digits);
  if (negative) minorUnits = -minorUnits;  // -0 stays 0: the integer has no negative zero
  return GoldSafeDecimal(std::move(minorUnits), scale);
}

GoldSafeDecimal GoldSafeDecimal::fromInt(std::int64_t value, int scale) {
  checkScale(scale);
  // The product is formed as a GoldBigInt, so even the largest 64-bit value at scale 12 does not
  // overflow.
  return GoldSafeDecimal(GoldBigInt(value) * GoldBigInt::pow10(scale), scale);
}

GoldSafeDecimal GoldSafeDecimal::fromMinorUnits(GoldBigInt minorUnits, int scale) {
  checkScale(scale);
  return GoldSafeDecimal(std::move(minorUnits), scale);
}

GoldSafeDecimal GoldSafeDecimal::rescale(int newScale, GoldDecimalRoundingMode mode) const {
  checkScale(newScale);
  if (newScale == m_scale) return *this;
  if (newScale > m_scale) {
    return GoldSafeDecimal(m_minorUnits * GoldBigInt::pow10(newScale - m_scale), newScale);
  }
  // Dividing the magnitude makes both signs round alike. From scale 2 to 1, -1.25 is 125 / 10 = 12
  // remainder 5; 5 * 2 reaches 10, so half away from zero gives 13 and the result -1.3, while
  // truncation gives -1.2.
  const GoldBigInt divisor = GoldBigInt::pow10(m_scale - newScale);
  GoldBigInt::Division division = m_minorUnits.abs().divideWithRemainder(divisor);
  GoldBigInt magnitude = std::move(division.quotient);
  if (mode == GoldDecimalRoundingMode::halfAwayFromZero && division.remainder * 2 >= divisor) {
    magnitude = magnitude + 1;
  }
  return GoldSafeDecimal(m_minorUnits.isNegative() ? -magnitude : std::move(magnitude), newScale);
}

int GoldSafeDecimal::compareTo(const GoldSafeDecimal& other) const {
  // The larger scale keeps every digit of both operands; at the smaller one, 1.5 and 1.55 would
  // truncate to the same value.
  const int common = std::max(m_scale, other.m_scale);
  const GoldBigInt left = rescale(common).m_minorUnits;
  const GoldBigInt right = other.rescale(common).m_minorUnits;
  const auto order = left <=> right;
  if (order < 0) return -1;
  if (order > 0) return 1;
  return 0;
}

namespace {

// Minor units of unequal scales are not the same unit: 1.5 and 1.25 are held as 15 and 125, and
// adding those would give a meaningless 140.
void requireMatchingScales(const char* operation, int left, int right) {
  if (left != right) {
    throw StateError(QStringLiteral("GoldSafeDecimal.%1 requires matching scales; got %2 and %3. "
                                    "Rescale explicitly before arithmetic.")
                         .arg(QLatin1String(operation))
                         .arg(left)
                         .arg(right));
  }
}

}  // namespace

GoldSafeDecimal GoldSafeDecimal::plus(const GoldSafeDecimal& other) const {
  requireMatchingScales("plus", m_scale, other.m_scale);
  return GoldSafeDecimal(m_minorUnits + other.m_minorUnits, m_scale);
}

GoldSafeDecimal GoldSafeDecimal::minus(const GoldSafeDecimal& other) const {
  requireMatchingScales("minus", m_scale, other.m_scale);
  return GoldSafeDecimal(m_minorUnits - other.m_minorUnits, m_scale);
}

QString GoldSafeDecimal::toFixedString() const {
  // The magnitude's digits, padded on the left to at least scale + 1 digits,
  // split into the integer part (magnitude ÷ 10^scale) and the remainder.
  QString digits = m_minorUnits.abs().toString();
  // The extra digit guarantees an integer part: 5 at scale 2 becomes "005" and is split into
  // "0.05".
  if (digits.size() < m_scale + 1)
    digits.prepend(QString(m_scale + 1 - digits.size(), QLatin1Char('0')));
  QString text;
  text.reserve(digits.size() + 2);
  if (m_minorUnits.isNegative()) text += QLatin1Char('-');
  text += QStringView(digits).left(digits.size() - m_scale);
  if (m_scale > 0) {
    text += QLatin1Char('.');
    text += QStringView(digits).right(m_scale);
  }
  return text;
}

std::size_t GoldSafeDecimal::hashValue() const noexcept {
  // The scale is mixed in because equality includes it; equal values share both fields and so
  // share a hash.
  const std::size_t h = m_minorUnits.hashValue();
  return h ^ (static_cast<std::size_t>(m_scale) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

}  // namespace velmorant
