#include "design_system/components/empty_state_view.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {
namespace {

class EmptyStateBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintRoundedBox(painter, QRectF(rect()), 14, argb(AppColors::white), argb(AppColors::line),
                    1.0);
  }
};

}  // namespace

EmptyStateView::EmptyStateView(QString icon, QString title, QString message, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("emptyStateView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(26, 26, 26, 26);
  outer->addStretch(1);

  m_box = new EmptyStateBox(this);
  m_box->setMaximumWidth(360);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  m_box->setSizePolicy(policy);
  auto* column = new QVBoxLayout(m_box);
  column->setContentsMargins(27, 27, 27, 27);  // 26 inside the 1 px border
  column->setSpacing(0);
  IconTileLook look;
  look.size = 58;
  look.radius = 18;
  look.fill = AppColors::softGreen;
  look.iconSize = 28;
  look.iconColor = AppColors::deepGreen;
  column->addWidget(new IconTile(std::move(icon), look, m_box), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* titleLabel = new ElidedLabel(std::move(title), AppTypography::style(TypeRole::titleLarge));
  titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
  titleLabel->setMaxLines(0);
  titleLabel->setAlignment(Qt::AlignHCenter);
  column->addWidget(titleLabel);
  column->addSpacing(4);
  auto* messageLabel =
      new ElidedLabel(std::move(message), AppTypography::style(TypeRole::bodySmall));
  messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
  messageLabel->setMaxLines(0);
  messageLabel->setAlignment(Qt::AlignHCenter);
  column->addWidget(messageLabel);

  // Centred by two spacers rather than by alignment, so that the height the
  // column asks for is the height of the box at its capped width. The box
  // takes the width first; the spacers share what is left beyond 360.
  auto* centre = new QHBoxLayout;
  centre->setSpacing(0);
  centre->addStretch(0);
  centre->addWidget(m_box, 1);
  centre->addStretch(0);
  outer->addLayout(centre);
  outer->addStretch(1);
}

}  // namespace velmorant
