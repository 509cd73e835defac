/*
 * Measures the compact widgets as they come out on screen: most tests build a widget, lay it out
 * in a real window and compare pixel sizes, positions and object names with fixed numbers. The
 * fixture applies the application theme before the first test and gives each test a fresh window,
 * which takes ownership of the widget shown in it. Geometry may be read only after the event queue
 * has been drained, so a resize is followed by a settling step before the checks. The last test
 * puts the widgets together on one page and saves a picture of it at two window sizes.
 */
#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/compact_status_text.h"
#include "features/common/compact_tab_body.h"
#include "features/common/compact_text_button_style.h"
#include "features/common/empty_state.h"
#include "features/common/operations_table_header.h"

#include "design_system/app_theme.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include "support/screenshot_dir.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace velmorant {
namespace {

using testing::forEachCase;

// One pass is not enough: handling a resize can post new layout requests, as when a row wraps and
// its greater height moves what lies below it. Eight rounds let such chains run out, and the fixed
// count keeps a widget that reposts events from hanging the test.
void settleLayouts() {
  for (int round = 0; round < 8; ++round) QApplication::processEvents();
}

// GoogleTest builds a new fixture object for each test, so no test sees the window size or
// contents another one left behind.
class CompactKitTest : public ::testing::Test {
 protected:
  // Runs before the first test of the suite and needs the QApplication to exist, since it
  // dereferences qApp. The static local applies the theme once per process, even when the suite is
  // repeated in the same run.
  static void SetUpTestSuite() {
    static const bool themed = [] {
      AppTheme::apply(*qApp);
      return true;
    }();
    (void)themed;
  }

  // Shows `content` alone in a window `width` wide.
  void show(QWidget* content, int width) {
    // The layout belongs to the window, and addWidget makes the content a child of it. Content
    // must therefore be allocated with new and is deleted with the window. Call this once per
    // test: Qt refuses a second layout on a widget that already has one.
    auto* layout = new QVBoxLayout(&window);
    // Without margins the content is as wide as the window, so the width a test passes in is the
    // width its widget gets.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The stretch takes the spare height of the 400 px window. Without it the content could be
    // pulled taller, and the height checks would measure the window instead of the widget.
    layout->addStretch(1);
    window.resize(width, 400);
    window.show();
    settleLayouts();
  }

