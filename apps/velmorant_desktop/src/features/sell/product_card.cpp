/*
 * Turns a product into the texts, colours and tooltips of its sell card, and draws that card in an
 * item view. The card's values are settled once at construction from the product and the given
 * time, while the delegate reads what it shows from the model's roles. Painting, tooltips and
 * clicks take their rectangles from the same geometry function and the same card size, so what is
 * drawn is also what is hit. A click spans two events: the press stores the index, and the release
 * on the same card emits the signal. Painting also records which image file, if any, was drawn for
 * a product.
 */
#include "features/sell/product_card.h"

#include "common/money_formatters.h"
#include "core_domain/text_utils.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "features/common/local_image_file.h"
#include "sales/cart_counter_rules.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolTip>

#include <array>
#include <cmath>

namespace velmorant {
namespace {

// fallbackProductAccent picks an entry by position, so reordering or resizing this list changes
// the colour of products that have no valid colour of their own.
constexpr std::array<QRgb, 6> kFallbackPalette = {0xFF2E9F68, 0xFF1F7A8C, 0xFFB7791F,
                                                  0xFF8B5CF6, 0xFFD1495B, 0xFF3B6EA8};

// The card's measures.
constexpr int kStripe = 4;
constexpr int kPadX = 8;
// Enters only the two breakpoint tests; partRect doesn't inset the parts by it.
constexpr int kBorder = 1;
constexpr int kPadTop = 8;
constexpr int kPadBottom = 8;
constexpr int kImageGap = 10;     // image to details, side by side
constexpr int kProductCardStackGap = 6;  // image to details, stacked
constexpr int kContentGap = 6;    // content to price area
constexpr int kNameHeight = 36;   // two lines of the name
// partRect adds this gap below the name and paint subtracts it again to find the name's box, so
// both must keep using it.
constexpr int kMetaGap = 0;
// The category line and up to two lines of metadata, so the status at the
// end of the metadata stays readable on a narrow card.
constexpr int kMetaHeight = 46;
constexpr int kProductCardButtonHeight = 28;
constexpr int kButtonMinWidth = 76;
constexpr int kPriceLine = 22;
constexpr int kPriceStackGap = 4;
constexpr double kProductCardRadius = 12;
constexpr double kTileRadius = 10;
constexpr QRgb kBlockedFill = 0xFFFAFAF8;
constexpr QRgb kBlockedButtonFill = 0xFFEDF0EB;
constexpr QRgb kBlockedButtonText = 0xFF8A948B;
constexpr QRgb kStarAmber = 0xFFD99A27;

// The conversion to local time comes before the date is taken: 23:30 UTC is already the next day
// at two hours ahead of UTC.
QDate localDay(const UtcDateTime& time) { return time.toQDateTime().toLocalTime().date(); }

QString keyed(const char* prefix, const QString& id) { return QString::fromLatin1(prefix) + id; }

// Works on its own copy, so the caller's colour keeps its alpha.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

TypeStyle nameStyle() { return AppTypography::style(TypeRole::titleSmall); }
TypeStyle categoryStyle() {
  return AppTypography::style(TypeRole::labelMedium).withColor(AppColors::strongSecondaryText);
}
TypeStyle metadataStyle() { return AppTypography::style(TypeRole::bodySmall).withSize(11); }
TypeStyle priceStyle() { return AppTypography::style(TypeRole::titleMedium); }
TypeStyle buttonStyle() { return AppTypography::style(TypeRole::labelMedium); }

// The two arrangements follow the card's content box, inside its border.
bool contentStacked(int cardWidth) {
  // With the border off both sides, a card one wider than the breakpoint still stacks and one two
  // wider doesn't.
  return cardWidth - 2 * kBorder < ProductCardDelegate::kContentBreakpoint;
}
bool priceStacked(int cardWidth) {
  return cardWidth - 2 * kBorder < ProductCardDelegate::kPriceBreakpoint;
}

// Must agree with the rectangles in partRect. Details take 36 + 0 + 46 = 82, so a stacked card
// needs the image plus 6 + 82 = 88. Side by side the image alone sets the height, so the details
// stay inside it only while kImageSize is at least 82.
int contentHeight(int cardWidth) {
  const int details = kNameHeight + kMetaGap + kMetaHeight;
  return contentStacked(cardWidth)
             ? ProductCardDelegate::kImageSize + kProductCardStackGap + details
             : ProductCardDelegate::kImageSize;
}

// Stacked, the price line, gap and button take 22 + 4 + 28 = 54; in a row the button's 28 is
// enough.
int priceHeight(int cardWidth) {
  return priceStacked(cardWidth) ? kPriceLine + kPriceStackGap + kProductCardButtonHeight
                                 : kProductCardButtonHeight;
}

// The button's width for the wider of its two labels, so a card keeps its
// shape whether or not it is blocked.
int productCardButtonWidth() {
  const QFontMetricsF metrics(buttonStyle().font());
  const double text = std::max(metrics.horizontalAdvance(QStringLiteral("+ Add")),
                               metrics.horizontalAdvance(QStringLiteral("Blocked")));
  // The 28 is room around the text, 14 a side. A text 50.2 wide gives 51 + 28 = 79, while one 40
  // wide gives 68 and is raised to the minimum of 76.
  return std::max(kButtonMinWidth, static_cast<int>(std::ceil(text)) + 28);
}

// Draws `text` in up to `maxLines` lines of `box`, the first line shortened
// by `firstIndent`; the last line shown ends in an ellipsis when text is
// left over. Returns the bottom of the last line.
double drawWrapped(QPainter& painter, const QString& text, const TypeStyle& style,
                   const QRectF& box, int maxLines, double firstIndent) {
  // The pen is left as the caller set it, unlike in drawOneLine, so the text colour must be set
  // before the call.
  const QFont font = style.font();
  const QFontMetricsF metrics(font);
  const double step = style.lineStep();
  painter.setFont(font);
  QString flat = text;
  // One character replaces one, so the positions the layout reports can be used directly on this
  // string.
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QTextLayout layout(flat, font);
  QTextOption option;
  // A single word wider than the box is broken inside the word instead of running out of it.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QList<QPair<int, int>> ranges;
  // The whole text is laid out, even past maxLines, because the number of ranges later tells
  // whether text is left over.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The floor of 1 keeps the line width positive when the indent is as wide as the box or wider.
    line.setLineWidth(std::max(1.0, box.width() - (ranges.isEmpty() ? firstIndent : 0.0)));
    ranges.append({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  double y = box.top();
  // Half the difference between line step and font height goes above the glyphs, which centres
  // them in the step.
  const double lead = (step - metrics.height()) / 2.0;
  for (int i = 0; i < ranges.size() && i < maxLines; ++i) {
    const double x = box.left() + (i == 0 ? firstIndent : 0.0);
    const double width = box.width() - (i == 0 ? firstIndent : 0.0);
    QString shown;
    // The last permitted line takes all the remaining text, not just its own range, so that
    // elidedText has something to cut. With two lines allowed and ranges starting at 0, 12 and 25,
    // the second line is the text from 12 on, shortened to the width.
    if (i == maxLines - 1 && ranges.size() > maxLines) {
      shown = metrics.elidedText(flat.mid(ranges[i].first).simplified(), Qt::ElideRight, width);
    } else {
      shown = flat.mid(ranges[i].first, ranges[i].second).trimmed();
    }
    painter.drawText(QPointF(x, y + lead + metrics.ascent()), shown);
    y += step;
  }
  return y;
}

void drawOneLine(QPainter& painter, const QString& text, const TypeStyle& style, QRgb color,
                 const QRectF& box) {
  const QFont font = style.font();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(argb(color));
  // drawText at a point expects the baseline. In a box 22 high, a font of height 18 and ascent 14
  // gets its baseline (22 - 18) / 2 + 14 = 16 below the top.
  const double baseline = box.top() + (box.height() - metrics.height()) / 2.0 + metrics.ascent();
  painter.drawText(QPointF(box.left(), baseline),
                   metrics.elidedText(text, Qt::ElideRight, box.width()));
}

// Ten points, 36 degrees apart, alternate between the outer and the inner radius to make five
// tips. A box of 14 gives radii of 7 and 3.15.
void paintStar(QPainter& painter, const QRectF& box, const QColor& color) {
  QPainterPath star;
  const QPointF centre = box.center();
  const double outer = std::min(box.width(), box.height()) / 2.0;
  const double inner = outer * 0.45;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    // Starts at minus 90 degrees, which is straight up since y grows downwards, so one tip points
    // to the top.
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    if (i == 0) {
      star.moveTo(point);
    } else {
      star.lineTo(point);
    }
  }
  star.closeSubpath();
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(star);
  painter.restore();
}

// The picture of an image file that fills `size` (cropped to it), read once
// per file version and size.
QPixmap tilePicture(const QString& file, const QSize& size, double ratio) {
  const QFileInfo info(file);
  // The modification time is part of the key, so a changed file misses its old entry and is read
  // again. The pixel ratio is there because the same tile needs more pixels on a denser screen.
  const QString key = QStringLiteral("product-card-tile|%1|%2|%3x%4@%5")
                          .arg(file)
                          .arg(info.lastModified().toMSecsSinceEpoch())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(ratio);
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;
  QImageReader reader(file);
  // Applies the orientation stored in the file when it is read. reader.size() below is still the
  // size before that turn; the scaled picture covers the tile either way because paint asks for a
  // square.
  reader.setAutoTransform(true);
  const QSize pixels = size * ratio;
  const QSize source = reader.size();
  if (source.isValid()) {
    // Scaling while decoding avoids holding the full picture. The shorter side is made to fit and
    // the longer one runs over: 400x200 for a 100x100 tile is read as 200x100.
    reader.setScaledSize(source.scaled(pixels, Qt::KeepAspectRatioByExpanding));
  }
  QImage image = reader.read();
  // A failed read caches nothing, so the next paint tries again; paint shows the glyph for a null
  // picture.
  if (image.isNull()) return {};
  // Crops the overrun evenly from both ends, so 200x100 for a 100x100 tile is copied from x = 50.
  // It also scales images whose size the reader couldn't tell beforehand.
  if (image.size() != pixels) {
    image = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = image.copy((image.width() - pixels.width()) / 2, (image.height() - pixels.height()) / 2,
                       pixels.width(), pixels.height());
  }
  picture = QPixmap::fromImage(image);
  // Without the ratio, the picture would be drawn at its pixel count and come out too large on a
  // dense screen.
  picture.setDevicePixelRatio(ratio);
  QPixmapCache::insert(key, picture);
  return picture;
}

}  // namespace

// ---- Colours ------------------------------------------------------------------

std::optional<QColor> parsePosColor(const std::optional<QString>& text) {
  // Accepts exactly six hex digits, with or without a leading #, in either case. Missing or blank
  // text, three-digit forms and forms with alpha give nullopt, and the card then falls back to a
  // colour from its name.
  if (!text) return std::nullopt;
  QString value = trimText(*text);
  if (value.isEmpty()) return std::nullopt;
  if (value.startsWith(QLatin1Char('#'))) value.remove(0, 1);
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9a-fA-F]{6}$"));
  if (!sixDigits.match(value).hasMatch()) return std::nullopt;
  // The text holds no alpha, so the top byte is set to make the colour opaque.
  return QColor::fromRgba(0xFF000000u | value.toUInt(nullptr, 16));
}

// Adds up the name's UTF-16 units and takes the remainder by the palette size, so a name keeps its
// colour from run to run. "AB" gives 65 + 66 = 131, remainder 5, the last colour; an empty name
// gives the first.
QColor fallbackProductAccent(const QString& name) {
  std::size_t sum = 0;
  for (const QChar unit : name) sum += unit.unicode();
  return QColor::fromRgba(kFallbackPalette[sum % kFallbackPalette.size()]);
}

// Mixes the colour into white: 0 gives white and 1 the colour itself. A red of 46 at 0.16 becomes
// 255 - 209 * 0.16 = 221.56, rounded to 222. Alpha is mixed from 255 as well, so an opaque colour
// stays opaque.
QColor soften(const QColor& color, double amount) {
  const auto lerp = [amount](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * amount));
  };
  return QColor(lerp(255, color.red()), lerp(255, color.green()), lerp(255, color.blue()),
                lerp(255, color.alpha()));
}

