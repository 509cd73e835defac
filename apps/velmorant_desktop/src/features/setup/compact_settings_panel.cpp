/*
 * Builds a titled white card of label and value lines, with an optional action beside the title
 * and an optional folding section below. The constructor makes the fixed frame once: header, row
 * box and details box. setRows then fills the two boxes and can be called again at will, since it
 * throws the old row widgets away and leaves the header, the action and the toggle alone. Pointers
 * to rows are therefore good only until the next setRows; row(label) finds the current one.
 */
#include "features/setup/compact_settings_panel.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace velmorant {
namespace {

constexpr int kDot = 6;
// The dot is painted from x = 2 to x = 8, so a left margin of 14 leaves 6 px between it and the
// label. Raising kDot eats into that gap.
constexpr int kDotRoom = 14;

void clearLayout(QLayout* layout) {
  // takeAt hands the item over to the caller, so it is deleted here, while its widget is a
  // separate object owned by its parent. deleteLater removes the widget only once control is back
  // in the event loop; hiding it first keeps it from showing among the new rows until then.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// ---- CompactSettingRow ---------------------------------------------------------

CompactSettingRow::CompactSettingRow(const CompactSettingRowData& data, QWidget* parent)
    : QWidget(parent), m_data(data) {
  setObjectName(QStringLiteral("compactSettingRow"));
  setAccessibleName(data.label);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kDotRoom, 7, 0, 7);
  row->setSpacing(8);
  m_label = new ElidedLabel(
      data.label, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), this);
  m_label->setFixedWidth(kLabelWidth);
  m_value = new ElidedLabel(data.value,
                            AppTypography::style(TypeRole::bodySmall)
                                .withWeight(700)
                                .withColor(StatusPalette::of(data.tone).foreground),
                            this);
  m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Ignored drops the text's own width from the layout's reckoning, so a long value cannot widen
  // the row; the stretch of 1 below gives it what the label leaves.
  m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A value longer than its place goes on to a second line before it is cut.
  m_value->setMaxLines(2);
  row->addWidget(m_label, 0, Qt::AlignVCenter);
  row->addWidget(m_value, 1, Qt::AlignVCenter);
}

void CompactSettingRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(argb(StatusPalette::of(m_data.tone).foreground));
  // Centred on the row's height: a row 30 px high puts the dot's top at (30 - 6) / 2 = 12.
  painter.drawEllipse(QRectF(2, (height() - kDot) / 2.0, kDot, kDot));
}

// ---- CompactSettingsPanel ---------------------------------------------------------

