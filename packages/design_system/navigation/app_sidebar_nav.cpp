/*
 * Builds and paints a vertical navigation bar with a wide, pinned form and a narrow, collapsed
 * one. rebuild() creates the child tree for the form m_pinned selects from what m_options holds,
 * so whatever has to outlast a rebuild is kept in those members. A click on an entry goes through
 * entryTapped() to the owner's handler and selects nothing by itself; the selection moves when
 * setSelectedIndex() or setDestinations() is called. Two animations run apart from each other: the
 * bar's width, and in each entry the fade between its resting and selected look.
 */
#include "design_system/navigation/app_sidebar_nav.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/scroll_edge_cue.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

// The three stops of the background gradient, from top to bottom. The top one is also given to the
// cue that lies over the list's upper edge, so a change here changes both.
constexpr QRgb kTopGreen = 0xFF05331F;
constexpr QRgb kMiddleGreen = 0xFF052918;
constexpr QRgb kBottomGreen = 0xFF02170F;
constexpr QRgb kEdgeLine = 0x1FFFFFFF;  // white at 12 %
constexpr QRgb kBrandRule = 0x18FFFFFF;
constexpr QRgb kMarkFill = 0x18FFFFFF;
constexpr QRgb kMarkGlyph = 0xFFFFEBC0;
constexpr QRgb kSectionText = 0xFF8BAC97;
constexpr QRgb kSelectedFill = 0xFF087A3B;
// The alpha in these two border colours is the one reached at full selection; paintEvent() of the
// entry scales it down while the look fades.
constexpr QRgb kSelectedBorderExpanded = 0x5538B46A;
constexpr QRgb kSelectedBorderCompact = 0x4438B46A;
constexpr QRgb kHoverFill = 0x14FFFFFF;
// A pointer over an entry: a faint warm glass with a warm edge, clearly
// apart from the solid green of the selected entry.
constexpr QRgb kEntryHoverFill = 0x24FFEBC0;
constexpr QRgb kEntryHoverBorder = 0x66FFEBC0;
constexpr QRgb kEntryHoverInk = 0xFFFFEBC0;
constexpr QRgb kFocusRing = 0x99C4D4C8;
// Between the rule above "Lock app" and the control: with the cue's strip
// above the rule, more than an entry's height lies between the list's foot
// and the control.
constexpr int kLockSpacing = 16;
// The pill of the band at an edge of a list that holds more than it shows.
constexpr QRgb kScrollCuePill = 0x40FFEBC0;

// Focus rings show only when the keyboard brought the focus.
bool isKeyboardFocus(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason;
}

constexpr int kEntryGap = 2;  // above and below each entry
// The height of an entry's box in both forms and its width in the compact one. With the gap above
// and below, an entry takes 46 px of the list.
constexpr int kEntryBox = 42;
constexpr double kEntryRadius = 11;

// The brand mark: a faint rounded square with a gold edge and the award
// rosette in its centre.
class SidebarMark : public QWidget {
 public:
  // Corner, glyph and margins follow the size: at 44 the radius is 12.32 and the glyph 24.64,
  // which leaves 9.68 on each side of it.
  SidebarMark(int size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = m_size;
    paintRoundedBox(painter, QRectF(0, 0, s, s), 0.28 * s, argb(kMarkFill),
                    argb(AppColors::goldMarkBorder), 1.2);
    const double glyph = 0.56 * s;
    AppIcons::paint(painter, QRectF((s - glyph) / 2, (s - glyph) / 2, glyph, glyph),
                    QStringLiteral("award"), argb(kMarkGlyph));
  }

 private:
  int m_size;
};

