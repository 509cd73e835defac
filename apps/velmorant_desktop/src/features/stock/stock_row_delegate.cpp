/*
 * Lays out, hit-tests and paints stock rows inside an item view, without a widget for each row.
 * One geometry function serves the row height, painting, tooltips and hit tests, so a part is
 * clicked exactly where it is drawn. To paint, the model's row input gets its picture file from
 * the image cache, StockRow::present makes a view of it, and the helpers draw that view into the
 * geometry. A row is either a wide line of columns or a narrow stack of cells. Hover, press and
 * part focus are asked of the base class.
 */
#include "features/stock/stock_row_delegate.h"

#include "features/common/local_image_file.h"
#include "features/common/painted_row_list.h"
#include "features/stock/stock_table.h"

#include "core_domain/text_utils.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

namespace velmorant {
namespace {

constexpr int kStockCardPadH = 9;  // as the column header, so the columns line up
constexpr int kStockCardPadV = 8;
constexpr int kStockWideGap = 6;
constexpr int kStockStackGap = 8;
constexpr int kCellPad = 7;
constexpr int kStockButtonHeight = 26;
constexpr int kStockButtonGap = 4;
constexpr int kStackButtonHeight = 28;
constexpr int kStatusIcon = 14;
constexpr double kStockCardRadius = 10;
constexpr double kCellRadius = 8;

constexpr QRgb kCellFill = 0xFFF5F8F3;
constexpr QRgb kCellHoverFill = 0xFFEAF3EC;

// The fonts and line heights of a row.
struct StockRowType {
  QFont name;
  QFont meta;
  QFont status;
  QFont statusStrong;
  QFont sell;
  QFont link;
  QFont button;
  int nameLine = 16;
  int line = 17;