// ---- The card's values --------------------------------------------------------

ProductCard::ProductCard(Product product, QString categoryLabel, int expiryWarningDays,
                         const UtcDateTime& now)
    : m_product(std::move(product)), m_categoryLabel(std::move(categoryLabel)) {
  // Reads the member, since the parameter has been moved from by now.
  m_outOfStock = m_product.isOutOfStock();
  // Expiry days are local days on both sides, as the cart rules take them:
  // a card never offers what the cart then refuses.
  m_expired = CartCounterRules::isExpired(m_product, now);
  // Expired and expiring soon exclude each other, and products that don't affect inventory are
  // never marked as expiring soon.
  if (!m_expired && m_product.affectsInventory() && m_product.expiryDate) {
    const QDate today = localDay(now);
    const QDate expiry = localDay(*m_product.expiryDate);
    // Both ends count: with 30 warning days on 1 June, an expiry on 1 July is soon and one on 2
    // July isn't.
    m_expiringSoon = expiry >= today && today.daysTo(expiry) <= expiryWarningDays;
  }
  // Missing and malformed colours are treated alike: both take the colour derived from the name.
  m_accent = parsePosColor(m_product.posColor).value_or(fallbackProductAccent(m_product.name));
}

QString ProductCard::imageKeyFor(const QString& id) { return keyed("product-card-image-", id); }
QString ProductCard::contentRowKeyFor(const QString& id) {
  return keyed("product-card-content-row-", id);
}
QString ProductCard::contentStackKeyFor(const QString& id) {
  return keyed("product-card-content-stack-", id);
}
QString ProductCard::metadataKeyFor(const QString& id) {
  return keyed("product-card-metadata-", id);
}
QString ProductCard::priceRowKeyFor(const QString& id) {
  return keyed("product-card-price-row-", id);
}
QString ProductCard::priceStackKeyFor(const QString& id) {
  return keyed("product-card-price-stack-", id);
}
QString ProductCard::priceActionsKeyFor(const QString& id) {
  return keyed("product-card-price-actions-", id);
}
QString ProductCard::addButtonKeyFor(const QString& id) {
  return keyed("product-card-add-button-", id);
}

