/*
 * Keeps the user informed while a blocking rebuild of gold figures runs on the GUI thread at
 * start. makeGoldFiguresIfNeeded() asks the controller whether work is due, shows a
 * stack-allocated window, and passes each progress report to setProgress() while pumping events by
 * hand. If the rebuild throws, showFailure() turns the same card into an error notice and a nested
 * event loop holds the start until continued() fires, after which the exception goes on to the
 * caller. The visibility of the Continue button is the state that tells the key and close handlers
 * whether the window is working or has failed.
 */
#include "shell/gold_figures_window.h"

#include "shell/start_card.h"
#include "common/safe_error_message.h"

#include "providers/velmorant_controller.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace velmorant {
namespace {

// The bar counts in thousandths rather than in records, because QProgressBar takes int values
// while the record counts are 64-bit.
constexpr int kBarSteps = 1000;
// The window is painted again at most this often while the work goes on.
constexpr qint64 kPaintIntervalMs = 100;
// A failure's reason stays a few lines long.
constexpr qsizetype kFailureReasonLimit = 200;

// Both the working and the error icon get their measurements here, so swapping one for the other
// in showFailure() does not move the rest of the card.
IconTileLook iconLook(QRgb fill, QRgb color) {
  IconTileLook look;
  look.size = 58;
  look.radius = 18;
  look.fill = fill;
  look.iconSize = 28;
  look.iconColor = color;
  return look;
}

}  // namespace

QString GoldFiguresWindow::heading() { return QStringLiteral("Updating the gold ledger"); }

QString GoldFiguresWindow::message() {
  return QStringLiteral(
      "Velmorant is bringing the gold history, balances and report totals of this shop up to "
      "date. This happens once, after an update or a restore.");
}

QString GoldFiguresWindow::failureHeading() {
  return QStringLiteral("The gold ledger could not be updated");
}

// The reason may or may not bring its own full stop, so one is added just when it is missing:
// "disk full" and "disk full." both give "The update stopped: disk full." before the fixed text
// follows.
QString GoldFiguresWindow::failureMessage(const QString& reason) {
  QString stopped = QStringLiteral("The update stopped: ") + reason;
  if (!stopped.endsWith(QLatin1Char('.'))) stopped += QLatin1Char('.');
  return stopped + QStringLiteral(
                       " No record was changed. Until the next start, which tries again, the gold "
                       "history, balances and report totals are worked out from the records "
                       "themselves.");
}

GoldFiguresWindow::GoldFiguresWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("goldFiguresWindow"));
  setWindowTitle(QStringLiteral("Velmorant"));
  // Closing it when the work ends must not end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, argb(StartCard::pageGrey));
  setPalette(page);
  setMinimumSize(360, 300);
  resize(640, 440);

  auto* card = new StartCard(this);
  card->setObjectName(QStringLiteral("goldFiguresCard"));
  const QMargins room = StartCard::room();
  card->setMaximumWidth(StartCard::contentWidth + room.left() + room.right());
  QSizePolicy cardPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  cardPolicy.setHeightForWidth(true);
  card->setSizePolicy(cardPolicy);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(room + QMargins(29, 29, 29, 29));
  column->setSpacing(0);

  // Kept because showFailure() has to put a new icon into the same place in this layout.
  m_column = column;
  m_icon = new IconTile(QStringLiteral("history"),
                        iconLook(AppColors::softGreen, AppColors::deepGreen), card);
  column->addWidget(m_icon, 0, Qt::AlignHCenter);
  column->addSpacing(18);

  m_heading =
      new ElidedLabel(heading(), AppTypography::style(TypeRole::titleLarge).withWeight(800), card);
  m_heading->setObjectName(QStringLiteral("goldFiguresHeading"));
  m_heading->setMaxLines(0);
  m_heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_heading);
  column->addSpacing(8);

  m_sentence = new ElidedLabel(
      message(),
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText), card);
  m_sentence->setObjectName(QStringLiteral("goldFiguresMessage"));
  m_sentence->setMaxLines(0);
  m_sentence->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_sentence);
  column->addSpacing(24);

  m_progress = new QProgressBar(card);
  m_progress->setObjectName(QStringLiteral("goldFiguresProgress"));
  m_progress->setRange(0, kBarSteps);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(8);
  column->addWidget(m_progress);
  column->addSpacing(10);

  m_count = new QLabel(card);
  m_count->setObjectName(QStringLiteral("goldFiguresCount"));
  m_count->setAlignment(Qt::AlignHCenter);
  m_count->setFont(AppTypography::style(TypeRole::bodyMedium).font());
  column->addWidget(m_count);

  m_continue = makeButton(ButtonVariant::filled, QStringLiteral("Continue"), {}, card);
  m_continue->setObjectName(QStringLiteral("goldFiguresContinue"));
  m_continue->setMinimumWidth(160);
  m_continue->setDefault(true);
  // Hidden while the work runs. keyPressEvent() and closeEvent() read this visibility as the sign
  // of a failure, so showing the button earlier would make Escape and closing emit continued().
  m_continue->hide();
  column->addWidget(m_continue, 0, Qt::AlignHCenter);
  connect(m_continue, &QPushButton::clicked, this, &GoldFiguresWindow::continued);

  // Centred both ways; the card keeps its width cap and its content height.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->addStretch(1);
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(card, 1);
  centre->addStretch(0);
  outer->addLayout(centre);
  outer->addStretch(1);
  // Gives the count label its first text, "0 of 0 gold records", so the window is complete when it
  // is painted before the first progress report.
  setProgress(0, 0);
}