CompactSettingsPanel::CompactSettingsPanel(const QString& title, QWidget* action,
                                           const QString& detailsHeading, QWidget* parent)
    : QWidget(parent), m_title(title), m_detailsHeading(detailsHeading) {
  setObjectName(QStringLiteral("compactSettingsPanel"));
  setAccessibleName(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);

  auto* heading =
      new ElidedLabel(title, AppTypography::style(TypeRole::titleSmall).withWeight(800), this);
  heading->setObjectName(QStringLiteral("compactSettingsPanelTitle"));
  if (action == nullptr) {
    column->addWidget(heading);
  } else {
    // The builder makes a new layout around the same two widgets for either arrangement, so the
    // heading and the action, with its connections, are kept when the width crosses the
    // breakpoint.
    m_header = new BreakpointBox(
        kHeaderBreakpoint, QStringLiteral("compact_settings_header_row"),
        QStringLiteral("compact_settings_header_stacked"),
        [heading, action](bool wide) -> QLayout* {
          if (wide) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            row->addWidget(heading, 1, Qt::AlignVCenter);
            row->addWidget(action, 0, Qt::AlignVCenter);
            return row;
          }
          auto* stack = new QVBoxLayout;
          stack->setContentsMargins(0, 0, 0, 0);
          stack->setSpacing(4);
          stack->addWidget(heading);
          stack->addWidget(action, 0, Qt::AlignLeft);
          return stack;
        },
        this);
    column->addWidget(m_header);
  }

  m_rowBox = new QWidget(this);
  auto* rowColumn = new QVBoxLayout(m_rowBox);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(0);
  column->addWidget(m_rowBox);

  m_detailsBox = new QWidget(this);
  m_detailsBox->setObjectName(QStringLiteral("compactSettingsDetails"));
  auto* detailsColumn = new QVBoxLayout(m_detailsBox);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  detailsColumn->setSpacing(0);
  m_toggle = new QToolButton(m_detailsBox);
  m_toggle->setObjectName(QStringLiteral("compactSettingsDetailsToggle"));
  m_toggle->setText(detailsHeading);
  m_toggle->setCheckable(true);
  m_toggle->setChecked(false);
  m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_toggle->setIcon(AppIcons::icon(QStringLiteral("chevron_right"), argb(AppColors::ink)));
  m_toggle->setAutoRaise(true);
  m_toggle->setFocusPolicy(Qt::StrongFocus);
  m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_toggle->setStyleSheet(QStringLiteral(
      "QToolButton { text-align: left; font-weight: 700; padding: 6px 4px; border: none; }"
      "QToolButton:focus { border: 1px solid #087A3B; border-radius: 6px; }"));
  detailsColumn->addWidget(m_toggle);
  m_detailsBody = new QWidget(m_detailsBox);
  auto* bodyColumn = new QVBoxLayout(m_detailsBody);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  detailsColumn->addWidget(m_detailsBody);
  // Hidden by hand to match the unchecked toggle: toggled fires only on a change, so the handler
  // below does not run for the starting state.
  m_detailsBody->hide();
  connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
    m_detailsBody->setVisible(open);
    m_toggle->setIcon(AppIcons::icon(
        open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), argb(AppColors::ink)));
  });
  column->addWidget(m_detailsBox);
  m_detailsBox->hide();
}

void CompactSettingsPanel::setRows(const QList<CompactSettingRowData>& rows,
                                   const QList<CompactSettingRowData>& details) {
  QLayout* rowColumn = m_rowBox->layout();
  clearLayout(rowColumn);
  m_rows.clear();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    auto* row = new CompactSettingRow(rows[i], m_rowBox);
    m_rows << row;
    rowColumn->addWidget(row);
    // Dividers go between rows only, so three rows get two and a single row gets none.
    if (i + 1 < rows.size()) rowColumn->addWidget(new Divider(m_rowBox));
  }
  QLayout* bodyColumn = m_detailsBody->layout();
  clearLayout(bodyColumn);
  m_detailRows.clear();
  for (const CompactSettingRowData& data : details) {
    auto* row = new CompactSettingRow(data, m_detailsBody);
    m_detailRows << row;
    bodyColumn->addWidget(row);
  }
  // The section needs both a heading and at least one detail. Only the box is hidden, the toggle
  // keeps its checked state, so a section that was open comes back open.
  m_detailsBox->setVisible(!m_detailsHeading.isEmpty() && !details.isEmpty());
}

CompactSettingRow* CompactSettingsPanel::row(const QString& label) const {
  // Summary rows are searched first, so a label used in both lists finds the summary row. Rows of
  // a closed section are found too.
  for (CompactSettingRow* row : m_rows + m_detailRows) {
    if (row->data().label == label) return row;
  }
  return nullptr;
}

bool CompactSettingsPanel::detailsOpen() const {
  // isHidden asks about the box itself, where isVisible would also be false while the whole panel
  // sits on a tab that is not in front.
  return !m_detailsBox->isHidden() && m_toggle->isChecked();
}

int CompactSettingsPanel::dividerCount() const {
  return static_cast<int>(m_rowBox->findChildren<Divider*>(Qt::FindDirectChildrenOnly).size());
}

void CompactSettingsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The box is drawn smaller than the widget because painting stops at the widget's edge and the
  // shadow needs room, most of it below. A widget of 300 by 100 gets a box from 1.5 to 298.5
  // across and from 0.5 to 97.5 down.
  const QRectF box = QRectF(rect()).adjusted(1.5, 0.5, -1.5, -2.5);
  paintBoxShadows(painter, box, 12, {{AppColors::cardShadowWide, QPointF(0, 2), 6}});
  paintRoundedBox(painter, box, 12, argb(AppColors::white), argb(AppColors::line));
}

}  // namespace velmorant
