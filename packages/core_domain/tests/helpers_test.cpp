/*
 * Checks the texts and values that the core domain helpers hand out: error wording, rounded and
 * shortest number texts, UTC times, JSON maps and cleaned-up strings. Most tests build a table of
 * inputs with their expected results and let forEachCase run one lambda over it. Written forms are
 * often read back, so the writer and the reader are held to the same rules. The number tests keep
 * two roundings apart: doubleToFixedText rounds the exact binary value, while figureText first
 * reads the double at 15 significant digits. Time zone and clock are process-wide state, so the
 * tests that depend on them set them before reading a time.
 */
#include "core_domain/deferred_json_map.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "core_domain/utc_date_time.h"

#include "support/fixed_clock.h"
#include "support/local_zone.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QDate>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;

// displayText puts the kind in front for some types only: ArgumentError, StateError and PlainError
// get a prefix, while FormatError and RangeError show their bare message. An ArgumentError also
// shows the refused value: text in quotes, so that blanks can be seen, and a double with its ".0".
// Passing nullptr shows "null", whereas leaving the value out ends the text after the message.
TEST(ErrorTexts, ShowEachKindAsTheSystemWritesThem) {
  struct Case {
    QString shown;
    QString expected;
  };
  forEachCase<Case>(
      {
          {ArgumentError("name", "must not be blank", QString("  ")).displayText(),
           R"(Invalid argument (name): must not be blank: "  ")"},
          {ArgumentError("qty", "must be positive", -2).displayText(),
           "Invalid argument (qty): must be positive: -2"},
          {ArgumentError("rate", "must be finite", 1.0).displayText(),
           "Invalid argument (rate): must be finite: 1.0"},
          {ArgumentError("rate", "must be finite", std::nan("")).displayText(),
           "Invalid argument (rate): must be finite: NaN"},
          {ArgumentError("id", "is required", nullptr).displayText(),
           "Invalid argument (id): is required: null"},
          {ArgumentError("id", "is required").displayText(), "Invalid argument (id): is required"},
          {StateError("Store is closed.").displayText(), "Bad state: Store is closed."},
          {FormatError("Bad number").displayText(), "Bad number"},
          {RangeError("Out of range").displayText(), "Out of range"},
          {PlainError("Download failed: HTTP 503").displayText(),
           "Exception: Download failed: HTTP 503"},
          {errorDisplayText(PlainError("Disk full")), "Exception: Disk full"},
          {enumValueText(u"SyncState", u"pending"), "SyncState.pending"},
      },
      [](const Case& c) { EXPECT_EQ(c.shown, c.expected); });
  // message() holds the bare reason without name or value, while what() carries the full display
  // text. EXPECT_STREQ is needed there because what() returns a char pointer, and EXPECT_EQ would
  // compare addresses.
  const ArgumentError error("name", "must not be blank", QString("x"));
  EXPECT_EQ(error.message(), "must not be blank");
  EXPECT_STREQ(error.what(), R"(Invalid argument (name): must not be blank: "x")");
}

// errorPlainText drops the leading kind but keeps an argument's name, since "must be positive"
// means little without "qty". Stripping repeats: "Exception:  Bad state: gone" loses both kinds
// and the extra space, leaving "gone". The kind is matched with its colon, so "Bad statement"
// stays whole, and a kind in the middle of a text is left alone.
TEST(ErrorTexts, APersonReadsEachFailureWithoutItsKind) {
  struct Case {
    QString shown;
    QString expected;
  };
  forEachCase<Case>(
      {
          {errorPlainText(StateError("PIN must be exactly 4 digits")),
           "PIN must be exactly 4 digits"},
          {errorPlainText(PlainError("Download failed: HTTP 503")), "Download failed: HTTP 503"},
          {errorPlainText(FormatError("Bad number")), "Bad number"},
          {errorPlainText(RangeError("Out of range")), "Out of range"},
          {errorPlainText(ArgumentError("qty", "must be positive", -2)),
           "qty: must be positive: -2"},
          {errorPlainText(ArgumentError("id", "is required")), "id: is required"},
          // A state error wrapping another failure's text shows neither kind.
          {errorPlainText(StateError(errorDisplayText(PlainError("Disk full")))), "Disk full"},
          {errorPlainText(std::runtime_error("Bad state: disk full")), "disk full"},
          {errorPlainText(std::runtime_error("Exception:  Bad state: gone")), "gone"},
          {errorPlainText(std::runtime_error("Connection refused")), "Connection refused"},
          {withoutErrorKind("StateError: Owner/admin email is required"),
           "Owner/admin email is required"},
          {withoutErrorKind("Invalid argument(s): bad"), "bad"},
          // Only a leading kind goes.
          {withoutErrorKind("Staff save failed: Bad state: x"), "Staff save failed: Bad state: x"},
          {withoutErrorKind("Bad statement"), "Bad statement"},
          {withoutErrorKind(""), ""},
      },
      [](const Case& c) { EXPECT_EQ(c.shown, c.expected); });
}