  // Built on the first call and then kept for the life of the process, since layout and painting
  // ask for these fonts and metrics constantly. The first call needs a running GUI application, as
  // fonts do.
  static const StockRowType& get() {
    static const StockRowType type = [] {
      StockRowType t;
      t.name = AppTypography::style(TypeRole::titleSmall).font();
      t.meta = AppTypography::style(TypeRole::bodySmall).withSize(11.5).font();
      t.status = AppTypography::style(TypeRole::labelSmall).withWeight(600).font();
      t.statusStrong = AppTypography::style(TypeRole::labelSmall).withWeight(800).font();
      t.sell = AppTypography::style(TypeRole::labelMedium).withWeight(800).font();
      t.link = AppTypography::style(TypeRole::labelSmall).withWeight(700).font();
      t.button = AppTypography::style(TypeRole::labelMedium).font();
      // Rounded up, because a spacing of 15.2 cut to 15 could clip the letters.
      t.nameLine = static_cast<int>(std::ceil(QFontMetricsF(t.name).lineSpacing()));
      // One line height serves five fonts, so the lines of neighbouring cells stand level. It
      // starts from a floor of 16 and gains one pixel: a largest spacing of 17.4 becomes 18 and
      // then 19.
      int line = 16;
      for (const QFont* font : {&t.meta, &t.status, &t.statusStrong, &t.sell, &t.link}) {
        line = std::max(line, static_cast<int>(std::ceil(QFontMetricsF(*font).lineSpacing())));
      }
      t.line = line + 1;
      return t;
    }();
    return type;
  }
};

// Heights of the parts of a row's content.
int identityHeight() {
  // Makes room for two name lines whether or not the name needs them, so the height does not
  // depend on the product. With name lines of 20 and other lines of 17 the texts take 40 + 2 + 34
  // = 76, and the thumbnail counts only if it is taller.
  const StockRowType& t = StockRowType::get();
  return 2 * kCellPad +
         std::max(StockRowDelegate::kThumbnailSize, 2 * t.nameLine + 2 + 2 * t.line);
}
// Three lines of 17 give 14 + 51 = 65.
int cellHeight(int lines) { return 2 * kCellPad + lines * StockRowType::get().line; }
// These three counts must match the lines `paint` draws in each cell when nothing wraps; the cell
// heights and the spare lines are both worked out from them.
constexpr int kQuantityLines = 3;
constexpr int kPricingLines = 4;
constexpr int kHealthLines = 5;

// The width of an action button of the stacked form.
int stackedButtonWidth(const QString& label) {
  // Left inset, icon, gap, text and right inset: a text of 40 gives 77. The painter starts the
  // label after the same 27 pixels and keeps 4 free on the right, which leaves the text 6 pixels
  // more than it measured.
  return 8 + kStatusIcon + 5 + paintedRowTextWidth(StockRowType::get().button, label) + 10;
}
// Measures the very text StockRow::present puts on the badge; if one changes, the other has to
// follow.
int badgeWidth() {
  return 8 + kStatusIcon + 5 +
         paintedRowTextWidth(StockRowType::get().status, QStringLiteral("Manager action")) + 10;
}

// Lays items of the given widths out in rows of `width`, `gap` apart and
// `lineGap` between rows; gives their rectangles from `origin`.
std::vector<QRect> flow(const std::vector<int>& widths, int height, const QPoint& origin,
                        int width, int gap, int lineGap) {
  // Widths 70, 80 and 60 in a row of 170 with gap 8: the first two end at 70 and 158, the third
  // would start at 166 and end at 226, so it opens a second row.
  std::vector<QRect> rects;
  int x = 0;
  int y = 0;
  for (int itemWidth : widths) {
    // An item wider than the row is cut to the row. The x > 0 test below keeps such an item from
    // leaving an empty row above itself.
    const int w = std::min(itemWidth, width);
    if (x > 0 && x + w > width) {
      x = 0;
      y += height + lineGap;
    }
    rects.emplace_back(origin.x() + x, origin.y() + y, w, height);
    x += w + gap;
  }
  return rects;
}

// QRect::bottom() is the last pixel inside the rectangle, hence the added one. No rectangles give
// height 0.
int flowHeight(const std::vector<QRect>& rects, const QPoint& origin) {
  int bottom = origin.y();
  for (const QRect& rect : rects) bottom = std::max(bottom, rect.bottom() + 1);
  return bottom - origin.y();
}

// The order counts: geometryForRow takes the resulting rectangles by position as view, restock and
// edit. The labels have to equal those StockRow::present gives the buttons.
std::vector<int> stockActionWidths(bool showsActions) {
  if (!showsActions) return {badgeWidth()};
  return {stackedButtonWidth(QStringLiteral("View")), stackedButtonWidth(QStringLiteral("Change")),
          stackedButtonWidth(QStringLiteral("Edit"))};
}

QColor faded(QRgb color, bool enabled) {
  QColor c = argb(color);
  if (!enabled) c.setAlphaF(0.38f);
  return c;
}

// Splits a text too wide for `width` after the last word that fits (or
// inside a word too long); the rest is empty when it all fits.
std::pair<QString, QString> splitToFit(const QFontMetrics& metrics, const QString& text,
                                       int width) {
  if (metrics.horizontalAdvance(text) <= width) return {text, QString()};
  int cut = 0;
  // Tries ever longer beginnings, so `cut` ends as the number of characters that fit, or 0 when
  // even the first is too wide.
  for (int i = 1; i <= text.size(); ++i) {
    if (metrics.horizontalAdvance(text.left(i)) > width) break;
    cut = i;
  }
  // Looks one character past the cut so that a space right after a fitting word counts. If the
  // nine characters of "Green tea" fit out of "Green tea bags", the space at index 9 is found and
  // the rest is "bags"; without the extra character the break would fall back to "Green".
  const int space = text.left(cut + 1).lastIndexOf(QLatin1Char(' '));
  if (space > 0) cut = space;
  // Takes at least one character, so the first piece is not empty even in a box narrower than a
  // letter.
  const QString first = text.left(std::max(cut, 1));
  return {first, text.mid(first.size()).trimmed()};
}

// Leaves its font and pen set on the painter, so code that draws text afterwards has to set its
// own.
void drawStockText(QPainter& painter, const QRect& box, const QString& text, const QFont& font,
                   const QColor& color) {
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, box.width()));
}

// A line in a tone's colour with its icon, or a small dot without one. A
// text too wide goes on over a second line when `lines` allows it; gives
// the number of lines drawn.
int drawStockStatus(QPainter& painter, const QRect& box, const StockRowStatus& status, bool strong,
                    int lines = 1) {
  const QColor color = argb(StatusPalette::of(status.tone).foreground);
  int x = box.left();
  if (!status.icon.isEmpty()) {
    AppIcons::paint(painter,
                    QRectF(x, box.top() + (box.height() - kStatusIcon) / 2.0, kStatusIcon,
                           kStatusIcon),
                    status.icon, color);
    x += kStatusIcon + 4;
  } else {
    // The brush and the missing pen are for the dot alone; restoring keeps them out of later
    // drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(x + 1, box.top() + (box.height() - 6) / 2.0, 6, 6));
    painter.restore();
    // Text starts 11 pixels in after a dot and 18 after an icon.
    x += 6 + 5;
  }
  const StockRowType& t = StockRowType::get();
  const QFont& font = strong ? t.statusStrong : t.status;
  // The width is counted from where the icon or dot ended, so the split below measures the room
  // really left for the text.
  const int width = box.right() + 1 - x;
  const auto [first, rest] = lines > 1 ? splitToFit(QFontMetrics(font), status.text, width)
                                       : std::pair{status.text, QString()};
  drawStockText(painter, QRect(x, box.top(), width, box.height()), first, font, color);
  if (rest.isEmpty()) return 1;
  // The second line keeps the same x and so hangs under the text, not under the icon. It lies one
  // line below the given box, so the caller must move whatever follows down by the returned count.
  drawStockText(painter, QRect(x, box.top() + box.height(), width, box.height()), rest, font,
                color);
  return 2;
}

