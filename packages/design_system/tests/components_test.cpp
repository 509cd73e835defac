/*
 * Checks the design system's components as real widgets: where their parts stand, which pixels
 * they paint and which signals they send. Most layout tests put a widget into a Host or a window
 * of their own, show it at a chosen size and call settleLayouts before they read any geometry; a
 * resize in mid-test needs the same call again. Colour tests grab the widget into an image and
 * compare single pixels. Tables of cases sit on both sides of a breakpoint, such as 559 and 560,
 * so a limit moved by one pixel fails. Widgets made with new belong to the parent or layout they
 * are put in.
 */
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/components/app_header_bar.h"
#include "design_system/components/barcode_input.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/info_row.h"
#include "design_system/components/page_header.h"
#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/layout/scale_down_box.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include "support/table_cases.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::pixelAt;
using testing::sameColor;
using testing::settleLayouts;

// A shown top-level window holding one widget at a given width.
struct Host {
  // Declared before the layout because members are initialised in this order and the layout needs
  // the window. The window owns the layout and the content, so both go when the Host leaves its
  // scope.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QVBoxLayout* layout = new QVBoxLayout(window.get());

  // The stretch below takes the spare height, so the content keeps the height it asks for instead
  // of filling the window.
  explicit Host(QWidget* content) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->addStretch(1);
  }
  // May be called again on the same Host: the window is then already visible and only its size
  // changes.
  void showAt(int width, int height = 600) {
    window->resize(width, height);
    window->show();
    settleLayouts();
  }
};

// Sets up the application theme once, before the first test of the suite builds a widget.
class ComponentsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensureAppTheme(); }
};

TEST_F(ComponentsTest, BadgePaintsItsTonesFillTextAndFaintOutline) {
  for (StatusTone tone : kAllStatusTones) {
    SCOPED_TRACE(statusToneName(tone).toStdString());
    StatusBadge badge(QStringLiteral("WWWW"), tone);
    badge.resize(badge.sizeHint());
    const QImage image = badge.grab().toImage();
    const StatusPalette& palette = StatusPalette::of(tone);
    const int middle = image.width() / 2;
    // Row 3 lies inside the outline and above the letters, so only the fill shows there; row 0 is
    // the outline itself.
    EXPECT_TRUE(sameColor(pixelAt(image, middle, 3), argb(palette.background)));
    // The outline is the tone's border at 22 % over the fill.
    EXPECT_TRUE(sameColor(pixelAt(image, middle, 0),
                          blend(argb(palette.background), argb(palette.border), 0.22)));
    // The darkest pixel of the label is the tone's text colour.
    QColor darkest = argb(palette.background);
    // Searches for the darkest pixel because the exact place of a letter's stroke depends on the
    // font. The 12 columns at each end are left out, so the ends of the badge do not count.
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 12; x < image.width() - 12; ++x) {
        const QColor c = pixelAt(image, x, y);
        if (c.lightness() < darkest.lightness()) darkest = c;
      }
    }
    // Matched more loosely than the fill, since antialiased strokes may not reach the full text
    // colour.
    EXPECT_TRUE(sameColor(darkest, argb(palette.foreground), 12));
  }
  // The neutral outline is the scheme's grey, not its dark text colour.
  StatusBadge neutral(QStringLiteral("Archive"), StatusTone::neutral);
  neutral.resize(neutral.sizeHint());
  const QImage image = neutral.grab().toImage();
  const QColor outline = pixelAt(image, image.width() / 2, 0);
  // The two candidates are far enough apart to tell: over the fill's red of 234, the grey (181) at
  // 22 % gives about 222, the dark text colour (45) about 192.
  EXPECT_TRUE(sameColor(outline, blend(argb(0xFFEAEFE8), argb(0xFFB5C1B2), 0.22)));
  EXPECT_FALSE(sameColor(outline, blend(argb(0xFFEAEFE8), argb(0xFF2D3A31), 0.22), 4));
}

TEST_F(ComponentsTest, SqueezedBadgeKeepsItsIconAndCutsTheLabel) {
  StatusBadge badge(QStringLiteral("Cloud setup failed — retry when internet is available"),
                    StatusTone::danger, QStringLiteral("cloud_off"));
  // Far narrower than the sentence needs, at the height the badge asks for, so only the width is
  // short.
  badge.resize(150, badge.sizeHint().height());
  EXPECT_TRUE(badge.shownLabel().endsWith(QChar(0x2026)));
  EXPECT_EQ(badge.iconRect().size(), QSizeF(15, 15));
  EXPECT_TRUE(QRectF(badge.rect()).contains(badge.iconRect()));
  EXPECT_LE(badge.minimumSizeHint().width(), 150);
  // With room it shows the whole label.
  badge.resize(badge.sizeHint());
  EXPECT_EQ(badge.shownLabel(), badge.label());
}

