/*
 * Builds a bordered header of upper-case labels that stand in one weighted row or in wrapped
 * lines, depending on the width. The constructor makes one set of labels for both forms and hands
 * the BreakpointBox a builder that returns the layout for the wanted form. Because the labels are
 * reused, the builder sets their maximum width and size policy in both branches. The two factory
 * functions fill in the settings for particular tables.
 */
#include "features/common/operations_table_header.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {

OperationsTableHeaderConfig OperationsTableHeaderConfig::stockTable() {
  OperationsTableHeaderConfig config;
  config.labels = {QStringLiteral("Item and code"), QStringLiteral("Quantity and alert"),
                   QStringLiteral("Pricing"), QStringLiteral("Health and update"),
                   QStringLiteral("Actions")};
  // There are 19 shares: with 736 px left after the four gaps, the fourth column gets about 271 px
  // and the last about 39.
  config.weights = {4, 4, 3, 7, 1};
  config.rowKey = QStringLiteral("stock-table-header-row");
  config.wrapKey = QStringLiteral("stock-table-header-wrap");
  config.fontSize = 10.5;
  config.letterSpacing = 0.25;
  config.maxLabelWidth = 190;
  config.gap = 6;
  config.padding = QMargins(8, 8, 8, 8);
  return config;
}

OperationsTableHeaderConfig OperationsTableHeaderConfig::receiptsList() {
  OperationsTableHeaderConfig config;
  config.labels = {QStringLiteral("Receipt"), QStringLiteral("Status"), QStringLiteral("Amount"),
                   QStringLiteral("Actions")};
  // The first column takes 5 of 11 shares, the others 2 each.
  config.weights = {5, 2, 2, 2};
  config.rowKey = QStringLiteral("sales-list-table-header-row");
  config.wrapKey = QStringLiteral("sales-list-table-header-wrap");
  config.fontSize = 11;
  config.letterSpacing = 0.3;
  config.maxLabelWidth = 160;
  config.gap = 8;
  config.padding = QMargins(10, 5, 10, 5);
  return config;
}

OperationsTableHeader::OperationsTableHeader(const OperationsTableHeaderConfig& config,
                                             QWidget* parent)
    : QWidget(parent), m_config(config) {
  setObjectName(QStringLiteral("operationsTableHeader"));
  const TypeStyle style = AppTypography::style(TypeRole::labelSmall)
                              .withSize(config.fontSize)
                              .withLetterSpacing(config.letterSpacing)
                              .withColor(AppColors::strongSecondaryText);
  for (const QString& text : config.labels) {
    auto* label = new ElidedLabel(text.toUpper(), style);
    label->setObjectName(QStringLiteral("operationsHeaderLabel"));
    m_labels.append(label);
  }
  const QList<ElidedLabel*> labels = m_labels;
  const int maxWidth = config.maxLabelWidth;
  const int gap = config.gap;
  // Captures a copy of the weights, as the config reference need not outlive the constructor. A
  // label beyond the list counts as 1, so a short list is not read past its end.
  auto weightOf = [weights = config.weights](int i) {
    return i < weights.size() ? weights.at(i) : 1;
  };
  m_box = new BreakpointBox(
      kBreakpoint, config.rowKey, config.wrapKey,
      [labels, maxWidth, gap, weightOf](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(gap);
          for (int i = 0; i < labels.size(); ++i) {
            // Lifts the cap that the wrapped form puts on the same label.
            labels[i]->setMaximumWidth(QWIDGETSIZE_MAX);
            // Ignored keeps the text's own width out of the sum, so the stretch factors alone
            // divide the row. With Preferred, a long title would pull its column away from its
            // weight.
            labels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            row->addWidget(labels[i], weightOf(i));
          }
          return row;
        }
        auto* flow = new FlowLayout(8, 4);
        for (ElidedLabel* label : labels) {
          // Wrapped labels keep their natural width up to this cap, since no weights apply here.
          label->setMaximumWidth(maxWidth);
          label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
          flow->addWidget(label);
        }
        return flow;
      },
      this);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(config.padding + QMargins(1, 1, 1, 1));  // inside the border
  frame->addWidget(m_box);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Must follow the same rule as the row builder in the constructor, or cells sized by it would
// drift from their titles. The index must not be negative.
int OperationsTableHeader::weightAt(int index) const {
  return index < m_config.weights.size() ? m_config.weights.at(index) : 1;
}

void OperationsTableHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 10, argb(m_config.background), argb(AppColors::line),
                  1.0);
}

}  // namespace velmorant