// A plain text over one line, or two when it is too wide and `lines`
// allows it; gives the number of lines drawn.
int drawWrappedText(QPainter& painter, const QRect& box, const QString& text, const QFont& font,
                    const QColor& color, int lines) {
  // With a single line allowed the text is not split but passed whole, and drawStockText shortens
  // it with an ellipsis.
  const auto [first, rest] =
      lines > 1 ? splitToFit(QFontMetrics(font), text, box.width()) : std::pair{text, QString()};
  drawStockText(painter, box, first, font, color);
  if (rest.isEmpty()) return 1;
  drawStockText(painter, box.translated(0, box.height()), rest, font, color);
  return 2;
}

// The name in at most two lines, the second cut with an ellipsis; gives
// the number of lines drawn.
int drawName(QPainter& painter, const QRect& box, const QString& name) {
  const StockRowType& t = StockRowType::get();
  const QFontMetrics metrics(t.name);
  painter.setFont(t.name);
  painter.setPen(argb(AppColors::ink));
  // The first piece was cut to fit and is drawn as it is; only the second can still be too long,
  // so only that one is elided.
  const auto [first, rest] = splitToFit(metrics, name, box.width());
  painter.drawText(QRect(box.left(), box.top(), box.width(), t.nameLine),
                   Qt::AlignLeft | Qt::AlignVCenter, first);
  if (rest.isEmpty()) return 1;
  painter.drawText(QRect(box.left(), box.top() + t.nameLine, box.width(), t.nameLine),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(rest, Qt::ElideRight, box.width()));
  return 2;
}

QRect lineRect(const QRect& cell, int line) {
  const int step = StockRowType::get().line;
  return {cell.left() + kCellPad, cell.top() + kCellPad + line * step,
          std::max(0, cell.width() - 2 * kCellPad), step};
}

// The lines a cell has room for beyond the `used` ones it always draws.
int spareLines(const QRect& cell, int used) {
  // Cells standing side by side share the tallest one's height, which is where spare lines come
  // from. At 17 a line, a cell 99 high holds 85 / 17 = 5 lines, so the quantity cell has 2 to
  // spare and the pricing cell 1.
  return std::max(0, (cell.height() - 2 * kCellPad) / StockRowType::get().line - used);
}

}  // namespace

// ---- Geometry -------------------------------------------------------------

QRect StockRowGeometry::rectOf(StockRowPart part) const {
  // A part the present form does not set, such as statusWrap in a wide row, keeps its empty
  // rectangle. That contains no point, so partAt can ask for it without checking the form first.
  switch (part) {
    case StockRowPart::card:
      return card;
    case StockRowPart::identity:
      return identity;
    case StockRowPart::quantity:
      return quantity;
    case StockRowPart::pricing:
      return pricing;
    case StockRowPart::health:
      return health;
    case StockRowPart::statusWrap:
      return statusWrap;
    case StockRowPart::actions:
      return actions;
    case StockRowPart::view:
      return view;
    case StockRowPart::restock:
      return restock;
    case StockRowPart::edit:
      return edit;
    case StockRowPart::managerBadge:
      return managerBadge;
    case StockRowPart::none:
      break;
  }
  return {};
}

// ---- Image cache ----------------------------------------------------------

