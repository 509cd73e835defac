#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class QVBoxLayout;

namespace velmorant {

class AppHeaderBar;

// The busy layer of the page frame: a faint dark veil with a turning
// progress ring in its centre. It takes every mouse press, move and wheel
// over it, so nothing beneath can be clicked while the controller works.
class BusyOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit BusyOverlay(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QVariantAnimation* m_spin;
  double m_angle = 0;
};

// The right-hand column of the signed-in shell below the update banner:
// the header bar (the shell header on the left, the status bar on the
// right) over the page of the visible route, on a light grey-green wash.
//
// The page sits in a slot of its own. A page of another sidebar position
// fades in over 240 ms over a still picture of the old page, which itself
// is gone at once; a new page at the same position (the stock page in place
// of the dashboard) simply replaces the old one. A resize during the fade
// ends it: the picture belongs to the old size. While the controller is
// busy a layer covers header bar and page and takes all mouse input.
class ShellPageFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 240;

  // Takes the header and the status bar.
  ShellPageFrame(QWidget* header, QWidget* statusBar, QWidget* parent = nullptr);

  // Puts `page` (taken over) in the slot; the page shown before goes.
  void setPage(QWidget* page, int position);
  QWidget* page() const { return m_page; }
  int pagePosition() const { return m_position; }

  void setBusy(bool busy);
  bool isBusy() const;
  BusyOverlay* busyOverlay() const { return m_overlay; }

  // The still picture of the old page while the new one fades in.
  QLabel* fadeSnapshot() const { return m_snapshot; }
  bool isFading() const;
  // Jumps to the end of a running fade.
  void completeFade();

  AppHeaderBar* headerBar() const { return m_headerBar; }
  QWidget* pageSlot() const { return m_slot; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startFade(const QPixmap& previous);

  AppHeaderBar* m_headerBar = nullptr;
  QWidget* m_slot = nullptr;
  QVBoxLayout* m_slotLayout = nullptr;
  QPointer<QWidget> m_page;
  int m_position = -1;
  QPointer<QLabel> m_snapshot;
  QVariantAnimation* m_fade = nullptr;
  BusyOverlay* m_overlay = nullptr;
};

}  // namespace velmorant
