#pragma once

#include <QWidget>

#include <functional>

namespace velmorant {

class ScaleDownBox;

// The full form of a header: the width from which it shows it (0: it has
// none), and the width it asks for then.
struct HeaderFullForm {
  int breakpoint = 0;
  int wanted = 0;
};

// The bar across the top of the shell frame: white, 58 high, the header on
// the left and the status bar on the right, 16 apart. The status bar takes
// the width it asks for and the header all the rest, so the header's own
// width (not half the bar) decides how it arranges itself. Two exceptions:
// where the header falls short of the width its full form asks for
// (setHeaderFullForm), the status bar gives way to it while it keeps at
// least 80 % of its size and the header reaches the width from which it
// shows that form; and where the header would have less than half of the
// bar, each takes half. A status bar with less than it asks for is scaled
// down as a whole (never up) and drawn at that scale, sharp.
class AppHeaderBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 58;
  static constexpr int kSideSpace = 24;
  static constexpr int kGap = 16;
  static constexpr double kLeastStatusScale = 0.8;

  AppHeaderBar(QWidget* header, QWidget* statusBar, QWidget* parent = nullptr);

  QWidget* header() const { return m_header; }
  ScaleDownBox* statusBox() const { return m_statusBox; }

  // The header's full form: the width from which it shows it, and what it
  // asks for then (read each time the bar is arranged).
  void setHeaderFullForm(int breakpoint, std::function<int()> wanted);

  // The header's width in a bar of `width`, beside a status bar that asks
  // for `statusWidth`.
  static int headerWidthFor(int width, int statusWidth, HeaderFullForm full = {});

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  QWidget* m_header;
  ScaleDownBox* m_statusBox;
  int m_fullFormBreakpoint = 0;
  std::function<int()> m_fullFormWanted;
};

}  // namespace velmorant