StockImageCache::Lookup StockImageCache::lookup(const std::optional<QString>& imageUrl, int size,
                                                qreal pixelRatio) {
  Lookup result;
  const QString path = trimText(imageUrl.value_or(QString()));
  if (path.isEmpty()) return result;
  // Noted before the file is looked for, so paths whose file is missing are recorded too.
  m_tested.insert(path);
  result.file = localImageFile(path);
  if (!result.file) return result;
  // The modification time and file size are part of the key, so a picture replaced under the same
  // name is decoded anew. Size and pixel ratio are there too, since each needs its own pixel
  // count.
  const QFileInfo info(*result.file);
  const QString key = *result.file + QLatin1Char('\n') +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) +
                      QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
                      QString::number(size) + QLatin1Char('@') + QString::number(pixelRatio);
  // The cache owns the stored pixmap and may drop it on a later insert, so the result takes a
  // copy, which Qt shares cheaply, and not the pointer.
  if (const QPixmap* cached = m_pixmaps.object(key)) {
    result.thumbnail = *cached;
    return result;
  }
  ++m_decoded;
  QPixmap thumbnail;
  QImageReader reader(*result.file);
  // Applies the orientation stored in the picture. The reader's size may still be the unrotated
  // one, which does no harm below: the scale makes both sides cover the square, whichever way
  // round they are.
  reader.setAutoTransform(true);
  // The side in device pixels: 40 at a ratio of 1.25 needs 50.
  const int side = static_cast<int>(std::ceil(size * pixelRatio));
  const QSize original = reader.size();
  if (original.isValid() && original.width() > 0 && original.height() > 0) {
    // Decode only as large as the square it covers.
    const double scale = std::min(1.0, std::max(static_cast<double>(side) / original.width(),
                                                 static_cast<double>(side) / original.height()));
    // For a side of 50, a picture of 2000 by 1000 gets the scale max(0.025, 0.05) = 0.05 and is
    // read as 100 by 50. The upper bound of 1 leaves small pictures at their own size here.
    reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::ceil(original.width() * scale))),
                               std::max(1, static_cast<int>(std::ceil(original.height() * scale)))));
  }
  const QImage image = reader.read();
  if (!image.isNull()) {
    // Brings the shorter side to exactly the square's side, enlarging small pictures, and then
    // cuts the middle: from 100 by 50 the copy starts at x = 25 and takes 50 by 50.
    const QImage covered =
        image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage square = covered.copy((covered.width() - side) / 2,
                                       (covered.height() - side) / 2, side, side);
    thumbnail = QPixmap::fromImage(square);
    // Tells Qt that these device pixels stand for the smaller logical size, so they are not drawn
    // enlarged.
    thumbnail.setDevicePixelRatio(pixelRatio);
  }
  // An unreadable file is remembered too, so it is not decoded on every paint.
  m_pixmaps.insert(key, new QPixmap(thumbnail));
  result.thumbnail = thumbnail;
  return result;
}

// ---- Delegate -------------------------------------------------------------

StockRowDelegate::StockRowDelegate(const StockTableModel& model, QObject* parent)
    : PaintedRowDelegate(parent), m_model(model) {}

// Below 430 a cell takes the whole width. From there on it gets half the width less the gap: 500
// gives 246, so two stand side by side. The cap of 360 lets a third cell fit once the width
// reaches 3 * 360 + 2 * 8 = 1096.
int StockRowDelegate::stackedCellWidth(int contentWidth) {
  if (contentWidth < 430) return std::max(1, contentWidth);
  return std::clamp((contentWidth - 8) / 2, 180, 360);
}

int StockRowDelegate::itemHeightFor(int rowWidth) const {
  const StockRowGeometry geometry =
      geometryForRow(QRect(0, 0, std::max(1, rowWidth), 10000), m_model.canManage());
  return geometry.card.height() + kRowGap;
}

StockRowGeometry StockRowDelegate::geometryFor(const QRect& viewItemRect,
                                               bool showsActions) const {
  // The list gives every item the viewport's width; the row keeps its own,
  // which leaves room for the scroll bar.
  return geometryForRow(
      QRect(viewItemRect.topLeft(),
            QSize(std::min(viewItemRect.width(), rowWidth()), viewItemRect.height())),
      showsActions);
}