// No decimal clean-up happens before the rounding. 0.125 is exact in binary, so it is a true tie
// and gives 0.13, but 2.675 is stored slightly below the tie and gives 2.67. From 1e21 on, the
// digit count is ignored and the exponent form is written. The last row asks for 20 digits, enough
// to show the binary error of 0.1.
TEST(FixedText, RoundsTheExactBinaryValueWithTiesAwayFromZero) {
  struct Case {
    double value;
    int digits;
    QString expected;
  };
  forEachCase<Case>(
      {
          {0.125, 2, "0.13"},  // exact tie: away from zero
          {-0.125, 2, "-0.13"},
          {2.675, 2, "2.67"},  // binary value lies below the tie
          {1.005, 2, "1.00"},
          {0.5, 0, "1"},
          {1.5, 0, "2"},
          {2.5, 0, "3"},
          {-0.001, 2, "-0.00"},  // minus kept when it rounds to zero
          {-0.0, 2, "-0.00"},
          {0.0, 3, "0.000"},
          {9.995, 2, "9.99"},
          {9.9951, 2, "10.00"},
          {999.9999, 3, "1000.000"},
          {123456789.123456789, 4, "123456789.1235"},
          {1e20, 2, "100000000000000000000.00"},
          {1e21, 2, "1e+21"},
          {-1.5e21, 2, "-1.5e+21"},
          {std::nan(""), 2, "NaN"},
          {std::numeric_limits<double>::infinity(), 2, "Infinity"},
          {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
          {0.1, 20, "0.10000000000000000555"},
      },
      [](const Case& c) {
        EXPECT_EQ(doubleToFixedText(c.value, c.digits), c.expected) << c.value;
      });
  // 20 digits is the largest count accepted, as the table's last row shows; one more is refused.
  EXPECT_THROW(doubleToFixedText(1.0, 21), RangeError);
}

// The text every money figure is read in: the value's decimal (the double
// read at 15 significant digits) rounded half away from zero, never "-0.00".
TEST(FigureText, RoundsTheDecimalAPersonTypedHalfAwayFromZeroAndNeverReadsMinusZero) {
  // The same double can read differently here and in doubleToFixedText. 1.005 is stored just under
  // its decimal, so the exact value rounds to 1.00; at 15 significant digits it is
  // 1.00500000000000, a tie, which goes to 1.01.
  struct Case {
    double value;
    int digits;
    QString expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Significant digits are counted from the first non-zero one, so 1.00499999999999 has exactly
  // 15, keeps its distance from the tie and gives 1.00. Digits past the 15th are written as zeros,
  // which is why 0.1 at 20 places shows no binary error. Large values are written out in full:
  // -1.5e21 gets no exponent here, unlike in doubleToFixedText.
  forEachCase<Case>(
      {
          // Ties at the third decimal, in both signs.
          {0.125, 2, "0.13"},
          {-0.125, 2, "-0.13"},
          {2763473.795, 2, "2763473.80"},
          {-2763473.795, 2, "-2763473.80"},
          {379516.545, 2, "379516.55"},
          {190360.895, 2, "190360.90"},
          {-190360.895, 2, "-190360.90"},
          // Doubles a hair below the half read as the decimal typed.
          {87.785, 2, "87.79"},
          {-87.785, 2, "-87.79"},
          {1.005, 2, "1.01"},
          {2.675, 2, "2.68"},
          {9.995, 2, "10.00"},
          {-9.995, 2, "-10.00"},
          // A hair above the half, and a hair below it as decimals.
          {0.0050000000000005596, 2, "0.01"},
          {0.0049999999999999, 2, "0.00"},
          {1.0049999999999999, 2, "1.01"},  // the same double as 1.005
          {1.00499999999999, 2, "1.00"},
          // Sums a hair off their decimal.
          {0.1 + 0.2, 2, "0.30"},
          {253.17000000000002, 2, "253.17"},
          // Zero from a negative sum: never "-0.00".
          {-0.001, 2, "0.00"},
          {-0.004, 2, "0.00"},
          {-0.0049999, 2, "0.00"},
          {-0.005, 2, "-0.01"},
          {-0.0, 2, "0.00"},
          {0.0, 2, "0.00"},
          {-2.8421709430404007e-14, 2, "0.00"},
          // Large values, and tiny ones.
          {8467045.445, 2, "8467045.45"},
          {999999999999.995, 2, "1000000000000.00"},
          {1234567890123.455, 2, "1234567890123.46"},
          {1e20, 2, "100000000000000000000.00"},
          {-1.5e21, 2, "-1500000000000000000000.00"},
          {5e-324, 2, "0.00"},
          // Other places: grams at three, none at all.
          {341.0405, 3, "341.041"},
          {0.0005, 3, "0.001"},
          {2.5, 0, "3"},
          {-0.5, 0, "-1"},
          {-0.4, 0, "0"},
          {0.1, 20, "0.10000000000000000000"},
          {std::nan(""), 2, "NaN"},
          {inf, 2, "Infinity"},
          {-inf, 2, "-Infinity"},
      },
      [](const Case& c) { EXPECT_EQ(figureText(c.value, c.digits), c.expected) << c.value; });
  // Without a digit count, two places are written.
  EXPECT_EQ(figureText(12.5), "12.50");
  // Counts from 0 to 20 are accepted; both ends occur in the table above, and one step past either
  // end throws.
  EXPECT_THROW(figureText(1.0, 21), RangeError);
  EXPECT_THROW(figureText(1.0, -1), RangeError);
}

// A figure worked out in doubles carries the arithmetic's error a few
// digits past the 15th; it reads as the decimal it stands for, as the same
// decimal typed reads.
TEST(FigureText, ReadsAFigureWorkedOutInDoublesAsTheDecimalItStandsFor) {
  // The expected texts follow from exact decimal arithmetic, not from the double. Each name often
  // carries the double's own digits, so that a failing row shows how far the value had drifted.
  struct Case {
    const char* name;
    double value;
    QString expected;
  };
  // 0.005 and 0.01 added up one by one: the double drifts from the cents.
  double hundredCentsAndAHalf = 0.005;
  // The sum stands for 1.005 but drifts to 1.0050000000000006. Its first 15 significant digits are
  // still 1.00500000000000, so it must read 1.01. A single multiplication would not build up the
  // same error.
  for (int i = 0; i < 100; ++i) hundredCentsAndAHalf += 0.01;
  // In exact decimals this is 811.38 + 3.00 + 41.52 = 855.90. 5 % of that is 42.795, which reads
  // 42.80, and the remainder 813.105 reads 813.11. Both are ties, and both doubles lie just below
  // them.
  const double subtotal = 6 * 135.23 + 3 * 1.00 + 3 * 13.84;  // 855.8999999999999
  forEachCase<Case>(
      {
          {"5 % of 855.90 (42.794999999999995)", 5.0 / 100 * subtotal, "42.80"},
          {"855.90 less it (813.1049999999999)", subtotal - 5.0 / 100 * subtotal, "813.11"},
          {"5 % of 136.70", 5.0 / 100 * 136.7, "6.84"},
          {"136.70 less it (129.86499999999998)", 136.7 - 5.0 / 100 * 136.7, "129.87"},
          {"a negative discount", -(5.0 / 100 * subtotal), "-42.80"},
          {"a negative taxable amount", -(136.7 - 5.0 / 100 * 136.7), "-129.87"},
          {"3 x 1.15 (3.4499999999999997)", 3 * 1.15, "3.45"},
          {"-3 x 1.15", -3 * 1.15, "-3.45"},
          {"0.1 + 0.2", 0.1 + 0.2, "0.30"},
          {"1.005 typed", 1.005, "1.01"},
          {"-1.005 typed", -1.005, "-1.01"},
          {"87.785 typed", 87.785, "87.79"},
          {"0.005 and a hundred cents (1.0050000000000006)", hundredCentsAndAHalf, "1.01"},
          {"-0.005 typed", -0.005, "-0.01"},
          {"a hair less than half a pesewa below zero", -0.00499999999999, "0.00"},
          {"0.3 less 0.1 + 0.2", 0.3 - (0.1 + 0.2), "0.00"},
          {"0.1 + 0.2 less 0.3", (0.1 + 0.2) - 0.3, "0.00"},
          {"a hair below zero", -1e-13, "0.00"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(figureText(c.value), c.expected) << c.value;
      });

  // 5 % off every subtotal from 0.10 to 999.90 whose tens of pesewas are
  // odd is a discount on half a pesewa, j + 1/2 pesewas: it reads j + 1,
  // and the taxable amount left reads the subtotal less j pesewas.
  const auto cents = [](std::int64_t pesewas) {
    // The remainder is padded to two digits, so 5 pesewas give "0.05" and not "0.5".
    return QStringLiteral("%1.%2").arg(pesewas / 100).arg(pesewas % 100, 2, 10, QLatin1Char('0'));
  };
  int misread = 0;
  for (std::int64_t j = 0; j < 50000; ++j) {
    // Only odd multiples of 10 pesewas give a discount that ends on half a pesewa. For j = 1 the
    // price is 30 pesewas and 5 % of it is 1.5: the discount 0.015 must read 0.02, which is j + 1,
    // and the remaining 0.285 must read 0.29, which is 30 - 1. The last j, 49999, gives 999990
    // pesewas.
    const std::int64_t pesewas = 10 * (2 * j + 1);
    const double price = static_cast<double>(pesewas) / 100;
    const double discount = 5.0 / 100 * price;
    // The negated discount is checked too, because rounding half away from zero must mirror around
    // zero; rounding half up would turn -0.015 into -0.01.
    if (figureText(discount) != cents(j + 1) || figureText(-discount) != "-" + cents(j + 1) ||
        figureText(price - discount) != cents(pesewas - j)) {
      // Every misread is counted, but only the first five are reported one by one, so a broken
      // rounding does not flood the output with thousands of lines.
      if (++misread <= 5) ADD_FAILURE() << "5 % of " << cents(pesewas).toStdString();
    }
  }
  EXPECT_EQ(misread, 0);
}

// The reading a figure is shown and summed by is the double's 15
// significant digits, correctly rounded, for every size of figure.
TEST(FigureText, ReadsEveryDoubleAtItsFifteenSignificantDigits) {
  // The reference comes from the standard library: scientific form with 14 digits after the point
  // is 15 significant digits, rounded from the exact binary value. The longest result, such as
  // "-1.79769313486232e+308", has 22 characters and fits the buffer.
  const auto expected = [](double value) {
    std::array<char, 40> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific, 14);
    return std::string(buffer.data(), end.ptr);
  };
  // Rebuilds the to_chars spelling from a FigureDecimal, whose value is digits times ten to the
  // exponent. Digits 1005 with exponent -3 become 1.00500000000000e+00.
  const auto read = [](double value) {
    const FigureDecimal figure = figureDecimalOf(value);
    std::string digits = std::to_string(figure.digits);
    // The exponent moves from the last digit to the first: -3 with four digits gives -3 + 4 - 1 =
    // 0. This has to come before the padding below, which changes the digit count.
    const int exponent = figure.exponent + static_cast<int>(digits.size()) - 1;
    // A FigureDecimal may hold fewer than 15 digits, while the reference writes trailing zeros, so
    // the digits are filled up to 15.
    digits.resize(15, '0');
    std::string text = figure.negative ? "-" : "";
    text += digits.substr(0, 1) + "." + digits.substr(1) + (exponent < 0 ? "e-" : "e+");
    // to_chars writes at least two exponent digits, so a single one gets a leading zero.
    if (std::abs(exponent) < 10) text += '0';
    return text + std::to_string(std::abs(exponent));
  };
  // The edges of the range and of the rounding: zero, the smallest and the largest double, and
  // values where the carry runs through all the digits. 999999999999999.9 becomes
  // 1.00000000000000e+15, so both the digits and the exponent must change.
  std::vector<double> values{0.0,
                             5e-324,
                             1e-7,
                             9.9999999999999995e-8,
                             999999999999999.9,
                             1e15,
                             9.99999999999999e14,
                             1.7976931348623157e308};
  // The seed is fixed so that the generator yields the same sequence on each run and a failure can
  // be repeated.
  std::mt19937_64 random(94);
  for (int i = 0; i < 40000; ++i) {
    // Steps of 0.07 from 0.00 up to 2799.93, each followed by values derived from it the way
    // discounts and percentages are.
    const double pesewas = static_cast<double>(i * 7) / 100;
    values.push_back(pesewas);
    // For i = 0 this is -0.0. The reference writes its minus sign, so FigureDecimal must keep the
    // sign of a zero, even though figureText does not show it.
    values.push_back(-(5.0 / 100 * pesewas));
    values.push_back(pesewas - 5.0 / 100 * pesewas);
    values.push_back(pesewas * 17.5 / 100);
    // Any 53-bit mantissa from 10^-12 to 10^18.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -53) *
                     std::pow(10.0, static_cast<int>(random() % 30) - 12));
  }
  int misread = 0;
  for (const double value : values) {
    // The counter sits behind the &&, so it grows only on a mismatch; of the 200,008 values tried,
    // at most five are printed.
    if (read(value) != expected(value) && ++misread <= 5) {
      ADD_FAILURE() << expected(value) << " read as " << read(value);
    }
  }
  EXPECT_EQ(misread, 0);
}

// doubleToText writes the fewest digits that still identify the double, so 0.1 stays "0.1" while
// 0.1 + 0.2 needs 17 digits. Whole numbers keep ".0", which marks them as doubles. Plain notation
// covers 0.000001 up to below 1e21; outside that range the exponent form is used.
TEST(ShortestText, WritesDoublesAsTheSystemShowsThem) {
  struct Case {
    double value;
    QString expected;
  };
  forEachCase<Case>(
      {
          {1.0, "1.0"},
          {-3.0, "-3.0"},
          {0.0, "0.0"},
          {0.1, "0.1"},
          {1.5, "1.5"},
          {123.456, "123.456"},
          {1e20, "100000000000000000000.0"},
          {1e21, "1e+21"},
          {1.5e300, "1.5e+300"},
          {0.000001, "0.000001"},
          {1e-7, "1e-7"},
          {1.25e-7, "1.25e-7"},
          {0.1 + 0.2, "0.30000000000000004"},
          {std::nan(""), "NaN"},
          {std::numeric_limits<double>::infinity(), "Infinity"},
      },
      [](const Case& c) { EXPECT_EQ(doubleToText(c.value), c.expected); });
  EXPECT_EQ(parseDoubleText("2.675"), 2.675);
  EXPECT_EQ(parseDoubleText("-1e3"), -1000.0);
  EXPECT_THROW(parseDoubleText("abc"), FormatError);
  EXPECT_THROW(parseDoubleText(""), FormatError);
}

// Too large is an error, but too small is a zero that keeps its sign. The size of the whole number
// decides, not its exponent alone: "123456789e301" is about 1.2e309 and overflows although 301
// looks harmless, and "-12345e-330" is about -1.2e-326 and underflows. Exponents too long for a
// 64-bit integer must follow the same two rules.
TEST(NumberText, ReadsOutOfRangeNumbersAsAnErrorOrASignedZero) {
  struct Case {
    QString text;
    std::optional<double> expected;  // nothing: a FormatError
  };
  forEachCase<Case>(
      {
          {"1e400", std::nullopt},
          {"-1e400", std::nullopt},
          {"+1.5e309", std::nullopt},
          {"123456789e301", std::nullopt},
          {"1e99999999999999999999", std::nullopt},
          {"1e-400", 0.0},
          {"-1e-400", -0.0},
          {"0.0000001e-320", 0.0},
          {"-12345e-330", -0.0},
          {"1e-99999999999999999999", 0.0},
          {"1.7976931348623157e308", std::numeric_limits<double>::max()},
          {"4.9e-324", std::numeric_limits<double>::denorm_min()},
          {"-0", -0.0},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.text.toStdString());
        if (!c.expected) {
          EXPECT_THROW(parseDoubleText(c.text), FormatError);
          return;
        }
        const double value = parseDoubleText(c.text);
        EXPECT_EQ(value, *c.expected);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(value), std::signbit(*c.expected));
      });
}

