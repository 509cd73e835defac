// The PIN sign-in on a real controller over a shop with an owner and a
// cashier: keys through the window to its focus target, the keypad, the
// automatic submit, locks as the controller reports them, a check that
// fails with an error, and its two layouts.

#include "shell/login_screen.h"
#include "design_system/components/section_card.h"
#include "design_system/widgets/elided_label.h"
#include "shell/pos_shell_page.h"
#include "shell_window_fixture.h"
#include "support/network_printer_peers.h"
#include "widget_probes.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::crashEntries;

const QString kLoginFailed =
    QStringLiteral("Login failed. Check the 4-digit operator PIN and try again.");
const QString kPinJustLocked = QStringLiteral("Too many PIN attempts. PIN locked temporarily.");

// Counts the paints of one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

class LoginScreenTest : public testing::ShellWindowTest {
 protected:
  void open(QSize size = {1024, 700}) {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    window->resize(size);
    settle();
    ASSERT_NE(screen(), nullptr);
  }

  LoginScreen* screen() const { return qobject_cast<LoginScreen*>(page->currentScreen()); }

  // Keys as the keyboard sends them: to the window, which hands them to
  // the focused widget. Unlike QTest's window keys, no turn of the event
  // loop follows each, so the automatic submit never fires between keys,
  // however slow the machine.
  void press(Qt::Key key, const QString& text = {}, bool repeat = false) {
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, text,
                      repeat);
  }
  void type(const QString& digits) {
    for (const QChar c : digits) press(static_cast<Qt::Key>(c.unicode()), QString(c));
  }

  // The screen as a PNG, its dots at rest.
  void shotScreen(const QString& name) {
    settle();
    for (int i = 0; i < LoginScreen::kPinLength; ++i) screen()->pinDot(i)->completeAnimation();
    shot(name);
  }

  // Types a PIN and lets its automatic submit run to its end (on a busy
  // machine its 180 ms may already have run out while the keys went in).
  void attempt(const QString& pin) {
    QPointer<LoginScreen> s = screen();
    type(pin);
    if (s && s->autoSubmitTimer().isActive()) s->fireAutoSubmit();
    settle();
  }
};

TEST_F(LoginScreenTest, FourDigitsSubmitByThemselves180MsAfterTheLastAndBackspaceCancels) {
  open();
  LoginScreen* s = screen();
  EXPECT_EQ(QApplication::focusWidget(), s->focusTarget());
  EXPECT_EQ(s->focusTarget()->objectName(), QStringLiteral("pin_login"));
  EXPECT_EQ(s->digitsLine(), QStringLiteral("Enter 4-digit PIN"));
  EXPECT_FALSE(s->unlockButton()->isEnabled());

  type(kOwnerPin);
  EXPECT_EQ(s->pinText(), kOwnerPin);
  EXPECT_EQ(s->digitsLine(), QStringLiteral("4/4 digits"));
  EXPECT_TRUE(s->pinDot(3)->isFilled());
  EXPECT_TRUE(s->unlockButton()->isEnabled());
  ASSERT_TRUE(s->autoSubmitTimer().isActive());
  EXPECT_TRUE(s->autoSubmitTimer().isSingleShot());
  EXPECT_EQ(s->autoSubmitTimer().interval(), 180);

  // Backspace within the 180 ms: no submit.
  press(Qt::Key_Backspace);
  EXPECT_FALSE(s->autoSubmitTimer().isActive());
  EXPECT_EQ(s->pinText(), kOwnerPin.left(3));
  EXPECT_EQ(s->digitsLine(), QStringLiteral("3/4 digits"));
  s->fireAutoSubmit();  // a tick that was already on its way
  settle();
  EXPECT_FALSE(controller().currentUser());
  EXPECT_FALSE(s->isChecking());

  // The digit again; the tick shows "Checking PIN..." and the check runs
  // only once that is painted.
  type(kOwnerPin.right(1));
  ASSERT_TRUE(s->autoSubmitTimer().isActive());
  PaintCounter paints(s->statusBox());
  int paintsBeforeCheck = -1;
  QObject::connect(&controller(), &VelmorantController::changed, s, [&] {
    if (paintsBeforeCheck < 0) paintsBeforeCheck = paints.count;
  });
  s->fireAutoSubmit();
  EXPECT_TRUE(s->isChecking());
  EXPECT_EQ(s->statusText(), QStringLiteral("Checking PIN..."));
  EXPECT_EQ(s->statusIcon(), QStringLiteral("hourglass"));
  EXPECT_FALSE(s->unlockButton()->isEnabled());
  EXPECT_FALSE(controller().currentUser());
  // A digit while checking changes nothing.
  s->handleKeypad(QStringLiteral("7"));
  EXPECT_EQ(s->pinText(), kOwnerPin);
  // As it is painted now: the event loop would run the check.
  for (int i = 0; i < LoginScreen::kPinLength; ++i) s->pinDot(i)->completeAnimation();
  EXPECT_TRUE(window->grab().save(testing::screenshotPath("sign_in_checking_1024x700.png")));
  EXPECT_FALSE(controller().currentUser());

  QPointer<LoginScreen> old = s;
  const int paintsBeforeLoop = paints.count;
  settle();
  EXPECT_GT(paintsBeforeCheck, paintsBeforeLoop)
      << "the check ran before \"Checking PIN...\" was painted";
  ASSERT_TRUE(controller().currentUser());
  EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
  EXPECT_TRUE(old.isNull()) << "signing in replaces the screen";
  EXPECT_NE(page->shell(), nullptr);
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("velmorant_navigation_page_0"));
}

