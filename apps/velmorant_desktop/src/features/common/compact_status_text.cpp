/*
 * Lays out a status as a small mark followed by a label, both in the foreground colour of the
 * tone. The colour, weight and mark are settled in the constructor.
 */
#include "features/common/compact_status_text.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {
namespace {

// The leading mark: the icon, or a dot without one.
class StatusMark : public QWidget {
 public:
  StatusMark(QString icon, QRgb color, QWidget* parent)
      : QWidget(parent), m_icon(std::move(icon)), m_color(color) {
    setFixedSize(14, 14);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!m_icon.isEmpty()) {
      AppIcons::paint(painter, QRectF(rect()), m_icon, argb(m_color));
      return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(m_color));
    // Centred in whatever size the widget has: in a box of 6 by 14 the dot starts at 0, 4.
    painter.drawEllipse(QRectF((width() - 6) / 2.0, (height() - 6) / 2.0, 6, 6));
  }

 private:
  QString m_icon;
  QRgb m_color;
};

}  // namespace

CompactStatusText::CompactStatusText(const QString& label, StatusTone tone, bool emphasised,
                                     const QString& icon, bool fillWidth, QWidget* parent)
    : QWidget(parent), m_tone(tone) {
  setObjectName(QStringLiteral("compactStatusText"));
  const QRgb color = StatusPalette::of(tone).foreground;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* mark = new StatusMark(icon, color, this);
  if (icon.isEmpty()) {
    // As narrow as the dot, so the label starts 4 px after it. In the 14 px box the dot would end
    // at 10, and the gap would look like 8 px.
    mark->setFixedSize(6, 14);
    mark->setObjectName(QStringLiteral("compactStatusDot"));
  }
  row->addWidget(mark, 0, Qt::AlignVCenter);
  m_label = new ElidedLabel(label,
                            AppTypography::style(TypeRole::labelSmall)
                                .withWeight(emphasised ? 800 : 600)
                                .withColor(color),
                            this);
  m_label->setObjectName(QStringLiteral("compactStatusLabel"));
  row->addWidget(m_label, fillWidth ? 1 : 0, Qt::AlignVCenter);
  // Without fillWidth the widget may shrink below its natural width, but does not grow past it.
  setSizePolicy(fillWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

}  // namespace velmorant