TEST(JsonMaps, RefuseNumbersBeyondTheirRangeAsFormatErrors) {
  // Beyond the double range: the decoder's own range error must not escape.
  for (const QString text : {"1e400", "[-1e400]", R"({"amount": 1e400})"}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(json::decode(text), FormatError);
  }
  // decodeObject must turn the range error into a FormatError just as decode does; 2e308 lies just
  // above the largest double, about 1.8e308.
  EXPECT_THROW(json::decodeObject(R"({"a": 2e308})", "Payload"), FormatError);

  // Integers above the signed 64-bit range must not wrap.
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // 18446744073709551615 is the largest unsigned 64-bit value and would turn into -1 if it were
  // cast to a signed one. 9223372036854775808 is one above the signed maximum and would turn into
  // the minimum. Both signed limits themselves must pass unchanged.
  forEachCase<Case>(
      {
          {R"({"n": 18446744073709551615})", std::nullopt},
          {R"({"n": 9223372036854775808})", std::nullopt},
          {R"({"n": 9223372036854775807})", std::numeric_limits<std::int64_t>::max()},
          {R"({"n": -9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
          {R"({"n": 0})", 0},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.text);
        // Decoding is expected to succeed even for the integers that are too large; the refusal
        // comes from the integer readers below.
        const JsonMap map = json::decode(QString::fromLatin1(c.text));
        if (c.expected) {
          EXPECT_EQ(json::requireInteger(map, "n"), *c.expected);
          EXPECT_EQ(json::optionalInteger(map, "n"), c.expected);
        } else {
          EXPECT_THROW(json::requireInteger(map, "n"), FormatError);
          // The optional reader throws as well: a number that is present but does not fit is an
          // error, not a missing value.
          EXPECT_THROW(json::optionalInteger(map, "n"), FormatError);
        }
      });
}