TEST_F(LoginScreenTest, KeysOtherThanAsciiDigitsAndTheEditingKeysChangeNothing) {
  open();
  LoginScreen* s = screen();
  struct KeyCase {
    const char* name;
    std::function<void()> send;
  };
  forEachCase<KeyCase>(
      {
          {"a letter", [&] { press(Qt::Key_A, QStringLiteral("a")); }},
          {"a space", [&] { press(Qt::Key_Space, QStringLiteral(" ")); }},
          {"an Arabic-Indic three", [&] { press(Qt::Key_unknown, QStringLiteral("\u0663")); }},
          {"a full-width five", [&] { press(Qt::Key_unknown, QStringLiteral("\uFF15")); }},
          {"a repeated digit", [&] { press(Qt::Key_5, QStringLiteral("5"), true); }},
          {"a release alone",
           [&] {
             QTest::simulateEvent(window->windowHandle(), false, Qt::Key_5, Qt::NoModifier,
                                  QStringLiteral("5"), false);
           }},
          {"Enter with two digits", [&] { press(Qt::Key_Return); }},
          {"keypad Enter with two digits", [&] { press(Qt::Key_Enter); }},
      },
      [&](const KeyCase& c) {
        SCOPED_TRACE(c.name);
        press(Qt::Key_Escape);
        type(QStringLiteral("12"));
        const QString message = controller().statusMessage();
        c.send();
        settle();
        EXPECT_EQ(s->pinText(), QStringLiteral("12"));
        EXPECT_FALSE(s->autoSubmitTimer().isActive());
        EXPECT_FALSE(s->isChecking());
        EXPECT_EQ(controller().statusMessage(), message);
      });

  // A fifth digit is refused; Delete and Escape clear, Backspace takes one.
  press(Qt::Key_Escape);
  type(QStringLiteral("12345"));
  EXPECT_EQ(s->pinText(), QStringLiteral("1234"));
  press(Qt::Key_Delete);
  EXPECT_EQ(s->pinText(), QString());
  EXPECT_FALSE(s->autoSubmitTimer().isActive());
}

TEST_F(LoginScreenTest, TheKeypadAndTheUnlockButtonNeverTakeTheFocus) {
  open();
  LoginScreen* s = screen();
  for (const QString& key : {QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("C"),
                             QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"),
                             QStringLiteral("<"), QStringLiteral("2"), QStringLiteral("1")}) {
    QTest::mouseClick(s->keypadButton(key), Qt::LeftButton);
  }
  settle();
  EXPECT_EQ(s->pinText(), kCashierPin);
  EXPECT_EQ(QApplication::focusWidget(), s->focusTarget());
  EXPECT_EQ(s->keypadButton(QStringLiteral("C"))->accessibleName(), QStringLiteral("Clear"));
  EXPECT_EQ(s->keypadButton(QStringLiteral("<"))->toolTip(), QStringLiteral("Backspace"));
  EXPECT_EQ(s->unlockButton()->focusPolicy(), Qt::NoFocus);

  // The unlock button checks at once.
  QTest::mouseClick(s->unlockButton(), Qt::LeftButton);
  EXPECT_FALSE(s->autoSubmitTimer().isActive());
  EXPECT_TRUE(s->isChecking());
  settle();
  ASSERT_TRUE(controller().currentUser());
  EXPECT_EQ(controller().currentUser()->displayName, kCashierName);
}

