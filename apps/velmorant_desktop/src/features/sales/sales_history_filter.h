#pragma once

#include "core_domain/sales/sale.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmorant {

// What the receipts workspace filters its receipts by: the search query and
// four filter keys. Date keys: "all", "today", "yesterday", "week", "month",
// "custom" (the picked day); status keys: "all" or a SaleStatus name;
// payment keys: "all" or a PaymentMethod name; sync keys: "all", "local",
// "synced", "failed". A date or sync key outside these lets every sale
// pass; any other status or payment key is compared by name.
struct SalesHistoryFilters {
  QString query{};
  QString dateKey = QStringLiteral("all");
  std::optional<QDate> pickedDay{};
  QString statusKey = QStringLiteral("all");
  QString paymentKey = QStringLiteral("all");
  QString syncKey = QStringLiteral("all");

  friend bool operator==(const SalesHistoryFilters&, const SalesHistoryFilters&) = default;
};

// Whether a sale passes the filters on the local day `today`: the query,
// then the date, the status, the payment and the sync state.
bool matchesSalesHistoryFilters(const Sale& sale, const SalesHistoryFilters& filters, QDate today);

// The query trimmed and lower-cased occurs in the sale's search text (an
// empty query matches every sale).
bool matchesSaleQuery(const Sale& sale, const QString& query);

// What a query is looked for in, lower-cased: the sale id, operator id,
// customer id and name, notes, each payment's method name, label and
// reference, the line names, and the local creation time as
// 2026-03-04, 04/03/2026 and 04/03/2026 09:05, joined by blanks.
QString saleSearchText(const Sale& sale);

// Whether the sale's local calendar day passes a date key on `today`.
// Days are calendar dates, so a day of 23 or 25 hours (a clock change)
// counts as one day like any other.
bool matchesSaleDateFilter(const Sale& sale, const QString& dateKey,
                           const std::optional<QDate>& pickedDay, QDate today);

// The sale's creation day on the terminal's calendar.
QDate saleLocalDay(const Sale& sale);

// A whole number with at least two digits ("7" -> "07").
QString twoDigits(int value);
// The date-time's own date and time as 2026-03-04, 04/03/2026 and
// 04/03/2026 09:05 (the year as many digits as it has).
QString dateOnlyIso(const QDateTime& dateTime);
QString dateOnlySlash(const QDateTime& dateTime);
QString dateTimeSlash(const QDateTime& dateTime);

}  // namespace velmorant
