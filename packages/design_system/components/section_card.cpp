/*
 * Stacks an optional header and an optional child in one column and paints the card's shadows and
 * box around them. The room the shadows need is added to the layout margins in the constructor and
 * taken off the widget's rectangle again when painting, so contents and box stay in step. When the
 * width changes, the size hint is asked for anew, and it then covers the height the content needs
 * at that width.
 */
#include "design_system/components/section_card.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace velmorant {
namespace {

constexpr double kSectionCardRadius = 14;
// The card's two soft shadows, kept within a few pixels around the box so
// that cards stacked in a column keep their spacing.
constexpr BoxShadow kSectionCardWideShadow{AppColors::cardShadowWide, {0, 2}, 6};
constexpr BoxShadow kSectionCardNearShadow{AppColors::cardShadowNear, {0, 1}, 3};

// Returns a widget without a parent; the layout or the card that receives it takes it over. With
// neither title nor subtitle it is an empty block.
QWidget* titleBlock(const SectionCardOptions& options) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!options.title.isEmpty()) {
    auto* title = new ElidedLabel(options.title, AppTypography::style(TypeRole::titleLarge));
    title->setObjectName(QStringLiteral("sectionCardTitle"));
    title->setMaxLines(0);
    column->addWidget(title);
  }
  if (!options.subtitle.isEmpty()) {
    // The gap belongs to the pair, so a subtitle on its own starts at the top.
    if (!options.title.isEmpty()) column->addSpacing(4);
    auto* subtitle = new ElidedLabel(options.subtitle, AppTypography::style(TypeRole::bodySmall));
    subtitle->setObjectName(QStringLiteral("sectionCardSubtitle"));
    subtitle->setMaxLines(0);
    column->addWidget(subtitle);
  }
  return block;
}

}  // namespace

QMargins SectionCard::shadowMargins() {
  return shadowRoom({kSectionCardWideShadow, kSectionCardNearShadow});
}

SectionCard::SectionCard(QWidget* child, const SectionCardOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_child(child) {
  setObjectName(QStringLiteral("sectionCard"));
  auto* column = new QVBoxLayout(this);
  // The added 1 leaves room for the border: a padding of 18 puts the content 19 from the edge of
  // the box.
  const QMargins inner(options.padding + 1, options.padding + 1, options.padding + 1,
                       options.padding + 1);
  column->setContentsMargins(shadowMargins() + inner);
  column->setSpacing(0);

  // A trailing widget alone also makes a header. Its title block is then empty but still takes the
  // stretch, which keeps the widget at the right end of the wide row.
  const bool hasHeader =
      !options.title.isEmpty() || !options.subtitle.isEmpty() || options.trailing != nullptr;
  if (hasHeader) {
    QWidget* block = titleBlock(options);
    if (options.trailing != nullptr) {
      QWidget* trailing = options.trailing;
      m_headerBox = new BreakpointBox(kTrailingBreakpoint, QString::fromLatin1(kHeaderRowKey),
                                      QString::fromLatin1(kHeaderStackedKey),
                                      [block, trailing](bool wide) -> QLayout* {
                                        if (wide) {
                                          auto* row = new QHBoxLayout;
                                          row->setContentsMargins(0, 0, 0, 0);
                                          row->setSpacing(12);
                                          row->addWidget(block, 1, Qt::AlignTop);
                                          row->addWidget(trailing, 0, Qt::AlignTop);
                                          return row;
                                        }
                                        auto* stack = new QVBoxLayout;
                                        stack->setContentsMargins(0, 0, 0, 0);
                                        stack->setSpacing(8);
                                        stack->addWidget(block);
                                        stack->addWidget(trailing, 0, Qt::AlignLeft);
                                        return stack;
                                      });
      m_header = m_headerBox;
    } else {
      m_header = block;
    }
    m_header->setParent(this);
    column->addWidget(m_header);
    if (options.denseHeader) {
      column->addSpacing(8);
    } else {
      column->addSpacing(12);
      column->addWidget(new Divider(this));
      column->addSpacing(12);
    }
  }
  if (child != nullptr) column->addWidget(child, options.expandChild ? 1 : 0);
  // Maximum turns the size hint into an upper limit, so a parent layout with room to spare does
  // not stretch the card; Expanding lifts that limit for a child that is to fill it.
  setSizePolicy(QSizePolicy::Preferred,
                options.expandChild ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

QSize SectionCard::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  // The card does not grow past its wish, so the wish must hold what the
  // content needs at this width.
  if (width() > 0 && hasHeightForWidth()) {
    // If the layout wishes for 120 but wrapped rows need 160 at the present width, the hint
    // becomes 160; a need of 100 leaves it at 120.
    hint.setHeight(std::max(hint.height(), heightForWidth(width())));
  }
  return hint;
}

void SectionCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Layouts cache the hint, which depends on the width, so they must be told to ask again. Height
  // changes are left out, since they do not alter the hint and would only cause further layout
  // passes.
  if (event->oldSize().width() != width()) updateGeometry();
}

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = QRectF(rect()).marginsRemoved(shadowMargins());
  // The shadows go first so that the box's fill covers their inner part.
  paintBoxShadows(painter, box, kSectionCardRadius,
                  {kSectionCardWideShadow, kSectionCardNearShadow});
  const bool lit = m_options.highlighted;
  paintRoundedBox(painter, box, kSectionCardRadius,
                  argb(lit ? AppColors::tintGreen : AppColors::white),
                  argb(lit ? AppColors::highlightedCardBorder : AppColors::line), 1.0);
}

}  // namespace velmorant
