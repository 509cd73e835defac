#pragma once

#include "design_system/foundation/status_palette.h"

#include <QString>
#include <QWidget>

namespace velmorant {

class ElidedLabel;

// A short status in the tone's text colour: the icon (14 px), or without
// one a 6 px dot, then the label at 11 px on one line (extra bold when
// emphasised, semi-bold otherwise). Takes its own width, or all the width
// it is given with `fillWidth`.
class CompactStatusText : public QWidget {
  Q_OBJECT

 public:
  CompactStatusText(const QString& label, StatusTone tone, bool emphasised = false,
                    const QString& icon = {}, bool fillWidth = false, QWidget* parent = nullptr);

  ElidedLabel* labelText() const { return m_label; }
  StatusTone tone() const { return m_tone; }

 private:
  ElidedLabel* m_label;
  StatusTone m_tone;
};

}  // namespace velmorant
