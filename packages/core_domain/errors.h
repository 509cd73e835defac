#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace velmorant {

// Base of the system's failure kinds. `message()` is the sentence the rule
// produced; `displayText()` (and `what()`) is what the user is shown.
class VelmorantError : public std::exception {
 public:
  const char* what() const noexcept override { return m_what.c_str(); }
  const QString& message() const noexcept { return m_message; }
  const QString& displayText() const noexcept { return m_display; }

 protected:
  VelmorantError(QString message, QString display);

 private:
  QString m_message;
  QString m_display;
  std::string m_what;
};

// The rejected value of an argument error: a text (shown in double quotes),
// an integer, a double (shown in its shortest text), a boolean or null.
class ErrorValue {
 public:
  ErrorValue() = default;  // null
  ErrorValue(std::nullptr_t) {}
  ErrorValue(const QString& text) : m_value(text) {}
  ErrorValue(const char* text) : m_value(QString::fromUtf8(text)) {}
  ErrorValue(int value) : m_value(static_cast<std::int64_t>(value)) {}
  ErrorValue(long value) : m_value(static_cast<std::int64_t>(value)) {}
  ErrorValue(long long value) : m_value(static_cast<std::int64_t>(value)) {}
  ErrorValue(double value) : m_value(value) {}
  ErrorValue(bool value) : m_value(value) {}
  template <typename T>
  ErrorValue(const std::optional<T>& value) {
    if (value) *this = ErrorValue(*value);
  }

  QString displayText() const;

 private:
  std::variant<std::monostate, QString, std::int64_t, double, bool> m_value;
};

// "Invalid argument (name): message: value"; without a value the last part
// is left out.
class ArgumentError : public VelmorantError {
 public:
  ArgumentError(const QString& name, const QString& message);
  ArgumentError(const QString& name, const QString& message, const ErrorValue& value);
  const QString& name() const noexcept { return m_name; }

 private:
  QString m_name;
};

// "Bad state: " followed by the sentence.
class StateError : public VelmorantError {
 public:
  explicit StateError(const QString& message);
};

// A commit the disk failed to confirm (its sync, or its writes, failed): the
// change may or may not be in the file the next opening finds, so it is
// neither reported saved nor offered again. The message is the store's.
class CommitOutcomeUnknownError : public StateError {
 public:
  explicit CommitOutcomeUnknownError(const QString& message) : StateError(message) {}
};

// Decimal, date-time and JSON parsing failures; shown as the message itself.
class FormatError : public VelmorantError {
 public:
  explicit FormatError(const QString& message);
};

// A value outside its bounds; shown as the message itself.
class RangeError : public VelmorantError {
 public:
  explicit RangeError(const QString& message);
};

// A failure of no particular kind (a refused download, a failed hand-off):
// "Exception: " followed by the message.
class PlainError : public VelmorantError {
 public:
  explicit PlainError(const QString& message);
};

// Text of any error as the error renders itself: a VelmorantError's display
// text (with its kind: "Bad state: ...", "Exception: ..."), the what() of any
// other exception. For logs and stored results; a person is shown
// errorPlainText.
QString errorDisplayText(const std::exception& error);

// What a person is shown of a failure: the sentence without the kind a
// programmer reads before it. A state or plain error's message; an argument
// error's name, rule and refused value ("amount: must be positive: -5");
// any other failure's what() without a leading kind (withoutErrorKind).
QString errorPlainText(const std::exception& error);
// A failure's text without the kinds it may begin with ("Bad state:",
// "Exception:", "StateError:", "Invalid argument(s):"), nor the blanks after
// them; any other text as it is.
QString withoutErrorKind(const QString& text);

}  // namespace velmorant