// The fraction has three digits, or six once the microsecond part is not zero. 0 ms and 1 µs give
// ".000001", so the milliseconds keep their zeros. The count -1 must borrow from the seconds and
// the date and land on 23:59:59.999999 of the day before 1970, not on a negative fraction.
TEST(UtcDateTimeText, WritesMillisecondsAlwaysAndMicrosecondsWhenNotZero) {
  struct Case {
    UtcDateTime value;
    QString expected;
  };
  forEachCase<Case>(
      {
          {UtcDateTime::fromUtcFields(2026, 12, 13, 19, 32, 37, 123), "2026-12-13T19:32:37.123Z"},
          {UtcDateTime::fromUtcFields(2026, 12, 13, 19, 32, 37, 123, 456),
           "2026-12-13T19:32:37.123456Z"},
          {UtcDateTime::fromUtcFields(2026, 1, 1), "2026-01-01T00:00:00.000Z"},
          {UtcDateTime::fromMicrosecondsSinceEpoch(0), "1970-01-01T00:00:00.000Z"},
          {UtcDateTime::fromMicrosecondsSinceEpoch(-1), "1969-12-31T23:59:59.999999Z"},
          {UtcDateTime::fromUtcFields(2024, 2, 29, 23, 59, 59, 0, 1),
           "2024-02-29T23:59:59.000001Z"},
      },
      [](const Case& c) { EXPECT_EQ(c.value.toIsoString(), c.expected); });
}

