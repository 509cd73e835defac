#pragma once

#include "design_system/foundation/status_palette.h"

#include <QString>
#include <QWidget>

namespace velmorant {

// A pill that states a status in one short label, in the colours of its
// tone: the tone's fill, its text colour for icon and label, and its border
// at 22 % opacity. As wide as its content; when squeezed the label ends in
// an ellipsis and the icon stays.
class StatusBadge : public QWidget {
  Q_OBJECT

 public:
  StatusBadge(QString label, StatusTone tone, QString icon = {}, QWidget* parent = nullptr);

  QString label() const { return m_label; }
  StatusTone tone() const { return m_tone; }
  QString icon() const { return m_icon; }
  // The label as drawn at the current width.
  QString shownLabel() const;
  // Where the icon is drawn (empty without an icon).
  QRectF iconRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int fixedPart() const;

  QString m_label;
  StatusTone m_tone;
  QString m_icon;
};

}  // namespace velmorant
