/*
 * Turns customers into CSV text by quoting five fields for each one, joining them with commas and
 * closing the line with a line feed.
 */
#include "features/customers/customer_csv_service.h"

#include "common/csv_text.h"

#include <QStringList>

namespace velmorant {

namespace {

// An absent value becomes an empty string, so a line keeps its five columns.
QString cell(const std::optional<QString>& value) {
  return csvCell(value.value_or(QString()), CsvCellKind::text, CsvQuoting::always);
}

}  // namespace

QString CustomerCsvService::exportCustomers(const std::vector<Customer>& customers) {
  QString text = QStringLiteral("name,phone,email,address,notes\n");
  for (const Customer& customer : customers) {
    const QStringList cells{cell(customer.name), cell(customer.phone), cell(customer.email),
                            cell(customer.address), cell(customer.notes)};
    text.append(cells.join(QLatin1Char(',')));
    text.append(QLatin1Char('\n'));
  }
  return text;
}

}  // namespace velmorant