TEST_F(ComponentsTest, InputBorderFollowsFocusAndError) {
  // Focus decides how thick the border is, and error decides its colour: with both, the red is
  // kept and the second row is covered by 70 %.
  struct Case {
    bool focused;
    bool error;
    QRgb outer;          // the outermost pixel row of the border
    QRgb secondOver;     // the colour covering the second row ...
    double secondCover;  // ... by this much (1.7 px covers 70 % of it)
  };
  forEachCase<Case>(
      {
          {false, false, 0xFFD7DED3, 0xFFD7DED3, 0.0},
          {true, false, 0xFF087A3B, 0xFF087A3B, 0.7},
          {false, true, 0xFFC74432, 0xFFC74432, 0.0},
          {true, true, 0xFFC74432, 0xFFC74432, 0.7},
      },
      [](const Case& c) {
        // The second field gives the focus somewhere else to be, so the unfocused cases do not
        // depend on what the window focuses first.
        auto* field = new AppTextField;
        auto* other = new AppTextField;
        Host host(field);
        host.layout->insertWidget(1, other);
        field->setError(c.error);
        host.showAt(300, 200);
        // Keyboard focus is given only inside the active window, so this must come before
        // setFocus.
        QApplication::setActiveWindow(host.window.get());
        (c.focused ? field : other)->setFocus(Qt::OtherFocusReason);
        settleLayouts();
        // Stops the case here when the focus did not arrive, since the pixel checks below would
        // then compare against the wrong row of the table.
        ASSERT_EQ(field->hasFocus(), c.focused);
        const QImage image = field->grab().toImage();
        const int middle = image.width() / 2;
        EXPECT_TRUE(sameColor(pixelAt(image, middle, 0), argb(c.outer)));
        // With a cover of 0.0 the blend is plain white, so this also proves that an unfocused
        // border is one pixel thick.
        EXPECT_TRUE(sameColor(pixelAt(image, middle, 1),
                              blend(argb(AppColors::white), argb(c.secondOver), c.secondCover), 3));
        EXPECT_TRUE(sameColor(pixelAt(image, middle, 3), argb(AppColors::white)));
      });
}

TEST_F(ComponentsTest, SectionCardPutsTrailingUnderTheTitleBelow560) {
  struct Case {
    // The width of the header box inside the card, not of the card or the window; the breakpoint
    // is measured there.
    int headerWidth;
    bool beside;
  };
  forEachCase<Case>({{559, false}, {560, true}, {900, true}}, [](const Case& c) {
    SectionCardOptions options;
    options.title = QStringLiteral("Today's buying");
    options.subtitle = QStringLiteral("Purchases since opening");
    options.trailing = new QWidget;
    options.trailing->setFixedSize(80, 30);
    auto* card = new SectionCard(new QWidget, options);
    Host host(card);
    // Only a first size, from which the space around the header can be measured. If the header
    // comes out 30 px too wide, the next resize narrows the window by those 30 px.
    host.showAt(c.headerWidth + 200);
    // Size the window so that the header gets exactly the width of the case.
    host.window->resize(host.window->width() + c.headerWidth - card->headerBox()->width(), 600);
    settleLayouts();
    ASSERT_EQ(card->headerBox()->width(), c.headerWidth);
    const QRect title = card->findChild<ElidedLabel*>("sectionCardTitle")->geometry();
    const QRect trailing = options.trailing->geometry();
    // Beside the title, the trailing widget shares its top and ends at the header's right edge;
    // stacked, it starts at the left below it. QRect::right() is the last pixel inside, hence the
    // width less one.
    if (c.beside) {
      EXPECT_EQ(card->headerBox()->objectName(), SectionCard::kHeaderRowKey);
      EXPECT_EQ(trailing.top(), title.top());
      EXPECT_EQ(trailing.right(), card->headerBox()->width() - 1);
    } else {
      EXPECT_EQ(card->headerBox()->objectName(), SectionCard::kHeaderStackedKey);
      // Only a lower bound: the subtitle also stands between the two, and its height depends on
      // the font.
      EXPECT_GE(trailing.top(), title.bottom() + 4 + 8);
      EXPECT_EQ(trailing.left(), 0);
    }
  });
}