// There is no default case, so a compiler that warns about unhandled enum values can point out a
// new part; the empty key after the switch covers values outside the enum.
QString ProductCard::keyFor(ProductCardPart part, const QString& id) {
  switch (part) {
    case ProductCardPart::image:
      return imageKeyFor(id);
    case ProductCardPart::contentRow:
      return contentRowKeyFor(id);
    case ProductCardPart::contentStack:
      return contentStackKeyFor(id);
    case ProductCardPart::metadata:
      return metadataKeyFor(id);
    case ProductCardPart::priceRow:
      return priceRowKeyFor(id);
    case ProductCardPart::priceStack:
      return priceStackKeyFor(id);
    case ProductCardPart::priceActions:
      return priceActionsKeyFor(id);
    case ProductCardPart::addButton:
      return addButtonKeyFor(id);
  }
  return {};
}

// The first rule that holds wins, so an unavailable product that has also expired reads
// "Unavailable". The conditions that stop a sale come before those that only inform.
QString ProductCard::statusLabel() const {
  if (!m_product.isAvailable) return QStringLiteral("Unavailable");
  if (m_expired) return QStringLiteral("Expired");
  if (m_outOfStock) return QStringLiteral("Out of stock");
  if (isNonStock()) return QStringLiteral("Non-stock");
  if (m_expiringSoon) return QStringLiteral("Expiring soon");
  if (m_product.isLowStock()) return QStringLiteral("Low stock");
  return QStringLiteral("Ready");
}

