#pragma once

#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace velmorant {

class BreakpointBox;

// The six stock figures the workspace counts for its strip.
struct StockSummaryCounts {
  // All products of the scope, not only the filtered view.
  std::int64_t productCount = 0;
  std::int64_t lowStockCount = 0;
  std::int64_t outOfStockCount = 0;
  // Every stock movement of the scope.
  std::int64_t movementCount = 0;
  std::int64_t expiringCount = 0;
  std::int64_t expiredCount = 0;

  friend bool operator==(const StockSummaryCounts&, const StockSummaryCounts&) = default;
};

// One figure of the strip: label, value text, icon and tone.
struct StockSummaryMetricData {
  QString label;
  QString value;
  QString icon;
  StatusTone tone = StatusTone::neutral;

  friend bool operator==(const StockSummaryMetricData&, const StockSummaryMetricData&) = default;
};

// A figure as a white tile 58 to 72 high: its icon in a small square of the
// tone's colours, and beside it the label over the value, each on one line.
class CompactStockMetric : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinHeight = 58;
  static constexpr int kMaxHeight = 72;

  explicit CompactStockMetric(StockSummaryMetricData data, QWidget* parent = nullptr);

  const StockSummaryMetricData& data() const { return m_data; }
  void setData(StockSummaryMetricData data);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StockSummaryMetricData m_data;
};

// The stock workspace's six figures: from 1040 wide in one line at equal
// widths 8 apart ("stock_summary_split_row"), narrower in a wrap of three
// figures per line from 640 and two below ("stock_summary_compact_wrap"),
// 4 apart.
class StockSummaryStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOneLineWidth = 1040;
  static constexpr int kThreePerLineWidth = 640;

  // The figures in order: Products, Low stock, Out of stock, Expiring,
  // Expired, Movements.
  static QList<StockSummaryMetricData> metricsFor(const StockSummaryCounts& counts);
  // Figures per line of the wrap at a width.
  static int figuresPerLineFor(int width);

  explicit StockSummaryStrip(const StockSummaryCounts& counts, QWidget* parent = nullptr);

  void refresh(const StockSummaryCounts& counts);

  BreakpointBox* box() const { return m_box; }
  QList<CompactStockMetric*> metrics() const { return m_metrics; }

 private:
  BreakpointBox* m_box = nullptr;
  QList<CompactStockMetric*> m_metrics;
};

}  // namespace velmorant