TEST_F(ComponentsTest, SectionCardWithoutHeaderStartsWithItsChild) {
  auto* child = new QWidget;
  child->setFixedHeight(40);
  SectionCardOptions options;
  options.padding = 12;
  auto* card = new SectionCard(child, options);
  Host host(card);
  host.showAt(500);
  EXPECT_EQ(card->header(), nullptr);
  EXPECT_TRUE(card->findChildren<Divider*>().isEmpty());
  // The child starts below the shadow's margin, the 1 px border and the padding of 12 set above.
  EXPECT_EQ(child->y(), SectionCard::shadowMargins().top() + 1 + 12);

  // With a header: title, 12, divider, 12, child; dense: title, 8, child.
  for (bool dense : {false, true}) {
    auto* body = new QWidget;
    body->setFixedHeight(40);
    SectionCardOptions titled;
    titled.title = QStringLiteral("Totals");
    titled.denseHeader = dense;
    auto* withHeader = new SectionCard(body, titled);
    Host other(withHeader);
    other.showAt(500);
    const QWidget* header = withHeader->header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(withHeader->findChildren<Divider*>().size(), dense ? 0 : 1);
    // 25 is 12 above the divider, 1 for the divider and 12 below it. The header's end is y plus
    // height, because QRect::bottom() would be one less.
    EXPECT_EQ(body->y() - (header->y() + header->height()), dense ? 8 : 25);
  }
}

TEST_F(ComponentsTest, SectionCardFillAndBorderFollowTheHighlight) {
  struct Case {
    bool highlighted;
    QRgb fill;
    QRgb border;
  };
  forEachCase<Case>({{false, 0xFFFFFFFF, 0xFFD7DED3}, {true, 0xFFEFF8F2, 0xFFCBEFDC}},
                    [](const Case& c) {
                      SectionCardOptions options;
                      options.highlighted = c.highlighted;
                      auto* child = new QWidget;
                      child->setFixedHeight(40);
                      SectionCard card(child, options);
                      card.resize(300, card.sizeHint().height());
                      const QImage image = card.grab().toImage();
                      // The card's widget is larger than the box it draws, as it keeps room for
                      // the shadow. The first row after that margin is the border, and three rows
                      // further down is the fill.
                      const int top = SectionCard::shadowMargins().top();
                      EXPECT_TRUE(sameColor(pixelAt(image, 150, top), argb(c.border)));
                      EXPECT_TRUE(sameColor(pixelAt(image, 150, top + 3), argb(c.fill)));
                    });
}

TEST_F(ComponentsTest, SectionCardCanGiveItsChildTheHeightLeft) {
  auto* child = new QWidget;
  SectionCardOptions options;
  options.title = QStringLiteral("History");
  options.expandChild = true;
  auto* card = new SectionCard(child, options);
  // Not a Host, whose stretch would take the height that this card is meant to hand to its child.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
  window.resize(600, 500);
  window.show();
  settleLayouts();
  EXPECT_EQ(card->height(), 500);
  // Counted up from the window's foot: the shadow's margin, the 1 px border, then the padding.
  const int bottomInside = 500 - SectionCard::shadowMargins().bottom() - 1 - options.padding;
  EXPECT_EQ(child->geometry().bottom() + 1, bottomInside);
}

// Narrower than its layout's wish, the card's wrapped content needs more
// height: the card takes it instead of squeezing the rows inside.
TEST_F(ComponentsTest, SectionCardIsNeverSqueezedBelowItsWrappedContent) {
  // Six buttons of 100 with gaps of 8 need 6 * 100 + 5 * 8 = 640 px to stand in one row, so the
  // widths of 400 and 260 force them to wrap.
  auto* rows = new QWidget;
  auto* flow = new FlowLayout(8, 8, rows);
  QList<QWidget*> buttons;
  for (int i = 0; i < 6; ++i) {
    auto* button = new QWidget;
    button->setFixedSize(100, 40);
    flow->addWidget(button);
    buttons << button;
  }
  auto* column = new QWidget;
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->addWidget(new QLabel(QStringLiteral("Shift workspace")));
  columnLayout->addWidget(rows);
  SectionCardOptions options;
  options.title = QStringLiteral("Drawer");
  options.padding = 12;
  auto* card = new SectionCard(column, options);
  Host host(card);
  // Goes from wide to narrow on one card, so a height kept from the wider layout would be too
  // small at the next step and fail.
  for (const int width : {900, 400, 260}) {
    SCOPED_TRACE(width);
    host.showAt(width);
    settleLayouts();
    EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
    EXPECT_EQ(rows->height(), flow->heightForWidth(rows->width()));
    // The last button stands inside the rows, not over what follows.
    EXPECT_LE(buttons.last()->geometry().bottom(), rows->height() - 1);
  }
}

