/*
 * Shows one product beside the stock list: picture, texts, badges, prices, manager actions and its
 * movements, or a hint when none is selected. Data enters through setInputs, which stores the
 * inputs, works out what would be drawn and compares that with what was drawn last; only a
 * difference makes it drop the old detail widget and build a new one. The movement history is a
 * separate widget that outlives product changes and rebuilds its filter and rows whenever its
 * movements or its chosen kind change. Rows, header and actions are BreakpointBoxes whose builder
 * arranges the same child widgets side by side or stacked. The label helpers hold no state, so
 * they also give the texts that setInputs compares.
 */
#include "features/stock/stock_detail_panel.h"

#include "common/money_formatters.h"
#include "core_domain/clock.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/guarded_action.h"
#include "features/common/local_image_file.h"
#include "features/common/outlined_drop_down.h"
#include "providers/gold/velmorant_date_text.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

#include <algorithm>

namespace velmorant {
namespace {

constexpr int kPictureSize = 64;
constexpr int kTileWidth = 120;

TypeStyle stockMutedStyle(TypeRole role) {
  return AppTypography::style(role).withColor(AppColors::mutedText);
}

// Makes a label whose text never asks for width: the Ignored policy lets the layout set the width,
// so a long product name cannot widen the panel. Height for width lets a label of several lines
// grow taller when it is narrow. The label has no parent yet; the caller puts it into a layout.
ElidedLabel* label(const QString& text, const TypeStyle& style, int lines = 1) {
  auto* item = new ElidedLabel(text, style);
  item->setMaxLines(lines);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  item->setSizePolicy(policy);
  return item;
}

// The product's picture, cut to a rounded square, or the inventory icon on
// a soft tile when there is none.
class ProductPicture : public QWidget {
 public:
  explicit ProductPicture(std::optional<QString> file) {
    setObjectName(QStringLiteral("stock-detail-picture"));
    setFixedSize(kPictureSize, kPictureSize);
    // A file that cannot be read leaves the pixmap null, the same state as no file at all, so
    // paintEvent needs only one test for the icon.
    if (file) m_image = QPixmap(*file);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moved in by half a pixel so that a one-pixel outline falls inside the widget instead of
    // being cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_image.isNull()) {
      paintIconTile(painter, box, 14, argb(AppColors::tintGreen), argb(AppColors::line),
                    QStringLiteral("inventory"), 30, argb(AppColors::deepGreen));
      return;
    }
    QPainterPath clip;
    clip.addRoundedRect(box, 14, 14);
    painter.setClipPath(clip);
    // Scaled to physical pixels to stay sharp on dense screens, and expanded so that the shorter
    // side fills the square. At ratio 2 the target is 128 by 128, so a 200 by 100 picture becomes
    // 256 by 128 pixels, which is 128 by 64 in logical units.
    QPixmap scaled = m_image.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                    Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatioF());
    const QSizeF logical = scaled.deviceIndependentSize();
    // Centres the picture; the longer side gives a negative offset and the clip cuts the overhang.
    // With a logical width of 128, x is (64 - 128) / 2 = -32, so 32 units are lost on either side.
    painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2),
                       scaled);
  }

 private:
  QPixmap m_image;  // null when the file is missing or cannot be read
};