// A flat icon button on the dark navigation (the menu buttons).
class SidebarIconButton : public QAbstractButton {
 public:
  SidebarIconButton(const QString& icon, QSize box, int iconSize, QWidget* parent)
      : QAbstractButton(parent), m_icon(icon), m_iconSize(iconSize) {
    setFixedSize(box);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not focused by a click, so clicking does not take the keyboard from the
    // field in use.
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (underMouse() || isDown()) paintRoundedBox(painter, box, 8, argb(kHoverFill));
    if (hasFocus() && m_keyboardFocus) {
      paintRoundedBox(painter, box, 8, Qt::transparent, argb(kFocusRing), 1.5);
    }
    const double s = m_iconSize;
    AppIcons::paint(painter, QRectF((box.width() - s) / 2, (box.height() - s) / 2, s, s), m_icon,
                    argb(AppColors::paleGreenGrey));
  }
  // What paintEvent() draws depends on underMouse(), so entering and leaving each have to ask for
  // a repaint.
  void enterEvent(QEnterEvent* event) override {
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    update();
    QAbstractButton::leaveEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    // The reason is known only in this event, so it is kept for paintEvent(), which would
    // otherwise be unable to tell a Tab from other ways of gaining focus.
    m_keyboardFocus = isKeyboardFocus(event->reason());
    QAbstractButton::focusInEvent(event);
  }

 private:
  QString m_icon;
  int m_iconSize;
  bool m_keyboardFocus = false;
};

// A thin bar at the right edge of a list that shows where the list stands,
// shown for as long as the list holds more than it shows.
class ScrollIndicator : public QWidget {
 public:
  // Lies over the area as its child and lets the mouse through, so the entries beneath it stay
  // clickable. It starts hidden and is shown by place() as soon as the scroll bar reports a range.
  explicit ScrollIndicator(QScrollArea* area) : QWidget(area), m_area(area) {
    setObjectName(QStringLiteral("sidebarScrollIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    const QScrollBar* bar = area->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, this, [this] { place(); });
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { place(); });
    m_viewport = area->viewport();
    m_viewport->installEventFilter(this);
  }
  ~ScrollIndicator() override {
    // The area destroys its children one after another, so the viewport may be gone before the
    // indicator; the guarded pointer is then null.
    if (m_viewport) m_viewport->removeEventFilter(this);
  }
  ScrollIndicator(const ScrollIndicator&) = delete;
  ScrollIndicator& operator=(const ScrollIndicator&) = delete;

  void place() {
    const QScrollBar* bar = m_area->verticalScrollBar();
    const QWidget* viewport = m_area->viewport();
    // Everything fits. Returning here also keeps the divisions by the maximum below from dividing
    // by zero.
    if (bar->maximum() <= 0) {
      hide();
      return;
    }
    // Two pixels stay free at each end. For a viewport and page step of 304 and a maximum of 304,
    // the track is 300 and half is shown, so the handle is 150 long. At value 152 its top is 2 +
    // 75 = 77, and at the maximum 152, ending 2 px above the foot.
    const int track = viewport->height() - 4;
    const double shown = static_cast<double>(bar->pageStep()) / (bar->maximum() + bar->pageStep());
    // A very long list would shrink the handle to almost nothing, so it stays at least 24 px long.
    // The travel below uses the length after this limit, so the handle still reaches the foot.
    const int handle = std::max(24, static_cast<int>(std::lround(track * shown)));
    const int top = 2 + static_cast<int>(std::lround(
                            (track - handle) * static_cast<double>(bar->value()) / bar->maximum()));
    setGeometry(viewport->x() + viewport->width() - 6, viewport->y() + top, 4, handle);
    show();
    raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The handle's place depends on the viewport's size too, which can change without the scroll
    // bar's value doing so.
    if (watched == m_viewport && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(0x99C4D4C8));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
  }

 private:
  QScrollArea* m_area;
  QPointer<QWidget> m_viewport;
};

// The vertically scrolling list of one form (its scroll position lives and
// dies with it) over the strip of its cue below.
QWidget* makeScrollView(QWidget* body, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("sidebarListBlock"));
  // The list gives up height before the brand block and the lock control do.
  block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* area = new QScrollArea(block);
  area->setObjectName(QStringLiteral("sidebarScrollView"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hidden bars still keep their range and value, so the list scrolls as usual and ScrollIndicator
  // can read its position from them.
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setAttribute(Qt::WA_TranslucentBackground);
  area->viewport()->setAutoFillBackground(false);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  area->setMinimumHeight(0);
  area->setWidget(body);
  // setWidget() makes the body paint the window colour; the navigation's
  // gradient shows through instead.
  body->setAutoFillBackground(false);
  // Owned by the area. Its own connections and event filter keep it up to date, so no pointer to
  // it is needed.
  new ScrollIndicator(area);
  // The band above lies over the list's top and fades the entries towards
  // it. The band below is a strip of its own under the list, above the lock
  // control, keeping its room while hidden: an entry the list cuts off at
  // its foot never reaches down to the lock control.
  auto* above = new ScrollEdgeCue(area, Qt::TopEdge, ScrollEdgeCue::Placement::overView,
                                  {kTopGreen, kScrollCuePill, kEntryHoverInk, true}, area);
  above->setObjectName(QStringLiteral("sidebarScrollCueAbove"));
  auto* below = new ScrollEdgeCue(area, Qt::BottomEdge, ScrollEdgeCue::Placement::ownStrip,
                                  {0, kScrollCuePill, kEntryHoverInk, true}, block);
  below->setObjectName(QStringLiteral("sidebarScrollCueBelow"));
  column->addWidget(area, 1);
  column->addWidget(below);
  return block;
}

TypeStyle sectionStyle() {
  return AppTypography::style(TypeRole::labelSmall)
      .withWeight(900)
      .withLetterSpacing(0.9)
      .withColor(kSectionText);
}

// The selected label is heavier and therefore usually wider, which is why sizeHint() measures with
// this variant.
TypeStyle entryLabelStyle(bool selected) {
  return AppTypography::style(TypeRole::labelLarge)
      .withWeight(selected ? 900 : 700)
      .withColor(selected ? AppColors::white : AppColors::paleGreenGrey);
}

// An icon of the lock control that stays legible on the dark navigation
// when the control is disabled.
QIcon lockControlIcon(const QString& name) {
  QIcon icon;
  // Both states get a picture of their own, since Qt would otherwise derive the disabled one from
  // the normal one.
  icon.addPixmap(AppIcons::pixmap(name, 18, argb(AppColors::ink)), QIcon::Normal);
  icon.addPixmap(AppIcons::pixmap(name, 18, argb(0x80C4D4C8)), QIcon::Disabled);
  return icon;
}

// A 1 px line across its width.
class HorizontalRule : public QWidget {
 public:
  HorizontalRule(QRgb color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), argb(m_color)); }

