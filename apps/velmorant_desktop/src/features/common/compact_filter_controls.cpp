/*
 * Builds the parts of a filter bar: a dense search field, self-painted choice chips, and a
 * scroller that moves a row of chips sideways. The scroller hides both scroll bars but keeps its
 * position in the horizontal one. The wheel and bringIntoSight move that bar, and its signals lead
 * to placeEdgeHints, which places and shows the fades at the two ends. A chip takes its selected
 * state from its owner, and that state changes its width as well as its colours.
 */
#include "features/common/compact_filter_controls.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;
constexpr int kCheckSize = 14;
constexpr int kCheckGap = 4;

// Measuring and painting both take their font from here, so the width a chip asks for fits the
// text it draws.
TypeStyle chipStyle(double fontSize, bool selected) {
  return AppTypography::style(TypeRole::labelMedium)
      .withSize(fontSize)
      .withColor(selected ? AppColors::deepGreen : AppColors::ink);
}

constexpr int kChipEdgeHintWidth = 30;
constexpr int kChipEdgeChevron = 16;

// The fade at one edge of a chip scroller that says more chips lie beyond
// it. It lets clicks through to the chip below.
class ChipEdgeHint : public QWidget {
 public:
  ChipEdgeHint(bool after, const QColor& surface, QWidget* parent)
      : QWidget(parent), m_after(after), m_surface(surface) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Stays hidden until placeEdgeHints finds chips beyond this edge.
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The panel's own colour at alpha 0, so that only the opacity changes along the fade.
    QColor clear = m_surface;
    clear.setAlpha(0);
    // Runs from the inner side out to the edge, so the two hints mirror each other. At the full 30
    // px the colour is solid from 16.5 px on, which leaves 13.5 px of plain panel behind most of
    // the chevron.
    QLinearGradient fade(QPointF(m_after ? 0 : width(), 0), QPointF(m_after ? width() : 0, 0));
    fade.setColorAt(0, clear);
    fade.setColorAt(0.55, m_surface);
    fade.setColorAt(1, m_surface);
    painter.fillRect(rect(), fade);
    const double x = m_after ? width() - kChipEdgeChevron : 0;
    AppIcons::paint(painter,
                    QRectF(x, (height() - kChipEdgeChevron) / 2.0, kChipEdgeChevron,
                           kChipEdgeChevron),
                    m_after ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
                    argb(AppColors::mutedText));
  }

 private:
  bool m_after;
  QColor m_surface;
};

}  // namespace

CompactChipScroller::CompactChipScroller(const QColor& surface, QWidget* parent)
    : QScrollArea(parent),
      m_before(new ChipEdgeHint(false, surface, this)),
      m_after(new ChipEdgeHint(true, surface, this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row is stretched to fill a wide viewport but not squeezed below its minimum width; what is
  // left over becomes the scroll range.
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QScrollBar* bar = horizontalScrollBar();
  // The range changes when the row grows or shrinks, so the hints follow without a call from the
  // owner.
  connect(bar, &QScrollBar::rangeChanged, this, [this] { placeEdgeHints(); });
  connect(bar, &QScrollBar::valueChanged, this, [this] { placeEdgeHints(); });
}

// The scroll area takes ownership of the row and deletes the one it held before, so pointers to
// the old chips are dead after this call.
void CompactChipScroller::setChipRow(QWidget* row, int height) {
  setWidget(row);
  row->setAutoFillBackground(false);  // after setWidget, which turns it on: the panel shows through
  setFixedHeight(height);
  placeEdgeHints();
}

void CompactChipScroller::bringIntoSight(QWidget* chip) {
  // Past the fade, so the whole chip reads.
  ensureWidgetVisible(chip, kChipEdgeHintWidth, 0);
}

bool CompactChipScroller::showsMoreBefore() const { return horizontalScrollBar()->value() > 0; }

bool CompactChipScroller::showsMoreAfter() const {
  const QScrollBar* bar = horizontalScrollBar();
  return bar->value() < bar->maximum();
}

void CompactChipScroller::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = horizontalScrollBar();
  if (bar->maximum() <= 0) {
    // With nothing to scroll, the event passes on to the parent, so a page around the bar can
    // still scroll.
    event->ignore();
    return;
  }
  const QPoint delta = event->angleDelta();
  // A sideways delta wins over an upright one, and half of it is used: a wheel notch of -120 moves
  // the row 60 px on, from 40 to 100. The bar itself keeps the value within its range.
  bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
  event->accept();
}

void CompactChipScroller::resizeEvent(QResizeEvent* event) {
  // Goes first because it updates the scroll range that the hints read.
  QScrollArea::resizeEvent(event);
  placeEdgeHints();
}