TEST_F(LoginScreenTest, AWrongPinIsShownAsARefusalAndTheFifthLocksTheScreenAtOnce) {
  open();
  LoginScreen* s = screen();
  EXPECT_FALSE(s->showsRefusal());
  attempt(QStringLiteral("9999"));
  EXPECT_EQ(s->pinText(), QString());
  EXPECT_FALSE(s->isChecking());
  EXPECT_EQ(s->statusText(), kLoginFailed);
  // In the refusal tone, not beside a "verified" shield.
  EXPECT_TRUE(s->showsRefusal());
  EXPECT_EQ(s->statusIcon(), QStringLiteral("error"));
  EXPECT_FALSE(s->isLocked());
  EXPECT_TRUE(s->keypadButton(QStringLiteral("5"))->isEnabled());
  EXPECT_FALSE(s->lockCountdown().isActive());

  // The fifth failure of one PIN locks it, and the terminal, for 120 s: the
  // screen is locked at once, before anything more is typed.
  for (int i = 2; i <= 5; ++i) attempt(QStringLiteral("9999"));
  EXPECT_EQ(s->pinText(), QString());
  ASSERT_TRUE(s->isLocked());
  EXPECT_EQ(s->statusText(), kPinJustLocked);
  EXPECT_EQ(s->statusIcon(), QStringLiteral("lock_clock"));
  EXPECT_EQ(s->brandMessage(), QStringLiteral("PIN temporarily locked. Try again in 2m 0s."));
  EXPECT_EQ(s->pinPanelLine(), QStringLiteral("Too many attempts. Try again in 2m 0s."));
  EXPECT_TRUE(s->pinDot(0)->isLocked());
  EXPECT_FALSE(s->unlockButton()->isEnabled());
  for (const QString& digit : {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("9")}) {
    EXPECT_FALSE(s->keypadButton(digit)->isEnabled()) << digit.toStdString();
  }
  EXPECT_TRUE(s->keypadButton(QStringLiteral("C"))->isEnabled());
  EXPECT_TRUE(s->keypadButton(QStringLiteral("<"))->isEnabled());
  // The countdown runs on a timer that reads the clock, at most a second on.
  ASSERT_TRUE(s->lockCountdown().isActive());
  EXPECT_LE(s->lockCountdown().interval(), 1000);
  EXPECT_GT(s->lockCountdown().interval(), 0);

  // Digits typed meanwhile get nowhere; Enter tries nothing.
  type(kOwnerPin);
  press(Qt::Key_Return);
  settle();
  EXPECT_EQ(s->pinText(), QString());
  EXPECT_FALSE(s->autoSubmitTimer().isActive());
  EXPECT_FALSE(s->isChecking());
  EXPECT_EQ(controller().statusMessage(), kPinJustLocked);

  // A second later the timer has shown the new time by itself.
  clock.advanceSeconds(1);
  EXPECT_TRUE(testing::processEventsUntil([&] {
    return s->pinPanelLine() == QStringLiteral("Too many attempts. Try again in 1m 59s.");
  })) << s->pinPanelLine().toStdString();
  EXPECT_EQ(s->brandMessage(), QStringLiteral("PIN temporarily locked. Try again in 1m 59s."));
  shotScreen(QStringLiteral("sign_in_locked_1024x700.png"));
  window->resize(800, 600);
  shotScreen(QStringLiteral("sign_in_locked_800x600.png"));
  window->resize(1366, 768);
  shotScreen(QStringLiteral("sign_in_locked_1366x768.png"));
  window->resize(1024, 700);

  // When the lock runs out the screen opens again by itself, its refusal
  // gone.
  clock.advanceSeconds(119);
  EXPECT_TRUE(testing::processEventsUntil([&] { return !s->isLocked(); }));
  EXPECT_FALSE(s->lockCountdown().isActive());
  EXPECT_EQ(s->brandMessage(), QStringLiteral("Enter your unique 4-digit operator PIN."));
  EXPECT_EQ(s->pinPanelLine(),
            QStringLiteral("No operator selection needed. Your PIN identifies you."));
  EXPECT_EQ(s->statusText(), QString());
  EXPECT_FALSE(s->statusBox()->isVisible());
  EXPECT_FALSE(s->pinDot(0)->isLocked());
  EXPECT_TRUE(s->keypadButton(QStringLiteral("5"))->isEnabled());
  shotScreen(QStringLiteral("sign_in_lock_ended_1024x700.png"));

  // And the owner's PIN opens the shell.
  type(kOwnerPin.left(3));
  EXPECT_EQ(s->pinText(), kOwnerPin.left(3));
  attempt(kOwnerPin.right(1));
  ASSERT_TRUE(controller().currentUser());
  EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
}

