/*
 * Checks the layout widgets by handing them exact widths and reading back the positions, heights
 * and texts that result. Blocks of fixed size stand in for real content, so the expected
 * coordinates can be worked out by hand. FlowLayout is driven directly through setGeometry with no
 * window shown, while the BreakpointBox tests that change the width show a widget and settle the
 * layouts before reading geometry. Tests that need a text style set up the app theme first. The
 * icon test at the end paints glyphs into images and judges their pixels.
 */
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include "support/table_cases.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QPainter>

#include <memory>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settleLayouts;

// A fixed size sets minimum and maximum alike, so a layout can move the block but not stretch it.
// Without a parent it has no owner until a layout adopts it.
QWidget* block(int width, int height, QWidget* parent = nullptr) {
  auto* widget = new QWidget(parent);
  widget->setFixedSize(width, height);
  return widget;
}

TEST(FlowLayoutTest, WrapsRowsWithTheGivenGaps) {
  QWidget host;
  auto* flow = new FlowLayout(8, 4, &host);
  QWidget* a = block(100, 20);
  QWidget* b = block(100, 30);
  QWidget* c = block(100, 20);
  for (QWidget* w : {a, b, c}) flow->addWidget(w);
  struct Case {
    int width;
    QPoint b;
    QPoint c;
    int height;
  };
  // Worked through: at 316 the row is filled to the last pixel and still counts as fitting. At
  // 315, c starts at 30 + 4 = 34 and ends at 34 + 20 = 54. At 150, b starts at 20 + 4 = 24, c at
  // 24 + 30 + 4 = 58, and the total is 78.
  forEachCase<Case>(
      {
          {316, {108, 0}, {216, 0}, 30},  // all three fit: 100 + 8 + 100 + 8 + 100
          {315, {108, 0}, {0, 34}, 54},   // the third wraps under the tallest of the row
          {150, {0, 24}, {0, 58}, 78},    // one a row
      },
      [&](const Case& k) {
        // 200 px is more height than these cases need; heightForWidth must answer with the rows'
        // height, not with this one.
        flow->setGeometry(QRect(0, 0, k.width, 200));
        EXPECT_EQ(a->pos(), QPoint(0, 0));
        EXPECT_EQ(b->pos(), k.b);
        EXPECT_EQ(c->pos(), k.c);
        EXPECT_EQ(flow->heightForWidth(k.width), k.height);
      });
}

TEST(FlowLayoutTest, CentresShortItemsInTheirRowWhenAsked) {
  QWidget host;
  auto* flow = new FlowLayout(8, 4, &host);
  flow->setRowAlignment(Qt::AlignVCenter);
  QWidget* tall = block(100, 38);
  QWidget* chip = block(60, 24);
  flow->addWidget(tall);
  flow->addWidget(chip);
  flow->setGeometry(QRect(0, 0, 400, 100));
  EXPECT_EQ(tall->y(), 0);
  // Both items fit one row, 38 px high because of the tall block, so the chip starts at (38 - 24)
  // / 2 = 7.
  EXPECT_EQ(chip->y(), 7);
}

TEST(FlowLayoutTest, NarrowsAnItemWiderThanTheRow) {
  testing::ensureAppTheme();
  QWidget host;
  auto* flow = new FlowLayout(8, 4, &host);
  auto* label = new ElidedLabel(QStringLiteral("A label far longer than the row it sits in"),
                                AppTypography::style(TypeRole::labelSmall));
  flow->addWidget(label);
  flow->setGeometry(QRect(0, 0, 80, 100));
  // The label is alone in its row, so wrapping cannot help: it has to be cut to the row's 80 px
  // and shorten its text.
  EXPECT_EQ(label->width(), 80);
  EXPECT_TRUE(label->isElided());
}

// Wide: three 200 px blocks in a row; narrow: the same blocks in a column.
std::unique_ptr<BreakpointBox> threeBlocks(QList<QWidget*>& blocks) {
  // Filled before the lambda below copies the list; the builder then holds the same pointers as
  // the caller, who reads the positions through them.
  blocks = {block(200, 20), block(200, 20), block(200, 20)};
  return std::make_unique<BreakpointBox>(
      500, QStringLiteral("blocks-row"), QStringLiteral("blocks-column"), [blocks](bool wide) {
        // The cast gives the conditional a common type, as QHBoxLayout* and QVBoxLayout* do not
        // convert to each other. Only the layout is new on a call; the blocks are reused, so
        // neither arrangement makes a second set.
        QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (QWidget* w : blocks) {
          layout->addWidget(w, 0, Qt::AlignTop);
        }
        // Takes up the space left over, so the blocks stay packed at the start and their positions
        // are plain multiples of 200 or 20.
        layout->addStretch(1);
        return layout;
      });
}

TEST(BreakpointBoxTest, CountsAsWideUntilGivenAWidth) {
  QList<QWidget*> blocks;
  auto box = threeBlocks(blocks);
  EXPECT_TRUE(box->isWide());
  EXPECT_EQ(box->objectName(), QStringLiteral("blocks-row"));
}

