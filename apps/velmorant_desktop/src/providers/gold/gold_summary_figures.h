#pragma once

#include <cstdint>
#include <optional>

namespace velmorant {

// The figures of the running scope's gold stock summary that the dashboard,
// the cash and capital panel and the selling check read. The controller
// copies them from the stock summary it builds for every rebuild; the
// snapshots never see the store or the summary service.
struct GoldStockSummaryFigures {
  // Buying and selling records that are not reversed.
  std::int64_t buyingTransactionCount = 0;
  std::int64_t sellingTransactionCount = 0;
  // Gross grams bought and sold, over the same records.
  double buyGrossWeightGramsTotal = 0;
  double sellGrossWeightGramsTotal = 0;
  // Money paid out for buys and taken in for sales (transfer or payment).
  double buyTransferOrPaymentTotal = 0;
  double sellTransferOrPaymentTotal = 0;

  friend bool operator==(const GoldStockSummaryFigures&, const GoldStockSummaryFigures&) = default;
};

// The figures of the running scope's capital summary that the same
// snapshots read.
struct GoldCapitalSummaryFigures {
  // Capital states that are not reversed.
  std::int64_t capitalStateCount = 0;
  // Amounts of the expenses that are not reversed.
  double expenseTotal = 0;
  // The current capital after the latest capital state; none without a state.
  std::optional<double> currentCapital{};

  friend bool operator==(const GoldCapitalSummaryFigures&,
                         const GoldCapitalSummaryFigures&) = default;
};

}  // namespace velmorant
