/*
 * Turns a set of options into a banner: child widgets for the icon and text, over a rounded box
 * painted behind them. The constructor and setOptions both store the options and run rebuild,
 * which throws away the old children and lays out the compact or the full form. The children take
 * their colours when they are built, so a change of tone needs a rebuild as well as a repaint.
 * paintEvent reads the tone again from the same stored options, which keeps box and content in
 * step.
 */
#include "design_system/navigation/sync_banner.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {
namespace {

constexpr double kSyncBannerRadius = 11;
// Also added to every content margin, so the padding is measured from the border's inner edge: 12
// + 1 = 13 px in the full form.
constexpr int kSyncBannerBorder = 1;

// A glyph of a fixed size, without a tile.
class BannerGlyph : public QWidget {
 public:
  BannerGlyph(QString icon, int size, QRgb color, QWidget* parent)
      : QWidget(parent), m_icon(std::move(icon)), m_color(color) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, QRectF(rect()), m_icon, argb(m_color));
  }

 private:
  QString m_icon;
  QRgb m_color;
};

}  // namespace

SyncBanner::SyncBanner(SyncBannerOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
  setObjectName(QStringLiteral("syncBanner"));
  rebuild();
}

// Replaces both labels, so a pointer taken earlier from titleLabel() or messageLabel() must not be
// used after this call.
void SyncBanner::setOptions(SyncBannerOptions options) {
  m_options = std::move(options);
  rebuild();
  update();
}

void SyncBanner::rebuild() {
  // The previous form's widgets go once the current event is handled.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Hidden and unparented at once, so the old widgets neither show beside the new ones nor turn
    // up in a later search of the children.
    child->hide();
    child->setParent(nullptr);
    child->deleteLater();
  }
  // A widget takes a new layout only when it has none, so the old one must go before either form
  // creates its row.
  delete layout();
  m_title = nullptr;
  m_message = nullptr;
  const StatusPalette& palette = StatusPalette::of(m_options.tone);
  // The full form grows with its wrapped message; the compact one is a line.
  QSizePolicy policy(QSizePolicy::Preferred,
                     m_options.compact ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  // The parent's layout asks for a height at a given width only when this flag is set; without it
  // a wrapped message would not make the banner taller.
  policy.setHeightForWidth(!m_options.compact);
  setSizePolicy(policy);

  if (m_options.compact) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8 + kSyncBannerBorder, 4 + kSyncBannerBorder, 8 + kSyncBannerBorder,
                            4 + kSyncBannerBorder);
    row->setSpacing(4);
    row->addWidget(new BannerGlyph(m_options.icon, 14, palette.foreground, this), 0,
                   Qt::AlignVCenter);
    m_title = new ElidedLabel(
        m_options.title,
        AppTypography::style(TypeRole::labelSmall).withWeight(600).withColor(palette.foreground),
        this);
    m_title->setObjectName(QStringLiteral("syncBannerTitle"));
    row->addWidget(m_title, 1);
    return;
  }

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12 + kSyncBannerBorder, 12 + kSyncBannerBorder, 12 + kSyncBannerBorder,
                          12 + kSyncBannerBorder);
  row->setSpacing(12);
  IconTileLook look;
  look.size = 34;
  look.radius = 8;
  look.fill = palette.accent;
  look.iconSize = 18;
  look.iconColor = palette.foreground;
  row->addWidget(new IconTile(m_options.icon, look, this), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(0);
  m_title = new ElidedLabel(
      m_options.title, AppTypography::style(TypeRole::labelLarge).withColor(palette.foreground),
      this);
  m_title->setObjectName(QStringLiteral("syncBannerTitle"));
  // Zero lifts the line limit, so the title wraps here where the compact form cuts it.
  m_title->setMaxLines(0);
  text->addWidget(m_title);
  text->addSpacing(4);
  m_message = new ElidedLabel(m_options.message, AppTypography::style(TypeRole::bodySmall), this);
  m_message->setObjectName(QStringLiteral("syncBannerMessage"));
  m_message->setMaxLines(0);
  text->addWidget(m_message);
  row->addLayout(text, 1);
}

void SyncBanner::paintEvent(QPaintEvent*) {
  const StatusPalette& palette = StatusPalette::of(m_options.tone);
  QPainter painter(this);
  QColor border = argb(palette.border);
  // Multiplies the alpha the border colour already has instead of replacing it.
  border.setAlphaF(static_cast<float>(border.alphaF() * kBannerBorderOpacity));
  paintRoundedBox(painter, QRectF(rect()), kSyncBannerRadius, argb(palette.background), border,
                  kSyncBannerBorder);
}

}  // namespace velmorant