 private:
  QRgb m_color;
};

// Used by both forms of the lock button: alone in the wide one, and after the fixed sizes in the
// compact one.
const QString kDisabledLockSheet = QStringLiteral(
    "QPushButton:disabled { background: rgba(255, 255, 255, 0.08);"
    " color: rgba(196, 212, 200, 0.5); }");

}  // namespace

// ---------------------------------------------------------------------------

SidebarNavEntry::SidebarNavEntry(SidebarNavDestination destination, int index, bool compact,
                                 QWidget* parent)
    : QAbstractButton(parent),
      m_destination(std::move(destination)),
      m_index(index),
      m_compact(compact),
      m_lookAnimation(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("sidebarDestination"));
  // The checked state of the button is the entry's selection; m_look only says how far the drawing
  // has followed it.
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  setText(m_destination.label);
  // The compact form draws no label, so the announced one has to reach the user as accessible name
  // and tooltip.
  setAccessibleName(compact ? m_destination.announcedLabel() : m_destination.label);
  if (compact) setToolTip(m_destination.announcedLabel());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_lookAnimation->setDuration(AppSidebarNav::kLookChangeMs);
  m_lookAnimation->setEasingCurve(QEasingCurve::InOutCubic);
  // Each step moves m_look between 0, at rest, and 1, selected; paintEvent() derives colours,
  // glyph and sizes from it.
  connect(m_lookAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_look = value.toDouble();
    update();
  });
}

