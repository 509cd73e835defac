#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// The field checks shared by every gold input, party and descriptor. Texts
// are trimmed; widths are the legacy system's column widths in UTF-16 code
// units. Every failure is an ArgumentError under the given label with the
// rule's message and the rejected value.
class GoldPartyValidation {
 public:
  GoldPartyValidation() = delete;

  // The trimmed text. Blank: "must not be blank" (value as given); too long:
  // "must be at most N legacy characters" (value trimmed).
  static QString requiredText(const QString& label, const QString& value, int maxLength);
  // The trimmed text, or none for none or a blank text; same length check.
  static std::optional<QString> optionalText(const QString& label,
                                             const std::optional<QString>& value, int maxLength);
  // requiredText with 40, then the date/time check: "must be a parseable
  // legacy or ISO-8601 date/time text".
  static QString requiredDateTimeText(const QString& label, const QString& value);
  // optionalText with 40, then the date/time check, always under the label
  // "lastTransactionAtText".
  static std::optional<QString> optionalDateTimeText(const std::optional<QString>& value);
  // NaN or an infinity: "must be finite when provided".
  static std::optional<double> optionalMoney(const QString& label, std::optional<double> value);
  // NaN, an infinity or a negative value: "must be finite and greater than or
  // equal to zero when provided".
  static std::optional<double> optionalNonNegativeMoney(const QString& label,
                                                        std::optional<double> value);

  // The date/time check on its own: the text reads as an ISO-8601 date or
  // date-time (parts out of range roll over), and a text that begins with
  // YYYY-MM-DD names the calendar day that the parsed value falls on.
  static bool isParseableDateTimeText(const QString& trimmedText);
};

}  // namespace velmorant