// Works out the rectangles of a row for either form. Width, fonts and showsActions decide the
// result; the item's height has no influence on it.
StockRowGeometry StockRowDelegate::geometryForRow(const QRect& itemRect,
                                                  bool showsActions) const {
  StockRowGeometry g;
  g.wide = isWideRow(itemRect.width());
  const QRect content = itemRect.adjusted(kStockCardPadH, kStockCardPadV, -kStockCardPadH, 0);
  const int width = std::max(1, content.width());
  const int top = content.top();
  if (g.wide) {
    // All columns get the height of the tallest content, which may be the three buttons with their
    // gaps: 3 * 26 + 2 * 4 = 86.
    const int height =
        std::max({identityHeight(), cellHeight(kQuantityLines), cellHeight(kPricingLines),
                  cellHeight(kHealthLines), 3 * kStockButtonHeight + 2 * kStockButtonGap});
    // The cells start under the column header's titles (weights 4, 4, 3, 7
    // and 1 over the same width and gaps, the last title kept whole); the
    // health cell gives up what the action column needs beyond that.
    double unit = (width - 4 * kStockWideGap) / 19.0;
    // With a width of 1000 the four gaps leave 976, and 976 / 19 is about 51.4. If the last title
    // needs 60, that is set aside first and the other 18 shares get 916 / 18, about 50.9.
    if (unit < m_actionsTitleWidth) unit = (width - 4 * kStockWideGap - m_actionsTitleWidth) / 18.0;
    const std::array<int, 4> weights = {4, 4, 3, 7};
    std::array<QRect*, 4> cells = {&g.identity, &g.quantity, &g.pricing, &g.health};
    // Pinned to the right edge at a fixed width before the cells are placed, because the last cell
    // ends where this column begins.
    g.actions = QRect(content.right() + 1 - kActionColumnWidth, top, kActionColumnWidth, height);
    int weightSum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
      // Rounds the running sum of weights rather than each width, so rounding errors do not pile
      // up and every cell starts exactly one gap after the one before it.
      const int left = content.left() + static_cast<int>(std::lround(weightSum * unit)) +
                       static_cast<int>(i) * kStockWideGap;
      weightSum += weights[i];
      int right = content.left() + static_cast<int>(std::lround(weightSum * unit)) +
                  static_cast<int>(i) * kStockWideGap;
      // The last cell ignores its weight on the right and runs up to the gap before the action
      // column.
      if (i + 1 == weights.size()) right = g.actions.left() - kStockWideGap;
      *cells[i] = QRect(left, top, std::max(1, right - left), height);
    }
    if (showsActions) {
      // Centres the stack of three buttons in the height of the row.
      const int buttonsTop = top + (height - (3 * kStockButtonHeight + 2 * kStockButtonGap)) / 2;
      g.view = QRect(g.actions.left(), buttonsTop, kActionColumnWidth, kStockButtonHeight);
      g.restock = g.view.translated(0, kStockButtonHeight + kStockButtonGap);
      g.edit = g.restock.translated(0, kStockButtonHeight + kStockButtonGap);
    } else {
      // Room for two lines, since the badge text may wrap in the fixed action column.
      const int badgeHeight = 2 * StockRowType::get().line + 12;
      g.managerBadge = QRect(g.actions.left(), top + (height - badgeHeight) / 2,
                             kActionColumnWidth, badgeHeight);
    }
  } else {
    g.identity = QRect(content.left(), top, width, identityHeight());
    const int wrapTop = g.identity.bottom() + 1 + kStockStackGap;
    const int cell = stackedCellWidth(width);
    // One gap is added to the width because n cells need only n - 1 gaps. A width of 500 with
    // cells of 246 gives 508 / 254 = 2, so quantity and pricing share a line and health goes
    // below.
    const int perLine = std::max(1, (width + kStockStackGap) / (cell + kStockStackGap));
    const std::array<int, 3> heights = {cellHeight(kQuantityLines), cellHeight(kPricingLines),
                                        cellHeight(kHealthLines)};
    std::array<QRect*, 3> cells = {&g.quantity, &g.pricing, &g.health};
    int y = wrapTop;
    for (int first = 0; first < 3; first += perLine) {
      const int last = std::min(3, first + perLine);
      int lineHeight = 0;
      // Cells on one line take the height of the tallest among them, so their lower edges stand
      // level.
      for (int i = first; i < last; ++i) lineHeight = std::max(lineHeight, heights[i]);
      for (int i = first; i < last; ++i) {
        *cells[i] =
            QRect(content.left() + (i - first) * (cell + kStockStackGap), y, cell, lineHeight);
      }
      y += lineHeight + kStockStackGap;
    }
    // The loop leaves y one gap below the last cells; the wrap gives that gap back, and the
    // actions start after it.
    g.statusWrap = QRect(content.left(), wrapTop, width, y - kStockStackGap - wrapTop);
    const QPoint actionsOrigin(content.left(), y);
    // Uses the width list for the same flag that is tested below: three rectangles for the buttons
    // or a single one for the badge, so the indexes exist.
    const std::vector<QRect> buttons = flow(stockActionWidths(showsActions), kStackButtonHeight,
                                            actionsOrigin, width, kStockStackGap, kStockButtonGap);
    g.actions = QRect(content.left(), y, width, flowHeight(buttons, actionsOrigin));
    if (showsActions) {
      g.view = buttons[0];
      g.restock = buttons[1];
      g.edit = buttons[2];
    } else {
      g.managerBadge = buttons[0];
    }
  }
  g.card = QRect(itemRect.left(), itemRect.top(), itemRect.width(),
                 g.actions.bottom() + 1 + kStockCardPadV - itemRect.top());
  if (g.wide) {
    // In a wide row the card closes under the cells, which share their height with the action
    // column.
    g.card.setHeight(g.health.bottom() + 1 + kStockCardPadV - itemRect.top());
  }
  // The stacked identity runs across the row: its picture and texts sit in
  // the middle of its height, so a one-line name leaves no hole under them.
  const int thumbnailTop = g.wide ? g.identity.top() + kCellPad
                                  : g.identity.top() + (g.identity.height() - kThumbnailSize) / 2;
  g.thumbnail = QRect(g.identity.left() + kCellPad, thumbnailTop, kThumbnailSize, kThumbnailSize);
  return g;
}

