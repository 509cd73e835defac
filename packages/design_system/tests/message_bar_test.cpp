/*
 * Takes the message bar through showing, expiry, replacement and placement on a visible window
 * that the fixture makes anew for each test. MessageBar::of returns the same bar for the same
 * window, so the bar's state carries over from one step of a test to the next. Expiry is brought
 * about by sending the timer its event by hand, so no test has to wait for seconds.
 */
#include "design_system/widgets/message_bar.h"

#include "support/table_cases.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QTimerEvent>

namespace velmorant {
namespace {

using testing::forEachCase;

// Lets the bar's timer run out now, as the event loop would once its time
// has passed.
void expire(MessageBar* bar) {
  // A failed ASSERT leaves only this helper; the calling test goes on.
  auto* timer = bar->findChild<QTimer*>(QStringLiteral("messageBarTimer"));
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(timer->isActive());
  // QTimer reacts only to an event with its own id. sendEvent delivers it before returning, so the
  // caller can check the bar at once.
  QTimerEvent event(timer->timerId());
  QCoreApplication::sendEvent(timer, &event);
}

class MessageBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensureAppTheme(); }
  void SetUp() override {
    window.resize(900, 600);
    window.show();
  }
  QWidget window;
};

TEST_F(MessageBarTest, EachMessageLeavesAfterItsTime) {
  struct Case {
    int ms;
    bool given;
  };
  // The first case passes no time and so checks the default of 4000 ms. All cases use the same
  // bar, each starting after the one before has expired.
  forEachCase<Case>({{4000, false}, {3000, true}, {8000, true}}, [this](const Case& c) {
    MessageBar* bar = MessageBar::of(&window);
    if (c.given) {
      bar->show(QStringLiteral("Ask an owner or manager to change settings."), c.ms);
    } else {
      bar->show(QStringLiteral("Business profile saved."));
    }
    EXPECT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->durationMs(), c.ms);
    expire(bar);
    EXPECT_FALSE(bar->isShowing());
    EXPECT_TRUE(bar->text().isEmpty());
  });
}

TEST_F(MessageBarTest, ANewMessageReplacesTheOneShown) {
  MessageBar* bar = MessageBar::of(&window);
  bar->show(QStringLiteral("Insert the backup pendrive."), 8000, StatusTone::warning);
  bar->show(QStringLiteral("Backup finished."), 3000, StatusTone::success);
  EXPECT_EQ(window.findChildren<MessageBar*>().size(), 1);
  EXPECT_EQ(bar->text(), QStringLiteral("Backup finished."));
  EXPECT_EQ(bar->tone(), StatusTone::success);
  // The first message's 8 s no longer count: the bar leaves after the 3 s.
  EXPECT_EQ(bar->durationMs(), 3000);
  expire(bar);
  EXPECT_FALSE(bar->isShowing());
}

TEST_F(MessageBarTest, IsFoundFromAnyWidgetOfTheWindowAndFromItsDialogs) {
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit;
  // Makes the field a child of the window. Until then it would be a window of its own, and the
  // lookup could not lead to this one.
  layout->addWidget(field);
  QDialog dialog(&window);
  auto* inDialog = new QLineEdit(&dialog);
  MessageBar* bar = MessageBar::of(field);
  EXPECT_EQ(MessageBar::of(&window), bar);
  EXPECT_EQ(MessageBar::of(inDialog), bar);
  EXPECT_EQ(bar->parentWidget(), &window);
}

TEST_F(MessageBarTest, FloatsAtTheBottomCentreAboveWidgetsAddedLater) {
  MessageBar* bar = MessageBar::of(&window);
  bar->show(QStringLiteral("Exported sales file."));
  // Added after the bar and as large as the window, the page would cover it unless the bar is
  // raised again. The last child is the topmost one.
  auto* page = new QWidget(&window);
  page->setGeometry(window.rect());
  page->show();
  EXPECT_EQ(window.children().last(), bar);
  const QRect area = bar->geometry();
  EXPECT_NEAR(area.center().x(), window.width() / 2, 1);
  EXPECT_GT(area.top(), window.height() / 2);
  EXPECT_LE(area.bottom(), window.height());
  window.resize(500, 400);
  EXPECT_LE(bar->geometry().right(), 500);
  EXPECT_LE(bar->geometry().bottom(), 400);
}

}  // namespace
}  // namespace velmorant
