#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QScrollArea;

namespace velmorant {

// Size limits of a compact dialog body. The width follows the window less
// `horizontalReserve`, kept between `minWidth` and `maxWidth`; the greatest
// height follows the window less `verticalReserve`, kept between
// `minHeight` and `maxHeight`.
struct CompactDialogLimits {
  static constexpr int minWidth = 320;
  static constexpr int horizontalReserve = 96;
  int maxWidth = 480;
  int minHeight = 160;
  int maxHeight = 420;
  int verticalReserve = 220;
};

// The body of a compact dialog whose size follows the window it opens over:
// as wide as the limits give, as tall as its child up to the greatest
// height, and scrolling vertically beyond it. In a window smaller than the
// minimums the body keeps them and scrolls.
class AppCompactDialogContent : public QWidget {
  Q_OBJECT

 public:
  AppCompactDialogContent(QWidget* child, const CompactDialogLimits& limits,
                          QWidget* parent = nullptr);

  // Width and greatest height for a window of `window` size.
  static QSize boundsFor(const QSize& window, const CompactDialogLimits& limits);

  // Sizes the body for this window size from now on, instead of following
  // the window the dialog opens over.
  void setReferenceSize(const QSize& window);
  // Keeps the greatest height within `limit` as well: the room its dialog
  // leaves for it in the window. 0 for no such bound.
  void setHeightLimit(int limit);

  QWidget* child() const { return m_child; }
  QScrollArea* scrollArea() const { return m_scroll; }
  int greatestHeight() const { return m_greatestHeight; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QSize referenceSize() const;
  void watchReference();
  void fit();

  QWidget* m_child;
  QScrollArea* m_scroll;
  CompactDialogLimits m_limits;
  QSize m_fixedReference;
  QPointer<QWidget> m_watched;
  int m_greatestHeight = 0;
  int m_heightLimit = 0;
};

}  // namespace velmorant
