// The rules of the gold form kit: number reading, field checks, text
// helpers, choice lists and sizes. The widgets are in
// gold_form_kit_widgets.cpp.

#include "features/gold/gold_form_kit.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <system_error>

namespace velmorant {
namespace {

// Optional sign, digits with an optional point (or a point and digits),
// optional exponent; ASCII only.
const QRegularExpression& numberShape() {
  // A function-local static, so the pattern is compiled on the first call and reused by every
  // later number read.
  static const QRegularExpression shape(
      QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
  return shape;
}

// Anchors the pattern at both ends, so a text that only contains a match fails: "2026-05x" is no
// month. Callers spell digits as [0-9] to keep other scripts' digits out.
bool matchesWhole(const QString& pattern, const QString& text) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Without a precision argument, std::to_chars writes the fewest digits that read back to the same
// double, and the fixed format rules out an exponent: 1e21 becomes a 1 and 21 zeros.
QString fixedShortest(double value) {
  // The longest fixed form of a finite double needs under 330 characters, so 400 leave room for it
  // and its sign.
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return doubleToText(value);
  // std::to_chars writes no terminating zero, so the length has to be passed along.
  return QString::fromLatin1(buffer, end - buffer);
}

}  // namespace

// ---- Numbers --------------------------------------------------------------------

std::optional<double> goldNumberValue(const QString& text) {
  // "1,250.50" becomes "1250.50" here. A text of commas alone ends up empty and is refused below,
  // although it was not blank.
  QString cleaned = trimText(text);
  cleaned.remove(QLatin1Char(','));
  // The shape is tested before std::from_chars because that function would also accept "inf" and
  // "nan", and would stop quietly at the first character it cannot use.
  if (cleaned.isEmpty() || !numberShape().match(cleaned).hasMatch()) return std::nullopt;
  std::string ascii = cleaned.toStdString();
  // std::from_chars refuses a leading plus, so either sign is taken off here and a minus is put
  // back on the result.
  const bool negative = ascii.front() == '-';
  if (ascii.front() == '+' || negative) ascii.erase(ascii.begin());
  double value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (end != ascii.data() + ascii.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too small to tell from zero reads as zero; too large is no number.
    const std::size_t exponent = ascii.find_first_of("eE");
    // Overflow and underflow share one error code, and the sign of the exponent separates them:
    // "1e999" gives none, "1e-999" goes on as 0. The shape guarantees a character after the e, so
    // the index is in range.
    if (exponent == std::string::npos || ascii.at(exponent + 1) != '-') return std::nullopt;
    value = 0;
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// The sentence has to begin with the label, because goldMessageFieldIndex finds the field by the
// start of the message. The field check and parseGoldMoney share it, so both word the same mistake
// alike.
QString goldNumberMessage(const QString& label) {
  return label + QStringLiteral(
                     " must be a valid number. Use digits with an optional decimal point; "
                     "commas are accepted.");
}

std::optional<double> parseGoldMoney(const QString& text, const QString& label) {
  // goldNumberValue gives none for blank and malformed text alike, so blank is settled first;
  // after this line none means malformed. A lone "," is not blank and therefore throws.
  if (trimText(text).isEmpty()) return std::nullopt;
  const std::optional<double> value = goldNumberValue(text);
  if (!value) throw FormatError(goldNumberMessage(label));
  return value;
}

double parseRequiredGoldMoney(const QString& text, const QString& label) {
  const std::optional<double> value = parseGoldMoney(text, label);
  // A malformed text has already thrown inside parseGoldMoney, so none can only mean blank here.
  if (!value) throw FormatError(label + QStringLiteral(" is required."));
  return *value;
}

std::optional<int> goldYearValue(const QString& text) {
  const QString trimmed = trimText(text);
  // Commas are not removed as they are for amounts, so "2,026" is no year.
  if (!matchesWhole(QStringLiteral("[+-]?[0-9]+"), trimmed)) return std::nullopt;
  bool ok = false;
  const qlonglong year = trimmed.toLongLong(&ok);
  // ok is false when the digits overflow 64 bits. The range test comes before the cast, so
  // narrowing to int loses nothing.
  if (!ok || year < 1900 || year > 2200) return std::nullopt;
  return static_cast<int>(year);
}

// ---- Field checks ------------------------------------------------------------------

void addGoldRequiredValidation(QStringList& messages, const QString& text, const QString& label) {
  if (trimText(text).isEmpty()) {
    messages << label + QStringLiteral(" is required before this Velmorant record can be saved.");
  }
}

void addGoldNumberValidation(QStringList& messages, const QString& text, const QString& label,
                             bool allowNegative, bool required) {
  // Without this early return an optional field left empty would be reported as a malformed
  // number.
  if (trimText(text).isEmpty()) {
    if (required) messages << label + QStringLiteral(" is required and must be a valid number.");
    return;
  }
  const std::optional<double> value = goldNumberValue(text);
  if (!value) {
    messages << goldNumberMessage(label);
    return;
  }
  if (!allowNegative && *value < 0) {
    messages << label + QStringLiteral(" cannot be negative for this Velmorant record.");
  }
}

void addGoldYearValidation(QStringList& messages, const QString& text) {
  if (trimText(text).isEmpty()) {
    messages << QStringLiteral(
        "Business year is required before this Velmorant record can be "
        "saved.");
    return;
  }
  // Uses the same reader as the rest of the kit, so the check and the reading accept the same
  // texts; "26" and "2300" both fail on the range.
  if (!goldYearValue(text)) {
    messages << QStringLiteral("Business year must be a four-digit year such as 2026.");
  }
}

void addGoldMonthLikeValidation(QStringList& messages, const QString& text) {
  const QString trimmed = trimText(text);
  if (trimmed.isEmpty()) {
    messages << QStringLiteral(
        "Business month is required before this Velmorant record can be "
        "saved.");
    return;
  }
  if (!matchesWhole(QStringLiteral("[0-9]{4}-[0-9]{2}"), trimmed)) {
    messages << QStringLiteral("Business month should use YYYY-MM format for clear shop records.");
  }
}

void addGoldDateLikeValidation(QStringList& messages, const QString& text, const QString& label) {
  const QString trimmed = trimText(text);
  if (trimmed.isEmpty()) {
    messages << label + QStringLiteral(" is required before this Velmorant record can be saved.");
    return;
  }
  if (!matchesWhole(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"), trimmed)) {
    messages << label + QStringLiteral(" should use YYYY-MM-DD format for clear shop records.");
  }
}

QString formatGoldValidationMessage(const QString& area, const QStringList& messages) {
  QString text = QStringLiteral("Fix Velmorant ") + area +
                 QStringLiteral(" validation before saving: ") +
                 messages.mid(0, 2).join(QLatin1Char(' '));
  if (messages.size() > 2) {
    text += QStringLiteral(" +") + QString::number(messages.size() - 2) +
            QStringLiteral(" more issue(s).");
  }
  return text;
}

// Scores every label against the start of the message. For "Name is required ...", the label
// "Name" scores 100004 as a whole label, while "Customer name *" scores 4 through its last word,
// so "Name" wins wherever it stands in the list.
int goldMessageFieldIndex(const QString& message, const QStringList& labels) {
  const QString text = trimText(message);
  int best = -1;
  int bestScore = 0;
  for (int i = 0; i < labels.size(); ++i) {
    QString label = trimText(labels.at(i));
    if (label.endsWith(QLatin1Char('*'))) label = trimText(label.chopped(1));
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The whole label first, then its last words, shorter and shorter.
    for (int first = 0; first < words.size(); ++first) {
      const QString named = words.mid(first).join(QLatin1Char(' '));
      // The added space makes the match end at a word: "Rate" does not match "Rated ...". It does
      // match "Rate note is ...", but there a label "Rate note" scores 100009 against 100004.
      if (!text.startsWith(named + QLatin1Char(' '), Qt::CaseInsensitive)) continue;
      // A whole label always wins over last words; the longer text wins
      // among each kind; the first field wins a tie.
      const int score = (first == 0 ? 100000 : 0) + static_cast<int>(named.size());
      // Strictly greater, so an equal score leaves the earlier field in place.
      if (score > bestScore) {
        best = i;
        bestScore = score;
      }
      // The remaining endings of this label are shorter and could only score less.
      break;
    }
  }
  return best;
}

QStringList goldValidationMessagesFromException(const QString& area, const std::exception& error) {
  QString text = trimText(errorPlainText(error));
  if (text.isEmpty()) {
    text = QStringLiteral("The Velmorant ") + area +
           QStringLiteral(" save could not complete. Review the required fields and try again.");
  }
  // A list of one, so a failed save can pass through formatGoldValidationMessage like the messages
  // of the field checks.
  return {text};
}

// ---- Text helpers ------------------------------------------------------------------

QString goldMonthText(const QDate& date) {
  // Zero padding keeps the text in the shape addGoldMonthLikeValidation asks for. An invalid QDate
  // has year and month 0 and gives "0000-00".
  return QStringLiteral("%1-%2")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'));
}

QString goldMoneyText(std::optional<double> value) {
  if (!value) return {};
  // std::to_chars reports no error for infinity or NaN, so the fallback inside fixedShortest would
  // not catch them.
  if (!std::isfinite(*value)) return doubleToText(*value);
  return fixedShortest(*value);
}

QString goldPreviewSignature(const QStringList& texts) {
  static const QRegularExpression whiteRun(QStringLiteral("\\s+"));
  QStringList parts;
  parts.reserve(texts.size());
  for (const QString& text : texts) {
    QString part = trimText(text);
    part.replace(whiteRun, QStringLiteral(" "));
    // Empty texts keep their place: "a", "", "b" gives "a||||b", which differs from "a||b", so a
    // cleared field changes the signature.
    parts << part;
  }
  return parts.join(QStringLiteral("||"));
}

// Blank, malformed and a real zero all come out as 0; code that must tell them apart needs
// parseGoldMoney.
double goldParseAmountDisplay(const QString& text) { return goldNumberValue(text).value_or(0.0); }

QString goldNullableAmount(std::optional<double> value) {
  if (!value) return QStringLiteral("\u2014");
  return figureText(*value);
}

QString goldNullableText(const std::optional<QString>& text) {
  // The dereference below relies on isBlank being true for a missing value too.
  if (isBlank(text)) return QStringLiteral("\u2014");
  return trimText(*text);
}

// For example "A", none and " B " give "A / B", with no doubled separator for the gap.
QString joinNonEmpty(const std::vector<std::optional<QString>>& parts) {
  QStringList kept;
  for (const std::optional<QString>& part : parts) {
    if (!isBlank(part)) kept << trimText(*part);
  }
  return kept.join(QStringLiteral(" / "));
}

std::optional<QString> trimmedOrNone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

GoldDialogStatusItem neutralItem(const QString& label) { return {label, {}, StatusTone::neutral}; }

// ---- Choice lists ------------------------------------------------------------------

GoldChoiceOptions goldSourceBackedOptions(const QStringList& sources, const QString& current) {
  GoldChoiceOptions choice;
  std::set<QString> taken;
  const auto add = [&](const QString& value) {
    const QString text = trimText(value);
    // The set holds lower-case keys only to spot repeats; the option itself keeps the spelling it
    // came with.
    if (text.isEmpty() || !taken.insert(text.toLower()).second) return;
    choice.options << text;
  };
  for (const QString& source : sources) add(source);
  // Added last, so a stored value that is no longer among the sources can still be shown and kept.
  add(current);
  if (choice.options.isEmpty()) return choice;
  const QString wanted = trimText(current);
  // Stands when the current text is blank, since a blank never becomes an option.
  choice.shown = 0;
  for (int i = 0; i < choice.options.size(); ++i) {
    if (choice.options.at(i).compare(wanted, Qt::CaseInsensitive) == 0) {
      choice.shown = i;
      break;
    }
  }
  return choice;
}

GoldChoiceOptions goldPaymentModeOptions(const QStringList& modes, const QString& current) {
  GoldChoiceOptions choice;
  const auto add = [&](const QString& value) {
    const QString text = trimText(value).toUpper();
    // A case-sensitive search is enough because every option was upper-cased before it was added.
    if (text.isEmpty() || choice.options.contains(text)) return;
    choice.options << text;
  };
  for (const QString& mode : modes) add(mode);
  add(current);
  if (choice.options.isEmpty()) choice.options << QStringLiteral("CASH");
  // indexOf gives -1 for a blank current text, which max turns into the first option; the fallback
  // above ensures there is one. Modes "cash" and "Card" with current "card" show index 1.
  choice.shown =
      std::max<int>(0, static_cast<int>(choice.options.indexOf(trimText(current).toUpper())));
  return choice;
}

QString goldBalanceTypeLabel(GoldLegacyBalanceType type) {
  switch (type) {
    case GoldLegacyBalanceType::legacyFalse:
      return QStringLiteral("Standard balance direction");
    case GoldLegacyBalanceType::legacyTrue:
      return QStringLiteral("Alternate balance direction");
    case GoldLegacyBalanceType::unknown:
      // Leaves the switch for the final return, which also answers for a value outside the
      // enumerators.
      break;
  }
  return QStringLiteral("Unknown / blank");
}

// ---- Sizes --------------------------------------------------------------------------

QSize goldDialogBodyBounds(const QSize& window, int maxWidth, GoldDialogBody body) {
  // std::clamp needs its lower bound not to exceed the upper one, so a maxWidth under 320 is
  // raised first. For a form with maxWidth 560, a 1000 x 700 window gives 560 x 480, and a 400 x
  // 400 window gives the minimum of 320 x 340.
  const int widest = std::max(maxWidth, 320);
  const int lowest = body == GoldDialogBody::form ? 340 : 320;
  return {std::clamp(window.width() - kGoldDialogHorizontalReserve, 320, widest),
          std::clamp(window.height() - kGoldDialogVerticalReserve, lowest, 680)};
}

int goldFormGridColumns(int width) { return width >= kGoldFormGridBreakpoint ? 2 : 1; }

int goldFormGridControlWidth(int width) {
  const int columns = goldFormGridColumns(width);
  // A width of 712 gives two controls of 350, and 699 gives one of 699. Integer division drops an
  // odd pixel, so the controls and gap never exceed the width; max keeps a negative width from
  // giving a negative size.
  return std::max(0, (width - (columns - 1) * kGoldFormGridGap) / columns);
}

}  // namespace velmorant
