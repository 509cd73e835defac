/*
 * Breaks a text into lines for a given width and serves size hints, the elided state, the tool tip
 * and painting from that result. linesFor answers from a small ring of kept widths and calls
 * layLines on a miss, while sizeHint keeps the natural width and line count apart from that ring.
 * A change of text, style or line limit goes through changed, which drops both stores; colour and
 * alignment leave the lines as they are and only repaint. The stores are mutable members filled
 * from const methods, so even a const call can write.
 */
#include "design_system/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmorant {

ElidedLabel::ElidedLabel(const QString& text, const TypeStyle& style, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(style), m_font(style.font()) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  changed();
}

void ElidedLabel::setTypeStyle(const TypeStyle& style) {
  m_style = style;
  // The font is kept beside the style because both measuring and painting use it; it has to be
  // renewed before changed lets anything be measured again.
  m_font = style.font();
  changed();
}

void ElidedLabel::setColor(QRgb color) {
  // The lines do not depend on the colour, so the kept ones stay valid and no new layout is asked
  // for.
  m_style.color = color;
  update();
}

void ElidedLabel::setMaxLines(int lines) {
  // A negative count becomes 0, which means no limit.
  m_maxLines = std::max(0, lines);
  // A wrapping label takes the height its width needs (a fixed vertical
  // policy would hold it to the one-line hint).
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(m_maxLines != 1);
  policy.setVerticalPolicy(m_maxLines != 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
  setSizePolicy(policy);
  changed();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  m_alignment = alignment;
  update();
}

void ElidedLabel::changed() {
  // Width -1 marks a slot as empty. The old lines stay in it but are no longer matched by a real
  // width.
  for (LaidLines& kept : m_laid) kept.width = -1;
  m_naturalWidth = -1;
  // Tells the parent layout that the size hints may differ now; the repaint alone would leave the
  // old geometry.
  updateGeometry();
  update();
}

ElidedLabel::Lines ElidedLabel::linesFor(int width) const {
  for (const LaidLines& kept : m_laid) {
    if (kept.width == width) return kept.lines;
  }
  // The slots are overwritten in turn, so a fifth width replaces the oldest of four. Lines are
  // returned by copy and stay good when their slot is reused.
  LaidLines& slot = m_laid[static_cast<std::size_t>(m_nextLaid)];
  m_nextLaid = (m_nextLaid + 1) % kKeptWidths;
  slot.lines = layLines(width);
  slot.width = width;
  return slot.lines;
}

ElidedLabel::Lines ElidedLabel::layLines(int width) const {
  Lines result;
  const QFontMetricsF metrics(m_font);
  // A width of 0 or less, as before the first layout, is measured as one pixel.
  const qreal available = std::max(1, width);
  QString flat = m_text;
  if (m_maxLines == 1) flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (m_maxLines == 1) {
    ++m_linesLaidOut;
    const QString measured = flat.left(kMeasuredLength);
    QString shown = metrics.elidedText(measured, Qt::ElideRight, available);
    // Equal strings mean that nothing was elided, although the text goes on past the measured
    // part.
    if (shown == measured && measured.size() < flat.size()) {
      // Only zero-width characters fill the measured part: the rest is cut.
      shown = metrics.elidedText(measured + QChar(0x2026), Qt::ElideRight, available);
    }
    result.lines << shown;
    // The comparison is with the flattened text, so a line break turned into a space does not
    // count as a cut.
    result.elided = shown != flat;
    return result;
  }
  QString laidOut = flat;
  // QTextLayout breaks a line at the separator. One character replaces one, so positions in
  // laidOut are also positions in flat.
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  // The lines shown, and one more to know whether the text goes on: the
  // lines beyond them are never laid out, nor is the text they would hold
  // (no line holds kMeasuredLength characters).
  const qsizetype wanted =
      m_maxLines == 0 ? std::numeric_limits<qsizetype>::max() : qsizetype{m_maxLines} + 1;
  // With 3 lines allowed, wanted is 4 and a text beyond 4 * 4096 = 16384 characters is cut to that
  // length before layout.
  const bool cut = m_maxLines > 0 && laidOut.size() > wanted * kMeasuredLength;
  QTextLayout layout(cut ? laidOut.left(wanted * kMeasuredLength) : laidOut, m_font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QList<QPair<int, int>> ranges;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(available);
    ++m_linesLaidOut;
    ranges.append({line.textStart(), line.textLength()});
    if (ranges.size() >= wanted) break;
  }
  layout.endLayout();
  // At least one range must exist, so that the result holds a line and the height is at least one
  // step.
  if (ranges.isEmpty()) ranges.append({0, 0});
  const int limit = m_maxLines == 0 ? static_cast<int>(ranges.size()) : m_maxLines;
  const int shownCount = std::min(limit, static_cast<int>(ranges.size()));
  // With 3 lines allowed, a fourth range proves that the text continues; a text cut before layout
  // continues in any case.
  const bool goesOn = ranges.size() > limit || cut;
  for (int i = 0; i < shownCount; ++i) {
    if (i == shownCount - 1 && goesOn) {
      const qsizetype start = ranges[i].first;
      // The last line is rebuilt from everything after its start, not just its own range, so that
      // elidedText has too much text and adds the ellipsis. Line breaks in that rest become single
      // spaces.
      const QString rest = flat.mid(start, kMeasuredLength).simplified();
      QString shown = metrics.elidedText(rest, Qt::ElideRight, available);
      if (shown == rest && flat.size() - start > kMeasuredLength) {
        // Only zero-width characters fill the measured part: the rest is cut.
        shown = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, available);
      }
      result.lines << shown;
      result.elided = true;
    } else {
      QString text = laidOut.mid(ranges[i].first, ranges[i].second);
      // The range of a line can include the separator that ended it, which must not reach the
      // painter.
      text.remove(QChar::LineSeparator);
      result.lines << text;
    }
  }
  return result;
}