// Changes the checked state at once and lets the look follow. A call with the state it already has
// returns early and leaves a running fade alone.
void SidebarNavEntry::setSelected(bool selected) {
  if (selected == isChecked()) return;
  setChecked(selected);
  m_lookAnimation->stop();
  // Before its first paint an entry takes its look at once: a navigation
  // shown for the first time never shows another entry fading out.
  if (!isVisible() || !m_painted) {
    m_look = selected ? 1 : 0;
    update();
    return;
  }
  // Starts from the present look, not from 0 or 1: an entry deselected when its fade has reached
  // 0.4 goes back from 0.4 without a jump.
  m_lookAnimation->setStartValue(m_look);
  m_lookAnimation->setEndValue(selected ? 1.0 : 0.0);
  m_lookAnimation->start();
}

// QAbstractButton calls this on a click and would flip a checkable button. Left empty, a click
// only emits clicked(), and the checked state changes through setSelected().
void SidebarNavEntry::nextCheckState() {
  // The selection is the owner's to change.
}

QSize SidebarNavEntry::sizeHint() const {
  if (m_compact) return {kEntryBox, kEntryBox + 2 * kEntryGap};
  // Measured in the selected style whatever the state, so that selecting an entry does not change
  // the size it asks for.
  const QFontMetricsF metrics(entryLabelStyle(true).font());
  const int label = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_destination.label)));
  const int content = std::max(21, entryLabelStyle(true).lineStep());
  // Padding 8, icon slot 21, gap 8, label and padding 8: a label of 100 px gives 145. The height
  // is 46 unless the line step exceeds 26, as the content then outgrows the 42 px box.
  return {8 + 21 + 8 + label + 8, std::max(kEntryBox, content + 16) + 2 * kEntryGap};
}

QSize SidebarNavEntry::minimumSizeHint() const {
  // Leaves 24 px for the label, 69 in all; a longer label is elided when painted. The height is
  // not allowed to shrink.
  return {m_compact ? kEntryBox : 8 + 21 + 8 + 24 + 8, sizeHint().height()};
}

void SidebarNavEntry::focusInEvent(QFocusEvent* event) {
  m_keyboardFocus = isKeyboardFocus(event->reason());
  QAbstractButton::focusInEvent(event);
}

void SidebarNavEntry::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SidebarNavEntry::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Glyph, icon size and font weight cannot be blended, so they switch at the middle of the fade
// while the colours change gradually.
bool SidebarNavEntry::isDrawnSelected() const { return m_look >= 0.5; }

void SidebarNavEntry::completeLookChange() {
  // Stopping leaves the look wherever the fade had got to, so the final value has to be set by
  // hand.
  m_lookAnimation->stop();
  m_look = isChecked() ? 1 : 0;
  update();
}

bool SidebarNavEntry::isDrawnHovered() const {
  // A pressed entry counts as hovered even without the pointer, as when it is pressed from the
  // keyboard. An entry on its way to being selected loses the hover look at half the fade.
  return !isDrawnSelected() && (m_hovered || isDown());
}