// An offset is taken off to reach UTC: 22:32:37+03:00 is 19:32:37Z, and 17:02:37-0230 is also
// 19:32:37Z because the negative offset is added. A comma may open the fraction, and ",5" is half
// a second, 500 ms. Whatever the input looked like, toIsoString gives the one written form.
TEST(UtcDateTimeParse, ReadsLenientIsoTextsAndWritesThemBackInOneForm) {
  struct Case {
    QString input;
    QString expected;
  };
  forEachCase<Case>(
      {
          {"2026-12-13T19:32:37.123Z", "2026-12-13T19:32:37.123Z"},
          {"2026-12-13T19:32:37.123456Z", "2026-12-13T19:32:37.123456Z"},
          {"2026-12-13T19:32:37.1234567Z", "2026-12-13T19:32:37.123456Z"},  // beyond micros is cut
          {"2026-12-13T19:32:37Z", "2026-12-13T19:32:37.000Z"},
          {"2026-12-13 19:32:37z", "2026-12-13T19:32:37.000Z"},
          {"2026-12-13T19:32Z", "2026-12-13T19:32:00.000Z"},
          {"20261213T193237Z", "2026-12-13T19:32:37.000Z"},
          {"2026-12-13T22:32:37+03:00", "2026-12-13T19:32:37.000Z"},
          {"2026-12-13T17:02:37-0230", "2026-12-13T19:32:37.000Z"},
          {"2026-01-01T02:00:00+02", "2026-01-01T00:00:00.000Z"},
          {"2026-12-13T19:32:37,5Z", "2026-12-13T19:32:37.500Z"},
      },
      [](const Case& c) {
        const auto parsed = UtcDateTime::parse(c.input);
        EXPECT_EQ(parsed.toIsoString(), c.expected);
        EXPECT_EQ(UtcDateTime::parse(parsed.toIsoString()), parsed);  // round trip keeps the text
      });
  // Fields outside the calendar are refused, not rolled over: 2026-02-29 must not become 1 March,
  // nor 24:00 the next day. The last text has the length and layout of the written form with a
  // letter among its digits, so a reader that goes by positions must still check each character.
  for (const QString bad :
       {"", "yesterday", "2026-13-01", "2026-02-30", "2026-01-01T25:00:00Z",
        "2026-01-01T10:00:00+03:99", " 2026-01-01",
        // Nothing may surround the text, a final line feed included.
        "2026-01-01T00:00:00.000Z\n", "2026-01-01\n", "2026-01-01T00:00:00.000Z ",
        "\n2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z\r\n",
        // Beyond the 64-bit microsecond count (about 292,000 years from 1970).
        "+300000-01-01T00:00:00Z", "-300000-01-01T00:00:00Z", "+999999-12-31T23:59:59.999999Z",
        "+300000-01-01", "2026-02-29T00:00:00.000Z", "2026-04-31T00:00:00.000Z",
        "2026-01-01T24:00:00.000Z", "2026-01-01T00:60:00.000Z", "2026-01-01T00:00:60.000Z",
        "2026-01-01T24:00:00.000000Z", "2026-01-01T10:00:00.0x0Z"}) {
    SCOPED_TRACE(bad.toStdString());
    // Both entry points must agree on each text: tryParse answers with nothing where parse throws.
    EXPECT_FALSE(UtcDateTime::tryParse(bad).has_value());
    EXPECT_THROW(UtcDateTime::parse(bad), FormatError);
  }
}

