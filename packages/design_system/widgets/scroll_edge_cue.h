#pragma once

#include <QPointer>
#include <QRgb>
#include <QWidget>

class QScrollArea;

namespace velmorant {

// How a cue looks: the colour it fades the content to towards its edge
// (fully transparent: no fade), its pill, the chevron on the pill, and
// whether a wide cue carries its pill at the trailing end (else centred).
struct ScrollEdgeCueLook {
  QRgb shade = 0;
  QRgb pill = 0;
  QRgb glyph = 0;
  bool pillAtTrailingEnd = false;
};

// The band at the top or bottom edge of a scroll area's view while the
// content goes on beyond that edge: a pill with a chevron pointing there,
// so a short window never hides content without a sign. A click on it
// scrolls half a page that way. Over the view (a child of the area) it lies
// on the view's edge and follows its size; as a strip of its own its
// owner's layout places it, and it keeps its room while hidden.
class ScrollEdgeCue : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 28;
  enum class Placement { overView, ownStrip };

  ScrollEdgeCue(QScrollArea* area, Qt::Edge edge, Placement placement,
                const ScrollEdgeCueLook& look, QWidget* parent = nullptr);
  ~ScrollEdgeCue() override;
  ScrollEdgeCue(const ScrollEdgeCue&) = delete;
  ScrollEdgeCue& operator=(const ScrollEdgeCue&) = delete;

  // Shown while there is more beyond the edge; over the view, on its edge.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QScrollArea* m_area;
  QPointer<QWidget> m_viewport;
  bool m_below;
  Placement m_placement;
  ScrollEdgeCueLook m_look;
};

}  // namespace velmorant
