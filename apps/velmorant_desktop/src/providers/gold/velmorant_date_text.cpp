/*
 * Turns date-times and stored texts into calendar-day texts. The three clock variants shift the
 * time to UTC or local first, then share velmorantDateText, which writes the day through dayText.
 */
#include "providers/gold/velmorant_date_text.h"

#include "core_domain/clock.h"
#include "gold_domain/corrections/gold_business_date_text.h"

#include <QDate>
#include <QStringView>

#include <cstdlib>

namespace velmorant {
namespace {

QString dayText(int year, int month, int day) {
  const QChar zero(u'0');
  QString text;
  if (year < 0) text += u'-';
  // The sign is written before the padding: year -44 gives "-0044", while padding "-44" itself
  // would give "0-44".
  text += QString::number(std::abs(year)).rightJustified(4, zero);
  text += u'-';
  text += QString::number(month).rightJustified(2, zero);
  text += u'-';
  text += QString::number(day).rightJustified(2, zero);
  return text;
}

}  // namespace

QString velmorantDateText(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  const QDate date = dateTime.date();
  return dayText(date.year(), date.month(), date.day());
}

QString velmorantUtcDateText(const QDateTime& dateTime) {
  return velmorantDateText(dateTime.toUTC());
}

QString velmorantUtcDateText(const UtcDateTime& dateTime) {
  return velmorantDateText(dateTime.toQDateTime());
}

QString velmorantLocalDateText(const UtcDateTime& dateTime) {
  return velmorantDateText(dateTime.toQDateTime().toLocalTime());
}

std::optional<QString> velmorantLocalDayOfText(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Parsing comes before the prefix test because a zone can move the day: at UTC+05:30,
  // "2024-05-01T23:30:00Z" is 2024-05-02, which its first ten characters would miss.
  if (const std::optional<UtcDateTime> instant = UtcDateTime::tryParse(trimmed)) {
    return velmorantLocalDateText(*instant);
  }
  if (isGoldBusinessDateText(QStringView(trimmed).left(10))) return trimmed.left(10);
  return std::nullopt;
}

QDate localToday() { return Clock::now().toQDateTime().toLocalTime().date(); }

}  // namespace velmorant