// Years 0 to 9999 are written with four digits, all others with a sign and six. Reading is more
// lenient: "-0001" is accepted and comes back as "-000001". QDate counts no year 0, so a
// conversion through it has to shift the years before 1 by one.
TEST(UtcDateTimeParse, ReadsAndWritesYearsOnTheIsoCalendar) {
  struct Case {
    QString input;
    QString written;
    int year;
  };
  forEachCase<Case>(
      {
          // Year 0 exists and is written "0000"; the year before it is -1.
          {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z", 0},
          {"0000-02-29T12:00:00.000Z", "0000-02-29T12:00:00.000Z", 0},  // a leap year
          {"-0001-12-31T23:59:59.999Z", "-000001-12-31T23:59:59.999Z", -1},
          {"-000001-06-15T00:00:00Z", "-000001-06-15T00:00:00.000Z", -1},
          {"0001-01-01T00:00:00.000Z", "0001-01-01T00:00:00.000Z", 1},
          {"9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z", 9999},
          {"+010000-01-01T00:00:00Z", "+010000-01-01T00:00:00.000Z", 10000},
          {"+290000-01-01T00:00:00Z", "+290000-01-01T00:00:00.000Z", 290000},
          {"-290000-01-01T00:00:00Z", "-290000-01-01T00:00:00.000Z", -290000},
      },
      [](const Case& c) {
        const UtcDateTime parsed = UtcDateTime::parse(c.input);
        EXPECT_EQ(parsed.toIsoString(), c.written);
        EXPECT_EQ(parsed.year(), c.year);
        EXPECT_EQ(UtcDateTime::parse(c.written), parsed);
      });
  // Year 0 lies exactly one year (a leap year: 366 days) before year 1.
  EXPECT_EQ(UtcDateTime::parse("0001-01-01T00:00:00Z").microsecondsSinceEpoch() -
                UtcDateTime::parse("0000-01-01T00:00:00Z").microsecondsSinceEpoch(),
            366LL * 86400 * 1000000);
  // The field constructor must use the same year numbering as the parser.
  EXPECT_EQ(UtcDateTime::fromUtcFields(0, 1, 1).toIsoString(), "0000-01-01T00:00:00.000Z");
  // The extremes of the microsecond count are written and read back.
  for (const std::int64_t micros :
       {std::numeric_limits<std::int64_t>::max() - 6LL * 86400 * 1000000,
        std::numeric_limits<std::int64_t>::min() + 6LL * 86400 * 1000000}) {
    // Both extremes lie far outside the years 0 to 9999, so they also take the signed six-digit
    // form through a round trip.
    const UtcDateTime extreme = UtcDateTime::fromMicrosecondsSinceEpoch(micros);
    EXPECT_EQ(UtcDateTime::parse(extreme.toIsoString()), extreme)
        << extreme.toIsoString().toStdString();
  }
}

TEST(UtcDateTimeParse, WrittenFormReadsAsTheSameTimeAsItsOffsetForm) {
  // The written form is read by a path of its own; the same instant written
  // with an offset goes through the general reader and must agree.
  const UtcDateTime start = UtcDateTime::fromUtcFields(1969, 12, 31, 23, 59, 58);
  for (std::int64_t step = 0; step < 4000; ++step) {
    // Each step moves on by about 2 h 12 min, so 4000 of them cover roughly a year at changing
    // times of day. The added term varies the microseconds: step 0 has none and is written with
    // three fraction digits, while step 1 is 1970-01-01T02:11:57.113470Z with six.
    const UtcDateTime time =
        start.addMicroseconds(step * 7'919'113'457LL + (step % 3 == 0 ? 0 : step * 13 % 1000));
    const QString written = time.toIsoString();
    QString withOffset = written;
    // "+00:00" names the same instant as "Z" but no longer matches the written form, which sends
    // the text to the general reader.
    withOffset.replace(QLatin1Char('Z'), QStringLiteral("+00:00"));
    // ASSERT ends the test at the first mismatch; the steps after it would probably repeat the
    // same failure.
    ASSERT_EQ(UtcDateTime::parse(written), time) << written.toStdString();
    ASSERT_EQ(UtcDateTime::parse(withOffset), time) << withOffset.toStdString();
  }
}

TEST(UtcDateTimeParse, TimeWithoutZoneIsLocalTime) {
  // Makes local time equal to UTC, whatever zone the machine uses, so a text without a zone has a
  // known result. It must be set before the first parse.
  qputenv("TZ", "UTC");
  EXPECT_EQ(UtcDateTime::parse("2026-06-01T08:00:00").toIsoString(), "2026-06-01T08:00:00.000Z");
  EXPECT_EQ(UtcDateTime::parse("2026-06-01").toIsoString(), "2026-06-01T00:00:00.000Z");
}

// Where the clocks jump from the end of one day to 01:00 of the next, the
// day has no local midnight; a date alone still names that day.
TEST(UtcDateTimeParse, ADateAloneIsItsDaysFirstLocalMoment) {
  struct Case {
    const char* place;
    const char* tz;  // the zone's rule, so no zone database is needed
    QString day;
    QString firstMoment;
  };
  // In these zone rules the offset counts westward, so "<-03>3" is UTC-3 and "EET-2" is UTC+2. In
  // Sao Paulo the clocks jump at 00:00 on the first Sunday of November, 2018-11-04. The day then
  // starts at 01:00 in UTC-2, which is 03:00Z. Santiago's "/24" puts the jump at the end of
  // Saturday, which is the start of Sunday.
  forEachCase<Case>(
      {
          {"Sao Paulo", "<-03>3<-02>,M11.1.0/0,M2.3.0/0", "2018-11-04", "2018-11-04T03:00:00.000Z"},
          {"Beirut", "EET-2EEST,M3.5.0/0,M10.5.0/0", "2019-03-31", "2019-03-30T22:00:00.000Z"},
          {"Havana", "CST5CDT,M3.2.0/0,M11.1.0/1", "2019-03-10", "2019-03-10T05:00:00.000Z"},
          {"Santiago", "<-04>4<-03>,M9.1.6/24,M4.1.6/24", "2019-09-08", "2019-09-08T04:00:00.000Z"},
          // The day before keeps its midnight.
          {"Sao Paulo, the day before", "<-03>3<-02>,M11.1.0/0,M2.3.0/0", "2018-11-03",
           "2018-11-03T03:00:00.000Z"},
          {"Accra", "GMT0", "2018-11-04", "2018-11-04T00:00:00.000Z"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.place);
        // The object has a name so that it lasts until the end of the case: the parsing and the
        // toLocalTime calls below must all see the same zone.
        const testing::LocalZone zone(c.tz);
        const std::optional<UtcDateTime> parsed = UtcDateTime::tryParse(c.day);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toIsoString(), c.firstMoment);
        // On the local clock it is that day, and the moment before is the day before.
        const QDate day = QDate::fromString(c.day, Qt::ISODate);
        EXPECT_EQ(parsed->toQDateTime().toLocalTime().date(), day);
        // One microsecond earlier must already be the day before; otherwise the result would be
        // some later moment of the day and not its first.
        EXPECT_EQ(parsed->addMicroseconds(-1).toQDateTime().toLocalTime().date(), day.addDays(-1));
        EXPECT_EQ(UtcDateTime::parse(c.day), *parsed);
      });
}

TEST(ProcessClock, FollowsTheFixedClockOfATest) {
  {
    // now() returns exactly the given time and moves only when the test advances the clock, which
    // is why it can be compared down to the microsecond.
    testing::FixedClock clock("2026-01-01T00:00:00.000Z");
    EXPECT_EQ(UtcDateTime::now().toIsoString(), "2026-01-01T00:00:00.000Z");
    clock.advanceMicroseconds(7);
    EXPECT_EQ(UtcDateTime::now().toIsoString(), "2026-01-01T00:00:00.000007Z");
  }
  // The fixed clock's scope has ended, so no exact time can be expected and only the year is
  // bounded.
  EXPECT_GT(UtcDateTime::now().year(), 2000);
}

// Equality goes by the JSON value: text that was not decoded yet, other spacing and a ready
// JsonMap all compare equal if their content does. An absent map is a state of its own and differs
// from an empty object.
TEST(DeferredJsonMaps, CompareAndChangeLikeOptionalMapsWhateverTheirForm) {
  const DeferredJsonMap none;
  const DeferredJsonMap text = DeferredJsonMap::ofText(R"({"a": [1, 2.50], "b": {"c": null}})");
  // Differs from the text above only in its spaces, so comparing the raw texts would wrongly tell
  // the two apart.
  const DeferredJsonMap sameValueOtherText =
      DeferredJsonMap::ofText(R"({"a":[1,2.50],"b":{"c":null}})");
  const DeferredJsonMap map = JsonMap::parse(R"({"a":[1,2.50],"b":{"c":null}})");
  const DeferredJsonMap other = DeferredJsonMap::ofText(R"({"a":[1,2.5001]})");
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, DeferredJsonMap(std::nullopt));
  EXPECT_NE(none, text);
  EXPECT_NE(none, JsonMap::object());
  EXPECT_EQ(text, sameValueOtherText);
  EXPECT_EQ(text, map);
  EXPECT_EQ(map, text);
  EXPECT_NE(text, other);
  EXPECT_TRUE((*text)["a"][1].is_number_float());

  // A change goes to the changed copy only, decoded or not.
  for (const DeferredJsonMap& original : {DeferredJsonMap::ofText(R"({"k":1})"), text}) {
    // The copy may share its content with the original, so writing through it must first give it a
    // map of its own. The loop covers an original that nobody has looked at yet and one that the
    // checks above already decoded.
    DeferredJsonMap changed = original;
    (*changed)["k"] = 2;
    EXPECT_NE(changed, original);
    // The key may be missing, as it is in text; the default 0 then stands in, and either way the 2
    // must not show up in the original.
    EXPECT_NE(original->value("k", 0), 2);
  }
}