StockRowPart StockRowDelegate::partAt(const QRect& itemRect, bool showsActions,
                                      const QPoint& point) const {
  const StockRowGeometry g = geometryFor(itemRect, showsActions);
  if (!g.card.contains(point)) return StockRowPart::none;
  // Goes from the small parts to the areas around them. The gap between two buttons answers as
  // `actions`, the gap between stacked cells as `statusWrap`, and the rest as `card`; the space
  // between two cards is outside the card and gives `none`.
  for (StockRowPart part : {StockRowPart::view, StockRowPart::restock, StockRowPart::edit,
                            StockRowPart::managerBadge, StockRowPart::pricing,
                            StockRowPart::health, StockRowPart::quantity, StockRowPart::identity}) {
    if (g.rectOf(part).contains(point)) return part;
  }
  if (g.actions.contains(point)) return StockRowPart::actions;
  if (g.statusWrap.contains(point)) return StockRowPart::statusWrap;
  return StockRowPart::card;
}

StockRowView StockRowDelegate::viewFor(const QModelIndex& index) const {
  StockRowInput input = m_model.rowInput(index.row());
  // Only the file is used here, so the pixel ratio does not matter to the caller; a picture not
  // yet cached at that ratio is still decoded.
  input.imageFile = m_images.lookup(input.product.imageUrl, kThumbnailSize, 1.0).file;
  return StockRow::present(input);
}

// A button counts only when it is shown and enabled. The other parts, the card and the badge
// included, are active for any user.
bool StockRowDelegate::isPartActive(const QModelIndex& index, StockRowPart part) const {
  const StockRowView view = viewFor(index);
  switch (part) {
    case StockRowPart::view:
      return view.showsActions && view.view.enabled;
    case StockRowPart::restock:
      return view.showsActions && view.restock.enabled;
    case StockRowPart::edit:
      return view.showsActions && view.edit.enabled;
    case StockRowPart::none:
      return false;
    default:
      return true;
  }
}

void StockRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  // The view may still ask for a row the model no longer has, so this is checked before the row is
  // read.
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  // The thumbnail is fetched at the device's own ratio to stay sharp on a scaled screen.
  const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
  StockRowInput input = m_model.rowInput(index.row());
  const StockImageCache::Lookup image =
      m_images.lookup(input.product.imageUrl, kThumbnailSize, ratio);
  input.imageFile = image.file;
  const StockRowView view = StockRow::present(input);
  const StockRowGeometry g = geometryFor(option.rect, view.showsActions);
  const StockRowType& t = StockRowType::get();
  const bool hovered = pointer().isOverRow(index);
  const bool focused = (option.state & QStyle::State_HasFocus) != 0;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  QColor border = argb(hovered ? AppColors::outline : AppColors::line);
  paintRoundedBox(*painter, QRectF(g.card), kStockCardRadius, argb(AppColors::white), border, 1.0);
  // The ring goes around the whole card only while no single part holds the focus; a focused
  // button gets its own ring in paintActions.
  if (focused && focusedPart() == StockRowPart::none)
    drawPaintedRowFocusRing(*painter, g.card, kStockCardRadius);

  // Item and code.
  paintIdentity(*painter, g, view);
  // No thumbnail means no path, no such file or an unreadable one, and all three get the icon
  // tile. The inner save and restore keep the rounded clip from cutting off everything drawn after
  // the picture.
  if (!image.thumbnail.isNull()) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(g.thumbnail), 8, 8);
    painter->save();
    painter->setClipPath(clip);
    painter->drawPixmap(g.thumbnail, image.thumbnail);
    painter->restore();
  } else {
    paintIconTile(*painter, QRectF(g.thumbnail), 8, argb(AppColors::tintGreen),
                  argb(AppColors::faintLine), QStringLiteral("inventory"), 20,
                  argb(AppColors::deepGreen));
  }

  // Quantity and alert.
  // A narrow cell with room to spare carries the stock text and the profit
  // line over two lines rather than cut them.
  drawStockStatus(*painter, lineRect(g.quantity, 0), view.quantity, true);
  const int stockLines = drawStockStatus(*painter, lineRect(g.quantity, 1), view.stock, false,
                                         1 + spareLines(g.quantity, kQuantityLines));
  drawStockText(*painter, lineRect(g.quantity, 1 + stockLines), view.alertLevelText, t.meta,
                argb(AppColors::mutedText));

  // The two clickable cells.
  for (StockRowPart part : {StockRowPart::pricing, StockRowPart::health}) {
    const bool down = pointer().isDown(index, part);
    const bool over = pointer().isOver(index, part);
    // The press tint is blended over the hover fill, so a pressed cell under the pointer shows
    // both.
    QColor fill = argb(over ? kCellHoverFill : kCellFill);
    if (down) fill = blend(fill, argb(AppColors::brandGreen), 0.10);
    paintRoundedBox(*painter, QRectF(g.rectOf(part)), kCellRadius, fill,
                    argb(AppColors::faintLine), 1.0);
  }
  drawStockText(*painter, lineRect(g.pricing, 0), view.sellText, t.sell, argb(AppColors::ink));
  drawStockText(*painter, lineRect(g.pricing, 1), view.costText, t.meta,
                argb(AppColors::strongSecondaryText));
  const int profitLines = drawWrappedText(*painter, lineRect(g.pricing, 2), view.profitText, t.meta,
                                          argb(AppColors::strongSecondaryText),
                                          1 + spareLines(g.pricing, kPricingLines));
  drawStockText(*painter, lineRect(g.pricing, 2 + profitLines), view.openDetailsText, t.link,
                argb(AppColors::brandGreen));
  // The health cell is given no spare lines: its five are fixed, and a text too wide is shortened.
  drawStockStatus(*painter, lineRect(g.health, 0), view.availability, false);
  drawStockStatus(*painter, lineRect(g.health, 1), view.image, false);
  drawStockStatus(*painter, lineRect(g.health, 2), view.expiry, false);
  drawStockStatus(*painter, lineRect(g.health, 3), view.update, false);
  drawStockText(*painter, lineRect(g.health, 4), view.openDetailsText, t.link,
                argb(AppColors::brandGreen));

  paintActions(*painter, g, view, index, focused);
  painter->restore();
}