void SidebarNavEntry::paintEvent(QPaintEvent*) {
  // From here on setSelected() may fade; before the first paint it sets the look directly.
  m_painted = true;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0, kEntryGap, 0, -kEntryGap);
  const double look = m_look;
  const bool selected = isDrawnSelected();
  const bool hovered = isDrawnHovered();

  QColor fill = argb(kSelectedFill);
  // The fill is opaque in its constant, so the look serves as its alpha directly. The border has
  // an alpha of its own, which is multiplied: 0x55, a third, becomes a sixth at half the fade.
  fill.setAlphaF(static_cast<float>(look));
  QColor border = argb(m_compact ? kSelectedBorderCompact : kSelectedBorderExpanded);
  border.setAlphaF(static_cast<float>(border.alphaF() * look));
  // Hover colours replace the fading ones altogether, so they do not weaken with the look.
  if (hovered) {
    fill = argb(kEntryHoverFill);
    border = argb(kEntryHoverBorder);
  }
  paintRoundedBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), kEntryRadius, fill, border, 1.0);
  if (hasFocus() && m_keyboardFocus) {
    paintRoundedBox(painter, box, kEntryRadius, Qt::transparent, argb(kFocusRing), 1.5);
  }

  const QColor restInk = hovered ? argb(kEntryHoverInk) : argb(AppColors::paleGreenGrey);
  const QColor iconColor = blend(restInk, argb(AppColors::white), look);
  const QString& glyph = selected ? m_destination.selectedIcon : m_destination.icon;
  if (m_compact) {
    const double s = selected ? 22 : 20;
    AppIcons::paint(painter, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                    glyph, iconColor);
    return;
  }
  const double s = selected ? 21 : 19;
  // The icon is centred in a slot of 21 px: the 19 px one moves in by 1 px. Its centre and the
  // start of the label therefore stay put when the selection changes.
  const double iconLeft = box.left() + 8 + (21 - s) / 2;
  AppIcons::paint(painter, QRectF(iconLeft, box.center().y() - s / 2, s, s), glyph, iconColor);
  const TypeStyle style = entryLabelStyle(selected);
  const QFont font = style.font();
  const QFontMetricsF metrics(font);
  const double textLeft = box.left() + 8 + 21 + 8;
  // Never negative, even if the entry is narrower than its paddings. In an entry 200 px wide the
  // label starts at 37 and has 155 px before it is elided.
  const double available = std::max(0.0, box.right() - 8 - textLeft);
  painter.setFont(font);
  painter.setPen(blend(restInk, argb(AppColors::white), look));
  // drawText() takes the baseline at a point, so the line is centred first and then lowered by the
  // ascent: centre 23, height 16 and ascent 12 give 27.
  const double baseline = box.center().y() - metrics.height() / 2 + metrics.ascent();
  painter.drawText(QPointF(textLeft, baseline),
                   metrics.elidedText(m_destination.label, Qt::ElideRight, available));
}

// ---------------------------------------------------------------------------

AppSidebarNav::AppSidebarNav(AppSidebarNavOptions options, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_widthAnimation(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("appSidebarNav"));
  // Tells Qt not to clear the background first. This holds only as long as paintEvent() covers the
  // whole widget with opaque colours, as its gradient does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setFixedWidth(kCollapsedWidth);
  m_widthAnimation->setDuration(kWidthChangeMs);
  m_widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
  // A fixed width for each step makes the surrounding layout follow the animation.
  connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setFixedWidth(value.toInt()); });
  rebuild();
}

void AppSidebarNav::setExpanded(bool expanded) {
  if (expanded == m_pinned) return;
  // Has to be set before rebuild(), because the build methods and placeContent() read it to choose
  // the form.
  m_pinned = expanded;
  rebuild();
  m_widthAnimation->stop();
  // Starting at the present width lets a switch made halfway turn back without a jump. The signal
  // below goes out when the change starts, not when the width has arrived.
  m_widthAnimation->setStartValue(width());
  m_widthAnimation->setEndValue(m_pinned ? kExpandedWidth : kCollapsedWidth);
  m_widthAnimation->start();
  Q_EMIT expandedChanged(m_pinned);
}

void AppSidebarNav::completeWidthChange() {
  if (m_widthAnimation->state() == QAbstractAnimation::Running) {
    m_widthAnimation->setCurrentTime(m_widthAnimation->duration());
    m_widthAnimation->stop();
  }
  // Needed when no animation was running as well, so the width matches the form in either case.
  setFixedWidth(m_pinned ? kExpandedWidth : kCollapsedWidth);
}

void AppSidebarNav::completeLookChanges() {
  for (SidebarNavEntry* entry : entries()) entry->completeLookChange();
}

void AppSidebarNav::setSelectedIndex(int index) {
  // Kept in the options so that the next rebuild selects the same entry. An index that no entry
  // has, such as -1, leaves all of them unselected.
  m_options.selectedIndex = index;
  for (SidebarNavEntry* entry : entries()) entry->setSelected(entry->index() == index);
}

