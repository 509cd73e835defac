#pragma once

#include <QString>
#include <QWidget>

namespace velmorant {

class BreakpointBox;

struct SectionCardOptions {
  QString title;                // empty: none
  QString subtitle;             // empty: none
  QWidget* trailing = nullptr;  // taken over by the card
  int padding = 18;             // 18 for page sections, 12 or 10 for compact cards, 0 when the
                                // child brings its own
  bool highlighted = false;     // tinted green fill and border
  bool denseHeader = false;     // 8 px under the header instead of 12, divider, 12
  bool expandChild = false;     // the child fills the card's height (give the card one)
};

// The titled white panel that groups a section of a page or dialog. The
// header (title over subtitle, and the trailing widget beside them from
// 560 px of header width, under them below that) is drawn only when one of
// the three is given. A card is as tall as its content at the width it has:
// never taller (unless it expands its child), and never squeezed below
// what its wrapped content needs there.
class SectionCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTrailingBreakpoint = 560;
  static constexpr const char* kHeaderRowKey = "section-card-header-row";
  static constexpr const char* kHeaderStackedKey = "section-card-header-stacked";

  explicit SectionCard(QWidget* child, const SectionCardOptions& options = {},
                       QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  // The header, or null when the card has none.
  QWidget* header() const { return m_header; }
  // The header's breakpoint box when a trailing widget is given.
  BreakpointBox* headerBox() const { return m_headerBox; }
  bool isHighlighted() const { return m_options.highlighted; }

  // Room the card leaves around its box for the shadows.
  static QMargins shadowMargins();

  // The content's height at the card's width, where that is more than the
  // layout's own wish (wrapped rows ask for more as the card narrows).
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  SectionCardOptions m_options;
  QWidget* m_child = nullptr;
  QWidget* m_header = nullptr;
  BreakpointBox* m_headerBox = nullptr;
};

}  // namespace velmorant