// Copies share one decoded map, even if several threads take the first look at once. A text that
// cannot be decoded throws at each look instead, and it is never marked as decoded.
TEST(DeferredJsonMaps, DecodeOnceForEveryCopyAndFailEveryLookAtABadText) {
  const DeferredJsonMap shared = DeferredJsonMap::ofText(R"({"rows":[1,2,3],"name":"gold"})");
  std::vector<DeferredJsonMap> copies(8, shared);
  // Two readers for each of the eight copies: even places read shared itself, odd ones a copy, so
  // place 5 reads copies[2].
  std::vector<const JsonMap*> seen(copies.size() * 2, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop moves on while the threads run, and each
    // thread writes only its own element. The conditional joins a const and a non-const map into a
    // const one, so the copies are read as const too; split into two branches, the copies would be
    // dereferenced as non-const, the form used for changing a map.
    threads.emplace_back([&, i] { seen[i] = &*(i % 2 == 0 ? shared : copies[i / 2]); });
  }
  // All threads must be joined before seen is read, since nothing else orders their writes before
  // the checks.
  for (std::thread& thread : threads) thread.join();
  // Compares addresses and not content: equal maps at different addresses would mean that the text
  // was decoded more than once.
  for (const JsonMap* value : seen) EXPECT_EQ(value, &*shared);
  EXPECT_TRUE(copies.front().decoded());
  EXPECT_EQ((*shared)["name"], "gold");

  for (const char* bad : {R"({"amount": 1e400})", "{nope", ""}) {
    SCOPED_TRACE(bad);
    // Building the value does not read the text, so a bad one goes unnoticed here and has_value()
    // is still true. The error comes with the first dereference, in the copy just as in the
    // original.
    const DeferredJsonMap value = DeferredJsonMap::ofText(bad);
    const DeferredJsonMap copy = value;
    EXPECT_TRUE(value.has_value());
    EXPECT_THROW(*value, FormatError);
    EXPECT_THROW(*copy, FormatError);
    // Checked after the failed looks, because a failure must not leave the value marked as
    // decoded.
    EXPECT_FALSE(value.decoded());
  }
}

