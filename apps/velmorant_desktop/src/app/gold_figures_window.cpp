/*
 * Shows a progress window while the controller rebuilds the gold ledger figures.
 * makeGoldFiguresIfNeeded asks the controller whether a rebuild is due, puts the window on screen
 * and starts the work, whose callback hands the counts to setProgress. The rebuild call holds up
 * the event loop until it returns, so the callback itself processes events from time to time to
 * keep the window painted.
 */
#include "app/gold_figures_window.h"

#include "app/start_card.h"

#include "providers/velmorant_controller.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>

namespace velmorant {
namespace {

// The bar counts in thousandths, not in records, so a 64-bit record total never has to fit
// QProgressBar's int range.
constexpr int kBarSteps = 1000;
// The window is painted again at most this often while the work goes on.
constexpr qint64 kPaintIntervalMs = 100;

}  // namespace

QString GoldFiguresWindow::heading() { return QStringLiteral("Updating the gold ledger"); }

QString GoldFiguresWindow::message() {
  return QStringLiteral(
      "Velmorant is bringing the gold history, balances and report totals of this shop up to "
      "date. This happens once, after an update or a restore.");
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
  // The cap includes the room that the column's margins take off again, so at full width the
  // content gets contentWidth less twice 29, that is contentWidth - 58. In the opening window of
  // 640 the outer margins of 16 leave the card 608 at most.
  card->setMaximumWidth(StartCard::contentWidth + room.left() + room.right());
  QSizePolicy cardPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  cardPolicy.setHeightForWidth(true);
  card->setSizePolicy(cardPolicy);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(room + QMargins(29, 29, 29, 29));
  column->setSpacing(0);

  IconTileLook look;
  look.size = 58;
  look.radius = 18;
  look.fill = AppColors::softGreen;
  look.iconSize = 28;
  look.iconColor = AppColors::deepGreen;
  column->addWidget(new IconTile(QStringLiteral("history"), look, card), 0, Qt::AlignHCenter);
  column->addSpacing(18);

  auto* title =
      new ElidedLabel(heading(), AppTypography::style(TypeRole::titleLarge).withWeight(800), card);
  title->setObjectName(QStringLiteral("goldFiguresHeading"));
  title->setMaxLines(0);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(8);

  auto* sentence = new ElidedLabel(
      message(),
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText), card);
  sentence->setObjectName(QStringLiteral("goldFiguresMessage"));
  sentence->setMaxLines(0);
  sentence->setAlignment(Qt::AlignHCenter);
  column->addWidget(sentence);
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

  // Centred both ways; the card keeps its width cap and its content height.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->addStretch(1);
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  // Stretch 1 against 0 gives the card the width first; once it is at its cap, the two spacers
  // share what is left.
  centre->addWidget(card, 1);
  centre->addStretch(0);
  outer->addLayout(centre);
  outer->addStretch(1);
  // Comes last because it writes to both m_progress and m_count. Until the first step the window
  // reads "0 of 0 gold records" under an empty bar.
  setProgress(0, 0);
}

// Multiplies before dividing, since done / total in whole numbers would stay 0 until the end: 250
// of 2,000 gives 250 * 1000 / 2000 = 125 steps. A total of 0 leaves the bar empty instead of
// dividing by zero.
void GoldFiguresWindow::setProgress(std::int64_t done, std::int64_t total) {
  const QLocale numbers(QLocale::English, QLocale::UnitedStates);
  m_progress->setValue(total > 0 ? static_cast<int>(done * kBarSteps / total) : 0);
  m_count->setText(numbers.toString(static_cast<qlonglong>(done)) + QStringLiteral(" of ") +
                   numbers.toString(static_cast<qlonglong>(total)) +
                   QStringLiteral(" gold records"));
}

// The window is a local, so it leaves the screen when this returns and also when the rebuild
// throws. The callback holds it by reference and must not be called after rebuildGoldLedgerFigures
// has returned.
void makeGoldFiguresIfNeeded(VelmorantController& controller,
                             const std::function<void(GoldFiguresWindow&)>& observe) {
  if (!controller.goldLedgerFiguresNeedRebuild()) return;
  GoldFiguresWindow window;
  window.show();
  window.raise();
  // Shown and painted before the work starts; input waits until it ends.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QElapsedTimer sincePaint;
  sincePaint.start();
  controller.rebuildGoldLedgerFigures([&](std::int64_t done, std::int64_t total) {
    window.setProgress(done, total);
    if (observe) observe(window);
    // With steps 30 ms apart, events are processed on the fourth step after the last paint, at 120
    // ms. The last step skips the wait, so the full bar is painted even when it follows closely on
    // another.
    if (done == total || sincePaint.elapsed() >= kPaintIntervalMs) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      sincePaint.restart();
    }
  });
}

}  // namespace velmorant
