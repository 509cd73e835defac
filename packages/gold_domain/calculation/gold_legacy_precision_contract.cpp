/*
 * Turns weights, karats, rates and money into the texts of the earlier pricing forms. A value is
 * computed as a double, checked to be finite and formatted to a fixed digit count; the weight,
 * karat and purity steps then cut that text by character count, so the cut drops digits without
 * rounding. A cut that would lose digits before the point ends in a StateError. The methods share
 * no state, and passing one step's result on to the next is up to the caller.
 */
#include "gold_domain/calculation/gold_legacy_precision_contract.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"

#include <cmath>

namespace velmorant {

namespace {

constexpr double kGramsPerPound = 7.75;

// The finite check comes before the formatting because the callers judge a text by its length, and
// a short text for infinity or NaN would pass as a small number.
QString finiteFixedText(const char* label, int digits, double value) {
  if (!std::isfinite(value)) {
    throw StateError(QString::fromLatin1(label) + QStringLiteral(" must be finite; got ") +
                     doubleToText(value));
  }
  return doubleToFixedText(value, digits);
}

[[noreturn]] void throwBucketOverflow(const char* procedure, const QString& text) {
  throw StateError(
      QStringLiteral(
          "VB6 %1 display bucket overflow for value %2; review before posting this transaction.")
          .arg(QString::fromLatin1(procedure), text));
}

// Magnitudes from 1e21 are written in exponent form, which no cut can keep.
bool isExponentText(const QString& text) { return text.contains(QLatin1Char('e')); }

// Whether keeping the first n characters loses digits before the point.
bool cutDropsIntegerDigits(const QString& text, qsizetype n) {
  // An exponent text can be short and have no point, so the length test below would let it
  // through.
  if (isExponentText(text)) return true;
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  return (point < 0 ? text.size() : point) > n;
}

}  // namespace

QString GoldLegacyPrecisionContract::weightPoundsDisplay(double weightSourceGrams) {
  const QString text = formatNumber(3, weightSourceGrams / kGramsPerPound);
  const qsizetype length = text.size();
  // 7750 grams give "1000.000", which has 8 characters and is refused. A minus sign counts as a
  // character too, so "-100.000" is refused as well.
  if (length >= 8 || isExponentText(text)) throwBucketOverflow("CalcWlbs", text);
  // 10 grams give "1.290", kept as "1.29"; 100 grams give "12.903", kept as "12.90".
  if (length <= 5) return left(text, 4);
  if (length == 6) return left(text, 5);
  return left(text, 6);
}

QString GoldLegacyPrecisionContract::karatDisplay(GoldCalculationFlow flow, double grossWeightGrams,
                                                  double waterDeduction) {
  // With both weights 0 the quotient is 0 / 0, a NaN, which formatNumber refuses.
  const double divisor = waterDeduction == 0 ? grossWeightGrams : waterDeduction;
  const QString text = formatNumber(flowFields(flow).karatDigits, grossWeightGrams / divisor);
  const qsizetype keep =
      flow == GoldCalculationFlow::ordinarySupplierSelling && text.size() < 6 ? 4 : 5;
  // The earlier forms cut large karats into smaller numbers; refuse instead.
  if (cutDropsIntegerDigits(text, keep)) throwBucketOverflow("CalcSmall", text);
  return left(text, keep);
}

QString GoldLegacyPrecisionContract::pureCaratDisplay(GoldCalculationFlow flow, double karat) {
  if (karat == 0) throw StateError(QStringLiteral("VB6 CalcSmall cannot divide by zero karat."));
  // Subtract, multiply, divide: the order of the earlier form.
  const double difference = karat - 10.51;
  // For karat 18 the steps give 7.49, about 395.757 and about 21.986. Regrouping them can change
  // the last bits of the double and so a displayed digit.
  const double scaled = difference * 52.838;
  const double purity = scaled / karat;
  const QString text = formatNumber(flowFields(flow).purityDigits, purity);
  // As with the karat: a cut that drops digits before the point is refused.
  if (cutDropsIntegerDigits(text, 5)) throwBucketOverflow("CalcSmall", text);
  return left(text, 5);
}

QString GoldLegacyPrecisionContract::effectiveRateDisplay(double pureCarat, double rateAt23Carat) {
  const double perCarat = pureCarat / 23;
  return formatNumber(2, perCarat * rateAt23Carat);
}

QString GoldLegacyPrecisionContract::amountDisplay(GoldCalculationFlow flow, double effectiveRate,
                                                   double weightPounds) {
  return formatCurrencyNumeric(flowFields(flow).amountDigits, weightPounds * effectiveRate);
}

QString GoldLegacyPrecisionContract::transferBalanceDisplay(GoldCalculationFlow flow, double amount,
                                                            double transferOrPaymentAmount) {
  return formatCurrencyNumeric(flowFields(flow).balanceDigits, amount - transferOrPaymentAmount);
}

QString GoldLegacyPrecisionContract::formatNumber(int digits, double value) {
  return finiteFixedText("formatNumber.value", digits, value);
}

QString GoldLegacyPrecisionContract::formatCurrencyNumeric(int digits, double value) {
  return finiteFixedText("formatCurrencyNumeric.value", digits, value);
}

QString GoldLegacyPrecisionContract::left(const QString& text, qsizetype n) {
  return text.size() > n ? text.left(n) : text;
}

QString GoldLegacyPrecisionContract::readableText(const QString& displayText) {
  // The digit test leaves texts such as "." and "-." as they are.
  if (displayText.size() > 1 && displayText.endsWith(QLatin1Char('.')) &&
      displayText.at(displayText.size() - 2).isDigit()) {
    return displayText.chopped(1);
  }
  return displayText;
}

}  // namespace velmorant