QRgb ProductCard::statusColor() const {
  if (!m_product.isAvailable || m_expired || m_outOfStock) return kDangerRed;
  if (m_expiringSoon || m_product.isLowStock()) return kWarningAmber;
  return kMutedGrey;
}

// Stock is tested before expiry here, the reverse of statusLabel: an available product that is
// both expired and out of stock is labelled "Expired" but explained as out of stock. The last
// message serves for whatever else blocks the card.
QString ProductCard::blockingMessage() const {
  if (!isBlocked()) return {};
  if (m_outOfStock) return QStringLiteral("Out of stock: this product cannot be added to the sale.");
  if (m_expired) return QStringLiteral("Expired: this product cannot be added to the sale.");
  return QStringLiteral("Unavailable: this product cannot be added to the sale.");
}

QString ProductCard::metadataLine() const {
  const QString unit = m_product.unitLabel().toLower();
  const QString bullet = QStringLiteral(" \u2022 ");
  if (isNonStock()) return unit + bullet + statusLabel();
  return unit + bullet + QStringLiteral("Stock ") + QString::number(m_product.stockOnHand) +
         bullet + statusLabel();
}

QString ProductCard::priceText() const { return formatMoney(m_product.unitPrice); }

// productCardButtonWidth measures these same two texts, so a changed label must be changed there
// too.
QString ProductCard::addLabel() const {
  return isBlocked() ? QStringLiteral("Blocked") : QStringLiteral("+ Add");
}

