/*
 * Shows the latest cue of the counter as a coloured chip beside two fixed labels, in one row or
 * stacked by width. The constructor creates the widgets once, and the builder given to the
 * BreakpointBox only lays them out anew. Each cue goes through `setCue`, which keeps its message
 * and attention flag, and then `applyCue`, which derives tone, icon and colours from that flag and
 * hands them to the widgets.
 */
#include "features/sell/sale_summary_strip.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/sell/sell_panel.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>

namespace velmorant {
namespace {

constexpr int kWideLines = 2;
constexpr int kNarrowLines = 4;
constexpr double kChipRadiusLimit = 20;

// The pill behind the cue: the tone's background at 72 % and a border of
// its accent at 40 %.
class CueChip : public QWidget {
 public:
  explicit CueChip(QWidget* parent = nullptr) : QWidget(parent) {}

  void setTone(StatusTone tone) {
    m_tone = tone;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const StatusPalette& palette = StatusPalette::of(m_tone);
    QColor fill = argb(palette.background);
    fill.setAlphaF(0.72f);
    QColor border = argb(palette.accent);
    border.setAlphaF(0.40f);
    const QRectF box(rect());
    // Half the height gives round ends until the cap takes over: a chip 34 high gets a radius of
    // 17, one 60 high gets 20 and not 30, so a message of several lines sits in a rounded box.
    paintRoundedBox(painter, box, std::min(box.height() / 2.0, kChipRadiusLimit), fill, border,
                    1.0);
  }

 private:
  StatusTone m_tone = StatusTone::neutral;
};

}  // namespace

SaleSummaryStrip::SaleSummaryStrip(const CashierSellFlowCue& cue, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sale-summary-strip"));

  auto* title = new ElidedLabel(QStringLiteral("Sell"),
                                AppTypography::style(TypeRole::headlineSmall), this);
  title->setObjectName(QStringLiteral("sale-summary-strip-title"));
  title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* cockpit = new ElidedLabel(
      QStringLiteral("Cashier cockpit"),
      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::deepGreen), this);
  cockpit->setObjectName(QStringLiteral("sale-summary-strip-cockpit"));
  cockpit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* chip = new CueChip(this);
  chip->setObjectName(QString::fromLatin1(kCueChipKey));
  m_chip = chip;
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(14, 8, 16, 8);
  chipRow->setSpacing(8);
  // This icon and colour only last until `setCue` at the end of the constructor replaces them.
  m_icon = new SellGlyph(QStringLiteral("point_of_sale"), AppColors::ink, 18, chip);
  m_messageLabel = new ElidedLabel(QString(), AppTypography::style(TypeRole::labelLarge), chip);
  m_messageLabel->setObjectName(QStringLiteral("sale-summary-strip-cue-message"));
  m_messageLabel->setMaxLines(kWideLines);
  chipRow->addWidget(m_icon, 0, Qt::AlignVCenter);
  chipRow->addWidget(m_messageLabel, 1, Qt::AlignVCenter);

  // The builder can run again after the constructor has returned. It therefore captures the
  // pointers by value, and the widgets live on as part of the strip.
  m_box = new BreakpointBox(
      kBreakpoint, QString::fromLatin1(kRowKey), QString::fromLatin1(kStackKey),
      [this, title, cockpit, chip](bool wide) -> QLayout* {
        if (wide) {
          m_messageLabel->setMaxLines(kWideLines);
          // Maximum lets the chip shrink but not grow past its size hint, so the stretch after it
          // takes the free width and pushes the label to the far end. The stacked form sets
          // Preferred again, which lets the chip fill the width; each branch has to set both the
          // policy and the line limit, or the other's would linger.
          chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(16);
          row->addWidget(title, 0, Qt::AlignVCenter);
          row->addWidget(chip, 0, Qt::AlignVCenter);
          row->addStretch(1);
          row->addWidget(cockpit, 0, Qt::AlignVCenter);
          return row;
        }
        m_messageLabel->setMaxLines(kNarrowLines);
        chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* top = new FlowLayout(12, 4);
        top->setRowAlignment(Qt::AlignVCenter);
        top->addWidget(title);
        top->addWidget(cockpit);
        column->addLayout(top);
        column->addWidget(chip);
        return column;
      },
      this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_box);
  // Comes last because `applyCue` uses the chip, the icon and the message label, which are null
  // until created above.
  setCue(cue);
}

void SaleSummaryStrip::setCue(const CashierSellFlowCue& cue) {
  m_attention = cue.needsOperatorAttention();
  m_message = cue.message;
  applyCue();
}

QString SaleSummaryStrip::iconName() const {
  return m_attention ? QStringLiteral("error") : QStringLiteral("point_of_sale");
}

void SaleSummaryStrip::applyCue() {
  const StatusPalette& palette = StatusPalette::of(tone());
  // `m_chip` is declared as a plain QWidget since CueChip is known only in this file. The cast
  // holds because the constructor puts nothing but a CueChip there; another type of chip would
  // break it.
  static_cast<CueChip*>(m_chip)->setTone(tone());
  m_icon->setGlyph(iconName(), palette.foreground);
  m_messageLabel->setColor(palette.foreground);
  m_messageLabel->setText(m_message);
  // The label may cut a long message at its line limit, so the accessible name and the tooltip
  // carry the whole text.
  m_chip->setAccessibleName(m_message);
  m_chip->setToolTip(m_message);
}

}  // namespace velmorant
