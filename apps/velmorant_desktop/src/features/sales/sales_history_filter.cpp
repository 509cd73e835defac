/*
 * Decides whether one sale shows under the receipts filters. matchesSalesHistoryFilters runs the
 * query, date, status, payment and sync tests in turn and stops at the first that fails. The query
 * test looks in one text joined from the sale's fields, while the date test compares calendar
 * days. The functions keep no state and take today from the caller.
 */
#include "features/sales/sales_history_filter.h"

#include "features/common/sales_display_helpers.h"

#include "core_domain/text_utils.h"

#include <QStringList>

namespace velmorant {

QString twoDigits(int value) {
  const QString digits = QString::number(value);
  return digits.size() < 2 ? QStringLiteral("0") + digits : digits;
}

QString dateOnlyIso(const QDateTime& dateTime) {
  const QDate date = dateTime.date();
  return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) +
         QLatin1Char('-') + twoDigits(date.day());
}

QString dateOnlySlash(const QDateTime& dateTime) {
  const QDate date = dateTime.date();
  return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/') +
         QString::number(date.year());
}

QString dateTimeSlash(const QDateTime& dateTime) {
  const QTime time = dateTime.time();
  return dateOnlySlash(dateTime) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') +
         twoDigits(time.minute());
}

// Converted to local time before the date is taken: a sale made at 23:30 UTC belongs to the next
// day on a terminal at UTC+2.
QDate saleLocalDay(const Sale& sale) { return sale.createdAt.toQDateTime().toLocalTime().date(); }

QString saleSearchText(const Sale& sale) {
  QStringList payments;
  for (const Payment& payment : sale.payments) {
    payments << paymentMethodName(payment.method) + QLatin1Char(' ') +
                    paymentMethodLabel(payment.method) + QLatin1Char(' ') +
                    payment.reference.value_or(QString());
  }
  QStringList names;
  for (const SaleLine& line : sale.lines) names << line.productName;
  const QDateTime local = sale.createdAt.toQDateTime().toLocalTime();
  // The fields share one string, so a query may match across the end of one and the start of the
  // next.
  const QStringList fields = {sale.id,
                              sale.operatorId,
                              sale.customerId.value_or(QString()),
                              sale.customerName.value_or(QString()),
                              sale.notes.value_or(QString()),
                              payments.join(QLatin1Char(' ')),
                              names.join(QLatin1Char(' ')),
                              dateOnlyIso(local),
                              dateOnlySlash(local),
                              dateTimeSlash(local)};
  return fields.join(QLatin1Char(' ')).toLower();
}

bool matchesSaleQuery(const Sale& sale, const QString& query) {
  // Inner blanks stay, so the query is matched as one phrase, not word by word.
  const QString needle = trimText(query).toLower();
  if (needle.isEmpty()) return true;
  return saleSearchText(sale).contains(needle);
}

bool matchesSaleDateFilter(const Sale& sale, const QString& dateKey,
                           const std::optional<QDate>& pickedDay, QDate today) {
  if (dateKey == QLatin1String("all")) return true;
  const QDate day = saleLocalDay(sale);
  if (dateKey == QLatin1String("today")) return day == today;
  if (dateKey == QLatin1String("yesterday")) return day == today.addDays(-1);
  if (dateKey == QLatin1String("week")) {
    // Qt counts Monday as 1, so the week starts there: on Wednesday 2026-03-04 dayOfWeek is 3 and
    // the range runs from two days back, 2026-03-02, to today.
    return day >= today.addDays(-(today.dayOfWeek() - 1)) && day <= today;
  }
  if (dateKey == QLatin1String("month")) {
    return day.year() == today.year() && day.month() == today.month() && day <= today;
  }
  // Until a day is picked, the custom key hides nothing.
  if (dateKey == QLatin1String("custom")) return !pickedDay || day == *pickedDay;
  return true;
}

namespace {

bool matchesSyncKey(const Sale& sale, const QString& syncKey) {
  if (syncKey == QLatin1String("local")) return !sale.syncedAt;
  if (syncKey == QLatin1String("synced")) return sale.syncedAt.has_value();
  if (syncKey == QLatin1String("failed")) {
    // Read from the sale itself: unsynced and in a status other than completed, so such a sale
    // passes the local key too.
    return !sale.syncedAt && sale.status != SaleStatus::completed;
  }
  return true;
}

}  // namespace

bool matchesSalesHistoryFilters(const Sale& sale, const SalesHistoryFilters& filters,
                                QDate today) {
  if (!matchesSaleQuery(sale, filters.query)) return false;
  if (!matchesSaleDateFilter(sale, filters.dateKey, filters.pickedDay, today)) return false;
  if (filters.statusKey != QLatin1String("all") &&
      saleStatusName(sale.status) != filters.statusKey) {
    return false;
  }
  if (filters.paymentKey != QLatin1String("all")) {
    // One payment of the chosen method is enough, so a sale split over two methods passes for
    // either; a sale without payments passes only under "all".
    bool paid = false;
    for (const Payment& payment : sale.payments) {
      if (paymentMethodName(payment.method) == filters.paymentKey) paid = true;
    }
    if (!paid) return false;
  }
  return matchesSyncKey(sale, filters.syncKey);
}

}  // namespace velmorant