TEST_F(ComponentsTest, EmptyStateBoxIsAtMost360WideAndCentred) {
  auto* view = new EmptyStateView(QStringLiteral("inbox"), QStringLiteral("No purchases yet"),
                                  QStringLiteral("Purchases you record today will show here."));
  Host host(view);
  host.showAt(1000);
  const QRect box = view->box()->geometry();
  EXPECT_EQ(box.width(), 360);
  // QRect::center() rounds down: a box from 320 to 679 has its centre at 499, so one pixel of
  // difference is allowed.
  EXPECT_NEAR(box.center().x(), 500, 1);
  host.window->resize(300, 600);
  settleLayouts();
  // 300 is too narrow for the full 360, so the box takes what is left between margins of 26: 248
  // px.
  EXPECT_EQ(view->box()->width(), 300 - 2 * 26);
  // The message wraps inside the box instead of being cut.
  const auto* message = view->findChild<ElidedLabel*>("emptyStateMessage");
  EXPECT_FALSE(message->isElided());
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

TEST_F(ComponentsTest, AnElidedLabelTakesTheWidthItHasAndTipsItsWholeTextOnlyWhenCut) {
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(0, 0, 0, 0);
  const QString text = QStringLiteral("Net cash/capital/expense total");
  auto* label = new ElidedLabel(text, AppTypography::style(TypeRole::bodySmall), &host);
  row->addWidget(label);
  row->addStretch(1);
  host.resize(600, 40);
  host.show();
  settleLayouts();
  // With room it gets its whole width: shown whole, no tip.
  EXPECT_FALSE(label->isElided());
  EXPECT_EQ(label->shownLines(), QStringList{text});
  // Sends the label the event Qt sends when the pointer rests on a widget, so no real pointer or
  // delay is needed. Gives an empty string when no tip is showing.
  const auto tipFor = [label] {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(label, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipFor(), QString());
  // Really short of room: cut with an ellipsis, the whole text as its tip.
  host.resize(60, 40);
  settleLayouts();
  // Must hold before the tip is checked, since only a cut label offers its whole text.
  ASSERT_TRUE(label->isElided());
  EXPECT_TRUE(label->shownLines().constFirst().endsWith(QChar(0x2026)));
  EXPECT_EQ(tipFor(), text);
  // A tip of its own is kept.
  label->setToolTip(QStringLiteral("Own tip"));
  EXPECT_EQ(tipFor(), QStringLiteral("Own tip"));
  QToolTip::hideText();
}

// However long its text, a label lays out the lines it shows and one more
// (to know the text goes on) at each width; one that shows every line lays
// out every line.
TEST_F(ComponentsTest, AnElidedLabelLaysOutOnlyTheLinesItShows) {
  // 100,000 characters, so a label that laid out the whole text at every width would run far
  // beyond the counts allowed below.
  const QString huge = QStringLiteral("Gold ").repeated(20'000);
  struct Case {
    int maxLines;
    int shown;
  };
  // A label of one line may lay out just that one; a limit of three allows four, the fourth
  // telling that the text goes on.
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
    SCOPED_TRACE(c.maxLines);
    ElidedLabel label(huge, AppTypography::style(TypeRole::bodySmall));
    label.setMaxLines(c.maxLines);
    label.resize(300, 200);
    EXPECT_EQ(label.shownLines().size(), c.shown);
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.shownLines().constLast().endsWith(QChar(0x2026)));
    EXPECT_LE(label.linesLaidOut(), c.maxLines == 1 ? 1 : c.maxLines + 1);
    // The count keeps growing over the label's life, so the cost of the next two calls is the
    // difference from here. Each may lay out the text once more: at most 2 * 4 = 8 lines for a
    // limit of three.
    const qint64 before = label.linesLaidOut();
    label.heightForWidth(420);
    label.sizeHint();
    EXPECT_LE(label.linesLaidOut() - before, 2 * (c.maxLines == 1 ? 1 : c.maxLines + 1));
  }
  // Twelve short lines set apart by line breaks, so their number does not depend on the font.
  // Without a limit each is laid out exactly once.
  ElidedLabel all(QStringList(12, QStringLiteral("Gold")).join(QLatin1Char('\n')),
                  AppTypography::style(TypeRole::bodySmall));
  all.setMaxLines(0);
  all.resize(300, 400);
  EXPECT_EQ(all.shownLines().size(), 12);
  EXPECT_FALSE(all.isElided());
  EXPECT_EQ(all.linesLaidOut(), 12);
}

TEST_F(ComponentsTest, InfoRowStacksBelow360) {
  struct Case {
    int width;
    const char* key;
    bool stacked;
    // The value is long enough to be cut in both forms, so this is the form's line limit: three
    // lines when stacked, two beside the label.
    int valueLines;
    Qt::Alignment alignment;
  };
  forEachCase<Case>(
      {
          {359, InfoRow::kStackedKey, true, 3, Qt::AlignLeft},
          {360, InfoRow::kSideBySideKey, false, 2, Qt::AlignRight},
      },
      [](const Case& c) {
        const QString longValue = QStringLiteral(
            "Thank you for trading with us. Bring your receipt when you come back for a "
            "payment or a debit. Open daily from eight in the morning until late in the evening, "
            "closed on public holidays, with the gold desk open from nine until five.");
        auto* row = new InfoRow(QStringLiteral("Receipt footer"), longValue);
        // The holder's fixed width gives the row exactly 359 or 360 px; the window is made 100 px
        // wider so that it does not squeeze it.
        auto* holder = new QWidget;
        holder->setFixedWidth(c.width);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(row);
        Host host(holder);
        host.showAt(c.width + 100);
        ASSERT_EQ(row->width(), c.width);
        EXPECT_EQ(row->objectName(), c.key);
        const QRect label = row->labelText()->geometry();
        const QRect value = row->valueText()->geometry();
        // Stacked, the value starts 4 px under the label at the left edge. Side by side, the two
        // columns are equally wide and the value starts no further left than the middle, 180 in a
        // row of 360.
        if (c.stacked) {
          EXPECT_EQ(value.top(), label.bottom() + 1 + 4);
          EXPECT_EQ(value.left(), 0);
        } else {
          EXPECT_EQ(value.top(), label.top());
          EXPECT_GE(value.left(), c.width / 2);
          EXPECT_EQ(label.width(), value.width());
        }
        EXPECT_EQ(row->valueText()->alignment(), c.alignment);
        EXPECT_EQ(row->valueText()->shownLines().size(), c.valueLines);
        EXPECT_TRUE(row->valueText()->shownLines().last().endsWith(QChar(0x2026)));
        // 12 px below every row.
        EXPECT_EQ(row->height() - 12, std::max(label.bottom(), value.bottom()) + 1);
      });
}

TEST_F(ComponentsTest, PageHeaderDropsABlankSubtitleButKeepsAnEmptyEyebrowLine) {
  PageHeaderOptions options;
  options.title = QStringLiteral("Staff");
  // Spaces only, so a check for an empty string alone would not drop it.
  options.subtitle = QStringLiteral("   ");
  auto* header = new PageHeader(options);
  Host host(header);
  host.showAt(800);
  EXPECT_EQ(header->subtitleLabel(), nullptr);
  EXPECT_EQ(header->findChild<ElidedLabel*>("pageHeaderSubtitle"), nullptr);
  const QRect eyebrow = header->eyebrowLabel()->geometry();
  // No eyebrow was set, yet its line keeps its height, and the title starts 4 px below it as it
  // would with one.
  EXPECT_GT(eyebrow.height(), 0);
  EXPECT_EQ(header->titleLabel()->y(), eyebrow.bottom() + 1 + 4);

  PageHeaderOptions full;
  full.eyebrow = QStringLiteral("Gold trade");
  full.title = QStringLiteral("Buy gold");
  full.subtitle = QStringLiteral("Weights and rates");
  PageHeader shown(full);
  // The eyebrow is given in mixed case and held by its label in capitals.
  EXPECT_EQ(shown.eyebrowLabel()->text(), QStringLiteral("GOLD TRADE"));
  ASSERT_NE(shown.subtitleLabel(), nullptr);
  EXPECT_EQ(shown.subtitleLabel()->maximumWidth(), 760);
}

TEST_F(ComponentsTest, CompactDialogBodyFollowsTheWindowWithinItsLimits) {
  struct Case {
    QSize window;
    // In order: greatest width, least height, greatest height, and the height kept free of the
    // window. The width leaves 96 px of the window free and does not go below 320. For the 600 by
    // 600 window that gives 600 - 96 = 504 and 600 - 180 = 420, both within the limits.
    CompactDialogLimits limits;
    QSize bounds;
  };
  forEachCase<Case>(
      {
          {{400, 700}, {480, 160, 420, 220}, {320, 420}},   // 304 would be below the minimum
          {{1366, 768}, {480, 160, 420, 220}, {480, 420}},  // capped at the maximums
          {{600, 600}, {560, 120, 500, 180}, {504, 420}},   // window less the reserves
          {{300, 250}, {380, 260, 260, 220}, {320, 260}},   // below both minimums
          {{800, 600}, {300, 300, 200, 220}, {320, 300}},   // crossed limits put right
      },
      [](const Case& c) {
        // Where a maximum is below its minimum, the minimum wins: in the last case a width of 300
        // becomes 320 and a height of 200 becomes 300.
        EXPECT_EQ(AppCompactDialogContent::boundsFor(c.window, c.limits), c.bounds);
      });
}

TEST_F(ComponentsTest, CompactDialogBodyIs320WideInA400Window) {
  QWidget window;
  window.resize(400, 600);
  window.show();
  // The window is the dialog's parent, and the body takes its limits from that window; the dialog
  // itself is never resized here.
  QDialog dialog(&window);
  auto* tall = new QWidget;
  // Taller than any height the limits allow, so the body has to scroll in both parts of the test.
  tall->setMinimumHeight(900);
  auto* content = new AppCompactDialogContent(tall, {480, 160, 420, 220});
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(content);
  dialog.show();
  settleLayouts();
  EXPECT_EQ(content->width(), 320);
  // The greatest height is the window less the reserve, kept at the minimum.
  EXPECT_EQ(content->height(), 380);
  EXPECT_GT(content->scrollArea()->verticalScrollBar()->maximum(), 0);

  // A window shrinking below the minimums: the body keeps them and scrolls.
  window.resize(200, 300);
  settleLayouts();
  EXPECT_EQ(content->width(), 320);
  // 300 - 220 leaves 80, so the least height of 160 applies.
  EXPECT_EQ(content->height(), 160);
  EXPECT_GT(content->scrollArea()->verticalScrollBar()->maximum(), 0);
}

// A wrapping child that needs more lines at a narrower width: 100 high at
// the body's 320, 300 below it.
class WrapsBelow320 : public QWidget {
 public:
  WrapsBelow320() {
    // The flag in the policy and the override below both say that the height depends on the width,
    // whichever of them is asked.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The step at exactly 320 is the point of this class: a scroll bar that takes even one pixel of
  // the body's width makes the child three times as high, so the bar can keep itself needed.
  int heightForWidth(int width) const override { return width >= 320 ? 100 : 300; }
  QSize sizeHint() const override { return {320, 100}; }
};

TEST_F(ComponentsTest, CompactDialogBodyThatFitsAgainDropsItsScrollBar) {
  QWidget window;
  // 250 - 220 leaves 30, so the body gets its least height of 64, too low even for the child's
  // 100.
  window.resize(400, 250);
  window.show();
  QDialog dialog(&window);
  auto* child = new WrapsBelow320;
  auto* content = new AppCompactDialogContent(child, {480, 64, 420, 220});
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(content);
  dialog.show();
  settleLayouts();
  // Too low a window: the body scrolls, its child narrowed by the bar.
  EXPECT_EQ(content->height(), 64);
  EXPECT_GT(content->scrollArea()->verticalScrollBar()->maximum(), 0);

  // Room enough: the whole child shows at the body's whole width.
  window.resize(400, 600);
  settleLayouts();
  // The limit is now 600 - 220 = 380, so a height measured while the bar still narrowed the child,
  // 300, would fit as well. Exactly 100 shows that the child was measured at the full width.
  EXPECT_EQ(content->height(), 100);
  EXPECT_EQ(child->width(), 320);
  EXPECT_EQ(child->height(), 100);
  EXPECT_EQ(content->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(ComponentsTest, SearchInputShowsClearButtonWhileItHoldsText) {
  SearchInput input(QStringLiteral("Product, SKU or barcode"));
  // The test plays the owner here: the button only sends clearRequested, and this connection does
  // the clearing.
  QObject::connect(&input, &SearchInput::clearRequested, &input, &QLineEdit::clear);
  QSignalSpy edits(&input, &SearchInput::edited);
  QSignalSpy clears(&input, &SearchInput::clearRequested);
  input.show();
  EXPECT_FALSE(input.clearButton()->isVisible());
  EXPECT_EQ(input.clearButton()->toolTip(), QStringLiteral("Clear search"));
  EXPECT_EQ(input.placeholderText(), QStringLiteral("Product, SKU or barcode"));

  QTest::keyClicks(&input, QStringLiteral("r"));
  EXPECT_TRUE(input.clearButton()->isVisible());
  // An assertion, because the next line reads the first entry, which must exist.
  ASSERT_EQ(edits.size(), 1);
  EXPECT_EQ(edits.at(0).at(0).toString(), QStringLiteral("r"));

  QTest::mouseClick(input.clearButton(), Qt::LeftButton);
  EXPECT_EQ(clears.size(), 1);
  EXPECT_TRUE(input.text().isEmpty());
  EXPECT_FALSE(input.clearButton()->isVisible());
  // The owner's clearing is not an edit.
  EXPECT_EQ(edits.size(), 1);
}

// The counterpart of the test above, with nothing connected to clearRequested: the click is
// reported, but text and button stay until the owner sets an empty text.
TEST_F(ComponentsTest, SearchInputLeavesClearingToItsOwner) {
  SearchInput input(QStringLiteral("Product, SKU or barcode"));
  QSignalSpy clears(&input, &SearchInput::clearRequested);
  input.show();
  QTest::keyClicks(&input, QStringLiteral("ring"));
  QTest::mouseClick(input.clearButton(), Qt::LeftButton);
  EXPECT_EQ(clears.size(), 1);
  EXPECT_EQ(input.text(), QStringLiteral("ring"));
  EXPECT_TRUE(input.clearButton()->isVisible());
  input.setText(QString());
  EXPECT_FALSE(input.clearButton()->isVisible());
}

TEST_F(ComponentsTest, BarcodeInputSubmitsOnEnterOnlyWhileEnabled) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Stands first in the layout, so the focus found below on the scan field was taken by that field
  // and not just given to the first one.
  auto* other = new AppTextField;
  auto* scan = new BarcodeInput;
  layout->addWidget(other);
  layout->addWidget(scan);
  QSignalSpy submitted(scan, &BarcodeInput::submitted);
  window.show();
  QApplication::setActiveWindow(&window);
  settleLayouts();
  EXPECT_TRUE(scan->hasFocus());  // focus on first show
  EXPECT_EQ(scan->label(), QStringLiteral("Scan barcode"));
  EXPECT_EQ(scan->placeholderText(), QStringLiteral("Scan barcode or enter SKU"));

  QTest::keyClicks(scan, QStringLiteral("6001234"));
  QTest::keyClick(scan, Qt::Key_Return);
  ASSERT_EQ(submitted.size(), 1);
  EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("6001234"));

  // Emptied first, so that any digit accepted while disabled would show up in the text.
  scan->clear();
  scan->setEnabled(false);
  QTest::keyClicks(scan, QStringLiteral("999"));
  QTest::keyClick(scan, Qt::Key_Return);
  // Return is the main key and Enter the one on the number pad; neither may submit while the field
  // is disabled.
  QTest::keyClick(scan, Qt::Key_Enter);
  EXPECT_TRUE(scan->text().isEmpty());
  EXPECT_EQ(submitted.size(), 1);
}

TEST_F(ComponentsTest, TextFieldLabelFloatsWhenFocusedOrFilled) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new AppTextField;
  auto* other = new AppTextField;
  field->setLabel(QStringLiteral("Rate"));
  field->setHint(QStringLiteral("GHS per gram"));
  layout->addWidget(field);
  layout->addWidget(other);
  window.show();
  QApplication::setActiveWindow(&window);
  // Moves the focus away from the empty field, the one state in which its label rests inside and
  // serves as the placeholder.
  other->setFocus();
  settleLayouts();
  EXPECT_FALSE(field->isLabelFloating());
  EXPECT_EQ(field->placeholderText(), QStringLiteral("Rate"));
  field->setFocus();
  EXPECT_TRUE(field->isLabelFloating());
  // With the label out of the way, the hint takes over as the placeholder.
  EXPECT_EQ(field->placeholderText(), QStringLiteral("GHS per gram"));
  other->setFocus();
  // Filled but without focus: the text alone keeps the label floating.
  field->setText(QStringLiteral("812"));
  EXPECT_TRUE(field->isLabelFloating());
  EXPECT_FALSE(field->labelGap().isEmpty());
}

// A status bar stand-in that notes the scale it is painted at.
class ScaleProbe : public QWidget {
 public:
  ScaleProbe() { setFixedSize(400, 32); }
  // One entry for each paint, so a check can cover all paints since the list was last cleared.
  QList<double> paintedScales;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The horizontal scale of the painter as it reaches the device, which includes any scaling set
    // up outside this widget.
    paintedScales << painter.deviceTransform().m11();
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Synced"));
  }
};

