#pragma once

#include <QList>
#include <QMargins>
#include <QRgb>
#include <QStringList>
#include <QWidget>

namespace velmorant {

class BreakpointBox;
class ElidedLabel;

// How an operations table header looks: its column labels and their flex
// weights (1 for labels beyond the list), the keys of the row and wrapped
// forms, the label font size and letter spacing, the widest a label may be
// when wrapped, the gap between columns, the inner spacing and the fill.
struct OperationsTableHeaderConfig {
  QStringList labels;
  QList<int> weights;
  QString rowKey;
  QString wrapKey;
  double fontSize = 11;
  double letterSpacing = 0.3;
  int maxLabelWidth = 160;
  int gap = 8;
  QMargins padding{10, 5, 10, 5};
  QRgb background = 0xFFF3F6F1;

  // The stock table's and the receipts list's headers.
  static OperationsTableHeaderConfig stockTable();
  static OperationsTableHeaderConfig receiptsList();
};

// The column header of an operations table: upper-case small labels in a
// rounded, bordered box. From 760 px inside the box the labels share one
// row by their weights; below it they wrap like words, 8 px apart and 4 px
// between lines.
class OperationsTableHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 760;

  explicit OperationsTableHeader(const OperationsTableHeaderConfig& config,
                                 QWidget* parent = nullptr);

  BreakpointBox* labelBox() const { return m_box; }
  QList<ElidedLabel*> labels() const { return m_labels; }
  // The flex weight of column `index` in the row form.
  int weightAt(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OperationsTableHeaderConfig m_config;
  BreakpointBox* m_box = nullptr;
  QList<ElidedLabel*> m_labels;
};

}  // namespace velmorant
