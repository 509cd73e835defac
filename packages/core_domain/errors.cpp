/*
 * Builds the texts of the failure kinds and reads them back from a caught exception. Each
 * constructor hands the base class a bare message and a display text, with the kind in front where
 * it has one. errorDisplayText and errorPlainText then tell the kinds apart by dynamic_cast.
 */
#include "core_domain/errors.h"

#include "core_domain/number_text.h"

namespace velmorant {

// m_what is filled from m_display, as the parameter has been moved from by then; this needs
// m_display declared before m_what.
VelmorantError::VelmorantError(QString message, QString display)
    : m_message(std::move(message)),
      m_display(std::move(display)),
      m_what(m_display.toStdString()) {}

QString ErrorValue::displayText() const {
  struct Visitor {
    QString operator()(std::monostate) const { return QStringLiteral("null"); }
    QString operator()(const QString& text) const {
      return QLatin1Char('"') + text + QLatin1Char('"');
    }
    QString operator()(std::int64_t value) const { return QString::number(value); }
    QString operator()(double value) const { return doubleToText(value); }
    QString operator()(bool value) const {
      return value ? QStringLiteral("true") : QStringLiteral("false");
    }
  };
  return std::visit(Visitor{}, m_value);
}

ArgumentError::ArgumentError(const QString& name, const QString& message)
    : VelmorantError(message, QStringLiteral("Invalid argument (%1): %2").arg(name, message)),
      m_name(name) {}

// One arg call fills all three places, so a "%2" inside the name or message is not replaced in
// turn.
ArgumentError::ArgumentError(const QString& name, const QString& message, const ErrorValue& value)
    : VelmorantError(
          message,
          QStringLiteral("Invalid argument (%1): %2: %3").arg(name, message, value.displayText())),
      m_name(name) {}

StateError::StateError(const QString& message)
    : VelmorantError(message, QStringLiteral("Bad state: ") + message) {}

FormatError::FormatError(const QString& message) : VelmorantError(message, message) {}

RangeError::RangeError(const QString& message) : VelmorantError(message, message) {}

PlainError::PlainError(const QString& message)
    : VelmorantError(message, QStringLiteral("Exception: ") + message) {}

QString errorDisplayText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const VelmorantError*>(&error)) return own->displayText();
  return QString::fromUtf8(error.what());
}

QString errorPlainText(const std::exception& error) {
  if (const auto* argument = dynamic_cast<const ArgumentError*>(&error)) {
    // The field, the rule and the refused value, without the kind.
    const QString kind =
        QStringLiteral("Invalid argument (") + argument->name() + QStringLiteral("): ");
    // message() lacks the refused value, so the display text is cut instead: "Invalid argument
    // (amount): must be positive: -5" gives "amount: must be positive: -5".
    const QString& shown = argument->displayText();
    return shown.startsWith(kind) ? argument->name() + QStringLiteral(": ") + shown.mid(kind.size())
                                  : shown;
  }
  if (const auto* own = dynamic_cast<const VelmorantError*>(&error)) {
    return withoutErrorKind(own->message());
  }
  return withoutErrorKind(QString::fromUtf8(error.what()));
}

QString withoutErrorKind(const QString& text) {
  static const QLatin1String kinds[] = {QLatin1String("Bad state:"), QLatin1String("Exception:"),
                                        QLatin1String("StateError:"),
                                        QLatin1String("Invalid argument(s):")};
  QString plain = text;
  // Kinds can be nested, so passes repeat until one finds nothing: "Exception: Bad state: closed"
  // becomes "Bad state: closed", then "closed". Each removal shortens the text, so the loop ends.
  for (bool found = true; found;) {
    found = false;
    for (const QLatin1String kind : kinds) {
      if (!plain.startsWith(kind)) continue;
      qsizetype start = kind.size();
      while (start < plain.size() && plain.at(start).isSpace()) ++start;
      plain.remove(0, start);
      found = true;
    }
  }
  return plain;
}

}  // namespace velmorant