TEST_F(LoginScreenTest, APinLockedOnItsOwnShowsItsLockWhenTypedAndOtherPinsGoOn) {
  open();
  LoginScreen* s = screen();
  // Four failures of 9999, a sign-in between, then a fifth: that PIN is
  // locked, the terminal is not.
  for (int i = 1; i <= 4; ++i) attempt(QStringLiteral("9999"));
  attempt(kCashierPin);
  ASSERT_TRUE(controller().currentUser());
  controller().logout();
  settle();
  s = screen();
  ASSERT_NE(s, nullptr);
  attempt(QStringLiteral("9999"));
  EXPECT_EQ(s->statusText(), kPinJustLocked);
  EXPECT_TRUE(s->showsRefusal());
  EXPECT_FALSE(s->isLocked()) << "another PIN may still be tried";
  EXPECT_TRUE(s->keypadButton(QStringLiteral("9"))->isEnabled());

  clock.advanceSeconds(1);
  type(QStringLiteral("9999"));
  ASSERT_TRUE(s->isLocked());
  EXPECT_EQ(s->brandMessage(), QStringLiteral("PIN temporarily locked. Try again in 1m 59s."));
  EXPECT_EQ(s->pinPanelLine(), QStringLiteral("Too many attempts. Try again in 1m 59s."));
  EXPECT_FALSE(s->keypadButton(QStringLiteral("9"))->isEnabled());
  EXPECT_FALSE(s->unlockButton()->isEnabled());
  EXPECT_TRUE(s->lockCountdown().isActive());
  // Its automatic submit tries nothing; Enter neither.
  if (s->autoSubmitTimer().isActive()) s->fireAutoSubmit();
  press(Qt::Key_Return);
  settle();
  EXPECT_FALSE(s->isChecking());
  EXPECT_EQ(s->pinText(), QStringLiteral("9999"));

  // Backspace, Escape and Delete work while it is locked.
  press(Qt::Key_Backspace);
  EXPECT_EQ(s->pinText(), QStringLiteral("999"));
  EXPECT_FALSE(s->isLocked());
  EXPECT_EQ(s->brandMessage(), QStringLiteral("Enter your unique 4-digit operator PIN."));
  type(QStringLiteral("9"));
  ASSERT_TRUE(s->isLocked());
  press(Qt::Key_Escape);
  EXPECT_EQ(s->pinText(), QString());
  type(QStringLiteral("9999"));
  press(Qt::Key_Delete);
  EXPECT_EQ(s->pinText(), QString());

  // Another PIN goes on.
  attempt(kOwnerPin);
  ASSERT_TRUE(controller().currentUser());
  EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
}

TEST_F(LoginScreenTest, FiveWrongPinsInARowLockTheTerminalForEveryPin) {
  open();
  LoginScreen* s = screen();
  for (const QString& pin : {QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("3333"),
                             QStringLiteral("5555"), QStringLiteral("6666")}) {
    attempt(pin);
  }
  EXPECT_EQ(s->statusText(), kPinJustLocked);
  ASSERT_TRUE(s->isLocked());
  EXPECT_EQ(s->brandMessage(), QStringLiteral("PIN temporarily locked. Try again in 2m 0s."));
  for (const QString& pin : {kCashierPin, kOwnerPin, QStringLiteral("7777")}) {
    type(pin);
    EXPECT_EQ(s->pinText(), QString()) << pin.toStdString();
    QTest::mouseClick(s->keypadButton(pin.left(1)), Qt::LeftButton);
    EXPECT_EQ(s->pinText(), QString()) << pin.toStdString();
  }
  // A sign-in screen that opens while the terminal is locked shows it at
  // once.
  LoginScreen fresh(controller());
  EXPECT_TRUE(fresh.isLocked());
  EXPECT_TRUE(fresh.lockCountdown().isActive());
  EXPECT_FALSE(fresh.keypadButton(QStringLiteral("1"))->isEnabled());
}