TEST(JsonMaps, KeepKeyOrderNullsAndNumberKinds) {
  JsonMap map;
  map["zeta"] = json::text(QString("ä"));
  // An empty optional is written as null, so the key stays in the map.
  map["alpha"] = json::text(std::optional<QString>{});
  map["count"] = 3;
  map["amount"] = 3.0;
  map["when"] = json::time(UtcDateTime::fromUtcFields(2026, 1, 1));
  EXPECT_EQ(
      json::encode(map),
      R"({"zeta":"ä","alpha":null,"count":3,"amount":3.0,"when":"2026-01-01T00:00:00.000Z"})");
  EXPECT_EQ(json::encodeIndented(JsonMap{{"a", 1}}), "{\n  \"a\": 1\n}");

  const JsonMap back = json::decode(json::encode(map));
  EXPECT_TRUE(back["count"].is_number_integer());
  EXPECT_TRUE(back["amount"].is_number_float());
  EXPECT_EQ(json::requireText(back, "zeta"), "ä");
  // A null and a missing key read the same through optionalText, while requireText below refuses
  // the null. It also refuses the number in "count" and does not turn it into text.
  EXPECT_FALSE(json::optionalText(back, "alpha").has_value());
  EXPECT_FALSE(json::optionalText(back, "missing").has_value());
  EXPECT_EQ(json::requireTime(back, "when"), UtcDateTime::fromUtcFields(2026, 1, 1));
  EXPECT_THROW(json::requireText(back, "alpha"), FormatError);
  EXPECT_THROW(json::requireText(back, "count"), FormatError);
  EXPECT_THROW(json::decode("{nope"), FormatError);
  // "[1]" is valid JSON, but decodeObject accepts only an object at the top level.
  EXPECT_THROW(json::decodeObject("[1]", "Payload"), FormatError);
}

// Trimming goes beyond ASCII blanks: the byte order mark U+FEFF and the no-break space U+00A0 go
// as well. Absent text counts as blank, and trimmedOrAbsent turns text that is blank into an
// absent value.
TEST(TextHelpers, TrimNormaliseAndCountUtf16Units) {
  EXPECT_EQ(trimText(QString::fromUtf16(u"\uFEFF  shop \u00A0\n")), "shop");
  EXPECT_TRUE(isBlank(QString::fromUtf16(u" \uFEFF\t")));
  EXPECT_TRUE(isBlank(std::optional<QString>{}));
  EXPECT_FALSE(trimmedOrAbsent(QString("  ")).has_value());
  EXPECT_EQ(*trimmedOrAbsent(QString(" a ")), "a");
  EXPECT_EQ(utf16Length(QString::fromUtf16(u"g\U0001F947")), 3);  // a medal emoji is two units
  struct Case {
    QString input;
    QString expected;
  };
  // Separators and case vanish, so "Needs_Review" and "needs review" would meet in one word. "é"
  // is dropped and not turned into "e", which leaves "caf".
  forEachCase<Case>({{" Needs_Review ", "needsreview"},
                     {"Join existing shop", "joinexistingshop"},
                     {"MOBILE-MONEY", "mobilemoney"},
                     {"Café", "caf"},
                     {"", ""}},
                    [](const Case& c) { EXPECT_EQ(normalizeEnumWord(c.input), c.expected); });
}

// A name read from a file, shown in a message: one line, never longer than
// its limit, never cut inside a character; a limit too small for the "…"
// shows nothing rather than the whole text.
TEST(TextHelpers, ShowATextFromAFileAsOneLineWithinItsLimit) {
  struct Case {
    QString text;
    qsizetype limit;
    QString expected;
  };
  // The "…" counts towards the limit. "Abena Owusu" within 6 keeps five units plus the "…"; within
  // 7 the sixth unit would be the space, which is dropped too. The medal emoji takes two units, so
  // within 4 the three units left would split it, and the cut moves back to "ab". A text that fits
  // exactly, like "Abena" within 5, gets no "…".
  forEachCase<Case>({{"Ama\nMensah", 20, "Ama Mensah"},
                     {"  Ama \t\r\n  Mensah  ", 20, "Ama Mensah"},
                     {"Abena", 5, "Abena"},
                     {"Abena Owusu", 6, QString::fromUtf16(u"Abena\u2026")},
                     {"Abena Owusu", 7, QString::fromUtf16(u"Abena\u2026")},
                     {QString::fromUtf16(u"ab\U0001F947cd"), 4, QString::fromUtf16(u"ab\u2026")},
                     {QString::fromUtf16(u"\U0001F947cd"), 2, QString::fromUtf16(u"\u2026")},
                     {"Abena", 1, QString::fromUtf16(u"\u2026")},
                     {"Abena", 0, ""},
                     {"", 0, ""}},
                    [](const Case& c) {
                      const QString shown = oneLineShownText(c.text, c.limit);
                      EXPECT_EQ(shown, c.expected) << c.text.toStdString() << " within " << c.limit;
                      // size() counts UTF-16 units, the same measure as the limit, and not visible
                      // characters.
                      EXPECT_LE(shown.size(), c.limit);
                    });
}

}  // namespace
}  // namespace velmorant
