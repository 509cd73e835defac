#pragma once

#include "design_system/components/search_input.h"
#include "design_system/tokens/visual_density.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QScrollArea>

namespace velmorant {

// The search field of the filter bars: a dense search field 38 px high with
// 13 px text, the search icon (18 px) in a box of the given width at its
// start and the given inner spacing. Like SearchInput it only reports
// edits and clear requests; the owner clears and filters.
class CompactFilterSearchField : public SearchInput {
  Q_OBJECT

 public:
  static constexpr int kHeight = 38;

  CompactFilterSearchField(const QString& hintText, int iconBoxWidth, const QMargins& padding,
                           QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

// A choice chip of the filter bars. It shows the selected state it is given;
// every click, on a selected chip too, emits `clicked` (the owner keeps
// which chip is selected and rebuilds). Its click area is the chip itself.
class CompactFilterChip : public QAbstractButton {
  Q_OBJECT

 public:
  CompactFilterChip(const QString& label, bool selected, double fontSize = 12,
                    VisualDensity density = VisualDensity::compact(), QWidget* parent = nullptr);

  bool isSelected() const { return m_selected; }
  // Shows another selected state (the owner's, after a rebuild in place).
  void setSelected(bool selected);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_selected;
  double m_fontSize;
  VisualDensity m_density;
};

// The chips of a filter bar in one line. When they do not fit, the wheel
// moves them sideways, a chip that takes the focus comes into sight, and a
// fade with a chevron at either edge says that more chips lie that way.
// `surface` is the colour of the panel behind the chips, which the fades
// end in.
class CompactChipScroller : public QScrollArea {
 public:
  explicit CompactChipScroller(const QColor& surface, QWidget* parent = nullptr);

  // Puts the row of chips in and takes its height.
  void setChipRow(QWidget* row, int height);
  // Scrolls `chip` (a widget of the row) into sight with a margin.
  void bringIntoSight(QWidget* chip);

  bool showsMoreBefore() const;
  bool showsMoreAfter() const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeEdgeHints();

  QWidget* m_before;
  QWidget* m_after;
};

}  // namespace velmorant
