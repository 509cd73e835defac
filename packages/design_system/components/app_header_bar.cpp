#include "design_system/components/app_header_bar.h"

#include "design_system/layout/scale_down_box.h"
#include "design_system/tokens/app_colors.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {

AppHeaderBar::AppHeaderBar(QWidget* header, QWidget* statusBar, QWidget* parent)
    : QWidget(parent), m_header(header) {
  setObjectName(QStringLiteral("appHeaderBar"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 0, 24, 1);  // the bottom rule
  row->setSpacing(0);

  auto* headerSlot = new QWidget(this);
  auto* headerRow = new QHBoxLayout(headerSlot);
  headerRow->setContentsMargins(0, 0, 0, 0);
  // The header takes its whole half, so its own width (not its compact
  // wish) decides how it arranges itself.
  headerRow->addWidget(header, 1, Qt::AlignVCenter);
  headerSlot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  m_statusBox = new ScaleDownBox(statusBar, Qt::AlignRight | Qt::AlignVCenter, this);
  m_statusBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  row->addWidget(headerSlot, 1);
  row->addWidget(m_statusBox, 1);
}

void AppHeaderBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), argb(AppColors::white));
  painter.fillRect(QRect(0, height() - 1, width(), 1), argb(AppColors::faintLine));
}

}  // namespace velmorant
