/*
 * Shows one timed message at the bottom of a host window. MessageBar::of finds or creates the bar
 * of that window, show stores tone and text, starts the timer and places the bar, and the timeout
 * leads to dismiss, which only hides it, so the same bar serves the next message. Sizing, placing
 * and painting share the same paddings and shadow margins and have to change together. An event
 * filter on the host keeps the bar in position and on top while it is visible.
 */
#include "design_system/widgets/message_bar.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmorant {
namespace {

constexpr int kWindowMargin = 16;
constexpr int kMinWidth = 344;
constexpr int kMaxWidth = 672;
constexpr int kMessageBarPaddingH = 16;
constexpr int kMessageBarPaddingV = 14;
constexpr int kMessageBarIconSize = 20;
constexpr int kMessageBarIconGap = 12;
constexpr double kMessageBarRadius = 11;
constexpr BoxShadow kShadow{0x33052918, {0, 3}, 10};

// An empty result means no icon; the width, the text position and the painting all test for it.
QString toneIcon(StatusTone tone) {
  switch (tone) {
    case StatusTone::info:
      return QStringLiteral("info");
    case StatusTone::success:
      return QStringLiteral("check_circle");
    case StatusTone::warning:
      return QStringLiteral("warning");
    case StatusTone::danger:
      return QStringLiteral("error");
    case StatusTone::neutral:
      break;
  }
  return {};
}

QWidget* hostWindowOf(QWidget* widget) {
  QWidget* host = widget->window();
  // A dialog's messages go to the window that owns it.
  while (qobject_cast<QDialog*>(host) != nullptr && host->parentWidget() != nullptr) {
    host = host->parentWidget()->window();
  }
  return host;
}

}  // namespace

MessageBar* MessageBar::of(QWidget* widget) {
  QWidget* host = hostWindowOf(widget);
  // Direct children only, so a bar that belongs to a dialog or another window nested under this
  // host is not taken for its own.
  if (auto* existing = host->findChild<MessageBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    return existing;
  }
  // The host is the parent and deletes the bar with itself, so callers do not own the pointer.
  return new MessageBar(host);
}

MessageBar::MessageBar(QWidget* window) : QWidget(window), m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("messageBar"));
  setAttribute(Qt::WA_TranslucentBackground);
  m_text = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::white), this);
  m_text->setMaxLines(3);
  m_timer->setObjectName(QStringLiteral("messageBarTimer"));
  m_timer->setSingleShot(true);
  connect(m_timer, &QTimer::timeout, this, &MessageBar::dismiss);
  window->installEventFilter(this);
  // An explicit hide keeps the bar from appearing together with its window before there is a
  // message.
  hide();
}

QString MessageBar::text() const { return isHidden() ? QString() : m_text->text(); }

void MessageBar::show(const QString& text, int ms, StatusTone tone) {
  m_tone = tone;
  m_text->setText(text);
  // Starting a running timer restarts it, so a new message gets its full time. A negative time
  // becomes 0 and ends the message on the next pass of the event loop.
  m_timer->start(std::max(0, ms));
  // Needs the new tone and text already set, since both decide the size.
  place();
  QWidget::show();
  raise();
  update();
}

void MessageBar::dismiss() {
  m_timer->stop();
  hide();
}

int MessageBar::barWidth() const {
  const QMargins room = shadowRoom({kShadow});
  const QFontMetricsF metrics(m_text->typeStyle().font());
  const int iconPart = toneIcon(m_tone).isEmpty() ? 0 : kMessageBarIconSize + kMessageBarIconGap;
  const int natural = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text->text()))) +
                      2 * kMessageBarPaddingH + iconPart + 2;
  const int host = parentWidget() != nullptr ? parentWidget()->width() : kMaxWidth;
  const int widest = std::max(120, host - 2 * kWindowMargin);
  // Adds the shadow margins last. In a host 1000 px wide, a natural width of 200 is raised to 344;
  // in one 300 px wide, widest is 300 - 32 = 268 and wins over the minimum of 344.
  return std::min(std::clamp(natural, kMinWidth, kMaxWidth), widest) + room.left() + room.right();
}

QSize MessageBar::sizeHint() const {
  const QMargins room = shadowRoom({kShadow});
  const int width = barWidth();
  const int iconPart = toneIcon(m_tone).isEmpty() ? 0 : kMessageBarIconSize + kMessageBarIconGap;
  const int textWidth = width - room.left() - room.right() - 2 * kMessageBarPaddingH - iconPart;
  // A one-line text can be lower than the icon, so the icon size is the least content height.
  const int textHeight = std::max(kMessageBarIconSize, m_text->heightForWidth(textWidth));
  return {width, textHeight + 2 * kMessageBarPaddingV + room.top() + room.bottom()};
}

void MessageBar::place() {
  QWidget* host = parentWidget();
  if (host == nullptr) return;
  const QMargins room = shadowRoom({kShadow});
  const QSize size = sizeHint();
  const int x = (host->width() - size.width()) / 2;
  // The shadow may reach into the window margin: in a host 600 px high the widget ends at 584 plus
  // the shadow room, which puts the visible bar's bottom at 584.
  const int y = host->height() - kWindowMargin + room.bottom() - size.height();
  setGeometry(x, y, size.width(), size.height());
  const int iconPart = toneIcon(m_tone).isEmpty() ? 0 : kMessageBarIconSize + kMessageBarIconGap;
  // Read after setGeometry, because rect must already have the new size.
  const QRect bar = rect().marginsRemoved(room);
  const int textWidth = bar.width() - 2 * kMessageBarPaddingH - iconPart;
  const int textHeight = m_text->heightForWidth(textWidth);
  m_text->setGeometry(bar.left() + kMessageBarPaddingH + iconPart,
                      bar.top() + (bar.height() - textHeight) / 2, textWidth, textHeight);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  // Resizes are ignored while the bar is hidden, as show places it afresh. Events are only watched
  // here and still reach the host.
  if (watched == parentWidget() && !isHidden()) {
    if (event->type() == QEvent::Resize) place();
    // Pages built after the message would otherwise cover the bar.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) raise();
  }
  return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF bar = QRectF(rect()).marginsRemoved(shadowRoom({kShadow}));
  paintBoxShadows(painter, bar, kMessageBarRadius, {kShadow});
  paintRoundedBox(painter, bar, kMessageBarRadius, argb(AppColors::nightGreen));
  const QString icon = toneIcon(m_tone);
  if (!icon.isEmpty()) {
    // The icon takes the space that place leaves free to the left of the text, centred on the
    // bar's height.
    const QRectF box(bar.left() + kMessageBarPaddingH, bar.center().y() - kMessageBarIconSize / 2.0,
                     kMessageBarIconSize, kMessageBarIconSize);
    AppIcons::paint(painter, box, icon, argb(StatusPalette::of(m_tone).accent));
  }
}

}  // namespace velmorant