// Multiplies before dividing, since done / total in integers would stay 0 until the end: 250 of
// 2,000 gives 250 * 1000 / 2000 = 125 steps. A total of 0 leaves the bar empty instead of dividing
// by zero. The fixed locale groups digits with commas whatever the system's settings are.
void GoldFiguresWindow::setProgress(std::int64_t done, std::int64_t total) {
  const QLocale numbers(QLocale::English, QLocale::UnitedStates);
  m_progress->setValue(total > 0 ? static_cast<int>(done * kBarSteps / total) : 0);
  m_count->setText(numbers.toString(static_cast<qlonglong>(done)) + QStringLiteral(" of ") +
                   numbers.toString(static_cast<qlonglong>(total)) +
                   QStringLiteral(" gold records"));
}

QString GoldFiguresWindow::shownHeading() const { return m_heading->text(); }

QString GoldFiguresWindow::shownMessage() const { return m_sentence->text(); }

// Reuses the card in place: the icon is replaced, both texts are rewritten, and the progress
// widgets give way to the button. The caller must then run an event loop, because nothing here
// waits for the answer.
void GoldFiguresWindow::showFailure(const QString& reason) {
  const StatusPalette& danger = StatusPalette::of(StatusTone::danger);
  auto* icon = new IconTile(QStringLiteral("error"), iconLook(danger.background, danger.foreground),
                            m_icon->parentWidget());
  // replaceWidget() hands back the old layout item, which the caller owns, and leaves the old
  // widget alive. Both therefore need their own delete, and the widget may go only after the
  // layout has let go of it.
  delete m_column->replaceWidget(m_icon, icon);
  delete m_icon;
  m_icon = icon;
  m_icon->show();
  m_heading->setText(failureHeading());
  m_sentence->setText(failureMessage(reason));
  m_progress->hide();
  m_count->hide();
  m_continue->show();
  m_continue->setFocus(Qt::OtherFocusReason);
}

// Escape goes through click(), so it takes the same route to continued() as the mouse. Before a
// failure the key falls through to the default handling.
void GoldFiguresWindow::keyPressEvent(QKeyEvent* event) {
  if (m_continue->isVisible() && event->key() == Qt::Key_Escape) {
    m_continue->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Closing after a failure has to count as an answer, otherwise the loop in
// makeGoldFiguresIfNeeded() would go on waiting with no window left to end it.
void GoldFiguresWindow::closeEvent(QCloseEvent* event) {
  if (m_continue->isVisible()) Q_EMIT continued();
  event->accept();
}

void makeGoldFiguresIfNeeded(VelmorantController& controller,
                             const std::function<void(GoldFiguresWindow&)>& observe) {
  if (!controller.goldLedgerFiguresNeedRebuild()) return;
  GoldFiguresWindow window;
  window.show();
  window.raise();
  // Shown and painted before the work starts; input waits until it ends.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Limits how often events are pumped, since a paint for each report would slow the rebuild down.
  QElapsedTimer sincePaint;
  sincePaint.start();
  try {
    // Runs on this thread, inside the rebuild. The texts and the bar are updated on each call, but
    // they reach the screen when events are processed; the last report (done == total) skips the
    // time limit so that the full bar is shown.
    controller.rebuildGoldLedgerFigures([&](std::int64_t done, std::int64_t total) {
      window.setProgress(done, total);
      if (observe) observe(window);
      if (done == total || sincePaint.elapsed() >= kPaintIntervalMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sincePaint.restart();
      }
    });
  } catch (const std::exception& error) {
    // Nothing else is on screen yet: the window waits for the shopkeeper.
    window.showFailure(safeErrorMessage(error, kFailureReasonLimit, true));
    // The rebuild has ended, so ordinary event handling, with user input, can run here until
    // continued() arrives.
    QEventLoop waiting;
    QObject::connect(&window, &GoldFiguresWindow::continued, &waiting, &QEventLoop::quit);
    // Queued rather than called at once: an observer that presses Continue must do so while
    // waiting.exec() is running, because a quit() before exec() has no effect and the loop would
    // never end.
    if (observe) QTimer::singleShot(0, &window, [&] { observe(window); });
    waiting.exec();
    // Passes on the original exception; the window is destroyed as the stack unwinds.
    throw;
  }
}

}  // namespace velmorant