  // Declared as a value, so it is destroyed with the fixture and takes the shown widget with it.
  QWidget window;
};

// The stock table has five labels, so cutting its weights to three leaves the fourth and fifth
// without one. That is the case in which the header has to fill in a weight.
OperationsTableHeaderConfig fiveLabelsThreeWeights() {
  OperationsTableHeaderConfig config = OperationsTableHeaderConfig::stockTable();
  config.weights = {4, 4, 3};
  return config;
}

// Covers the fallback weight, the exact width at which the form changes, and the geometry of both
// forms. It keeps one header throughout and resizes its window, so the switch between forms is
// tested as well.
TEST_F(CompactKitTest, OperationsHeaderGivesMissingWeightsOneAndWrapsBelow760) {
  auto* header = new OperationsTableHeader(fiveLabelsThreeWeights());
  show(header, 1000);
  EXPECT_EQ(header->weightAt(2), 3);
  EXPECT_EQ(header->weightAt(3), 1);
  EXPECT_EQ(header->weightAt(4), 1);
  struct Case {
    int inside;
    QString key;
  };
  // 760 itself still gives the row; one pixel less gives the wrapped form.
  forEachCase<Case>({{760, "stock-table-header-row"}, {759, "stock-table-header-wrap"}},
                    [&](const Case& c) {
                      BreakpointBox* box = header->labelBox();
                      // Corrects the window by the difference between the wanted and the present
                      // inner width, so the test need not know what the frame takes. If the box is
                      // 982 wide in a 1000 px window, 760 inside needs 1000 + 760 - 982 = 778.
                      window.resize(window.width() + c.inside - box->width(), 400);
                      settleLayouts();
                      // Stops the case if the resize missed its target, since the form found at
                      // another width would prove nothing about the boundary.
                      ASSERT_EQ(box->width(), c.inside);
                      EXPECT_EQ(box->objectName(), c.key);
                    });
  // Row form at 1000 px inside: widths in proportion 4, 4, 3, 1, 1 after the four 6 px gaps.
  window.resize(window.width() + 1000 - header->labelBox()->width(), 400);
  settleLayouts();
  // These pointers are used again after the change to the wrapped form, so the test also relies on
  // the header keeping its label objects when it changes form.
  const QList<ElidedLabel*> labels = header->labels();
  // The weights add up to 13 and the gaps take 24 px, so a unit is 976 / 13, about 75.08 px. The
  // labels should then be about 300, 300, 225, 75 and 75 px wide.
  const double unit = (1000 - 4 * 6) / 13.0;
  const int weights[] = {4, 4, 3, 1, 1};
  for (int i = 0; i < 5; ++i) {
    // Widget widths are whole pixels while the shares are fractions, hence the tolerance of one
    // pixel.
    EXPECT_NEAR(labels[i]->width(), weights[i] * unit, 1.0) << i;
    EXPECT_EQ(labels[i]->y(), labels[0]->y());
    EXPECT_EQ(labels[i]->height(), labels[i]->sizeHint().height());
  }
  // The box holds its labels inside the padding (8) and the border (1).
  EXPECT_EQ(header->height(), labels[0]->height() + 2 * 9);
  // QRect::right() is x + width - 1, so the 1 leads to the first free pixel and the 6 is the gap.
  EXPECT_EQ(labels[1]->x(), labels[0]->geometry().right() + 1 + 6);
  // Wrapped form: words 8 px apart, each at most the largest width.
  window.resize(window.width() + 300 - header->labelBox()->width(), 400);
  settleLayouts();
  EXPECT_EQ(header->labelBox()->objectName(), QStringLiteral("stock-table-header-wrap"));
  EXPECT_EQ(labels[1]->x(), labels[0]->geometry().right() + 1 + 8);
  for (ElidedLabel* label : labels) EXPECT_LE(label->width(), 190);
  EXPECT_GT(labels[4]->y(), labels[0]->y());  // wrapped onto another line
  for (ElidedLabel* label : labels) EXPECT_FALSE(label->isElided());
  EXPECT_EQ(labels[0]->text(), QStringLiteral("ITEM AND CODE"));
}

// Reads the configurations alone and builds no widget. Both have as many weights as labels, so
// neither depends on the fallback weight tested above.
TEST_F(CompactKitTest, TheTwoHeadersOfTheProgram) {
  struct Case {
    OperationsTableHeaderConfig config;
    int labels;
    QList<int> weights;
    QString rowKey;
    QString wrapKey;
    double fontSize;
    QMargins padding;
  };
  forEachCase<Case>(
      {
          {OperationsTableHeaderConfig::stockTable(),
           5,
           {4, 4, 3, 7, 1},
           "stock-table-header-row",
           "stock-table-header-wrap",
           10.5,
           {8, 8, 8, 8}},
          {OperationsTableHeaderConfig::receiptsList(),
           4,
           {5, 2, 2, 2},
           "sales-list-table-header-row",
           "sales-list-table-header-wrap",
           11,
           {10, 5, 10, 5}},
      },
      [](const Case& c) {
        EXPECT_EQ(c.config.labels.size(), c.labels);
        EXPECT_EQ(c.config.weights, c.weights);
        EXPECT_EQ(c.config.rowKey, c.rowKey);
        EXPECT_EQ(c.config.wrapKey, c.wrapKey);
        EXPECT_DOUBLE_EQ(c.config.fontSize, c.fontSize);
        EXPECT_EQ(c.config.padding, c.padding);
      });
}

TEST_F(CompactKitTest, FilterSearchFieldShowsClearWhileItHoldsText) {
  auto* field =
      new CompactFilterSearchField(QStringLiteral("Search receipts"), 40, QMargins(10, 8, 10, 8));
  // A click on the clear button arrives as clearRequested, and the test answers it by emptying the
  // field.
  QObject::connect(field, &SearchInput::clearRequested, field, &QLineEdit::clear);
  QSignalSpy edits(field, &SearchInput::edited);
  show(field, 400);
  EXPECT_EQ(field->height(), 38);
  // isVisible() is true only if the parents are shown too, so these checks mean something only
  // after show().
  EXPECT_FALSE(field->clearButton()->isVisible());
  QTest::keyClicks(field, QStringLiteral("5"));
  EXPECT_TRUE(field->clearButton()->isVisible());
  EXPECT_EQ(field->clearButton()->toolTip(), QStringLiteral("Clear search"));
  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(field->clearButton()->isVisible());
  // The single typed character is the one edit counted. Clearing the text from code adds none, so
  // a listener to edited hears of typing but has to handle clearRequested separately.
  EXPECT_EQ(edits.size(), 1);
  EXPECT_EQ(field->contentPadding(), QMargins(10, 8, 10, 8));
}

TEST_F(CompactKitTest, FilterChipReportsEveryClickAndShowsTheStateItIsGiven) {
  for (bool selected : {true, false}) {
    CompactFilterChip chip(QStringLiteral("Refunds"), selected, 12);
    QSignalSpy clicks(&chip, &QAbstractButton::clicked);
    // The chip stands in no layout, so it is given its preferred size by hand before it is shown
    // and clicked.
    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton);
    QTest::mouseClick(&chip, Qt::LeftButton);
    // Clicking a chip that is already selected is reported too; the owner decides what a repeated
    // click means.
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(chip.isSelected(), selected);
    EXPECT_EQ(chip.sizeHint().height(), 24);  // compact: two steps below 32
  }
  // The same chip with the standard density passed in is 8 px taller than with the default used
  // above.
  CompactFilterChip standard(QStringLiteral("All"), false, 12, VisualDensity::standard());
  EXPECT_EQ(standard.sizeHint().height(), 32);
}