QString ProductCard::addTooltip() const {
  if (isBlocked()) return blockingMessage();
  return QStringLiteral("Add ") + m_product.name + QStringLiteral(" to sale");
}

// A missing or blank barcode gives an empty string, which helpEvent takes as no tooltip.
QString ProductCard::barcodeTooltip() const {
  if (!m_product.barcode) return {};
  const QString code = trimText(*m_product.barcode);
  return code.isEmpty() ? QString() : QStringLiteral("Barcode: ") + code;
}

QString ProductCard::imagePath() const { return m_product.imageUrl.value_or(QString()); }

// ---- Painting and parts ---------------------------------------------------------

ProductCardDelegate::ProductCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The fixed paddings and gap add up to 4 + 8 + 6 + 8 = 26. With both arrangements stacked the sum
// is 26 + 88 + 54 = 168 plus the image size; a smaller total is raised to kHeight.
int ProductCardDelegate::cardHeightFor(int width) {
  return std::max(ProductCard::kHeight, kStripe + kPadTop + contentHeight(width) + kContentGap +
                                            priceHeight(width) + kPadBottom);
}

// The content hangs from the top and the price area stands on the bottom, so spare height ends up
// between them. QRect's right() and bottom() name the last pixel inside, hence the + 1 wherever an
// outer edge is needed.
QRect ProductCardDelegate::partRect(const QRect& card, ProductCardPart part) {
  const int contentWidth = card.width() - 2 * kPadX;
  const bool stacked = contentStacked(card.width());
  const QRect content(card.left() + kPadX, card.top() + kStripe + kPadTop, contentWidth,
                      contentHeight(card.width()));
  const QRect image(content.topLeft(), QSize(kImageSize, kImageSize));
  const QRect details = stacked ? QRect(content.left(), image.bottom() + 1 + kProductCardStackGap,
                                        contentWidth, kNameHeight + kMetaGap + kMetaHeight)
                                : QRect(image.right() + 1 + kImageGap, content.top(),
                                        contentWidth - kImageSize - kImageGap, kImageSize);
  // For a card at top 0 and 200 high, bottom() is 199; an unstacked price area then starts at 199
  // + 1 - 8 - 28 = 164.
  const int priceTop = card.bottom() + 1 - kPadBottom - priceHeight(card.width());
  const QRect price(content.left(), priceTop, contentWidth, priceHeight(card.width()));
  // On a very narrow card the button shrinks to the content width instead of reaching past the
  // padding.
  const int button = std::min(productCardButtonWidth(), contentWidth);
  // Anchored to the lower right corner, which suits both arrangements: when stacked, the 26 left
  // above it hold the price line and the gap.
  const QRect actions(price.right() + 1 - button, price.bottom() + 1 - kProductCardButtonHeight,
                      button, kProductCardButtonHeight);
  switch (part) {
    case ProductCardPart::image:
      return image;
    case ProductCardPart::contentRow:
      // The arrangement not in use gives a null rectangle, which contains no point.
      return stacked ? QRect() : content;
    case ProductCardPart::contentStack:
      return stacked ? content : QRect();
    case ProductCardPart::metadata:
      return {details.left(), details.top() + kNameHeight + kMetaGap, details.width(),
              kMetaHeight};
    case ProductCardPart::priceRow:
      return priceStacked(card.width()) ? QRect() : price;
    case ProductCardPart::priceStack:
      return priceStacked(card.width()) ? price : QRect();
    case ProductCardPart::priceActions:
    case ProductCardPart::addButton:
      return actions;
  }
  return {};
}

