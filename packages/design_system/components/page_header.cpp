/*
 * Lays out a page heading once, in the constructor: a row with an optional icon tile, a text
 * column that takes the spare width, and an optional widget at the end. Both layouts have zero
 * spacing and the gaps are added by hand beside the part they belong to, so a part that is left
 * out leaves no gap behind.
 */
#include "design_system/components/page_header.h"

#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>

namespace velmorant {

PageHeader::PageHeader(const PageHeaderOptions& options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pageHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (!options.icon.isEmpty()) {
    IconTileLook look;
    look.size = 46;
    look.radius = 11;
    look.fill = AppColors::tintGreen;
    look.border = AppColors::faintLine;
    look.iconSize = 25;
    look.iconColor = AppColors::deepGreen;
    row->addWidget(new IconTile(options.icon, look, this), 0, Qt::AlignTop);
    row->addSpacing(12);
  }

  auto* text = new QWidget(this);
  auto* column = new QVBoxLayout(text);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The text is upper-cased before the label gets it, so the label does not hold the option's own
  // spelling.
  m_eyebrow = new ElidedLabel(options.eyebrow.toUpper(), AppTypography::style(TypeRole::labelSmall)
                                                             .withColor(AppColors::deepGreen)
                                                             .withWeight(900)
                                                             .withLetterSpacing(1.15));
  m_eyebrow->setObjectName(QStringLiteral("pageHeaderEyebrow"));
  column->addWidget(m_eyebrow);
  column->addSpacing(4);
  m_title = new ElidedLabel(options.title, AppTypography::style(TypeRole::headlineSmall));
  m_title->setObjectName(QStringLiteral("pageHeaderTitle"));
  m_title->setMaxLines(2);
  column->addWidget(m_title);
  // Trimming serves the test alone; a subtitle that is shown keeps its outer spaces.
  if (!options.subtitle.trimmed().isEmpty()) {
    column->addSpacing(4);
    m_subtitle = new ElidedLabel(
        options.subtitle,
        AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText));
    m_subtitle->setObjectName(QStringLiteral("pageHeaderSubtitle"));
    m_subtitle->setMaxLines(0);
    m_subtitle->setMaximumWidth(760);
    column->addWidget(m_subtitle);
  }
  // With its width hint ignored, a long title cannot widen the header or press on the trailing
  // widget; the column wraps or elides in what is left.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(text, 1, Qt::AlignTop);

  if (options.trailing != nullptr) {
    row->addSpacing(16);
    row->addWidget(options.trailing, 0, Qt::AlignTop);
  }
}

}  // namespace velmorant