// These widgets are not shown: the dot, the text style and the size policy are already set once
// the constructor returns.
TEST_F(CompactKitTest, StatusTextTakesTheToneColourAndADotWithoutAnIcon) {
  CompactStatusText plain(QStringLiteral("Pending sync"), StatusTone::warning);
  EXPECT_NE(plain.findChild<QWidget*>(QStringLiteral("compactStatusDot")), nullptr);
  EXPECT_EQ(plain.labelText()->typeStyle().color,
            StatusPalette::of(StatusTone::warning).foreground);
  EXPECT_EQ(plain.labelText()->typeStyle().weight, 600);
  EXPECT_DOUBLE_EQ(plain.labelText()->typeStyle().pixelSize, 11);
  // The third argument raises the weight from 600 to 800, and naming an icon removes the dot.
  CompactStatusText strong(QStringLiteral("Synced"), StatusTone::success, true,
                           QStringLiteral("cloud_done"));
  EXPECT_EQ(strong.findChild<QWidget*>(QStringLiteral("compactStatusDot")), nullptr);
  EXPECT_EQ(strong.labelText()->typeStyle().weight, 800);
  EXPECT_EQ(strong.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
  // The last argument lets the text take spare width. Without it the policy is Maximum, which
  // keeps the widget from growing beyond its size hint.
  CompactStatusText wide(QStringLiteral("Synced"), StatusTone::success, false, {}, true);
  EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(CompactKitTest, MetricStripLaysTilesSideBySideInEqualWidths) {
  auto* strip = new CompactMetricStrip({
      {"Receipts today", "42", "receipt", StatusTone::info},
      {"Sales total", "GHS 12,480.00", "payments", StatusTone::success},
      {"Refunds", "2", "replay", StatusTone::warning},
  });
  show(strip, 616);  // 600 for the tiles after two 8 px gaps
  const QList<CompactMetricTile*> tiles = strip->tiles();
  ASSERT_EQ(tiles.size(), 3);
  for (CompactMetricTile* tile : tiles) {
    EXPECT_EQ(tile->width(), 200);
    EXPECT_GE(tile->height(), 48);
    EXPECT_LE(tile->height(), 58);
  }
  // As above, the 1 makes up for QRect::right() lying inside the tile.
  EXPECT_EQ(tiles[1]->x(), tiles[0]->geometry().right() + 1 + 8);
}

TEST_F(CompactKitTest, TabBodyStacksItsWidgetsFourPixelsApart) {
  auto* first = new QWidget;
  first->setFixedHeight(30);
  auto* second = new QWidget;
  second->setFixedHeight(30);
  auto* body = new CompactTabBody({first, second});
  // The two widgets and their spacing need far less than 200 px, so the body has height to spare.
  // The positions below show that it is not spread between the widgets.
  body->setMinimumHeight(200);
  show(body, 400);
  EXPECT_EQ(first->y(), 4);
  // With the first widget at 4 and 30 px high, bottom() is 33 and the second one starts at 33 + 1
  // + 4 = 38.
  EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 4);
}

TEST_F(CompactKitTest, CompactTextButtonIsAtLeast30High) {
  QPushButton* button = makeCompactTextButton(QStringLiteral("View"), QStringLiteral("visibility"));
  show(button, 300);
  EXPECT_GE(button->height(), 30);
  EXPECT_LE(button->height(), 36);
  // Both are dynamic properties, looked up by name. An unset one reads as an empty string, so a
  // misspelt name fails here instead of passing unnoticed.
  EXPECT_EQ(button->property("density").toString(), QStringLiteral("compact"));
  EXPECT_EQ(button->property("variant").toString(), QStringLiteral("text"));
}

// Builds the page for the pictures. It is returned without a parent, so the caller must put it in
// a layout or delete it; the widgets on it belong to it through their layouts.
QWidget* galleryPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  column->addWidget(new CompactMetricStrip({
      {"Receipts today", "42", "receipt", StatusTone::info},
      {"Sales total", "GHS 12,480.00", "payments", StatusTone::success},
      {"Refunds", "2", "replay", StatusTone::warning},
      {"Failed syncs", "3 need review", "cloud_off", StatusTone::danger},
      {"Shift", "Closed", "schedule", StatusTone::neutral},
  }));

  auto* filters = new QWidget;
  auto* filterRow = new FlowLayout(8, 8, filters);
  filterRow->setRowAlignment(Qt::AlignVCenter);
  auto* search =
      new CompactFilterSearchField(QStringLiteral("Search receipts"), 40, QMargins(10, 8, 10, 8));
  // The text makes the clear button part of the picture.
  search->setText(QStringLiteral("R-10"));
  search->setMinimumWidth(260);
  filterRow->addWidget(search);
  filterRow->addWidget(new CompactFilterChip(QStringLiteral("All"), true, 12));
  filterRow->addWidget(new CompactFilterChip(QStringLiteral("Refunds"), false, 12));
  filterRow->addWidget(new CompactFilterChip(QStringLiteral("Unsynced"), false, 12));
  filterRow->addWidget(
      makeCompactTextButton(QStringLiteral("Export CSV"), QStringLiteral("download")));
  column->addWidget(filters);

  column->addWidget(new OperationsTableHeader(OperationsTableHeaderConfig::stockTable()));
  auto* narrowHost = new QWidget;
  // 520 px is below the 760 px limit, so this header wraps at both window sizes. The one above it
  // has room for its row in the 1366 px window but wraps at 800, where the page margins leave at
  // most 752 px.
  narrowHost->setMaximumWidth(520);
  auto* narrowLayout = new QVBoxLayout(narrowHost);
  narrowLayout->setContentsMargins(0, 0, 0, 0);
  narrowLayout->addWidget(new OperationsTableHeader(OperationsTableHeaderConfig::stockTable()));
  column->addWidget(narrowHost);
  column->addWidget(new OperationsTableHeader(OperationsTableHeaderConfig::receiptsList()));

  auto* statuses = new QWidget;
  auto* statusRow = new FlowLayout(16, 6, statuses);
  statusRow->addWidget(new CompactStatusText("Synced", StatusTone::success, true, "cloud_done"));
  statusRow->addWidget(new CompactStatusText("Pending sync", StatusTone::warning));
  statusRow->addWidget(new CompactStatusText("Refund", StatusTone::danger, true));
  statusRow->addWidget(new CompactStatusText("Printed", StatusTone::info, false, "print"));
  statusRow->addWidget(new CompactStatusText("Archived", StatusTone::neutral));
  column->addWidget(statuses);

  auto* listCard = new SectionCard(
      new EmptyState(QStringLiteral("receipt"), QStringLiteral("No receipts match"),
                     QStringLiteral("Clear the search or pick another filter.")),
      SectionCardOptions{QStringLiteral("Receipts"),
                         QStringLiteral("Sales and refunds of this terminal."),
                         new StatusBadge(QStringLiteral("3 unsynced"), StatusTone::warning,
                                         QStringLiteral("cloud_queue")),
                         12});
  column->addWidget(listCard);
  column->addStretch(1);
  return page;
}

// Checks that the whole page can be drawn and saved, not how it looks; the pictures are for a
// person to compare.
TEST_F(CompactKitTest, GalleryRendersAtBothWindowSizes) {
  for (const QSize& size : {QSize(1366, 768), QSize(800, 600)}) {
    // A new frame for each size, so the second picture owes nothing to the first layout. The frame
    // owns the body and the page, and all go at the end of the round.
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* page = galleryPage();
    auto* body = new CompactTabBody({page});
    layout->addWidget(body);
    frame->resize(size);
    frame->show();
    settleLayouts();
    // The size is part of the name, as in compact_kit_1366x768.png, so the second picture does not
    // overwrite the first.
    const QString file = testing::screenshotPath(
        QStringLiteral("compact_kit_%1x%2.png").arg(size.width()).arg(size.height()));
    ASSERT_TRUE(frame->grab().save(file)) << file.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
  }
}

}  // namespace
}  // namespace velmorant