// nullopt means the rest of the card or a point outside it, so a caller that cares must test the
// card itself first, as editorEvent does.
std::optional<ProductCardPart> ProductCardDelegate::clickedPart(const QRect& card,
                                                                const QPoint& point) {
  if (partRect(card, ProductCardPart::addButton).contains(point)) {
    return ProductCardPart::addButton;
  }
  if (partRect(card, ProductCardPart::metadata).contains(point)) return ProductCardPart::metadata;
  return std::nullopt;
}

// nullopt has two meanings: the product hasn't been painted yet, or it was last painted with the
// glyph instead of a picture.
std::optional<QString> ProductCardDelegate::paintedImageFor(const QString& productId) const {
  const auto found = m_paintedImages.constFind(productId);
  if (found == m_paintedImages.cend()) return std::nullopt;
  return *found;
}

// One size serves all rows; the index isn't consulted.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return m_cardSize;
}

void ProductCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // Takes only the corner from the option, as helpEvent and editorEvent do, so a cell larger than
  // the card doesn't shift or stretch the parts.
  const QRect card(option.rect.topLeft(), m_cardSize);
  const bool blocked = index.data(ProductCardRole::blocked).toBool();
  const bool addEnabled = index.data(ProductCardRole::addEnabled).toBool();
  const QColor accent = index.data(ProductCardRole::accent).value<QColor>();
  const QRgb statusColor = index.data(ProductCardRole::statusColor).toUInt();
  const QString productId = index.data(ProductCardRole::productId).toString();
  const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
  const bool focused = option.state.testFlag(QStyle::State_HasFocus);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setRenderHint(QPainter::TextAntialiasing, true);
  // The half-pixel inset puts a border of width 1 on pixel centres, which keeps its straight edges
  // sharp under antialiasing.
  const QRectF box = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);

  // The card, its border and the accent stripe.
  QColor border = blocked ? argb(AppColors::line) : withAlpha(accent, hovered ? 1.0 : 0.62);
  paintRoundedBox(*painter, box, kProductCardRadius,
                  argb(blocked ? kBlockedFill : AppColors::white), border,
                  hovered && !blocked ? 1.4 : 1.0);
  {
    // The stripe is a plain rectangle, so it is clipped to the card's rounded corners; the inner
    // save and restore keep that clip from the rest of the drawing.
    QPainterPath clip;
    clip.addRoundedRect(box, kProductCardRadius, kProductCardRadius);
    painter->save();
    painter->setClipPath(clip);
    painter->fillRect(QRectF(box.left(), box.top(), box.width(), kStripe), accent);
    painter->restore();
  }
  // Drawn after the stripe so that the ring stays whole along the top edge.
  if (focused) {
    paintRoundedBox(*painter, box.adjusted(1, 1, -1, -1), kProductCardRadius - 1, Qt::transparent,
                    argb(AppColors::brandGreen), 2.2);
  }

  // The image tile.
  const QRect image = partRect(card, ProductCardPart::image);
  QColor tileBorder = withAlpha(accent, 0.20);
  paintRoundedBox(*painter, QRectF(image), kTileRadius, soften(accent, blocked ? 0.08 : 0.16),
                  tileBorder, 1.0);
  const std::optional<QString> file =
      localImageFile(index.data(ProductCardRole::imagePath).toString());
  QPixmap picture;
  if (file) {
    // One less on each side than the tile, so the picture leaves the tile's border visible; the
    // clip and the drawing offset below use the same 1.
    const QSize inner = image.size() - QSize(2, 2);
    picture = tilePicture(*file, inner, painter->device()->devicePixelRatioF());
  }
  if (!picture.isNull()) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(image).adjusted(1, 1, -1, -1), kTileRadius - 1, kTileRadius - 1);
    painter->save();
    painter->setClipPath(clip);
    if (blocked) painter->setOpacity(0.55);
    painter->drawPixmap(image.topLeft() + QPoint(1, 1), picture);
    painter->restore();
    m_paintedImages.insert(productId, file);
  } else {
    const QRectF glyph(image.center().x() - 17, image.center().y() - 17, 34, 34);
    AppIcons::paint(*painter, glyph, QStringLiteral("inventory"),
                    blocked ? argb(ProductCard::kMutedGrey) : accent);
    m_paintedImages.insert(productId, std::nullopt);
  }

  // Name, with the favourite star before it.
  const QRect metadata = partRect(card, ProductCardPart::metadata);
  // Found by going up from the metadata, which makes the name follow the details in both
  // arrangements.
  const QRectF nameBox(metadata.left(), metadata.top() - kMetaGap - kNameHeight, metadata.width(),
                       kNameHeight);
  double indent = 0;
  if (index.data(ProductCardRole::favorite).toBool()) {
    const double star = 14;
    const double lineStep = nameStyle().lineStep();
    paintStar(*painter, QRectF(nameBox.left(), nameBox.top() + (lineStep - star) / 2.0, star, star),
              argb(kStarAmber));
    // 14 for the star plus 4 of space moves the name's first line in by 18; a second line starts
    // at the left edge again.
    indent = star + 4;
  }
  // Sets the colour for drawWrapped, which doesn't set one.
  painter->setPen(argb(AppColors::ink));
  drawWrapped(*painter, index.data(ProductCardRole::name).toString(), nameStyle(), nameBox, 2,
              indent);

  // The category and metadata block, at the foot of the details.
  const TypeStyle category = categoryStyle();
  const double categoryStep = category.lineStep();
  drawOneLine(*painter, index.data(ProductCardRole::categoryLabel).toString(), category,
              category.color,
              QRectF(metadata.left(), metadata.top(), metadata.width(), categoryStep));
  const double dot = 6;
  const TypeStyle meta = metadataStyle();
  // The dot of 6 and a space of 4 move the text in by 10.
  const QRectF metaBox(metadata.left() + dot + 4, metadata.top() + categoryStep,
                       metadata.width() - dot - 4, metadata.height() - categoryStep);
  painter->setPen(Qt::NoPen);
  painter->setBrush(blocked ? argb(statusColor) : accent);
  painter->drawEllipse(
      QRectF(metadata.left(), metaBox.top() + (meta.lineStep() - dot) / 2.0, dot, dot));
  // One line when it fits; else the status, which matters most, gets the
  // second line to itself.
  const QString metaText = index.data(ProductCardRole::metadata).toString();
  const QString bullet = QStringLiteral(" \u2022 ");
  const qsizetype split = metaText.lastIndexOf(bullet);
  const QFontMetricsF metaMetrics(meta.font());
  const double metaStep = meta.lineStep();
  // Text without a bullet can't be split, so it stays on one line and is elided if too long.
  if (split < 0 || metaMetrics.horizontalAdvance(metaText) <= metaBox.width()) {
    drawOneLine(*painter, metaText, meta, statusColor,
                QRectF(metaBox.left(), metaBox.top(), metaBox.width(), metaStep));
  } else {
    drawOneLine(*painter, metaText.left(split), meta, statusColor,
                QRectF(metaBox.left(), metaBox.top(), metaBox.width(), metaStep));
    drawOneLine(*painter, metaText.mid(split + bullet.size()), meta, statusColor,
                QRectF(metadata.left(), metaBox.top() + metaStep, metadata.width(), metaStep));
  }

  // Price and add button.
  const QRect priceArea = priceStacked(card.width())
                              ? partRect(card, ProductCardPart::priceStack)
                              : partRect(card, ProductCardPart::priceRow);
  const QRect button = partRect(card, ProductCardPart::addButton);
  // In a row the price ends 8 before the button and is elided there; stacked, it has the full
  // width because the button is below it.
  const QRectF priceBox =
      priceStacked(card.width())
          ? QRectF(priceArea.left(), priceArea.top(), priceArea.width(), kPriceLine)
          : QRectF(priceArea.left(), priceArea.top(), button.left() - priceArea.left() - 8,
                   priceArea.height());
  drawOneLine(*painter, index.data(ProductCardRole::price).toString(), priceStyle(), AppColors::ink,
              priceBox);
  QColor buttonFill = blocked ? argb(kBlockedButtonFill) : accent;
  QColor buttonBorder = blocked ? argb(AppColors::line) : accent;
  // A light posColor keeps a readable label.
  QColor buttonText = blocked ? argb(kBlockedButtonText)
                              : (accent.lightnessF() > 0.72 ? argb(AppColors::ink)
                                                            : argb(AppColors::white));
  // Only the fill and border are softened; the text colour was already chosen from the full
  // accent. A blocked card keeps its grey button whatever addEnabled says.
  if (!blocked && !addEnabled) {
    // While a checkout runs the button keeps its label but rests.
    buttonFill = soften(accent, 0.45);
    buttonBorder = soften(accent, 0.45);
  }
  paintRoundedBox(*painter, QRectF(button), 8, buttonFill, buttonBorder, 1.0);
  painter->setFont(buttonStyle().font());
  painter->setPen(buttonText);
  painter->drawText(QRectF(button), Qt::AlignCenter,
                    index.data(ProductCardRole::addLabel).toString());
  painter->restore();
}