TEST_F(ComponentsTest, HeaderBarGivesTheHeaderAllTheBadgesLeaveAndScalesThemDownShortOfHalf) {
  auto* status = new ScaleProbe;
  auto* header = new QWidget;
  auto* bar = new AppHeaderBar(header, status);
  Host host(bar);
  host.showAt(1224);  // 24 on each side and 16 between: 1160 to share
  EXPECT_EQ(bar->height(), 58);
  const QImage image = bar->grab().toImage();
  // Column 10 lies left of the header, which starts at 24, so only the bar's own ground shows. Row
  // 57 is the last of 58 and holds the line at the foot.
  EXPECT_TRUE(sameColor(pixelAt(image, 10, 20), argb(AppColors::white)));
  EXPECT_TRUE(sameColor(pixelAt(image, 10, 57), argb(AppColors::faintLine)));
  // The badges keep the 400 they ask for at the right end; the header has
  // all the rest, whatever it asks for.
  EXPECT_EQ(bar->statusBox()->width(), 400);
  EXPECT_EQ(bar->statusBox()->geometry().right(), 1224 - 24 - 1);
  EXPECT_DOUBLE_EQ(bar->statusBox()->scale(), 1.0);
  EXPECT_EQ(header->x(), 24);
  EXPECT_EQ(header->width(), 760);
  EXPECT_EQ(AppHeaderBar::headerWidthFor(1224, 400), 760);

  // Short of room the two halves: 192 each, the badges at 0.48.
  host.window->resize(448, 600);
  settleLayouts();
  EXPECT_EQ(bar->statusBox()->width(), 192);
  EXPECT_EQ(header->width(), 192);
  EXPECT_DOUBLE_EQ(bar->statusBox()->scale(), 0.48);
  // Drawn sharp: painted through a painter at the box's scale, not grabbed
  // at full size and shrunk.
  status->paintedScales.clear();
  (void)bar->grab();
  ASSERT_FALSE(status->paintedScales.isEmpty());
  for (double scale : status->paintedScales) EXPECT_DOUBLE_EQ(scale, 0.48);

  // Badges asking for more move the line between the two at once.
  status->setFixedSize(200, 32);
  host.window->resize(1224, 600);
  settleLayouts();
  EXPECT_EQ(header->width(), 960);
  status->setFixedSize(300, 32);
  settleLayouts();
  EXPECT_EQ(header->width(), 860);
  EXPECT_EQ(bar->statusBox()->width(), 300);

  // A header that shows its full form from 850 and then asks for 905
  // takes it from the badges while they keep 80 % of their size (240 of
  // 300); short of its 850 it has what the badges leave.
  int asked = 905;
  bar->setHeaderFullForm(850, [&asked] { return asked; });
  settleLayouts();
  // 1160 - 905 leaves the badges 255 of their 300, a scale of 0.85 and above the 0.8 they must
  // keep.
  EXPECT_EQ(header->width(), 905);
  EXPECT_EQ(bar->statusBox()->width(), 255);
  EXPECT_DOUBLE_EQ(bar->statusBox()->scale(), 255.0 / 300);
  asked = 1000;  // no more than the badges can give
  bar->setHeaderFullForm(850, [&asked] { return asked; });
  settleLayouts();
  // The badges give way down to 240, so the header gets 1160 - 240 = 920 of the 1000 it asks for.
  EXPECT_EQ(header->width(), 920);
  EXPECT_DOUBLE_EQ(bar->statusBox()->scale(), 0.8);
  bar->setHeaderFullForm(0, {});
  // The same rules checked as plain arithmetic, without widgets. The full form's two numbers are
  // the width it starts from and the width it then asks for. With 850 and 905 the header gets its
  // 905; from 921 the badges would fall below 240, so it stays at 860.
  struct Case {
    int bar;
    int status;
    HeaderFullForm full;
    int header;
  };
  forEachCase<Case>({{1224, 300, {}, 860},
                     {1224, 300, {620, 700}, 860},  // room enough
                     {1224, 300, {850, 905}, 905},
                     {1224, 300, {850, 2000}, 920},  // the badges keep exactly 240
                     {1224, 300, {921, 950}, 860},   // they would keep 239
                     {1224, 1000, {620, 700}, 580},  // half each
                     {448, 400, {620, 700}, 192}},
                    [](const Case& c) {
                      EXPECT_EQ(AppHeaderBar::headerWidthFor(c.bar, c.status, c.full), c.header);
                    });
}

TEST_F(ComponentsTest, DialogFrameDropsABlankSubtitle) {
  AppDialogFrame blank(QStringLiteral("New customer"), QStringLiteral("  "),
                       QStringLiteral("person"), new QWidget);
  // The frame is never shown: its labels can be looked up as soon as it is constructed.
  EXPECT_EQ(blank.findChild<ElidedLabel*>("dialogFrameSubtitle"), nullptr);
  AppDialogFrame shown(QStringLiteral("New customer"), QStringLiteral("Name and code"),
                       QStringLiteral("person"), new QWidget);
  EXPECT_NE(shown.findChild<ElidedLabel*>("dialogFrameSubtitle"), nullptr);
  const QMargins room = AppDialogFrame::shadowMargins();
  // The limit of 560 is for the visible frame; the widget may be wider by the shadow's room on
  // both sides.
  EXPECT_EQ(shown.maximumWidth(), 560 + room.left() + room.right());
}

}  // namespace
}  // namespace velmorant
