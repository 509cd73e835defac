#pragma once

#include <QLayout>
#include <QList>

namespace velmorant {

// Lays its items out left to right in rows that wrap when the next item
// would pass the right edge; `horizontalGap` between neighbours of a row,
// `verticalGap` between rows. An item wider than a row is narrowed to the
// row (its own maximum width applies too), so long labels shorten instead
// of pushing the layout wider.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(int horizontalGap = 8, int verticalGap = 4, QWidget* parent = nullptr);
  ~FlowLayout() override;

  int horizontalGap() const { return m_horizontalGap; }
  // How items shorter than their row sit in it: at the top (the default) or
  // centred.
  void setRowAlignment(Qt::Alignment alignment) { m_rowAlignment = alignment; }
  int verticalGap() const { return m_verticalGap; }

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

  QList<QLayoutItem*> m_items;
  int m_horizontalGap;
  int m_verticalGap;
  Qt::Alignment m_rowAlignment = Qt::AlignTop;
};

}  // namespace velmorant