bool ProductCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  const QRect card(option.rect.topLeft(), m_cardSize);
  QString tip;
  // Over the button its own tooltip comes first; elsewhere a blocked card explains why. Whichever
  // is empty gives way to the barcode.
  if (partRect(card, ProductCardPart::addButton).contains(event->pos())) {
    tip = index.data(ProductCardRole::addTooltip).toString();
  } else if (index.data(ProductCardRole::blocked).toBool()) {
    tip = index.data(ProductCardRole::blockingMessage).toString();
  }
  if (tip.isEmpty()) tip = index.data(ProductCardRole::barcodeTooltip).toString();
  if (tip.isEmpty()) {
    // Removes a tip still showing from a card visited before.
    QToolTip::hideText();
  } else {
    // With the card's rectangle given, Qt hides the tip once the cursor leaves the card.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), card);
  }
  return true;
}

bool ProductCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Kept as a persistent index, so it follows its row if the model inserts or removes rows
    // before the release.
    if (mouse->button() == Qt::LeftButton) m_pressed = index;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QRect card(option.rect.topLeft(), m_cardSize);
    // Must be worked out before the next line clears the stored index. Clearing on any release
    // means one press can give at most one click.
    const bool same = m_pressed.isValid() && m_pressed == index;
    m_pressed = QPersistentModelIndex();
    if (mouse->button() == Qt::LeftButton && same && card.contains(mouse->position().toPoint())) {
      // The category and metadata block has its own signal; the add button and the rest of the
      // card share cardClicked. Neither blocked nor addEnabled is checked here, so the signal is
      // also emitted for a blocked card.
      if (clickedPart(card, mouse->position().toPoint()) == ProductCardPart::metadata) {
        Q_EMIT categoryClicked(index);
      } else {
        Q_EMIT cardClicked(index);
      }
      // Marks the release as handled, so the base class doesn't see it; presses and releases that
      // make no click go on to it.
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace velmorant
