#pragma once

#include <QLayout>
#include <QList>

#include <functional>

namespace velmorant {

// Lays its items out in lines of equal widths: how many share a line
// follows the width the layout gets (`perLine`), the items keep their
// order, `gap` apart both ways. An item is (width − (per line − 1) × gap) ÷
// per line wide; a line is as high as the tallest of its items at that
// width.
class EqualWrapLayout : public QLayout {
 public:
  using PerLine = std::function<int(int width)>;

  EqualWrapLayout(PerLine perLine, int gap, QWidget* parent = nullptr);
  ~EqualWrapLayout() override;

  int itemsPerLineFor(int width) const;
  // The width each item gets at a layout width (whole pixels, rounded down).
  int itemWidthFor(int width) const;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  PerLine m_perLine;
  int m_gap;
  QList<QLayoutItem*> m_items;
};

}  // namespace velmorant