void CompactChipScroller::placeEdgeHints() {
  const QRect view = viewport()->geometry();
  // At most half the view, so the two hints cannot overlap: a view 50 px wide gives each 25 px.
  const int width = std::min(kChipEdgeHintWidth, view.width() / 2);
  m_before->setGeometry(view.left(), view.top(), width, view.height());
  // QRect::right() is the last pixel inside, hence the 1: a view 200 px wide from 0 puts a 30 px
  // hint at 199 + 1 - 30 = 170.
  m_after->setGeometry(view.right() + 1 - width, view.top(), width, view.height());
  m_before->setVisible(showsMoreBefore());
  m_after->setVisible(showsMoreAfter());
  // The viewport is a sibling of the hints and would cover them if it lay higher.
  m_before->raise();
  m_after->raise();
}

CompactFilterSearchField::CompactFilterSearchField(const QString& hintText, int iconBoxWidth,
                                                   const QMargins& padding, QWidget* parent)
    : SearchInput(hintText, parent) {
  setObjectName(QStringLiteral("compactFilterSearchField"));
  setFont(AppTypography::style(TypeRole::bodyMedium).withSize(13).font());
  setLeadingIcon(QStringLiteral("search"), iconBoxWidth, 18);
  setContentPadding(padding);
  clearButton()->setFixedSize(26, 26);
  clearButton()->setIconSize(QSize(16, 16));
  setFixedHeight(kHeight);
}

QSize CompactFilterSearchField::sizeHint() const {
  return {SearchInput::sizeHint().width(), kHeight};
}

QSize CompactFilterSearchField::minimumSizeHint() const {
  return {SearchInput::minimumSizeHint().width(), kHeight};
}

CompactFilterChip::CompactFilterChip(const QString& label, bool selected, double fontSize,
                                     VisualDensity density, QWidget* parent)
    : QAbstractButton(parent), m_selected(selected), m_fontSize(fontSize), m_density(density) {
  setObjectName(QStringLiteral("compactFilterChip"));
  setText(label);
  // A click must not change the look by itself, so isChecked() stays false; the state to read is
  // isSelected().
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAccessibleName(label);
}

QSize CompactFilterChip::sizeHint() const {
  const QFontMetricsF metrics(chipStyle(m_fontSize, m_selected).font());
  // The density changes the width as a whole, so each side takes half: -8 gives 12 - 4 = 8 px.
  // paintEvent repeats this sum, and the two must stay equal.
  const int padding = std::max(6, kChipPadding + m_density.widthAdjustment() / 2);
  const int check = m_selected ? kCheckSize + kCheckGap : 0;
  // The last 2 px are the border on both sides. A selected chip with 40.3 px of text and 8 px
  // padding asks for 41 + 16 + 18 + 2 = 77 px.
  const int width =
      static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding + check + 2;
  return {width, std::max(20, kChipHeight + m_density.heightAdjustment())};
}

QSize CompactFilterChip::minimumSizeHint() const { return sizeHint(); }

void CompactFilterChip::setSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  // The check mark and its gap add 18 px, so the layout has to ask for the size again.
  updateGeometry();
  update();
}

void CompactFilterChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(rect());
  const double radius = box.height() / 2.0;
  QColor fill = argb(m_selected ? AppColors::softGreen : AppColors::white);
  if (isDown()) fill = blend(fill, argb(AppColors::brandGreen), 0.12);
  QColor border = argb(m_selected ? AppColors::brandGreen : AppColors::line);
  if (m_selected) border.setAlphaF(0.45f);
  // Comes last, so that the focus replaces the border of either state with solid green.
  if (hasFocus()) border = argb(AppColors::brandGreen);
  paintRoundedBox(painter, box, radius, fill, border, 1.0);
  const TypeStyle style = chipStyle(m_fontSize, m_selected);
  const int padding = std::max(6, kChipPadding + m_density.widthAdjustment() / 2);
  double x = padding + 1;
  if (m_selected) {
    AppIcons::paint(painter, QRectF(x, (height() - kCheckSize) / 2.0, kCheckSize, kCheckSize),
                    QStringLiteral("check"), argb(AppColors::deepGreen));
    x += kCheckSize + kCheckGap;
  }
  QColor ink = argb(style.color);
  if (!isEnabled()) ink.setAlphaF(0.38f);
  painter.setFont(style.font());
  painter.setPen(ink);
  const QFontMetricsF metrics(style.font());
  const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  painter.drawText(QPointF(x, baseline),
                   metrics.elidedText(text(), Qt::ElideRight, width() - x - padding));
}

}  // namespace velmorant