void AppSidebarNav::setSubtitle(const QString& subtitle) {
  if (subtitle == m_options.subtitle) return;
  m_options.subtitle = subtitle;
  // Only the wide form has this label. In the collapsed one nothing is found, and the stored text
  // appears when the wide form is built next.
  if (auto* label = m_content->findChild<ElidedLabel*>(QStringLiteral("sidebarSubtitle"))) {
    label->setText(subtitle);
  }
}

void AppSidebarNav::setDestinationHandler(std::function<void(int)> handler) {
  // No reconnecting is needed: entryTapped() reads the handler from the options at each click.
  // Only the cursor, which shows whether entries react, has to be brought up to date.
  m_options.onDestinationSelected = std::move(handler);
  const Qt::CursorShape cursor =
      m_options.onDestinationSelected ? Qt::PointingHandCursor : Qt::ArrowCursor;
  for (SidebarNavEntry* entry : entries()) entry->setCursor(cursor);
}

void AppSidebarNav::setLockHandler(std::function<void()> handler) {
  m_options.onLock = std::move(handler);
  if (m_lockButton) m_lockButton->setEnabled(static_cast<bool>(m_options.onLock));
}

void AppSidebarNav::setDestinations(std::vector<SidebarNavDestination> destinations,
                                    int selectedIndex) {
  // The same destinations keep the present form, and with it the scroll position and the fade
  // between entries; a rebuild would lose both.
  if (destinations == m_options.destinations) {
    setSelectedIndex(selectedIndex);
    return;
  }
  m_options.destinations = std::move(destinations);
  m_options.selectedIndex = selectedIndex;
  rebuild();
}

QList<SidebarNavEntry*> AppSidebarNav::entries() const {
  if (m_content == nullptr) return {};
  // Searches the current form only, so entries of a replaced one that still awaits deletion are
  // not returned. Callers go by index() rather than by the position in this list.
  return m_content->findChildren<SidebarNavEntry*>();
}

QStringList AppSidebarNav::sectionHeaders() const {
  // Section headers exist only in the wide form, in upper case; the collapsed form yields an empty
  // list and has gaps in their place.
  QStringList headers;
  if (m_content == nullptr) return headers;
  for (const ElidedLabel* label :
       m_content->findChildren<ElidedLabel*>(QStringLiteral("sidebarSectionHeader"))) {
    headers << label->text();
  }
  return headers;
}

int AppSidebarNav::sectionGapCount() const {
  if (m_content == nullptr) return 0;
  return static_cast<int>(
      m_content->findChildren<QWidget*>(QStringLiteral("sidebarSectionGap")).size());
}

void AppSidebarNav::entryTapped(int index) {
  // Copied first: the handler may replace the navigation's options.
  const std::function<void(int)> handler = m_options.onDestinationSelected;
  if (handler) handler(index);
}

void AppSidebarNav::rebuild() {
  if (m_content != nullptr) {
    // The old form may hold the button whose click brought us here: take it
    // off screen now and free it once that click has been handled.
    QWidget* old = m_content;
    old->hide();
    // Detached from the bar, the old form can no longer be found among its children during the
    // time until it is deleted.
    old->setParent(nullptr);
    old->deleteLater();
  }
  // A plain child outside any layout, so that placeContent() can give it a width other than the
  // bar's.
  m_content = new QWidget(this);
  m_content->setObjectName(m_pinned ? QStringLiteral("sidebarExpanded")
                                    : QStringLiteral("sidebarCollapsed"));
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildBrandBlock(m_content));
  column->addSpacing(8);
  column->addWidget(buildDestinationList(m_content), 1);
  // "Lock app" stands apart from the entries, below a rule.
  auto* rule = new HorizontalRule(kBrandRule, m_content);
  rule->setObjectName(QStringLiteral("sidebarLockRule"));
  column->addWidget(rule);
  column->addSpacing(kLockSpacing);
  column->addWidget(buildLockControl(m_content));
  placeContent();
  // A child created after its parent was shown stays hidden until it is shown itself, as happens
  // on each later rebuild.
  m_content->show();
  updateGeometry();
}