void StockRowDelegate::paintIdentity(QPainter& painter, const StockRowGeometry& g,
                                     const StockRowView& view) const {
  const StockRowType& t = StockRowType::get();
  const int textLeft = g.thumbnail.right() + 1 + 10;
  const int lineWidth = std::max(1, g.identity.right() + 1 - kCellPad - textLeft);
  int nameTop = g.identity.top() + kCellPad;
  if (!g.wide) {
    // Applies the same width test drawName will, because the block's height must be known before
    // the name is drawn.
    const int lines = QFontMetrics(t.name).horizontalAdvance(view.name) > lineWidth ? 2 : 1;
    const int block = lines * t.nameLine + 2 + 2 * t.line;
    // With name lines of 20, other lines of 17 and an inner height of 76, a one-line name makes a
    // block of 56 and moves down by 10; a two-line name fills the height and stays at the top.
    nameTop += std::max(0, (g.identity.height() - 2 * kCellPad - block) / 2);
  }
  // Offered room for two lines, but the category line follows the number really drawn.
  const int nameLines =
      drawName(painter, QRect(textLeft, nameTop, lineWidth, 2 * t.nameLine), view.name);
  const int metaTop = nameTop + nameLines * t.nameLine + 2;
  // A code cut short is no use at the counter: while the cell has lines to
  // spare, the category and code line and the scan code line go on over a
  // second line rather than lose their ends.
  int spare = std::max(0, (g.identity.bottom() + 1 - kCellPad - metaTop) / t.line - 2);
  const int metaLines =
      drawWrappedText(painter, QRect(textLeft, metaTop, lineWidth, t.line), view.categoryAndSku,
                      t.meta, argb(AppColors::strongSecondaryText), 1 + spare);
  // Both lines draw on the same spare room: with one line to spare, a wrapped category line uses
  // it up and the scan code is held to a single line.
  spare -= metaLines - 1;
  drawWrappedText(painter, QRect(textLeft, metaTop + metaLines * t.line, lineWidth, t.line),
                  view.scanCodeText, t.meta, argb(AppColors::mutedText), 1 + spare);
}

