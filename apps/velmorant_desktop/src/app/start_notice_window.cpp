/*
 * Builds the notice window of a program start and decides what closing it does. The three make
 * functions pair a StartNotice, which carries the texts, tone, exit code and endsProgram, with a
 * window that lays it out as a card in a scroll area. Button, Enter, Escape and the window's own
 * close all lead to one choice on endsProgram: exit through ProgramExit with the notice's code, or
 * close this window alone. ProgramExit is held by reference and must outlive the window.
 */
#include "app/start_notice_window.h"

#include "shell/start_card.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "hardware/program_exit.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace velmorant {

// The texts are read from m_notice throughout, as the `notice` argument has been moved from by the
// time the body runs. The layout is built from the inside out: card, page body, scroll area, then
// the window's size, which needs the finished body.
StartNoticeWindow::StartNoticeWindow(StartNotice notice, ProgramExit& programExit, QWidget* parent)
    : QWidget(parent), m_notice(std::move(notice)), m_programExit(programExit) {
  setObjectName(QStringLiteral("startNoticeWindow"));
  // The program ends through the notice's exit code only, never through the
  // default quit when the last window closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, argb(StartCard::pageGrey));
  setPalette(page);
  setMinimumSize(360, 300);

  // The page scrolls when the message is longer than the window has room
  // for, so no line of it is ever cut off.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("startNoticeBody"));
  body->setAutoFillBackground(true);
  body->setPalette(page);
  auto* card = new StartCard(body);
  card->setObjectName(QStringLiteral("startNoticeCard"));
  const QMargins room = StartCard::room();
  card->setMaximumWidth(StartCard::contentWidth + room.left() + room.right());
  QSizePolicy cardPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Lets the layouts ask the card for the height that suits its width, which heightForWidth on the
  // body relies on further down.
  cardPolicy.setHeightForWidth(true);
  card->setSizePolicy(cardPolicy);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(room + QMargins(29, 29, 29, 29));  // 28 inside the border
  column->setSpacing(0);

  const StatusPalette& tone = StatusPalette::of(m_notice.tone);
  IconTileLook look;
  look.size = 58;
  look.radius = 18;
  // A neutral notice, such as the already-running one, takes the green pair; the danger and
  // warning notices take their colours from the status palette.
  look.fill = m_notice.tone == StatusTone::neutral ? AppColors::softGreen : tone.background;
  look.iconSize = 28;
  look.iconColor = m_notice.tone == StatusTone::neutral ? AppColors::deepGreen : tone.foreground;
  column->addWidget(new IconTile(m_notice.icon, look, card), 0, Qt::AlignHCenter);
  column->addSpacing(18);

  auto* heading = new ElidedLabel(m_notice.heading,
                                  AppTypography::style(TypeRole::titleLarge).withWeight(800), card);
  heading->setObjectName(QStringLiteral("startNoticeHeading"));
  heading->setMaxLines(0);
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  column->addSpacing(8);

  auto* message = new ElidedLabel(
      m_notice.message,
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText), card);
  message->setObjectName(QStringLiteral("startNoticeMessage"));
  message->setMaxLines(0);
  message->setAlignment(Qt::AlignHCenter);
  column->addWidget(message);
  column->addSpacing(24);

  m_closeButton = makeButton(ButtonVariant::filled, QStringLiteral("Close"), {}, card);
  m_closeButton->setObjectName(QStringLiteral("startNoticeClose"));
  m_closeButton->setMinimumWidth(160);
  // A default push button answers Enter as well as Space, but only while it has the focus here,
  // since this window is no QDialog that would pass the key on.
  m_closeButton->setDefault(true);
  column->addWidget(m_closeButton, 0, Qt::AlignHCenter);
  // The closing branch goes on to closeEvent, which finds endsProgram false and leaves the program
  // running.
  connect(m_closeButton, &QPushButton::clicked, this, [this] {
    if (m_notice.endsProgram) {
      m_programExit.exit(m_notice.exitCode);
    } else {
      close();
    }
  });

  // Centred both ways; the card keeps its width cap and its content height.
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->addStretch(1);
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(card, 1);
  centre->addStretch(0);
  outer->addLayout(centre);
  outer->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("startNoticeScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Makes the body follow the width of the view, so a long message grows downwards; with the
  // horizontal bar off, a wider body could not be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setWidget(body);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(scroll);

  // It opens tall enough for the whole card, within the screen's room.
  constexpr int kWidth = 640;
  // A body that needs 700 on a screen with 768 free opens at 768 - 80 = 688 and scrolls the rest.
  // The inner 440 wins on low screens: 480 free would leave 400, and the window still opens at
  // 440. It also covers a heightForWidth of -1.
  int height = std::max(440, body->heightForWidth(kWidth));
  if (const QScreen* shown = screen()) {
    height = std::min(height, std::max(440, shown->availableGeometry().height() - 80));
  }
  resize(kWidth, height);
  m_closeButton->setFocus(Qt::OtherFocusReason);
}

// Escape clicks the button instead of closing the window, so it takes the same path as the mouse.
void StartNoticeWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    m_closeButton->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Reached by the title bar's close as well as by close(). Without the exit call a notice that ends
// the program would vanish and leave the event loop running, as WA_QuitOnClose is off.
void StartNoticeWindow::closeEvent(QCloseEvent* event) {
  if (m_notice.endsProgram) m_programExit.exit(m_notice.exitCode);
  event->accept();
}

// endsProgram keeps its default of true, so Close ends this copy with code 0, the code of a normal
// end.
StartNotice alreadyRunningNotice() {
  return {QStringLiteral("point_of_sale"), StatusTone::neutral,
          QStringLiteral("Velmorant already running"),
          QStringLiteral("Another instance of Velmorant is already open\n"
                         "on this computer. Close that window first."),
          0};
}

// Exit code 1 lets whatever launched the program see that the start failed.
StartNotice startFailureNotice(const QString& safeMessage) {
  return {QStringLiteral("error"), StatusTone::danger, QStringLiteral("Velmorant could not start"),
          safeMessage, 1};
}

// The final false is endsProgram: the main window stays open after Close, and the exit code of 0
// goes unused.
StartNotice startFindingsNotice(const QString& message) {
  return {QStringLiteral("info"),
          StatusTone::warning,
          QStringLiteral("Read this before you sign in"),
          message,
          0,
          false};
}

std::unique_ptr<StartNoticeWindow> makeAlreadyRunningWindow(ProgramExit& programExit) {
  return std::make_unique<StartNoticeWindow>(alreadyRunningNotice(), programExit);
}

std::unique_ptr<StartNoticeWindow> makeStartFailureWindow(const QString& safeMessage,
                                                          ProgramExit& programExit) {
  return std::make_unique<StartNoticeWindow>(startFailureNotice(safeMessage), programExit);
}

// The window has no parent, so the returned pointer is its owner and has to be kept for as long as
// the notice is to show.
std::unique_ptr<StartNoticeWindow> makeStartFindingsWindow(const QString& message,
                                                           ProgramExit& programExit) {
  return std::make_unique<StartNoticeWindow>(startFindingsNotice(message), programExit);
}

}  // namespace velmorant
