/*
 * Lays out one label and one value, and hands the base class a callback that arranges them for a
 * wide or a narrow row. The same two label objects serve both arrangements, so the callback only
 * builds a layout around them and adjusts them to it.
 */
#include "design_system/components/info_row.h"

#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>

namespace velmorant {

// Creates the labels before delegating, because the callback given to the base class has to
// capture them before this class's own members exist.
InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : InfoRow(new ElidedLabel(label, AppTypography::style(TypeRole::bodySmall)),
              new ElidedLabel(value, AppTypography::style(TypeRole::labelLarge)), parent) {}

InfoRow::InfoRow(ElidedLabel* label, ElidedLabel* value, QWidget* parent)
    : BreakpointBox(
          kBreakpoint, QString::fromLatin1(kSideBySideKey), QString::fromLatin1(kStackedKey),
          [label, value](bool wide) -> QLayout* {
            label->setMaxLines(2);
            if (wide) {
              value->setMaxLines(2);
              value->setAlignment(Qt::AlignRight);
              auto* row = new QHBoxLayout;
              row->setContentsMargins(0, 0, 0, 12);
              row->setSpacing(12);
              row->addWidget(label, 1, Qt::AlignTop);
              row->addWidget(value, 1, Qt::AlignTop);
              return row;
            }
            // Both branches set the value's line limit and alignment; otherwise it would keep
            // those of the other arrangement.
            value->setMaxLines(3);
            value->setAlignment(Qt::AlignLeft);
            auto* column = new QVBoxLayout;
            column->setContentsMargins(0, 0, 0, 12);
            column->setSpacing(4);
            column->addWidget(label);
            column->addWidget(value);
            return column;
          },
          parent),
      m_label(label),
      m_value(value) {
  for (ElidedLabel* text : {label, value}) {
    text->setParent(this);
    // An ignored width hint counts as 0, so the equal stretches give true halves however long
    // either text is.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
  }
  label->setObjectName(QStringLiteral("infoRowLabel"));
  value->setObjectName(QStringLiteral("infoRowValue"));
}

}  // namespace velmorant