void StockRowDelegate::paintActions(QPainter& painter, const StockRowGeometry& g,
                                    const StockRowView& view, const QModelIndex& index,
                                    bool focused) const {
  const StockRowType& t = StockRowType::get();
  // Without manager rights the badge stands in for the buttons, and the early return keeps them
  // from being painted into empty rectangles.
  if (!view.showsActions) {
    const StatusPalette& palette = StatusPalette::of(StatusTone::neutral);
    QColor edge = argb(palette.border);
    // Scales the palette's own alpha instead of replacing it, so an edge that is already
    // translucent becomes fainter still.
    edge.setAlphaF(static_cast<float>(edge.alphaF() * kBadgeBorderOpacity));
    paintRoundedBox(painter, QRectF(g.managerBadge), 8, argb(palette.background), edge, 1.0);
    const QColor ink = argb(palette.foreground);
    const QRect inner = g.managerBadge.adjusted(8, 0, -6, 0);
    AppIcons::paint(painter,
                    QRectF(inner.left(), inner.top() + (inner.height() - kStatusIcon) / 2.0,
                           kStatusIcon, kStatusIcon),
                    view.managerBadgeIcon, ink);
    painter.setFont(t.status);
    painter.setPen(ink);
    const QRect textBox = inner.adjusted(kStatusIcon + 5, 0, 0, 0);
    // Wraps instead of eliding; the geometry of a wide row keeps two lines of height for this.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     view.managerBadgeText);
    return;
  }
  // Ties each action to the part name that also finds its rectangle, pointer state and focus, so
  // the three cannot drift apart.
  const std::array<std::pair<StockRowPart, const StockRowAction*>, 3> buttons = {
      std::pair{StockRowPart::view, &view.view}, std::pair{StockRowPart::restock, &view.restock},
      std::pair{StockRowPart::edit, &view.edit}};
  for (const auto& [part, action] : buttons) {
    const QRect box = g.rectOf(part);
    const bool enabled = action->enabled;
    // Hover and press count only for an enabled button, so a disabled one does not react under the
    // pointer.
    const bool over = enabled && pointer().isOver(index, part);
    const bool down = enabled && pointer().isDown(index, part);
    QColor fill = argb(over ? AppColors::tintGreen : AppColors::white);
    if (down) fill = argb(AppColors::softGreen);
    QColor edge = argb(enabled ? AppColors::outline : AppColors::faintLine);
    paintRoundedBox(painter, QRectF(box), 7, fill, edge, 1.0);
    const QColor ink = faded(AppColors::deepGreen, enabled);
    AppIcons::paint(painter,
                    QRectF(box.left() + 8, box.top() + (box.height() - kStatusIcon) / 2.0,
                           kStatusIcon, kStatusIcon),
                    action->icon, ink);
    drawStockText(painter, box.adjusted(8 + kStatusIcon + 5, 0, -4, 0), action->label, t.button,
                  ink);
    // The ring stands 2 pixels outside the button, hence radius 9 around a corner of 7. Buttons
    // stacked 4 apart leave room for it.
    if (focused && focusedPart() == part)
      drawPaintedRowFocusRing(painter, box.adjusted(-2, -2, 2, 2), 9);
  }
}

StockRowPart StockRowDelegate::pointedPart(const QRect& itemRect, const QPoint& point) const {
  // Takes the permission from the model, while `paint` takes it from the view, which copies the
  // row input's canManage. The two must agree, or clicks would be tested against a different
  // layout than the one drawn.
  return partAt(itemRect, m_model.canManage(), point);
}

void StockRowDelegate::reportActivated(const QModelIndex& index, StockRowPart part) {
  Q_EMIT partActivated(index, part);
}

// Gives the text and the rectangle it belongs to. Parts without a text of their own, such as the
// quantity cell or the bare card, give an empty string. Disabled buttons keep their tooltip, since
// only the part is looked at.
std::pair<QString, QRect> StockRowDelegate::tipFor(const QStyleOptionViewItem& option,
                                                   const QModelIndex& index,
                                                   StockRowPart part) const {
  const StockRowView row = viewFor(index);
  const StockRowGeometry g = geometryFor(option.rect, row.showsActions);
  QString tip;
  switch (part) {
    case StockRowPart::view:
      tip = row.view.tooltip;
      break;
    case StockRowPart::restock:
      tip = row.restock.tooltip;
      break;
    case StockRowPart::edit:
      tip = row.edit.tooltip;
      break;
    case StockRowPart::pricing:
      tip = row.pricingTooltip;
      break;
    case StockRowPart::health:
      tip = row.healthTooltip;
      break;
    case StockRowPart::managerBadge:
      tip = row.managerBadgeTooltip;
      break;
    case StockRowPart::identity:
      // The whole name and codes, which a narrow column cuts.
      tip = row.name + QLatin1Char('\n') + row.categoryAndSku + QLatin1Char('\n') +
            row.scanCodeText;
      break;
    default:
      break;
  }
  return {tip, g.rectOf(part)};
}

}  // namespace velmorant
