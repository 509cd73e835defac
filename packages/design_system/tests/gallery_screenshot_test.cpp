/*
 * Renders sample pages of the design system's widgets and saves them as PNG files for a person to
 * look at. The test pairs each window size with each page builder, and saveGalleryPage hosts the
 * built page in a scrolling window, settles it and grabs it. The assertions cover only that the
 * files were written and that the window image is not empty; how the widgets look is left to the
 * viewer. Small helpers return widgets without a parent, and the layout or component they are
 * handed to takes them over. A page asks for the keyboard by giving one widget an agreed object
 * name, which saveGalleryPage searches for.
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
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"

#include "support/screenshot_dir.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFrame>

#include <functional>
#include <memory>

namespace velmorant {
namespace {

// Shows the focus ring without holding the focus, so a page can show a
// focused field and a focused field in error side by side.
class FocusLookField : public AppTextField {
 protected:
  void initStyleOption(QStyleOptionFrame* option) const override {
    AppTextField::initStyleOption(option);
    // Added after the base call, because that call fills in the option and could overwrite a flag
    // set earlier. The other state flags stay as they were.
    option->state |= QStyle::State_HasFocus;
  }
};

QLabel* caption(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(AppTypography::font(TypeRole::labelSmall));
  label->setStyleSheet(QStringLiteral("color: #667067;"));
  return label;
}

AppTextField* field(const QString& label, const QString& text, bool error = false) {
  auto* f = new AppTextField;
  f->setLabel(label);
  f->setHint(QStringLiteral("Type here"));
  f->setText(text);
  f->setError(error);
  return f;
}

// Shows three groups in one flow: badges with an icon, one badge per tone without an icon, and one
// with less width than its text wants.
QWidget* badges() {
  auto* host = new QWidget;
  auto* flow = new FlowLayout(8, 8, host);
  const QStringList icons = {"info", "info", "check_circle", "warning", "error"};
  const QStringList names = {"Archive", "Saving", "Synced", "3 saved change(s)", "Fix sync"};
  // The index walks icons, names and kAllStatusTones in step, so i = 2 gives "Synced" with
  // check_circle and the third tone. The bound must not exceed the shortest of the three.
  for (int i = 0; i < 5; ++i) {
    flow->addWidget(new StatusBadge(names[i], kAllStatusTones[i], icons[i]));
  }
  // Follows the tone list itself, so a tone added there appears here without an edit.
  for (StatusTone tone : kAllStatusTones)
    flow->addWidget(new StatusBadge(statusToneName(tone), tone));
  auto* squeezed =
      new StatusBadge(QStringLiteral("Cloud setup failed — retry when internet is available"),
                      StatusTone::danger, QStringLiteral("cloud_off"));
  squeezed->setMaximumWidth(170);
  flow->addWidget(squeezed);
  return host;
}

// Covers the filled, outlined, tonal and text variants plus a disabled filled one. The icon name
// is optional and is left out for "View all" and "Busy".
QWidget* buttons() {
  auto* host = new QWidget;
  auto* flow = new FlowLayout(8, 8, host);
  flow->addWidget(makeButton(ButtonVariant::filled, "Save sale", "save"));
  flow->addWidget(makeButton(ButtonVariant::outlined, "Check sale amount", "calculate"));
  flow->addWidget(makeButton(ButtonVariant::tonal, "Lock app", "lock"));
  flow->addWidget(makeButton(ButtonVariant::text, "View all"));
  auto* disabled = makeButton(ButtonVariant::filled, "Busy");
  disabled->setEnabled(false);
  flow->addWidget(disabled);
  return host;
}

// Hands back two things: the grid as the result, and through focusTarget the one field in it that
// is to receive the real focus. The pointer is written without a check, so it must not be null.
QWidget* inputs(AppTextField** focusTarget) {
  auto* host = new QWidget;
  auto* grid = new QGridLayout(host);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* focused = field("Focused", "");
  *focusTarget = focused;
  // Made by hand because field() builds a plain AppTextField. Only one widget can hold the focus,
  // and that is the "Focused" cell, so this one paints the look instead.
  auto* focusedError = new FocusLookField;
  focusedError->setLabel(QStringLiteral("Focused, in error"));
  focusedError->setText(QStringLiteral("12.5.4"));
  focusedError->setError(true);
  auto* disabled = field("Disabled", "Locked value");
  disabled->setEnabled(false);
  auto* search = new SearchInput(QStringLiteral("Product, SKU or barcode"));
  search->setText(QStringLiteral("ring"));
  auto* scan = new BarcodeInput;
  const QList<QPair<QString, QWidget*>> cells = {
      {"Label, empty", field("Customer name", "")},
      {"Label and text", field("Gross weight (g)", "12.40")},
      {"Focused", focused},
      {"Error", field("Rate", "abc", true)},
      {"Focused error", focusedError},
      {"Disabled", disabled},
      {"Search with text", search},
      {"Scan field", scan},
  };
  for (int i = 0; i < cells.size(); ++i) {
    // Each cell takes two grid rows, the caption above its widget, with four cells across. For i =
    // 5, "Disabled", the caption lands at row 2, column 1 and the field at row 3, column 1.
    const int row = (i / 4) * 2;
    const int column = i % 4;
    grid->addWidget(caption(cells[i].first), row, column);
    grid->addWidget(cells[i].second, row + 1, column);
  }
  // Equal stretch shares the spare width evenly, so one cell with a long text does not claim it
  // all.
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  return host;
}

// Builds a new set of badges on every call. framePage needs it for two header bars, and a widget
// can sit under only one parent; the same holds for headerLeft.
QWidget* headerStatus() {
  auto* status = new QWidget;
  auto* row = new QHBoxLayout(status);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new StatusBadge("Synced", StatusTone::success, "cloud_done"));
  row->addWidget(new StatusBadge("Ready", StatusTone::success, "wifi_tethering"));
  row->addWidget(new StatusBadge("Archive", StatusTone::neutral, "receipt"));
  return status;
}

QWidget* headerLeft() {
  auto* left = new QWidget;
  auto* row = new QHBoxLayout(left);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* name = new ElidedLabel("Velmorant", AppTypography::style(TypeRole::titleMedium));
  row->addWidget(name);
  row->addWidget(new StatusBadge("Pilot", StatusTone::warning, "verified"));
  return left;
}

using PageBuilder = std::function<QWidget*(QWidget* window)>;

// Builds one page in a fresh window and saves what the window shows, plus the whole page when it
// is taller than the viewport. The builder receives the window before the page is placed in it, so
// it can read the window's size or attach something to the window itself.
void saveGalleryPage(const QString& name, const QSize& size, const PageBuilder& build) {
  // Owns the whole widget tree, so a page and its widgets are gone before the next one is built.
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("galleryWindow"));
  window->setAutoFillBackground(true);
  // Sized before the builder runs, because framePage passes window->size() on to its dialog
  // content.
  window->resize(size);
  auto* outer = new QVBoxLayout(window.get());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  QWidget* page = build(window.get());
  page->setAutoFillBackground(false);
  scroll->setWidget(page);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  window->show();
  // Focus takes effect only in the active window, so showing and activating come before the search
  // for the focus target.
  QApplication::setActiveWindow(window.get());
  // A page without a widget of this name, such as the cards page, is grabbed without setting the
  // focus.
  if (auto* target = window->findChild<QWidget*>(QStringLiteral("galleryFocusTarget"))) {
    target->setFocus(Qt::OtherFocusReason);
  }
  // Handling one batch of events can post more, such as layout requests that follow a resize, so
  // several rounds run before the grab.
  for (int round = 0; round < 8; ++round) QApplication::processEvents();
  // The name and size keep the images apart: the cards page at 800 by 600 becomes
  // design_system_cards_800x600.png.
  const QString file = testing::screenshotPath(
      QStringLiteral("design_system_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
  // A failure here leaves this function only, skipping the full-page image; the test still goes on
  // to the next page.
  ASSERT_TRUE(window->grab().save(file)) << file.toStdString();
  EXPECT_TRUE(QFileInfo(file).size() > 0);
  // What lies below the fold, for the reviewer.
  if (page->height() > scroll->viewport()->height()) {
    // Grabbing the page rather than the window takes in its full height, including what is
    // scrolled out of sight. The _full suffix keeps it from replacing the window image.
    const QString full = testing::screenshotPath(QStringLiteral("design_system_%1_%2x%3_full.png")
                                                     .arg(name)
                                                     .arg(size.width())
                                                     .arg(size.height()));
    ASSERT_TRUE(page->grab().save(full)) << full.toStdString();
  }
}

// Stacks the children from top to bottom in the order given and makes the new page their parent.
QWidget* column(std::initializer_list<QWidget*> children) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  for (QWidget* child : children) layout->addWidget(child);
  // Takes up the spare height when the page is shorter than the viewport, so the children stay
  // packed at the top instead of being spread out.
  layout->addStretch(1);
  return page;
}

QWidget* foundationPage(QWidget*) {
  AppTextField* focus = nullptr;
  // Built ahead of the column because focus is filled in by this call and is used on the next
  // line.
  QWidget* inputGrid = inputs(&focus);
  // Must match the name saveGalleryPage looks for; otherwise the "Focused" field is drawn without
  // the focus.
  focus->setObjectName(QStringLiteral("galleryFocusTarget"));
  PageHeaderOptions full;
  full.eyebrow = QStringLiteral("Gold trade");
  full.title = QStringLiteral("Buy gold from customers");
  full.subtitle = QStringLiteral(
      "Record weight, water reading and rate; the amount and the customer's balance follow.");
  full.icon = QStringLiteral("scale");
  full.trailing =
      makeButton(ButtonVariant::filled, QStringLiteral("New purchase"), QStringLiteral("add"));
  PageHeaderOptions bare;
  bare.title = QStringLiteral("Header with an empty eyebrow and a blank subtitle");
  // Three spaces rather than an empty string, to show how the header treats a subtitle that has
  // characters but nothing to see. The eyebrow is simply left unset.
  bare.subtitle = QStringLiteral("   ");
  return column({caption("PageHeader"), new PageHeader(full), new PageHeader(bare),
                 caption("StatusBadge, each tone, with and without icon, squeezed"), badges(),
                 caption("Buttons"), buttons(), caption("Text inputs"), inputGrid});
}

QWidget* cardsPage(QWidget*) {
  SectionCardOptions withTrailing;
  withTrailing.title = QStringLiteral("Today's buying");
  withTrailing.subtitle = QStringLiteral("Purchases recorded since the shop opened.");
  withTrailing.trailing = new StatusBadge("Ready", StatusTone::success, "check_circle");
  auto* wideCard = new SectionCard(new InfoRow("Gross grams", "124.50 g"), withTrailing);

  // Copies the subtitle along with the rest, so only the title and the trailing widget are set
  // again below.
  SectionCardOptions narrowOptions = withTrailing;
  narrowOptions.title = QStringLiteral("Narrow card: trailing goes under the title");
  // The copied options still point to the badge already given to the wide card. A new widget is
  // needed here, as one widget cannot sit in two cards.
  narrowOptions.trailing = makeButton(ButtonVariant::outlined, "Open", "chevron_right");
  auto* narrowCard = new SectionCard(new InfoRow("Customer", "Ama Mensah"), narrowOptions);
  narrowCard->setMaximumWidth(420);

  auto* bareContent =
      new ElidedLabel("A card without title, subtitle or trailing: no header, no divider.",
                      AppTypography::style(TypeRole::bodyMedium));
  bareContent->setMaxLines(0);
  // Leaves title, subtitle and trailing unset, which is the case the text inside this card
  // describes.
  SectionCardOptions bare;
  bare.padding = 12;
  auto* bareCard = new SectionCard(bareContent, bare);

  SectionCardOptions lit;
  lit.title = QStringLiteral("Highlighted, dense header");
  lit.highlighted = true;
  lit.denseHeader = true;
  lit.padding = 12;
  auto* litCard = new SectionCard(new InfoRow("Current capital", "GHS 48,200.00"), lit);

  auto* rows = new QWidget;
  auto* rowsLayout = new QHBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(16);
  auto* wideRows = new QWidget;
  auto* wideLayout = new QVBoxLayout(wideRows);
  wideLayout->setContentsMargins(0, 0, 0, 0);
  // Keeps the rows at the top when the neighbouring column is taller, instead of spreading them
  // over the full height.
  wideLayout->setAlignment(Qt::AlignTop);
  wideLayout->addWidget(
      new InfoRow("Receipt footer", "Thank you for trading with us. Come again."));
  wideLayout->addWidget(new InfoRow("Tax registration number", "C0001234567"));
  auto* narrowRows = new QWidget;
  // Below the 360 pixels named in the caption, so these rows show the stacked form. The texts
  // match those of the wide column, which leaves width as the difference between the two.
  narrowRows->setFixedWidth(300);
  auto* narrowLayout = new QVBoxLayout(narrowRows);
  narrowLayout->setContentsMargins(0, 0, 0, 0);
  narrowLayout->setAlignment(Qt::AlignTop);
  narrowLayout->addWidget(
      new InfoRow("Receipt footer", "Thank you for trading with us. Come again."));
  narrowLayout->addWidget(new InfoRow("Tax registration number", "C0001234567"));
  // The stretch gives this column the width the fixed one leaves. In the 800 pixel window that is
  // 800 - 48 for the page margins - 16 for the gap - 300 = 436, before any scroll bar, which is
  // still above 360.
  rowsLayout->addWidget(wideRows, 1);
  rowsLayout->addWidget(narrowRows);

  auto* pair = new QWidget;
  auto* pairLayout = new QHBoxLayout(pair);
  pairLayout->setContentsMargins(0, 0, 0, 0);
  pairLayout->setSpacing(16);
  // Aligned to the top so the card keeps its own height rather than growing to match the empty
  // state beside it, which takes the spare width.
  pairLayout->addWidget(narrowCard, 0, Qt::AlignTop);
  pairLayout->addWidget(
      new EmptyStateView("inbox", "No purchases yet", "Purchases you record today will show here."),
      1);
  return column({caption("SectionCard wide (trailing beside the title)"), wideCard,
                 caption("SectionCard narrow | EmptyStateView"), pair,
                 caption("SectionCard without header; highlighted with dense header"), bareCard,
                 litCard, caption("InfoRow side by side (left) and stacked under 360 px (right)"),
                 rows});
}

// Uses the window for two things: as the reference size for the dialog content and as the host of
// the message bar.
QWidget* framePage(QWidget* window) {
  auto* wideBar = new AppHeaderBar(headerLeft(), headerStatus());
  auto* narrowHost = new QWidget;
  // Holds the second bar to 420 pixels at both window sizes, so the narrow form shows up in the
  // wide window too.
  narrowHost->setFixedWidth(420);
  auto* narrowLayout = new QVBoxLayout(narrowHost);
  narrowLayout->setContentsMargins(0, 0, 0, 0);
  narrowLayout->addWidget(new AppHeaderBar(headerLeft(), headerStatus()));

  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 12, 0);
  bodyLayout->setSpacing(0);
  // Twelve rows would fit the 300 pixel limit below only at 25 pixels or less each, so the list
  // gives the content something to scroll. The figures agree with one another: 21,640.35 less
  // 20,000.00 paid leaves 1,640.35, and the message bar repeats the receipt number and the amount.
  for (const auto& [label, value] :
       QList<QPair<QString, QString>>{{"Customer", "Kwame Boateng"},
                                      {"Gross weight", "31.20 g"},
                                      {"Water reading", "1.84"},
                                      {"Rate", "GHS 812.00"},
                                      {"Amount", "GHS 21,640.35"},
                                      {"Paid now", "GHS 20,000.00"},
                                      {"Balance after", "GHS 1,640.35"},
                                      {"Payment mode", "Mobile money"},
                                      {"Receipt number", "R-1042"},
                                      {"Business date", "2026-03-05"},
                                      {"Operator", "Efua (cashier)"},
                                      {"Reference", "Walk-in, bangles and a broken chain"}}) {
    bodyLayout->addWidget(new InfoRow(label, value));
  }
  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 160;
  limits.maxHeight = 300;
  auto* content = new AppCompactDialogContent(body, limits);
  // The content is not inside the window yet at this point, so it is told the size to measure
  // against.
  content->setReferenceSize(window->size());
  auto* frame = new AppDialogFrame("Check sale amount", "Review the figures before saving.",
                                   "calculate", content);
  // Requested for the window and not added to the column, so it takes no place in the page's
  // layout.
  MessageBar::of(window)->show(
      QStringLiteral("Buying saved: R-1042 / GHS 21,640.35. Receipt options are ready."), 4000,
      StatusTone::success);
  return column({caption("AppHeaderBar wide"), wideBar,
                 caption("AppHeaderBar at 420 px: the status bar scales down"), narrowHost,
                 caption("AppDialogFrame holding AppCompactDialogContent (scrolls); MessageBar at "
                         "the bottom"),
                 frame});
}

// Walks the list of icon names, so a newly registered icon appears without an edit here. The page
// lays itself out instead of using column(), and repeats that function's margins to match the
// other pages.
QWidget* iconsPage(QWidget*) {
  auto* page = new QWidget;
  auto* flow = new FlowLayout(6, 6, page);
  flow->setContentsMargins(24, 20, 24, 20);
  for (const QString& name : AppIcons::names()) {
    auto* cell = new QWidget;
    // One size for every cell keeps the icons in line whatever the length of their names. Of the
    // 54 pixels in height, 4 go to the top margin, 24 to the icon and 2 to the gap, which leaves
    // 24 for the name.
    cell->setFixedSize(112, 54);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    auto* glyph = new QLabel;
    glyph->setPixmap(AppIcons::pixmap(name, 24, argb(AppColors::deepGreen)));
    glyph->setAlignment(Qt::AlignCenter);
    auto* text = new ElidedLabel(
        name,
        AppTypography::style(TypeRole::labelSmall).withWeight(600).withColor(AppColors::mutedText));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(glyph);
    layout->addWidget(text);
    flow->addWidget(cell);
  }
  return page;
}

TEST(DesignSystemGallery, RendersEveryComponentAtBothWindowSizes) {
  // Comes before any page is built, so the widgets are created with the theme in place.
  testing::ensureAppTheme();
  const QList<QSize> sizes = {QSize(1366, 768), QSize(800, 600)};
  // The first part of each pair goes into the file name, so it must be unique; a repeated name
  // would overwrite the earlier image.
  const QList<QPair<QString, PageBuilder>> pages = {{"foundation", foundationPage},
                                                    {"cards", cardsPage},
                                                    {"frame", framePage},
                                                    {"icons", iconsPage}};
  for (const QSize& size : sizes) {
    for (const auto& [name, build] : pages) {
      SCOPED_TRACE(name.toStdString());
      // The builder runs again for each size, since the earlier window took its page with it: four
      // pages at two sizes make eight window images, besides the full-page ones.
      saveGalleryPage(name, size, build);
    }
  }
}

}  // namespace
}  // namespace velmorant
