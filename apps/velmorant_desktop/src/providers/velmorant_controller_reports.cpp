// The owner's sales report: the period's sales of the scope, with the
// catalogue, the customers, the terminal's shifts and the cash movements,
// handed to the report service. Only who may view reports reads it.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <limits>

namespace velmorant {

SalesReportSummary VelmorantController::buildSalesReport(const SalesReportFilter& filter) {
  requirePermission(StaffPermission::reports, QStringLiteral("Owner reports"));
  // The store's read leaves out its upper bound; the report includes it.
  std::optional<UtcDateTime> readUpTo;
  if (filter.end &&
      filter.end->microsecondsSinceEpoch() < std::numeric_limits<std::int64_t>::max()) {
    readUpTo = filter.end->addMicroseconds(1);
  }
  std::vector<Sale> periodSales =
      m_state->repository->listSalesCreatedBetween(catalogScope(), filter.start, readUpTo);
  return m_state->salesReports.buildSalesReport(std::move(periodSales),
                                                m_state->inventory->listProducts(), customers(),
                                                sessions(), cashMovements(), filter);
}

const SalesReportService& VelmorantController::salesReportService() const {
  return m_state->salesReports;
}

}  // namespace velmorant