TEST(BreakpointBoxTest, SwitchesAtTheThresholdOfTheWidthItIsGiven) {
  struct Case {
    int width;
    const char* key;
    int thirdY;
  };
  QList<QWidget*> blocks;
  auto box = threeBlocks(blocks);
  box->show();
  // One box goes through the cases in this order, so it crosses the threshold both ways. 500
  // itself counts as wide. In the column the third block lies under two of 20 px, hence y = 40.
  forEachCase<Case>(
      {{499, "blocks-column", 40}, {500, "blocks-row", 0}, {320, "blocks-column", 40}},
      [&](const Case& c) {
        box->resize(c.width, 100);
        settleLayouts();
        EXPECT_EQ(box->objectName(), c.key);
        EXPECT_EQ(blocks[2]->y(), c.thirdY);
        // Every block is still a child of the box.
        for (QWidget* w : blocks) EXPECT_EQ(w->parentWidget(), box.get());
      });
}

TEST(BreakpointBoxTest, PlacesItsChildrenWhenItSwitchesWhileBeingShown) {
  // The first width arrives with the window: the switch happens in that
  // first resize, and the new arrangement must not wait for another one.
  QList<QWidget*> blocks;
  auto box = threeBlocks(blocks);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The window takes over ownership through its layout. If the unique_ptr kept the box, it would
  // be deleted twice, first by the window, which is destroyed earlier.
  layout->addWidget(box.release());
  window.resize(300, 200);
  window.show();
  settleLayouts();
  EXPECT_EQ(blocks[1]->pos(), QPoint(0, 20));
  EXPECT_EQ(blocks[2]->pos(), QPoint(0, 40));
}

TEST(BreakpointBoxTest, ItsWidthHintDoesNotFollowTheArrangement) {
  // Beside a sibling that takes the rest: the box gets its width from the
  // window, never from the arrangement it switched to, so it stays put.
  QList<QWidget*> blocks;
  auto boxOwner = threeBlocks(blocks);
  BreakpointBox* box = boxOwner.release();
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(box, 1);
  auto* sibling = new QWidget;
  sibling->setMinimumWidth(100);
  row->addWidget(sibling, 1);
  // Read while the box still counts as wide, to be compared after it has switched to the column.
  const int wideHint = box->sizeHint().width();
  window.resize(980, 300);
  window.show();
  settleLayouts();
  // Two equal stretches share 980 px, about 490 each, just under the threshold of 500. The checks
  // below mean nothing if the box is still wide, so the test stops here in that case.
  ASSERT_LT(box->width(), 500);
  EXPECT_FALSE(box->isWide());
  EXPECT_EQ(box->sizeHint().width(), wideHint);
  EXPECT_EQ(box->minimumSizeHint().width(), 0);
  const int settledWidth = box->width();
  settleLayouts();
  EXPECT_EQ(box->width(), settledWidth);
  EXPECT_FALSE(box->isWide());
}

TEST(ElidedLabelTest, EmptyTextKeepsOneLineAndLongTextEndsInAnEllipsis) {
  testing::ensureAppTheme();
  const TypeStyle style = AppTypography::style(TypeRole::bodySmall);
  ElidedLabel empty(QString(), style);
  EXPECT_EQ(empty.sizeHint().height(), style.lineStep());
  // Without this, the check above would also pass if both heights were 0.
  EXPECT_GT(style.lineStep(), 0);

  ElidedLabel text(QStringLiteral("one two three four five six seven eight nine ten"), style);
  text.setMaxLines(2);
  // The height is asked for after the line limit is set, so the label gets room for just two
  // lines.
  text.resize(90, text.heightForWidth(90));
  const QStringList lines = text.shownLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_TRUE(text.isElided());
  EXPECT_EQ(text.heightForWidth(90), 2 * style.lineStep());
  // 0 lifts the limit: the text takes more than two lines at 90 px and is no longer cut, though
  // the label is not resized.
  text.setMaxLines(0);
  EXPECT_GT(text.heightForWidth(90), 2 * style.lineStep());
  EXPECT_FALSE(text.isElided());
}

TEST(AppIconsTest, EveryNamedGlyphDrawsAndUnknownNamesShowTheFallback) {
  QList<QByteArray> drawn;
  for (const QString& name : AppIcons::names()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(AppIcons::contains(name));
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppIcons::paint(painter, QRectF(0, 0, 24, 24), name, Qt::black);
    painter.end();
    // Counts pixels more than half opaque, so faint edges alone do not pass for a glyph.
    int inked = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 8);
    // Copies the pixels, since the image ends with this pass. At 4 bytes a pixel a row is 96 bytes
    // with no padding, so equal bytes mean equal pictures, and the set below counts the different
    // ones.
    drawn.append(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  // Every name has a glyph of its own but "cloud_queue", which draws the cloud.
  EXPECT_EQ(AppIcons::names().size(), QSet<QByteArray>(drawn.begin(), drawn.end()).size() + 1);
  EXPECT_TRUE(AppIcons::contains(QStringLiteral("store_mall_directory")));
  EXPECT_FALSE(AppIcons::contains(QStringLiteral("no_such_icon")));
  EXPECT_EQ(AppIcons::pixmap(QStringLiteral("no_such_icon"), 24, Qt::black).toImage(),
            AppIcons::pixmap(QStringLiteral("help"), 24, Qt::black).toImage());
}

}  // namespace
}  // namespace velmorant
