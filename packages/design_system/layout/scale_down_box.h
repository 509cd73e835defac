#pragma once

#include <QPointer>
#include <QWidget>

namespace velmorant {

// Shows one child at the size it asks for, aligned in the box; when the box
// is narrower than that, the child is drawn scaled down as a whole (never
// enlarged), keeping its proportions. The scaled child is painted at its
// drawn size (text and shapes stay sharp, not a shrunk picture); it keeps
// its state but takes no clicks until the box is wide enough again.
class ScaleDownBox : public QWidget {
  Q_OBJECT

 public:
  explicit ScaleDownBox(QWidget* child, Qt::Alignment alignment = Qt::AlignCenter,
                        QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  // 1 when the child fits, else the factor it is drawn at.
  double scale() const { return m_scale; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  QSize wantedSize() const;

  QPointer<QWidget> m_child;
  Qt::Alignment m_alignment;
  double m_scale = 1.0;
};

}  // namespace velmorant