QWidget* AppSidebarNav::buildBrandBlock(QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("sidebarBrandBlock"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* inner = new QWidget(block);
  const int side = m_pinned ? 12 : 4;
  SidebarIconButton* menu = nullptr;
  if (m_pinned) {
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(side, 12, side, 12);
    row->setSpacing(0);
    row->addWidget(new SidebarMark(44, inner));
    row->addSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    TypeStyle titleStyle =
        AppTypography::style(TypeRole::titleMedium).withWeight(900).withColor(AppColors::white);
    titleStyle.lineHeight = 1.05;
    auto* title = new ElidedLabel(m_options.title, titleStyle, inner);
    title->setObjectName(QStringLiteral("sidebarTitle"));
    auto* subtitle = new ElidedLabel(m_options.subtitle,
                                     AppTypography::style(TypeRole::labelMedium)
                                         .withWeight(700)
                                         .withColor(AppColors::paleGreenGrey),
                                     inner);
    subtitle->setObjectName(QStringLiteral("sidebarSubtitle"));
    // Equal stretches above and below keep the two lines centred as a pair beside the mark.
    text->addStretch(1);
    text->addWidget(title);
    text->addSpacing(4);
    text->addWidget(subtitle);
    text->addStretch(1);
    row->addLayout(text, 1);
    menu = new SidebarIconButton(QStringLiteral("double_arrow_left"), QSize(34, 34), 20, inner);
    menu->setToolTip(QStringLiteral("Hide menu"));
    // This ends in rebuild(), which discards the button while its own click is still being
    // delivered; the deferred deletion there is what makes that possible.
    connect(menu, &QAbstractButton::clicked, this, [this] { setExpanded(false); });
    row->addWidget(menu, 0, Qt::AlignVCenter);
  } else {
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(side, 12, side, 12);
    stack->setSpacing(0);
    stack->addWidget(new SidebarMark(38, inner), 0, Qt::AlignHCenter);
    stack->addSpacing(8);
    menu = new SidebarIconButton(QStringLiteral("menu"), QSize(42, 34), 19, inner);
    menu->setToolTip(QStringLiteral("Show menu"));
    connect(menu, &QAbstractButton::clicked, this, [this] { setExpanded(true); });
    stack->addWidget(menu, 0, Qt::AlignHCenter);
  }
  menu->setObjectName(QStringLiteral("sidebarMenuButton"));
  menu->setAccessibleName(menu->toolTip());
  m_menuButton = menu;
  column->addWidget(inner);
  column->addWidget(new HorizontalRule(kBrandRule, block));
  return block;
}

QWidget* AppSidebarNav::buildDestinationList(QWidget* parent) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  const int side = m_pinned ? 12 : 4;
  column->setContentsMargins(side, 0, side, 0);
  column->setSpacing(0);
  // The last section that got a header or gap. Destinations without a section do not reset it:
  // sections A, A, none, A, B produce two headers, A before the first entry and B before the last.
  std::optional<QString> placedSection;
  const Qt::CursorShape cursor =
      m_options.onDestinationSelected ? Qt::PointingHandCursor : Qt::ArrowCursor;
  for (std::size_t i = 0; i < m_options.destinations.size(); ++i) {
    const SidebarNavDestination& destination = m_options.destinations[i];
    if (destination.section && destination.section != placedSection) {
      placedSection = destination.section;
      if (m_pinned) {
        auto* header = new ElidedLabel(destination.section->toUpper(), sectionStyle(), body);
        header->setObjectName(QStringLiteral("sidebarSectionHeader"));
        column->addSpacing(16);
        auto* indent = new QHBoxLayout;
        indent->setContentsMargins(4, 0, 4, 0);
        indent->addWidget(header);
        column->addLayout(indent);
        column->addSpacing(4);
      } else {
        auto* gap = new QWidget(body);
        gap->setObjectName(QStringLiteral("sidebarSectionGap"));
        gap->setFixedHeight(8);
        column->addWidget(gap);
      }
    }
    const int index = static_cast<int>(i);
    auto* entry = new SidebarNavEntry(destination, index, !m_pinned, body);
    // Not painted yet, so the entry takes its selected look without a fade.
    entry->setSelected(index == m_options.selectedIndex);
    entry->setCursor(cursor);
    // The index is captured by value, since the loop and possibly the list of destinations are
    // gone by the time of the click.
    connect(entry, &QAbstractButton::clicked, this, [this, index] { entryTapped(index); });
    column->addWidget(entry);
  }
  // Takes up spare height, so a short list stays at the top instead of spreading out.
  column->addStretch(1);
  // The body was created without a parent; setWidget() in there hands it over to the scroll area.
  return makeScrollView(body, parent);
}

