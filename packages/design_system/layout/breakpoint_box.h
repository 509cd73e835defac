#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace velmorant {

// A box that arranges its children in one of two ways by the width its
// parent gives it: the wide arrangement from `threshold` pixels up, the
// narrow one below. The key of the active arrangement is the box's
// objectName. Before any width has been given (no width limit yet) the box
// counts as wide.
//
// The choice follows only the width the box receives: the box reports a
// width hint that does not depend on the arrangement and sets no minimum
// width from its content, so switching cannot change the width it gets and
// the two arrangements cannot chase each other.
//
// `arrange` builds a fresh layout over the same child widgets for the given
// arrangement (it may also restyle them); the previous layout is deleted
// first, the children stay.
class BreakpointBox : public QWidget {
  Q_OBJECT

 public:
  using Arrange = std::function<QLayout*(bool wide)>;

  BreakpointBox(int threshold, QString wideKey, QString narrowKey, Arrange arrange,
                QWidget* parent = nullptr);

  bool isWide() const { return m_wide; }
  int threshold() const { return m_threshold; }
  QString wideKey() const { return m_wideKey; }
  QString narrowKey() const { return m_narrowKey; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void arrangementChanged(bool wide);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyArrangement(bool wide);

  int m_threshold;
  QString m_wideKey;
  QString m_narrowKey;
  Arrange m_arrange;
  bool m_wide = true;
  int m_wideHintWidth = 0;
};

}  // namespace velmorant
