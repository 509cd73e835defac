#pragma once

#include "design_system/tokens/app_typography.h"

#include <QStringList>
#include <QWidget>

#include <array>

namespace velmorant {

// A text of one type style cut to a number of lines: the last line that fits
// ends in an ellipsis when the text is longer than its space. An empty text
// still takes one line, so rows keep their rhythm. Wraps at word boundaries
// when more than one line is allowed (maxLines 0 allows as many as needed).
// The label asks for the width of its whole text, so a layout with room
// gives it that; only a label really short of room is cut, and it then
// shows its whole text as a tool tip (unless it has a tool tip of its own).
// Its work is bounded by the lines it shows, not by its text: it lays out
// at most one line more than it shows, and measures or tips at most
// kMeasuredLength characters from where its last line starts, so no stored
// text, however long, can hold a screen.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  // More characters than any line of any screen holds.
  static constexpr qsizetype kMeasuredLength = 4096;

  explicit ElidedLabel(const QString& text = {}, const TypeStyle& style = {},
                       QWidget* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);

  const TypeStyle& typeStyle() const { return m_style; }
  void setTypeStyle(const TypeStyle& style);
  void setColor(QRgb color);

  int maxLines() const { return m_maxLines; }
  void setMaxLines(int lines);

  Qt::Alignment alignment() const { return m_alignment; }
  void setAlignment(Qt::Alignment alignment);

  // The lines as drawn at the current width, and whether the text was cut.
  QStringList shownLines() const;
  bool isElided() const;
  // How many lines the label has laid out so far, at every width it was
  // asked about: the work its text has cost.
  qint64 linesLaidOut() const { return m_linesLaidOut; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Lines {
    QStringList lines;
    bool elided = false;
  };
  Lines linesFor(int width) const;
  Lines layLines(int width) const;
  void changed();

  QString m_text;
  TypeStyle m_style;
  QFont m_font;
  int m_maxLines = 1;
  Qt::Alignment m_alignment = Qt::AlignLeft;
  // Layouts ask the same few widths many times in one pass (size hint,
  // height for width at the probed and the given width, paint): the lines
  // of the last widths asked, and the natural width, are kept until the
  // text, style or line limit changes.
  struct LaidLines {
    int width = -1;
    Lines lines;
  };
  static constexpr int kKeptWidths = 4;
  mutable std::array<LaidLines, kKeptWidths> m_laid;
  mutable int m_nextLaid = 0;
  mutable int m_naturalWidth = -1;
  mutable int m_naturalLines = 1;
  mutable qint64 m_linesLaidOut = 0;
};

}  // namespace velmorant
