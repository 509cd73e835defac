/*
 * Builds and paints a dialog's card: a header row with icon tile, title and optional subtitle,
 * then a divider and the caller's child. The widget is larger than the visible card by the room
 * its shadows need. The layout, the width limits and the painting all take that room from
 * `shadowMargins`, which keeps the contents inside the painted border.
 */
#include "design_system/components/app_dialog_frame.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {
namespace {

// Shared by the card and its shadows, so that their corners match.
constexpr double kRadius = 18;
constexpr BoxShadow kWideShadow{AppColors::dialogShadowWide, {0, 12}, 24};
constexpr BoxShadow kNearShadow{AppColors::dialogShadowNear, {0, 3}, 8};

}  // namespace

QMargins AppDialogFrame::shadowMargins() { return shadowRoom({kWideShadow, kNearShadow}); }

AppDialogFrame::AppDialogFrame(const QString& title, const QString& subtitle, const QString& icon,
                               QWidget* child, QWidget* parent)
    : QWidget(parent), m_child(child) {
  setObjectName(QStringLiteral("appDialogFrame"));
  const QMargins room = shadowMargins();
  // The limit is on the whole widget, so the shadow room is added to let the card itself reach
  // 560.
  setMaximumWidth(kMaxCardWidth + room.left() + room.right());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(room + QMargins(19, 19, 19, 19));  // 18 inside the border
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  IconTileLook look;
  look.size = 40;
  look.radius = 11;
  look.fill = AppColors::tintGreen;
  look.iconSize = 22;
  look.iconColor = AppColors::deepGreen;
  header->addWidget(new IconTile(icon, look, this), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(0);
  auto* titleLabel = new ElidedLabel(title, AppTypography::style(TypeRole::titleLarge), this);
  titleLabel->setObjectName(QStringLiteral("dialogFrameTitle"));
  titleLabel->setMaxLines(2);
  text->addWidget(titleLabel);
  // A subtitle of spaces counts as blank; its gap is left out along with the label.
  if (!subtitle.trimmed().isEmpty()) {
    text->addSpacing(4);
    auto* subtitleLabel =
        new ElidedLabel(subtitle, AppTypography::style(TypeRole::bodySmall), this);
    subtitleLabel->setObjectName(QStringLiteral("dialogFrameSubtitle"));
    subtitleLabel->setMaxLines(0);
    text->addWidget(subtitleLabel);
  }
  header->addLayout(text, 1);
  column->addLayout(header);
  column->addSpacing(16);
  column->addWidget(new Divider(this));
  column->addSpacing(16);
  // The stretch gives spare height to the child rather than the header. Adding it to the layout
  // also makes the frame its parent, and so its owner.
  if (child != nullptr) column->addWidget(child, 1);
}

void AppDialogFrame::setMaxCardWidth(int width) {
  m_maxCardWidth = width;
  const QMargins room = shadowMargins();
  setMaximumWidth(width + room.left() + room.right());
}

void AppDialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = QRectF(rect()).marginsRemoved(shadowMargins());
  // The shadows go first, so that the white card covers the part of them beneath it.
  paintBoxShadows(painter, box, kRadius, {kWideShadow, kNearShadow});
  paintRoundedBox(painter, box, kRadius, argb(AppColors::white), argb(AppColors::line), 1.0);
}

}  // namespace velmorant