QWidget* AppSidebarNav::buildLockControl(QWidget* parent) {
  auto* holder = new QWidget(parent);
  holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(holder);
  const int side = m_pinned ? 12 : 4;
  row->setContentsMargins(side, 0, side, 12);
  row->setSpacing(0);
  QPushButton* button = nullptr;
  if (m_pinned) {
    button = makeButton(ButtonVariant::tonal, m_options.lockLabel, {}, holder);
    button->setStyleSheet(kDisabledLockSheet);
    row->addWidget(button, 1);
  } else {
    button = makeButton(ButtonVariant::tonal, QString(), {}, holder);
    // Sizes in the sheet, so that a new polish keeps them.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; border-radius: 11px;"
                                         " min-width: 42px; max-width: 42px;"
                                         " min-height: 42px; max-height: 42px; }") +
                          kDisabledLockSheet);
    button->setToolTip(m_options.lockLabel);
    row->addWidget(button, 0, Qt::AlignHCenter);
  }
  button->setObjectName(QStringLiteral("sidebarLockButton"));
  button->setAccessibleName(m_options.lockLabel);
  button->setIcon(lockControlIcon(m_options.lockIcon));
  button->setIconSize(QSize(18, 18));
  // Without a handler the control stays visible but disabled; setLockHandler() applies the same
  // rule later.
  button->setEnabled(static_cast<bool>(m_options.onLock));
  connect(button, &QPushButton::clicked, this, [this] {
    // Fetched at the click, so a handler set later takes effect. The copy stays valid even if the
    // call replaces the one in the options.
    const std::function<void()> handler = m_options.onLock;
    if (handler) handler();
  });
  m_lockButton = button;
  return holder;
}

void AppSidebarNav::placeContent() {
  if (m_content == nullptr) return;
  // Uses the final width of the form, not the current one of the bar. While the bar opens, the
  // part beyond its edge is clipped and gradually uncovered, and labels are not elided anew at
  // each step.
  m_content->setGeometry(0, 0, m_pinned ? kExpandedWidth : kCollapsedWidth, height());
}

QSize AppSidebarNav::sizeHint() const {
  // Names the width being headed for, even while the animation is still under way.
  const int target = m_pinned ? kExpandedWidth : kCollapsedWidth;
  return {target, m_content ? m_content->sizeHint().height() : 0};
}

QSize AppSidebarNav::minimumSizeHint() const {
  return {kCollapsedWidth, m_content ? m_content->minimumSizeHint().height() : 0};
}

void AppSidebarNav::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Needed for the height, which the content takes from the bar; its width depends on the form
  // alone.
  placeContent();
}

void AppSidebarNav::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, argb(kTopGreen));
  gradient.setColorAt(0.5, argb(kMiddleGreen));
  gradient.setColorAt(1, argb(kBottomGreen));
  painter.fillRect(rect(), gradient);
  // Drawn last, over the gradient, since this light line at the right edge is translucent.
  painter.fillRect(QRect(width() - 1, 0, 1, height()), argb(kEdgeLine));
}

}  // namespace velmorant