// The terminal's lock is kept in the database: closing the program and
// opening it again shows the sign-in locked at once, with nothing typed,
// counting down from where the lock stood.
TEST_F(LoginScreenTest, ALockSetBeforeARestartLocksTheScreenWhenTheProgramOpensAgain) {
  open();
  for (const QString& pin : {QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("3333"),
                             QStringLiteral("5555"), QStringLiteral("6666")}) {
    attempt(pin);
  }
  ASSERT_TRUE(screen()->isLocked());
  window.reset();
  page = nullptr;
  settle();
  clock.advanceSeconds(10);

  openWindow(freshTerminal());
  settle();
  LoginScreen* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pinText(), QString());
  ASSERT_TRUE(s->isLocked());
  EXPECT_TRUE(s->lockCountdown().isActive());
  EXPECT_EQ(s->brandMessage(), QStringLiteral("PIN temporarily locked. Try again in 1m 50s."));
  EXPECT_FALSE(s->keypadButton(QStringLiteral("2"))->isEnabled());
  EXPECT_FALSE(s->unlockButton()->isEnabled());
  // Its status box tells the lock, not the start-up backup's message.
  EXPECT_EQ(s->statusText(), kPinJustLocked);
  EXPECT_EQ(s->statusIcon(), QStringLiteral("lock_clock"));
  type(kOwnerPin);
  press(Qt::Key_Return);
  settle();
  EXPECT_EQ(s->pinText(), QString());
  EXPECT_FALSE(controller().currentUser());
  shotScreen(QStringLiteral("sign_in_locked_after_restart_1024x700.png"));
}

TEST_F(LoginScreenTest, ACheckThatFailsWithAnErrorClearsThePinSaysWhyAndLogsIt) {
  open();
  LoginScreen* s = screen();
  // A damaged database: the owner's shift cannot be read.
  Access::store(controller()).connection().exec("DROP TABLE sessions");
  const QString log = controller().config().crashLogPath();
  ASSERT_EQ(crashEntries(log), 0);

  attempt(kOwnerPin);
  EXPECT_EQ(screen(), s);
  EXPECT_FALSE(controller().currentUser());
  EXPECT_FALSE(s->isChecking());
  EXPECT_EQ(s->pinText(), QString());
  EXPECT_NE(s->statusText(), QStringLiteral("Checking PIN..."));
  EXPECT_TRUE(s->statusText().contains(QStringLiteral("sessions")))
      << s->statusText().toStdString();
  EXPECT_EQ(crashEntries(log), 1);

  // The screen takes digits again.
  type(QStringLiteral("12"));
  EXPECT_EQ(s->pinText(), QStringLiteral("12"));
}

TEST_F(LoginScreenTest, AKeypadGoingOnBelowTheViewSaysSoAndTheBandScrollsToIt) {
  open();
  for (const QSize& size : testing::wideAndSmallScreenSizes()) {
    SCOPED_TRACE(testing::sizeText(size).toStdString());
    window->resize(size);
    settle();
    LoginScreen* s = screen();
    s->scrollArea()->verticalScrollBar()->setValue(0);
    settle();
    QList<QWidget*> lastRow{s->keypadButton(QStringLiteral("C")),
                            s->keypadButton(QStringLiteral("0")),
                            s->keypadButton(QStringLiteral("<")), s->unlockButton()};
    bool allShown = true;
    for (QWidget* key : lastRow) allShown = allShown && testing::shownWhole(key);
    // Whatever lies below the view has a sign at the view's foot.
    QWidget* cue = s->moreBelowCue();
    EXPECT_EQ(cue->isVisible(), !allShown);
    shotScreen(QStringLiteral("sign_in_keypad_top_%1.png").arg(testing::sizeText(size)));
    if (allShown) continue;
    const QRect view(s->scrollArea()->viewport()->mapTo(window.get(), QPoint(0, 0)),
                     s->scrollArea()->viewport()->size());
    const QRect band(cue->mapTo(window.get(), QPoint(0, 0)), cue->size());
    EXPECT_EQ(band.bottom(), view.bottom());
    EXPECT_EQ(band.width(), view.width());
    // A click on the band scrolls on until the last row and the button
    // stand whole; the band goes once nothing more lies below.
    for (int click = 0; click < 6 && cue->isVisible(); ++click) {
      QTest::mouseClick(cue, Qt::LeftButton, {}, cue->rect().center());
      settle();
    }
    EXPECT_FALSE(cue->isVisible());
    for (QWidget* key : lastRow)
      EXPECT_TRUE(testing::shownWhole(key)) << key->objectName().toStdString();
    // The keyboard still types into the PIN.
    type(QStringLiteral("12"));
    EXPECT_EQ(s->pinText(), QStringLiteral("12"));
    shotScreen(QStringLiteral("sign_in_keypad_scrolled_%1.png").arg(testing::sizeText(size)));
    press(Qt::Key_Escape);
  }
}