// A small label over a bold value; the grid sets its width.
QWidget* gridTile(const QString& caption, const QString& value) {
  auto* tile = new QFrame;
  tile->setObjectName(QStringLiteral("stock-detail-grid-tile"));
  // The selector names the object so that the border and background do not spread to the labels
  // inside. The mask drops the alpha byte and the padding keeps six hex digits, since a colour
  // with leading zeros would otherwise come out too short.
  tile->setStyleSheet(QStringLiteral("QFrame#stock-detail-grid-tile { background: #%1;"
                                     " border: 1px solid #%2; border-radius: 10px; }")
                          .arg(AppColors::pageBackground & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                          .arg(AppColors::line & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(2);
  column->addWidget(label(caption, stockMutedStyle(TypeRole::labelSmall)));
  column->addWidget(label(value, AppTypography::style(TypeRole::titleSmall), 2));
  return tile;
}

// The grid's tiles in rows, all of one width: as many columns of at least
// kTileWidth as fit, sharing the row. Its height follows its width alone.
class DetailGrid : public QWidget {
 public:
  static constexpr int kGap = 8;

  explicit DetailGrid(const QList<std::pair<QString, QString>>& cells) {
    setObjectName(QStringLiteral("stock-detail-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const auto& [caption, value] : cells) {
      QWidget* tile = gridTile(caption, value);
      // The tiles are children without a layout: this widget owns them and resizeEvent places them
      // by hand.
      tile->setParent(this);
      m_tiles.append(tile);
    }
  }

  bool hasHeightForWidth() const override { return true; }
  // Adds the height of each row and a gap before every row but the first. Five tiles at width 248
  // make two columns and three rows, so the total is three row heights plus 16. It must use the
  // same columnsFor and rowHeight as resizeEvent, or the tiles would not fit the height the layout
  // grants.
  int heightForWidth(int width) const override {
    const Columns grid = columnsFor(width);
    int height = 0;
    for (qsizetype first = 0; first < m_tiles.size(); first += grid.count) {
      height += (first > 0 ? kGap : 0) + rowHeight(first, grid);
    }
    return height;
  }
  QSize sizeHint() const override {
    // The preferred width is two tiles and their gap, 2 * 120 + 8 = 248; the height is the one
    // that belongs to that width.
    return {2 * kTileWidth + kGap, heightForWidth(2 * kTileWidth + kGap)};
  }
  // The height comes from heightForWidth at the width given.
  QSize minimumSizeHint() const override { return {kTileWidth, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const Columns grid = columnsFor(width());
    int top = 0;
    for (qsizetype first = 0; first < m_tiles.size(); first += grid.count) {
      const int height = rowHeight(first, grid);
      // The last row may hold fewer tiles than there are columns; the bound stops at the last
      // tile, and the tiles there keep the common width instead of stretching.
      for (qsizetype index = first; index < std::min(first + grid.count, m_tiles.size()); ++index) {
        const int column = static_cast<int>(index - first);
        m_tiles[index]->setGeometry(column * (grid.width + kGap), top, grid.width, height);
      }
      top += height + kGap;
    }
  }

 private:
  struct Columns {
    qsizetype count;
    int width;
  };
  // Adding one gap to the width lets every column count as tile plus gap. Width 300 gives 308 /
  // 128 = 2 columns of (300 - 8) / 2 = 146 each. Below 120 the division gives 0, so the count is
  // raised to one column that takes the whole width; the width too is kept at 1 or more, which
  // also covers a width of zero.
  static Columns columnsFor(int width) {
    const int count = std::max(1, (width + kGap) / (kTileWidth + kGap));
    return {count, std::max(1, (width - kGap * (count - 1)) / count)};
  }
  // The tallest tile sets the height of its row, so a value that wraps to two lines makes its
  // neighbours equally tall.
  int rowHeight(qsizetype first, const Columns& grid) const {
    int height = 0;
    for (qsizetype index = first; index < std::min(first + grid.count, m_tiles.size()); ++index) {
      height = std::max(height, m_tiles[index]->heightForWidth(grid.width));
    }
    return height;
  }

  QList<QWidget*> m_tiles;
};

// A widget of fixed height that the drop-down takes its height from.
class HeightTwin : public QWidget {
 public:
  // Hidden from the start: it exists only for its size hint and must not appear in the history
  // that becomes its parent.
  explicit HeightTwin(int height) : m_height(height) { hide(); }
  QSize sizeHint() const override { return {0, m_height}; }

 private:
  int m_height;
};

// Stored times are UTC, so they are turned into local time before formatting; the same instant can
// therefore show another day or hour on a machine in another time zone.
QString localDateText(const UtcDateTime& value) {
  return StockDetailPanel::formatDate(value.toQDateTime().toLocalTime());
}

}  // namespace

// ---- Helpers

QString StockDetailPanel::headerRailKeyFor(const QString& id) {
  // The rail keys go with the side-by-side arrangement and the stack keys with the stacked one.
  // The id at the end keeps the keys of different products, and of different movements, apart.
  return QStringLiteral("stock-detail-header-rail-") + id;
}
QString StockDetailPanel::headerStackKeyFor(const QString& id) {
  return QStringLiteral("stock-detail-header-stack-") + id;
}
QString StockDetailPanel::actionRailKeyFor(const QString& id) {
  return QStringLiteral("stock-detail-actions-rail-") + id;
}
QString StockDetailPanel::actionStackKeyFor(const QString& id) {
  return QStringLiteral("stock-detail-actions-stack-") + id;
}
QString StockDetailPanel::movementRailKeyFor(const QString& id) {
  return QStringLiteral("stock-detail-movement-rail-") + id;
}
QString StockDetailPanel::movementStackKeyFor(const QString& id) {
  return QStringLiteral("stock-detail-movement-stack-") + id;
}

// The labels also serve as the filter's items and its sort order, so each kind needs a text of its
// own. The switch has no default, which lets a compiler warn when a new kind is not handled; the
// last return covers a value outside the enumerators.
QString StockDetailPanel::movementTypeLabel(StockMovementType type) {
  switch (type) {
    case StockMovementType::purchase:
      return QStringLiteral("Purchase");
    case StockMovementType::sale:
      return QStringLiteral("Sale");
    case StockMovementType::damage:
      return QStringLiteral("Damage");
    case StockMovementType::correction:
      return QStringLiteral("Correction");
    case StockMovementType::refund:
      return QStringLiteral("Return/refund");
    case StockMovementType::openingStock:
      return QStringLiteral("Opening stock");
    case StockMovementType::transfer:
      return QStringLiteral("Transfer");
    case StockMovementType::restock:
      return QStringLiteral("Restock");
    case StockMovementType::adjustment:
      return QStringLiteral("Adjustment");
  }
  return QStringLiteral("Adjustment");
}

// Gives day/month and hour:minute with two digits each and no year: 5 March, 09:07 becomes "05/03
// 09:07". It uses the time as passed, without converting zones, so callers convert to local time
// first. An invalid time gives an empty text.
QString StockDetailPanel::formatDate(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  const QDate date = dateTime.date();
  const QTime time = dateTime.time();
  const auto two = [](int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  };
  return two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char(' ') +
         two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

// Tells whether a reference is a technical one that should not be shown as it stands. The
// comparisons are case-sensitive, so the caller must pass lower-case text.
bool StockDetailPanel::isInternalMovementReference(const QString& lower) {
  static const QStringList markers{QStringLiteral("debug"),   QStringLiteral("diagnostic"),
                                   QStringLiteral("legacy"),  QStringLiteral("support"),
                                   QStringLiteral("backend"), QStringLiteral("test_")};
  for (const QString& marker : markers) {
    if (lower.contains(marker)) return true;
  }
  if (lower.startsWith(QStringLiteral("test"))) return true;
  // The pattern is not anchored: a "v" followed directly by a digit counts anywhere in the text,
  // so "fix_v12" matches while "v-12" does not.
  static const QRegularExpression workItemCode(QStringLiteral("v[0-9]+"));
  return workItemCode.match(lower).hasMatch();
}

// Turns a stored reference into text for the user. The first matching rule wins, so the order
// matters: "local_device_sync" contains "sync" and gets the update text before the device rule is
// reached, and "opening_v2" reads "Opening stock" although the internal test would match it as
// well. A missing or blank reference gets a general text.
QString StockDetailPanel::movementReferenceLabel(const std::optional<QString>& reference) {
  const QString trimmed = reference ? trimText(*reference) : QString();
  if (trimmed.isEmpty()) return QStringLiteral("Recorded by Velmorant");
  // The lower-case copy is for matching only; a reference that is shown keeps its own upper and
  // lower case.
  const QString lower = trimmed.toLower();
  if (lower.startsWith(QStringLiteral("sale_")) || lower.contains(QStringLiteral("sale_local"))) {
    return QStringLiteral("Sale");
  }
  if (lower.contains(QStringLiteral("sync"))) return QStringLiteral("Velmorant update");
  if (lower.contains(QStringLiteral("opening"))) return QStringLiteral("Opening stock");
  if (lower.startsWith(QStringLiteral("device_")) ||
      lower.startsWith(QStringLiteral("local_device_"))) {
    return QStringLiteral("Velmorant device");
  }
  if (isInternalMovementReference(lower)) return QStringLiteral("Reference saved");
  // Up to 28 characters the reference is shown trimmed, such as "PO-118" for " PO-118 "; a longer
  // one is replaced by the general text rather than cut.
  if (trimmed.size() <= 28) return trimmed;
  return QStringLiteral("Reference saved");
}

namespace {

// Whole days from today's local day to the expiry's own calendar day.
std::int64_t daysUntil(const UtcDateTime& expiry) {
  const QDate day(expiry.year(), expiry.month(), expiry.day());
  return localToday().daysTo(day);
}

}  // namespace

// Sorts the expiry by days left. With warningDays at 7, a day count of -1 reads "Expired", 0 to 7
// read "Expiring in 0d" to "Expiring in 7d", and 8 or more reads "Expires" with the date. The day
// of expiry itself thus still counts as expiring.
QString StockDetailPanel::expiryStatusLabel(const std::optional<UtcDateTime>& expiry,
                                            std::int64_t warningDays) {
  if (!expiry) return QStringLiteral("No expiry date");
  const std::int64_t days = daysUntil(*expiry);
  if (days < 0) return QStringLiteral("Expired ") + localDateText(*expiry);
  if (days > warningDays) return QStringLiteral("Expires ") + localDateText(*expiry);
  return QStringLiteral("Expiring in ") + QString::number(days) + QLatin1Char('d');
}

// Uses the same limits as expiryStatusLabel, and the two must change together. setInputs compares
// only the label, which is enough because each form of the label goes with exactly one tone.
StatusTone StockDetailPanel::expiryStatusTone(const std::optional<UtcDateTime>& expiry,
                                              std::int64_t warningDays) {
  if (!expiry) return StatusTone::neutral;
  const std::int64_t days = daysUntil(*expiry);
  if (days < 0) return StatusTone::danger;
  return days > warningDays ? StatusTone::success : StatusTone::warning;
}

// ---- Movement history

StockMovementHistory::StockMovementHistory(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stock-detail-movement-history"));
  m_title =
      label(QStringLiteral("Stock movement history"), AppTypography::style(TypeRole::titleSmall));
  auto* twin = new HeightTwin(46);
  // The parent owns the twin from here on; it is in no layout and takes no room in the history.
  twin->setParent(this);
  m_filter = new OutlinedDropDown(QStringLiteral("Reason"), *twin);
  m_filter->setObjectName(QStringLiteral("stock-detail-movement-type-filter"));
  // The activated signal comes only from the user's choice, not from setCurrentIndex in rebuild.
  // Item 0 is "All reasons", so item n stands for m_offered[n - 1]; the upper bound keeps an index
  // beyond the offered kinds from being used.
  connect(m_filter, &QComboBox::activated, this, [this](int index) {
    if (index <= 0) {
      chooseKind(std::nullopt);
    } else if (index - 1 < static_cast<int>(m_offered.size())) {
      chooseKind(m_offered[static_cast<std::size_t>(index - 1)]);
    }
  });

  // The title and the filter are created outside the builder, so either arrangement holds the same
  // two widgets and the filter keeps its items and choice.
  m_header = new BreakpointBox(
      StockDetailPanel::kRailBreakpoint, QStringLiteral("stock-detail-movement-header-rail"),
      QStringLiteral("stock-detail-movement-header-stack"), [this](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(m_title, 1, Qt::AlignVCenter);
          // This sets the minimum and the maximum width both to 150, which is why the stacked
          // arrangement has to set both again.
          m_filter->setFixedWidth(150);
          row->addWidget(m_filter);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(m_title);
        // As wide as the header, kept between 160 and 220.
        m_filter->setMinimumWidth(160);
        m_filter->setMaximumWidth(220);
        m_filter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(m_filter);
        return column;
      });

  m_list = new QWidget;
  m_list->setObjectName(QStringLiteral("stock-detail-movement-list"));
  m_listColumn = new QVBoxLayout(m_list);
  m_listColumn->setContentsMargins(0, 0, 0, 0);
  m_listColumn->setSpacing(0);
  m_scroll = new QScrollArea;
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidget(m_list);
  // Must follow setWidget, which switches the list's background filling on; turned off here, the
  // panel's own background shows through.
  m_scroll->viewport()->setAutoFillBackground(false);
  m_list->setAutoFillBackground(false);

  auto* empty = label(QStringLiteral("No stock in, sales, returns, or adjustment history yet."),
                      stockMutedStyle(TypeRole::bodySmall), 3);
  empty->setAlignment(Qt::AlignCenter);
  // The fixed height keeps the text at the size its lines need, so the stretches above and below
  // share the rest and hold it in the middle.
  QSizePolicy emptyPolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  emptyPolicy.setHeightForWidth(true);
  empty->setSizePolicy(emptyPolicy);
  m_empty = new QWidget;
  m_empty->setObjectName(QStringLiteral("stock-detail-movement-empty"));
  auto* emptyColumn = new QVBoxLayout(m_empty);
  emptyColumn->setContentsMargins(8, 8, 8, 8);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(empty);
  emptyColumn->addStretch(1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(m_header);
  column->addWidget(m_scroll, 1);
  column->addWidget(m_empty, 1);
  // Runs last because it uses the filter, the list column, the scroll area and the empty message
  // made above. With no movements yet it hides the filter and the list and leaves the message
  // showing.
  rebuild();
}

// Keeps the chosen kind, so a filter the user set still applies when another product is selected.
void StockMovementHistory::setMovements(std::vector<StockMovement> movements) {
  m_movements = std::move(movements);
  rebuild();
}

void StockMovementHistory::chooseKind(std::optional<StockMovementType> kind) {
  m_chosen = kind;
  rebuild();
}

// Returns copies in the order the movements were given; without a chosen kind all of them pass.
std::vector<StockMovement> StockMovementHistory::shownMovements() const {
  std::vector<StockMovement> shown;
  for (const StockMovement& movement : m_movements) {
    if (!m_chosen || movement.type == *m_chosen) shown.push_back(movement);
  }
  return shown;
}

// The preferred height is only the minimum, 200 once the panel has set it, and does not grow with
// the rows. More movements therefore scroll inside the list instead of making the panel taller.
QSize StockMovementHistory::sizeHint() const {
  return {QWidget::sizeHint().width(), std::max(minimumHeight(), minimumSizeHint().height())};
}

// The index counts the rows now shown, after filtering, not the movements held. An index out of
// range gives an empty list.
QStringList StockMovementHistory::rowTexts(int index) const {
  return index >= 0 && index < m_rowTexts.size() ? m_rowTexts[index] : QStringList();
}

void StockMovementHistory::rebuild() {
  // The kinds among the movements, by label.
  m_offered.clear();
  // Each kind is taken once. Movements of sale, purchase and sale offer Purchase and Sale, so the
  // items are "All reasons", "Purchase", "Sale", and item 2 leads to m_offered[1], the sale. This
  // match between items and m_offered must hold whenever either changes.
  for (const StockMovement& movement : m_movements) {
    if (std::find(m_offered.begin(), m_offered.end(), movement.type) == m_offered.end()) {
      m_offered.push_back(movement.type);
    }
  }
  std::sort(m_offered.begin(), m_offered.end(), [](StockMovementType a, StockMovementType b) {
    return StockDetailPanel::movementTypeLabel(a) < StockDetailPanel::movementTypeLabel(b);
  });

  {
    // Refilling the drop-down moves its current index; the blocker keeps listeners from taking
    // that for a change of choice. It ends with this block.
    const QSignalBlocker quiet(m_filter);
    // The items change only with the kinds offered, never under the
    // drop-down's own choice.
    QStringList items{QStringLiteral("All reasons")};
    for (const StockMovementType kind : m_offered) {
      items << StockDetailPanel::movementTypeLabel(kind);
    }
    QStringList present;
    for (int index = 0; index < m_filter->count(); ++index) present << m_filter->itemText(index);
    if (present != items) {
      m_filter->clear();
      m_filter->addItems(items);
    }
    // -1 stands until the chosen kind is found among the offered ones; without a choice, item 0 is
    // current.
    int current = m_chosen ? -1 : 0;
    for (std::size_t index = 0; index < m_offered.size(); ++index) {
      if (m_chosen && *m_chosen == m_offered[index]) current = static_cast<int>(index) + 1;
    }
    // A chosen kind this product lacks: nothing shows as chosen.
    m_filter->setCurrentIndex(current);
  }
  m_filter->setVisible(!m_offered.empty());

  // The rows, rebuilt from the shown movements.
  for (BreakpointBox* row : m_rows) row->deleteLater();
  m_rows.clear();
  m_rowTexts.clear();
  // Empties the column, dividers and final stretch included. The stretch has no widget, so only
  // its item is deleted. Widgets are hidden at once, because until their deletion they would still
  // be drawn among the new rows.
  while (QLayoutItem* item = m_listColumn->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  const std::vector<StockMovement> shown = shownMovements();
  for (std::size_t index = 0; index < shown.size(); ++index) {
    const StockMovement& movement = shown[index];
    if (index > 0) m_listColumn->addWidget(new Divider);
    // Only a negative quantity counts as leaving. Its minus sign comes from the number itself, so
    // a plus is added for the others alone: -3 gives "Sale -3", 5 gives "Purchase +5" and 0 gives
    // "+0" with the add icon.
    const bool leaves = movement.quantityDelta < 0;
    const QString first = StockDetailPanel::movementTypeLabel(movement.type) + QLatin1Char(' ') +
                          (leaves ? QString() : QStringLiteral("+")) +
                          QString::number(movement.quantityDelta);
    const QString second =
        StockDetailPanel::movementReferenceLabel(movement.reference) + QStringLiteral(" - ") +
        StockDetailPanel::formatDate(movement.occurredAt.toQDateTime().toLocalTime());
    auto* icon = new IconTile(
        leaves ? QStringLiteral("remove_circle") : QStringLiteral("add_circle"),
        IconTileLook{
            .size = 28,
            .radius = 14,
            .fill = 0,
            .border = 0,
            .iconSize = 22,
            .iconColor =
                StatusPalette::of(leaves ? StatusTone::warning : StatusTone::success).foreground});
    auto* firstLine = label(first, AppTypography::style(TypeRole::titleSmall));
    auto* secondLine = label(second, stockMutedStyle(TypeRole::bodySmall));
    auto* row =
        new BreakpointBox(StockDetailPanel::kMovementRailBreakpoint,
                          StockDetailPanel::movementRailKeyFor(movement.id),
                          StockDetailPanel::movementStackKeyFor(movement.id),
                          [icon, firstLine, secondLine](bool wide) -> QLayout* {
                            auto* lines = new QVBoxLayout;
                            lines->setContentsMargins(0, 0, 0, 0);
                            lines->setSpacing(2);
                            lines->addWidget(firstLine);
                            lines->addWidget(secondLine);
                            // The casts give both branches one type; the conditional operator
                            // cannot find the common base of two layout classes by itself.
                            QBoxLayout* box = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                   : static_cast<QBoxLayout*>(new QVBoxLayout);
                            box->setContentsMargins(2, 8, 2, 8);
                            box->setSpacing(wide ? 10 : 4);
                            box->addWidget(icon, 0, wide ? Qt::AlignVCenter : Qt::AlignLeft);
                            box->addLayout(lines, 1);
                            return box;
                          });
    m_listColumn->addWidget(row);
    m_rows.append(row);
    // Added in step with m_rows, so one index names the same movement in both lists.
    m_rowTexts.append({first, second});
  }
  // Takes up the spare height so that a few rows stay at the top instead of spreading out.
  m_listColumn->addStretch(1);
  // Exactly one of the two is visible. The message also shows when the product has movements but
  // none of the chosen kind.
  m_scroll->setVisible(!shown.empty());
  m_empty->setVisible(shown.empty());
}

// ---- Panel

StockDetailPanel::StockDetailPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  // A plain QWidget subclass does not paint the background and border of its style sheet without
  // this attribute. The name is set first because the selector below is built from it.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#%1 { background: #%2; border: 1px solid #%3;"
                               " border-radius: 16px; }")
                    .arg(objectName())
                    .arg(AppColors::white & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                    .arg(AppColors::line & 0xFFFFFFu, 6, 16, QLatin1Char('0')));

  auto* hint = new QWidget;
  hint->setObjectName(QStringLiteral("stock-detail-no-selection"));
  auto* hintColumn = new QVBoxLayout(hint);
  hintColumn->setContentsMargins(20, 20, 20, 20);
  hintColumn->setSpacing(8);
  hintColumn->addStretch(1);
  auto* hand = new IconTile(QStringLiteral("touch_app"), IconTileLook{.size = 52, .iconSize = 28});
  hintColumn->addWidget(hand, 0, Qt::AlignHCenter);
  auto* title =
      label(QStringLiteral("Select a product row"), AppTypography::style(TypeRole::titleMedium));
  title->setAlignment(Qt::AlignHCenter);
  hintColumn->addWidget(title);
  auto* message =
      label(QStringLiteral("Details, margin, image status, and movement history will show here."),
            stockMutedStyle(TypeRole::bodySmall), 3);
  message->setAlignment(Qt::AlignHCenter);
  hintColumn->addWidget(message);
  hintColumn->addStretch(1);
  m_noSelection = hint;

  m_history = new StockMovementHistory;
  // Room for the four movements before the panel itself scrolls.
  m_history->setMinimumHeight(200);

  // A short window scrolls the panel rather than squeezing its parts.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("stock-detail-body"));
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("stock-detail-scroll"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(
      QStringLiteral("QScrollArea#stock-detail-scroll,"
                     " QWidget#stock-detail-body { background: transparent; }"));
  m_scroll->setWidget(body);
  m_scroll->viewport()->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 6, 4, 6);
  outer->addWidget(m_scroll);

  m_column = new QVBoxLayout(body);
  m_column->setContentsMargins(16, 10, 12, 10);
  m_column->setSpacing(14);
  // The hint stays at index 0 and the history follows it; setInputs inserts the detail at index 1,
  // between the two. The hint and the history are not shown together, so whichever is visible
  // takes the spare height.
  m_column->addWidget(m_noSelection, 1);
  m_column->addWidget(m_history, 1);
  m_history->hide();
}

// The badges are direct children of the badge row, so the search does not go into the badges
// themselves. Before the first product is built the list is empty.
QList<StatusBadge*> StockDetailPanel::badges() const {
  return m_badgeBox ? m_badgeBox->findChildren<StatusBadge*>(Qt::FindDirectChildrenOnly)
                    : QList<StatusBadge*>();
}

// Removes the detail from the column and forgets what was read from it. It is hidden first and
// deleted later, because the call may come from work begun by one of its own buttons. m_shown is
// left alone; setInputs resets or replaces it.
void StockDetailPanel::clearDetail() {
  if (m_detail) {
    m_column->removeWidget(m_detail);
    m_detail->hide();
    m_detail->deleteLater();
  }
  m_detail = nullptr;
  m_grid.clear();
  m_headerTexts.clear();
  m_imageFound = false;
}

void StockDetailPanel::setInputs(StockDetailInputs inputs) {
  // Stored before anything else, since buildDetail and the button handlers read m_inputs. Even
  // when the early return below keeps the widgets, the newest callbacks are in place.
  m_inputs = std::move(inputs);
  if (!m_inputs.product) {
    clearDetail();
    m_shown.reset();
    // The history's chosen kind goes with it.
    m_history->chooseKind(std::nullopt);
    m_history->setMovements({});
    m_history->hide();
    m_noSelection->show();
    return;
  }
  const Product& product = *m_inputs.product;
  std::vector<StockMovement> own;
  // Takes the product's first kShownMovements movements in the order given and then stops. The
  // history's filter therefore offers only the kinds found among these, not those of the product's
  // whole past.
  for (const StockMovement& movement : m_inputs.movements) {
    if (movement.productId != product.id) continue;
    own.push_back(movement);
    if (static_cast<int>(own.size()) == kShownMovements) break;
  }
  // What the panel draws from; when none of it changed, the widgets (and
  // the keyboard focus among them) stay as they are.
  Shown shown{.product = product,
              .categoryLabel = m_inputs.categoryLabelFor ? m_inputs.categoryLabelFor(product)
                                                         : product.categoryId,
              .movements = own,
              .canManage = m_inputs.canManage,
              .expiryLabel = expiryStatusLabel(product.expiryDate, m_inputs.expiryWarningDays),
              .imageFile = product.imageUrl ? localImageFile(*product.imageUrl) : std::nullopt};
  // Without a detail widget there is nothing to keep, even if m_shown were equal.
  if (m_detail && m_shown == shown) return;
  clearDetail();
  m_shown = std::move(shown);
  m_noSelection->hide();
  m_detail = buildDetail(product);
  m_column->insertWidget(1, m_detail);
  // The movements can be moved here because the comparison state holds its own copy.
  m_history->setMovements(std::move(own));
  m_history->show();
}

// Builds the widget tree for one product from m_inputs, and sets the texts and pointers that
// belong to it. The returned widget has no parent until setInputs inserts it into the column.
QWidget* StockDetailPanel::buildDetail(const Product& product) {
  auto* detail = new QWidget;
  detail->setObjectName(QStringLiteral("stock-detail-product"));
  auto* column = new QVBoxLayout(detail);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  // 1. Header.
  const std::optional<QString> imageFile =
      product.imageUrl ? localImageFile(*product.imageUrl) : std::nullopt;
  m_imageFound = imageFile.has_value();
  const QString category =
      m_inputs.categoryLabelFor ? m_inputs.categoryLabelFor(product) : product.categoryId;
  // Trimmed only to decide whether there is a code, so one made of blanks counts as none.
  const QString barcode = product.barcode ? trimText(*product.barcode) : QString();
  m_headerTexts = {product.name, category + QStringLiteral(" • ") + product.sku,
                   barcode.isEmpty() ? QStringLiteral("No scan code recorded")
                                     : QStringLiteral("Scan code ") + *product.barcode};
  auto* picture = new ProductPicture(imageFile);
  auto* name = label(m_headerTexts[0], AppTypography::style(TypeRole::titleMedium), 2);
  auto* identity = label(m_headerTexts[1], stockMutedStyle(TypeRole::bodySmall));
  auto* scanCode = label(m_headerTexts[2], stockMutedStyle(TypeRole::bodySmall));
  m_header = new BreakpointBox(kRailBreakpoint, headerRailKeyFor(product.id),
                               headerStackKeyFor(product.id),
                               [picture, name, identity, scanCode](bool wide) -> QLayout* {
                                 auto* texts = new QVBoxLayout;
                                 texts->setContentsMargins(0, 0, 0, 0);
                                 texts->setSpacing(3);
                                 texts->addWidget(name);
                                 texts->addWidget(identity);
                                 texts->addWidget(scanCode);
                                 QBoxLayout* box = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                        : static_cast<QBoxLayout*>(new QVBoxLayout);
                                 box->setContentsMargins(0, 0, 0, 0);
                                 box->setSpacing(12);
                                 box->addWidget(picture, 0, wide ? Qt::AlignTop : Qt::AlignLeft);
                                 box->addLayout(texts, 1);
                                 return box;
                               });
  column->addWidget(m_header);

  // 2. Badges.
  const std::int64_t days = m_inputs.expiryWarningDays;
  // Zero or negative stock is always danger, whatever the alert level; the low-stock test matters
  // only while something is left.
  const StatusTone quantityTone =
      product.stockOnHand > 0 ? (product.isLowStock() ? StatusTone::warning : StatusTone::success)
                              : StatusTone::danger;
  auto* badges = new QWidget;
  badges->setObjectName(QStringLiteral("stock-detail-badges"));
  auto* flow = new FlowLayout(6, 6, badges);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(
      new StatusBadge(QStringLiteral("Quantity ") + QString::number(product.stockOnHand),
                      quantityTone, QStringLiteral("inventory")));
  flow->addWidget(
      new StatusBadge(QStringLiteral("Alert level ") + QString::number(product.reorderLevel),
                      StatusTone::neutral, QStringLiteral("flag")));
  flow->addWidget(product.isAvailable
                      ? new StatusBadge(QStringLiteral("Available"), StatusTone::success,
                                        QStringLiteral("check_circle"))
                      : new StatusBadge(QStringLiteral("Unavailable"), StatusTone::danger,
                                        QStringLiteral("remove_circle")));
  flow->addWidget(m_imageFound
                      ? new StatusBadge(QStringLiteral("Image ready"), StatusTone::success,
                                        QStringLiteral("image"))
                      : new StatusBadge(QStringLiteral("Missing image"), StatusTone::warning,
                                        QStringLiteral("hide_image")));
  flow->addWidget(new StatusBadge(expiryStatusLabel(product.expiryDate, days),
                                  expiryStatusTone(product.expiryDate, days),
                                  QStringLiteral("calendar")));
  m_badgeBox = badges;
  column->addWidget(badges);

  // 3. Prices and dates.
  const double margin = product.unitPrice - product.costPrice;
  // The margin as a share of the selling price, not of the cost: a price of 12.50 and a cost of 10
  // give 2.50 and 20.0%. A price of zero gives 0% instead of a division by zero, while the margin
  // amount still shows the loss.
  const double percent = product.unitPrice > 0 ? margin / product.unitPrice * 100 : 0;
  m_grid = {
      {QStringLiteral("Selling price"), formatMoney(product.unitPrice)},
      {QStringLiteral("Cost price"), formatMoney(product.costPrice)},
      {QStringLiteral("Profit margin"), formatMoney(margin) + QStringLiteral(" (") +
                                            doubleToFixedText(percent, 1) + QStringLiteral("%)")},
      {QStringLiteral("Expiry date"), product.expiryDate ? localDateText(*product.expiryDate)
                                                         : QStringLiteral("No expiry date set")},
      {QStringLiteral("Last updated"), product.updatedAt ? localDateText(*product.updatedAt)
                                                         : QStringLiteral("No update recorded")},
  };
  column->addWidget(new DetailGrid(m_grid));

  // 4. Actions, for managers only.
  m_adjust = nullptr;
  m_edit = nullptr;
  m_actions = nullptr;
  if (m_inputs.canManage) {
    QPushButton* adjust =
        makeButton(ButtonVariant::outlined, QStringLiteral("Adjust stock"), QStringLiteral("tune"));
    adjust->setObjectName(QStringLiteral("stock-detail-adjust-button"));
    QPushButton* edit =
        makeButton(ButtonVariant::filled, QStringLiteral("Edit product"), QStringLiteral("edit"));
    edit->setObjectName(QStringLiteral("stock-detail-edit-button"));
    // Inside a dialog a push button may otherwise become the default and react to Enter pressed
    // elsewhere.
    for (QPushButton* button : {adjust, edit}) button->setAutoDefault(false);
    // Holds a copy of the product, so a click acts on the product these buttons were built for
    // even if the selection changes while the action runs. An action that is not set does nothing.
    const auto run = [this, product](const std::function<QCoro::Task<>(Product)>& action) {
      if (!action) return;
      startGuardedAction(
          this, [action, product]() -> QCoro::Task<> { co_await action(product); },
          QStringLiteral("Stock detail"));
    };
    // The callback is read from m_inputs at the click, not when the button is built, because
    // setInputs can replace the callbacks without rebuilding the buttons.
    connect(adjust, &QPushButton::clicked, this, [run, this] { run(m_inputs.onAdjust); });
    connect(edit, &QPushButton::clicked, this, [run, this] { run(m_inputs.onEdit); });
    m_adjust = adjust;
    m_edit = edit;
    m_actions =
        new BreakpointBox(kRailBreakpoint, actionRailKeyFor(product.id),
                          actionStackKeyFor(product.id), [adjust, edit](bool wide) -> QLayout* {
                            QBoxLayout* box = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                   : static_cast<QBoxLayout*>(new QVBoxLayout);
                            box->setContentsMargins(0, 0, 0, 0);
                            box->setSpacing(8);
                            box->addWidget(adjust, 1);
                            box->addWidget(edit, 1);
                            return box;
                          });
    column->addWidget(m_actions);
  }
  return detail;
}

}  // namespace velmorant