QStringList ElidedLabel::shownLines() const { return linesFor(width()).lines; }

bool ElidedLabel::isElided() const { return linesFor(width()).elided; }

QSize ElidedLabel::sizeHint() const {
  if (m_naturalWidth < 0) {
    const QFontMetricsF metrics(m_font);
    qreal natural = 0;
    for (const QString& part : m_text.split(QLatin1Char('\n'))) {
      natural = std::max(natural, metrics.horizontalAdvance(part.left(kMeasuredLength)));
    }
    // Rounding up and one pixel more keep the widest part from wrapping or eliding at its own
    // natural width through fractions of a pixel.
    m_naturalWidth = static_cast<int>(std::ceil(natural)) + 1;
    // Calls layLines directly, so the natural width does not push a width the layout asked for out
    // of the ring.
    m_naturalLines = m_maxLines == 1 ? 1 : static_cast<int>(layLines(m_naturalWidth).lines.size());
  }
  const int width = m_naturalWidth;
  const int lines = m_naturalLines;
  return {width, lines * m_style.lineStep()};
}

QSize ElidedLabel::minimumSizeHint() const {
  const QFontMetricsF metrics(m_font);
  const int ellipsis = static_cast<int>(std::ceil(metrics.horizontalAdvance(QChar(0x2026)))) + 1;
  // Lets a layout shrink the label down to its ellipsis; a text narrower than that keeps its own
  // width as the minimum.
  return {std::min(sizeHint().width(), ellipsis), m_style.lineStep()};
}

bool ElidedLabel::hasHeightForWidth() const { return m_maxLines != 1; }

int ElidedLabel::heightForWidth(int width) const {
  if (m_maxLines == 1) return m_style.lineStep();
  return static_cast<int>(linesFor(width).lines.size()) * m_style.lineStep();
}

bool ElidedLabel::event(QEvent* event) {
  // A tool tip set on the label skips this branch and is shown by QWidget.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    if (isElided()) {
      const QString tip =
          m_text.size() > kMeasuredLength ? m_text.left(kMeasuredLength) + QChar(0x2026) : m_text;
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    } else {
      // Closes a tip that may still be open from before the label had room for its text.
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(m_font);
  QColor color = argb(m_style.color);
  if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.38);
  painter.setPen(color);
  const QFontMetricsF metrics(m_font);
  const int step = m_style.lineStep();
  const Lines shown = linesFor(width());
  // Centres the font height in the line step: with a step of 20 and a height of 16, each line
  // starts 2 px down. The value is negative when the font is taller than the step.
  const qreal lead = (step - metrics.height()) / 2.0;
  for (int i = 0; i < shown.lines.size(); ++i) {
    const QString& line = shown.lines[i];
    const qreal advance = metrics.horizontalAdvance(line);
    qreal x = 0;
    if (m_alignment & Qt::AlignRight) {
      x = width() - advance;
    } else if (m_alignment & Qt::AlignHCenter) {
      x = (width() - advance) / 2.0;
    }
    const qreal baseline = i * step + lead + metrics.ascent();
    // A line wider than the label starts at the left edge instead of running out on that side.
    painter.drawText(QPointF(std::max<qreal>(0, x), baseline), line);
  }
}

}  // namespace velmorant