TEST_F(LoginScreenTest, TheWideLayoutNeedsRoomAndTheCompactOneDropsTheBadgeAndTheScope) {
  open();
  struct SizeCase {
    QSize size;
    bool compact;
  };
  forEachCase<SizeCase>({{{1366, 768}, false}, {{1024, 700}, false}, {{800, 600}, true}},
                        [&](const SizeCase& c) {
                          window->resize(c.size);
                          settle();
                          LoginScreen* s = screen();
                          EXPECT_EQ(s->isCompact(), c.compact);
                          EXPECT_EQ(s->brandBadge()->isVisible(), !c.compact);
                          EXPECT_EQ(s->scopeBox()->isVisible(), !c.compact);
                          EXPECT_LE(s->card()->width(), LoginScreen::kCardMaxWidth + 40);
                          shotScreen(QStringLiteral("sign_in_%1_%2x%3.png")
                                         .arg(c.compact ? "compact" : "wide")
                                         .arg(c.size.width())
                                         .arg(c.size.height()));
                        });
  // A refused PIN on the compact form: its reason is scrolled into view.
  attempt(QStringLiteral("9999"));
  QWidget* box = screen()->statusBox();
  const QRect boxInWindow(box->mapTo(window.get(), QPoint(0, 0)), box->size());
  EXPECT_TRUE(window->rect().contains(boxInWindow));
  type(QStringLiteral("12"));
  shotScreen(QStringLiteral("sign_in_refused_800x600.png"));
}

// A stored shop name of any length (one an old link file left) shows on
// its two lines, cut, and costs the sign-in no more than those lines: its
// label lays out at most one line more than it shows at each width asked.
TEST_F(LoginScreenTest, AHundredThousandCharacterShopNameShowsOnTwoLinesAndLaysOutNoMore) {
  setUpShop(freshTerminal());
  {
    auto shop = start(freshTerminal());
    StoreProfile profile = shop->storeProfile();
    profile.name = QStringLiteral("Ama Gold ").repeated(11'112).left(100'000);
    Access::repository(*shop).saveStoreProfile(profile);
    shop->dispose();
  }
  openWindow(freshTerminal());
  ASSERT_NE(screen(), nullptr);
  auto* name = screen()->findChild<ElidedLabel*>(QStringLiteral("loginStoreName"));
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->text().size(), 100'000);
  for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    settle();
    EXPECT_EQ(name->shownLines().size(), 2);
    EXPECT_TRUE(name->isElided());
    EXPECT_TRUE(name->shownLines().constLast().endsWith(QChar(0x2026)));
    shotScreen(
        QStringLiteral("sign_in_long_shop_name_%1x%2.png").arg(size.width()).arg(size.height()));
  }
  // All of it, at three sizes, laid out far fewer lines than the text
  // holds at one width (thousands); a new width costs three.
  EXPECT_LT(name->linesLaidOut(), 300);
  const qint64 before = name->linesLaidOut();
  EXPECT_EQ(name->heightForWidth(333), 2 * name->typeStyle().lineStep());
  EXPECT_EQ(name->linesLaidOut() - before, 3);
  // The PIN still signs in.
  attempt(kOwnerPin);
  EXPECT_TRUE(controller().currentUser().has_value());
}

}  // namespace
}  // namespace velmorant
