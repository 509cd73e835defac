#pragma once

#include "gold_domain/calculation/gold_calculation_flow.h"

#include <QString>

namespace velmorant {

// The display steps of the shop's earlier pricing forms: each formats its
// value to the form's digit count and cuts the text where the form did.
// Every step fails with a StateError on a value it cannot show.
class GoldLegacyPrecisionContract {
 public:
  GoldLegacyPrecisionContract() = delete;

  // Step 1: weight source ÷ 7.75 with 3 digits, cut to two decimals. Fails
  // (display bucket overflow) from 1000.000 pounds up.
  static QString weightPoundsDisplay(double weightSourceGrams);

  // Step 2: gross weight ÷ water deduction (÷ the gross weight itself when the
  // deduction is 0) with the flow's karat digits, cut to 5 characters (4 for a
  // short ordinary-supplier text). Fails (display bucket overflow) where the
  // cut would drop integer digits, that is from a karat of 100000 up.
  static QString karatDisplay(GoldCalculationFlow flow, double grossWeightGrams,
                              double waterDeduction);

  // Step 3: ((karat - 10.51) × 52.838) ÷ karat with the flow's purity digits,
  // cut to 5 characters. Fails on a zero karat.
  static QString pureCaratDisplay(GoldCalculationFlow flow, double karat);

  // Step 4: (pure carat ÷ 23) × rate with 2 digits, no cut.
  static QString effectiveRateDisplay(double pureCarat, double rateAt23Carat);

  // Step 5: weight in pounds × effective rate with the flow's amount digits.
  static QString amountDisplay(GoldCalculationFlow flow, double effectiveRate, double weightPounds);

  // Step 6: amount - transfer or payment with the flow's balance digits.
  static QString transferBalanceDisplay(GoldCalculationFlow flow, double amount,
                                        double transferOrPaymentAmount);

  // Fixed text of a finite double (no grouping, no currency sign); the two
  // differ only in the label of their failure on a non-finite value.
  static QString formatNumber(int digits, double value);
  static QString formatCurrencyNumeric(int digits, double value);

  // The first n characters when the text is longer than n, else the text.
  static QString left(const QString& text, qsizetype n);

  // A display text as a person reads it. A cut can end on the decimal point
  // (a purity of -502.113 kept to 5 characters is "-502."); the records keep
  // that text, which reads back as the whole number before the point, and a
  // screen shows it without the bare point ("-502"). Other texts are
  // returned as they are.
  static QString readableText(const QString& displayText);
};

}  // namespace velmorant
