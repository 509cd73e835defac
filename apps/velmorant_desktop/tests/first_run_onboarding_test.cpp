// The first-run set-up on a real controller over a fresh data folder: the
// checks of each step in their order and words, the hand-over to the
// controller, and a person's whole way from an empty folder to the
// dashboard.

#include "design_system/components/section_card.h"
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/sample_shop_data.h"
#include "shell/first_run_onboarding_screen.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell/shell_sidebar.h"
#include "shell_window_fixture.h"
#include "support/network_printer_peers.h"
#include "widget_probes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;
using testing::waitForTask;

// What a person types into the three steps.
struct NewShop {
  QString storeName = QStringLiteral("Ama Gold Traders");
  QString phone = QStringLiteral("0244000111");
  QString ownerName = QStringLiteral("Ama Mensah");
  QString ownerEmail = QStringLiteral("ama@example.com");
  QString pin = QStringLiteral("2580");
  QString confirmation = QStringLiteral("2580");
};

class FirstRunOnboardingTest : public testing::ShellWindowTest {
 protected:
  void openWindow(const ControllerEnvironment& variables = freshTerminal()) {
    ShellWindowTest::openWindow(variables);
  }

  FirstRunOnboardingScreen* screen() const {
    return qobject_cast<FirstRunOnboardingScreen*>(page->currentScreen());
  }

  static void fill(FirstRunOnboardingScreen& s, const NewShop& shop) {
    s.storeNameField()->setText(shop.storeName);
    s.phoneField()->setText(shop.phone);
    s.ownerNameField()->setText(shop.ownerName);
    s.ownerEmailField()->setText(shop.ownerEmail);
    s.pinField()->setText(shop.pin);
    s.pinConfirmationField()->setText(shop.confirmation);
  }

  static void press(FirstRunOnboardingScreen& s) { waitForTask(s.nextOrDone()); }

  // Chooses the new shop and goes on to `step` with the texts of `shop`.
  static void reachStep(FirstRunOnboardingScreen& s, const NewShop& shop, int step) {
    fill(s, shop);
    s.chooseFlow(OnboardingFlow::createNewShop);
    for (int i = 0; i < step; ++i) press(s);
    ASSERT_EQ(s.step(), step) << s.errorText().value_or(QString()).toStdString();
  }

  // Whether `widget` lies whole inside the screen's scrolled view.
  static bool inView(FirstRunOnboardingScreen& s, QWidget* widget) {
    QWidget* viewport = s.scrollArea()->viewport();
    const QRect where(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return widget->isVisible() && viewport->rect().contains(where);
  }
};

TEST_F(FirstRunOnboardingTest, AFreshFolderIsSetUpAndItsOwnerLandsOnTheDashboard) {
  openWindow();
  ASSERT_EQ(page->currentScreenKey(), QString::fromLatin1(PosShellPage::kOnboardingKey));
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->chosenFlow().has_value());
  EXPECT_TRUE(s->createNewShopTile()->isEnabled());
  // The sample shop the folder starts with offers neither its name nor its
  // placeholder phone and address.
  EXPECT_EQ(s->storeNameField()->text(), QString());
  EXPECT_EQ(s->phoneField()->text(), QString());
  EXPECT_EQ(s->addressField()->text(), QString());
  shot(QStringLiteral("onboarding_choice_1024x700.png"));

  QTest::mouseClick(s->createNewShopTile(), Qt::LeftButton);
  EXPECT_EQ(s->chosenFlow(), OnboardingFlow::createNewShop);
  EXPECT_EQ(s->step(), 0);
  EXPECT_EQ(s->stepCard()->objectName(), QStringLiteral("onboardingStep0"));
  QTest::keyClicks(s->storeNameField(), QStringLiteral("Ama Gold Traders"));
  QTest::keyClicks(s->phoneField(), QStringLiteral("0244000111"));
  s->taxProfileBox()->setCurrentIndex(1);
  EXPECT_EQ(s->taxProfileCode(), QStringLiteral("ghana_vat_2026"));
  shot(QStringLiteral("onboarding_store_1024x700.png"));
  QTest::mouseClick(s->primaryButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(s->step(), 1);

  QTest::keyClicks(s->ownerNameField(), QStringLiteral("Ama Mensah"));
  QTest::keyClicks(s->ownerEmailField(), QStringLiteral("ama@example.com"));
  shot(QStringLiteral("onboarding_owner_1024x700.png"));
  QTest::mouseClick(s->primaryButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(s->step(), 2);
  EXPECT_EQ(s->primaryButton()->text(), QStringLiteral("Done"));

  // Back and forth keeps every field.
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  EXPECT_EQ(s->step(), 1);
  EXPECT_EQ(s->ownerEmailField()->text(), QStringLiteral("ama@example.com"));
  press(*s);
  ASSERT_EQ(s->step(), 2);

  QTest::keyClicks(s->pinField(), QStringLiteral("2580"));
  QTest::keyClicks(s->pinConfirmationField(), QStringLiteral("2580"));
  shot(QStringLiteral("onboarding_pin_1024x700.png"));
  press(*s);
  settle();

  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->role, UserRole::admin);
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Ama Mensah"));
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  EXPECT_EQ(controller().storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("velmorant_navigation_page_0"));
  EXPECT_EQ(page->visibleRoute(), VelmorantShellRoute::dashboard);

  // "Lock app" shows the PIN sign-in; the owner's PIN, typed, opens the
  // shell again, and "Buy Gold" opens the gold page on its second tab.
  ASSERT_NE(page->shellSidebar(), nullptr);
  QTest::mouseClick(page->shellSidebar()->navigation()->lockButton(), Qt::LeftButton);
  settle();
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr);
  QTest::keyClicks(login->focusTarget(), QStringLiteral("2580"));
  ASSERT_TRUE(login->autoSubmitTimer().isActive());
  login->fireAutoSubmit();
  settle();
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Ama Mensah"));
  QTest::mouseClick(page->shellSidebar()->navigation()->entries().at(
                        visibleSidebarIndexForRoute(VelmorantShellRoute::buyGold)),
                    Qt::LeftButton);
  settle();
  auto* gold = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->tab(), 1);

  // The next start opens the PIN sign-in, and the owner's PIN opens it.
  window.reset();
  openWindow();
  EXPECT_EQ(page->currentScreenKey(), QString::fromLatin1(PosShellPage::kSignInKey));
  EXPECT_TRUE(controller().authenticateByPin(QStringLiteral("2580")));
  settle();
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("velmorant_navigation_page_0"));
}

struct StepCase {
  const char* name;
  int step;
  std::function<void(NewShop&)> change;
  QString error;
  // The field the error is about.
  std::function<AppTextField*(FirstRunOnboardingScreen&)> field;
};

AppTextField* storeNameOf(FirstRunOnboardingScreen& s) { return s.storeNameField(); }
AppTextField* phoneOf(FirstRunOnboardingScreen& s) { return s.phoneField(); }
AppTextField* ownerNameOf(FirstRunOnboardingScreen& s) { return s.ownerNameField(); }
AppTextField* ownerEmailOf(FirstRunOnboardingScreen& s) { return s.ownerEmailField(); }
AppTextField* pinOf(FirstRunOnboardingScreen& s) { return s.pinField(); }
AppTextField* confirmationOf(FirstRunOnboardingScreen& s) { return s.pinConfirmationField(); }

// What a PIN field keeps of a text: its ASCII digits, four at most.
QString pinDigitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 4) digits.append(c);
  }
  return digits;
}

TEST_F(FirstRunOnboardingTest, EachStepChecksItsFieldsInOrderAndStoresNothing) {
  openWindow();
  // An active operator of this shop who already uses 4321.
  signIn(controller(), UserRole::owner);
  ASSERT_TRUE(
      waitForTask(controller().saveStaffMember({.username = QStringLiteral("kofi"),
                                                .displayName = QStringLiteral("Kofi Boateng"),
                                                .role = UserRole::cashier,
                                                .pin = QStringLiteral("4321")})));
  controller().logout();
  settle();
  ASSERT_EQ(page->currentScreenKey(), QString::fromLatin1(PosShellPage::kOnboardingKey));
  const auto rowsBefore = rowCounts(controller());

  const std::vector<StepCase> cases = {
      {"a store without its phone", 0, [](NewShop& s) { s.phone = QStringLiteral("  "); },
       QStringLiteral("Store name and phone number are required."), phoneOf},
      {"a phone without its store", 0, [](NewShop& s) { s.storeName.clear(); },
       QStringLiteral("Store name and phone number are required."), storeNameOf},
      {"no owner name", 1, [](NewShop& s) { s.ownerName = QStringLiteral(" "); },
       QStringLiteral("Owner/admin name is required."), ownerNameOf},
      {"no owner name and no e-mail: the name is named first", 1,
       [](NewShop& s) {
         s.ownerName.clear();
         s.ownerEmail.clear();
       },
       QStringLiteral("Owner/admin name is required."), ownerNameOf},
      {"no e-mail", 1, [](NewShop& s) { s.ownerEmail.clear(); },
       QStringLiteral("Owner/admin email is required for web portal password setup."),
       ownerEmailOf},
      {"an e-mail without a dot after its at sign", 1,
       [](NewShop& s) { s.ownerEmail = QStringLiteral("ama@example"); },
       QStringLiteral("Enter a valid owner/admin email for web portal login."), ownerEmailOf},
      // The PIN fields keep only ASCII digits: a letter or another script's
      // digits never get in, and what is left is too short.
      {"a PIN with a letter", 2,
       [](NewShop& s) { s.pin = s.confirmation = QStringLiteral("12a4"); },
       QStringLiteral("PIN must be exactly 4 digits."), pinOf},
      {"a PIN of Arabic-Indic digits", 2,
       [](NewShop& s) { s.pin = s.confirmation = QStringLiteral("\u0660\u0661\u0662\u0663"); },
       QStringLiteral("PIN must be exactly 4 digits."), pinOf},
      {"a PIN of three digits", 2,
       [](NewShop& s) { s.pin = s.confirmation = QStringLiteral("123"); },
       QStringLiteral("PIN must be exactly 4 digits."), pinOf},
      {"a confirmation one digit off", 2,
       [](NewShop& s) {
         s.pin = QStringLiteral("2580");
         s.confirmation = QStringLiteral("2581");
       },
       QStringLiteral("PIN and confirmation do not match."), confirmationOf},
      {"a PIN another operator uses", 2,
       [](NewShop& s) { s.pin = s.confirmation = QStringLiteral("4321"); },
       QStringLiteral("This PIN is already used by another operator."), pinOf},
  };
  forEachCase(cases, [&](const StepCase& c) {
    SCOPED_TRACE(c.name);
    FirstRunOnboardingScreen s(controller());
    NewShop shop;
    c.change(shop);
    NewShop valid;
    // The steps before the checked one pass with valid texts.
    reachStep(s, valid, c.step);
    fill(s, shop);
    press(s);
    EXPECT_EQ(s.step(), c.step);
    EXPECT_EQ(s.errorText(), c.error);
    // The error belongs to its step and field, which it marks.
    AppTextField* field = c.field(s);
    EXPECT_EQ(s.errorStep(), c.step);
    EXPECT_EQ(s.errorField(), field);
    EXPECT_TRUE(field->hasError());
    EXPECT_EQ(s.errorPlace(), FirstRunOnboardingScreen::stepTitle(OnboardingFlow::createNewShop,
                                                                  c.step) +
                                  QStringLiteral(" \u2014 ") + field->label());
    // What was typed stays (of a PIN, its digits).
    EXPECT_EQ(s.storeNameField()->text(), shop.storeName);
    EXPECT_EQ(s.pinField()->text(), pinDigitsOf(shop.pin));
    // Changing the field answers the error.
    field->setText(QStringLiteral("7"));
    EXPECT_FALSE(s.errorText().has_value());
    EXPECT_FALSE(field->hasError());
  });
  EXPECT_EQ(rowCounts(controller()), rowsBefore);
  EXPECT_TRUE(controller().needsOwnerOnboarding());
}

TEST_F(FirstRunOnboardingTest, TheDemoShopNameIsRefusedByTheControllerOnThePinStep) {
  openWindow(demoWithSampleData());
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  // The demo shop's name is never offered as the real one.
  EXPECT_TRUE(s->storeNameField()->text().isEmpty());

  NewShop shop;
  shop.storeName = QStringLiteral("Dudev Odirev Odidu");
  reachStep(*s, shop, 2);
  press(*s);
  settle();
  ASSERT_EQ(screen(), s) << "the shop has no owner yet";
  // Shown on the PIN step, without the programmer's "Bad state: ", and
  // placed on the field it is about.
  EXPECT_EQ(s->step(), 2);
  const QString refusal = QStringLiteral(
      "Store setup failed: Enter your real shop name (the default shop name is not allowed).");
  EXPECT_EQ(s->errorText(), refusal);
  EXPECT_EQ(s->errorStep(), 0);
  EXPECT_EQ(s->errorField(), s->storeNameField());
  EXPECT_TRUE(s->storeNameField()->hasError());
  ASSERT_NE(s->stepErrorPlaceLabel(), nullptr);
  EXPECT_TRUE(s->stepErrorPlaceLabel()->isVisible());
  EXPECT_EQ(s->stepErrorPlaceLabel()->text(), QStringLiteral("Store Information \u2014 Store Name"));
  EXPECT_EQ(s->stepErrorTextLabel()->text(), refusal);
  EXPECT_FALSE(controller().currentUser().has_value());
  shot(QStringLiteral("onboarding_pin_refused_1024x700.png"));
  window->resize(800, 600);
  shot(QStringLiteral("onboarding_pin_refused_800x600.png"));
  window->resize(1366, 768);
  shot(QStringLiteral("onboarding_pin_refused_1366x768.png"));
  window->resize(1024, 700);

  // Back on its own step the field is marked and has the focus.
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(s->step(), 0);
  EXPECT_EQ(s->errorText(), refusal);
  EXPECT_EQ(QApplication::focusWidget(), s->storeNameField());
  shot(QStringLiteral("onboarding_store_refused_1024x700.png"));

  // Corrected, the error goes at once, and the rest passes.
  s->storeNameField()->selectAll();
  QTest::keyClicks(s->storeNameField(), QStringLiteral("Ama Gold Traders"));
  EXPECT_FALSE(s->errorText().has_value());
  EXPECT_FALSE(s->storeNameField()->hasError());
  press(*s);
  press(*s);
  press(*s);
  settle();
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  controller().logout();
  EXPECT_TRUE(controller().authenticateByPin(QStringLiteral("2580")));
}

TEST_F(FirstRunOnboardingTest, InDemoModeTheSetUpStillRunsAndTheSampleAccountsSignNobodyIn) {
  openWindow(demoWithSampleData());
  // The sample accounts are there, but a shop of sample accounts only has
  // no owner: the set-up comes first.
  const auto sampleAccounts = [this] {
    std::vector<UserAccount> found;
    for (const UserAccount& user : controller().staffUsers()) {
      if (isSampleUserId(user.id)) found.push_back(user);
    }
    return found;
  };
  ASSERT_EQ(sampleAccounts().size(), sampleUsers().size());
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  reachStep(*s, NewShop{}, 2);
  press(*s);
  settle();
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();

  // The set-up switched them off; they stay on record.
  ASSERT_EQ(sampleAccounts().size(), sampleUsers().size());
  for (const UserAccount& user : sampleAccounts()) {
    EXPECT_FALSE(user.isActive) << user.id.toStdString();
  }

  // At the sign-in their PINs are refused like any wrong PIN; the owner's
  // opens the shell.
  controller().logout();
  settle();
  for (const SampleUser& sample : sampleUsers()) {
    auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
    ASSERT_NE(login, nullptr);
    for (const QChar c : sample.demoPin) login->handleKeypad(QString(c));
    login->fireAutoSubmit();
    settle();
    EXPECT_FALSE(controller().currentUser().has_value()) << sample.username.toStdString();
    EXPECT_EQ(controller().statusMessage(),
              QStringLiteral("Login failed. Check the 4-digit operator PIN and try again."));
  }
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr);
  for (const QChar c : NewShop{}.pin) login->handleKeypad(QString(c));
  login->fireAutoSubmit();
  settle();
  ASSERT_TRUE(controller().currentUser().has_value());
  EXPECT_EQ(controller().currentUser()->displayName, NewShop{}.ownerName);
}

TEST_F(FirstRunOnboardingTest, ADeviceThatMayNotCreateAShopSaysWhyAndTheTileStaysClosed) {
  openWindow();
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  NewShop shop;
  reachStep(*s, shop, 2);
  press(*s);
  settle();
  ASSERT_TRUE(controller().currentUser().has_value());

  // The same device, set up, asked again.
  FirstRunOnboardingScreen again(controller());
  const std::optional<QString> blocker = controller().createNewShopBlocker();
  ASSERT_TRUE(blocker.has_value());
  EXPECT_FALSE(again.createNewShopTile()->isEnabled());
  EXPECT_EQ(again.createNewShopTile()->secondLine(), *blocker);
  again.chooseFlow(OnboardingFlow::createNewShop);
  press(again);
  EXPECT_EQ(again.errorText(), blocker);
  EXPECT_EQ(again.step(), 0);
}

TEST_F(FirstRunOnboardingTest, WhileTheControllerIsBusyBackAndTheMainButtonWait) {
  openWindow();
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  s->chooseFlow(OnboardingFlow::createNewShop);
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> busy = testing::holdBusy(controller(), gate);
  EXPECT_FALSE(s->backButton()->isEnabled());
  EXPECT_FALSE(s->primaryButton()->isEnabled());
  gate.open();
  EXPECT_TRUE(s->backButton()->isEnabled());
  EXPECT_TRUE(s->primaryButton()->isEnabled());
}

TEST_F(FirstRunOnboardingTest, TheWholeSetUpGoesByKeyboardEachStepFocusingItsFirstEmptyField) {
  openWindow();
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  QWindow* handle = window->windowHandle();
  const auto enter = [this] { pressEnter(); };
  const auto focused = [] { return QApplication::focusWidget(); };

  // The choice: its tile has the focus and Enter picks it.
  settle();
  EXPECT_EQ(focused(), s->createNewShopTile());
  shot(QStringLiteral("onboarding_choice_focus_1024x700.png"));
  enter();
  ASSERT_EQ(s->chosenFlow(), OnboardingFlow::createNewShop);

  // Step 0 opens on its first empty field; Enter walks the fields.
  EXPECT_EQ(focused(), s->storeNameField());
  typeKeys(QStringLiteral("Ama Gold Traders"));
  enter();
  EXPECT_EQ(focused(), s->phoneField());
  EXPECT_EQ(s->step(), 0);
  // Enter on the phone while it is empty moves on too; Next then names it.
  enter();
  EXPECT_EQ(focused(), s->taxProfileBox());
  enter();
  EXPECT_EQ(focused(), s->addressField());
  enter();  // the last field: Next
  EXPECT_EQ(s->step(), 0);
  EXPECT_EQ(s->errorText(), QStringLiteral("Store name and phone number are required."));
  EXPECT_EQ(s->errorField(), s->phoneField());
  EXPECT_EQ(focused(), s->phoneField());
  EXPECT_TRUE(s->phoneField()->hasError());
  shot(QStringLiteral("onboarding_store_phone_error_1024x700.png"));
  typeKeys(QStringLiteral("0244000111"));
  EXPECT_FALSE(s->errorText().has_value()) << "typing into the field answers its error";
  EXPECT_FALSE(s->phoneField()->hasError());
  enter();
  enter();
  enter();
  ASSERT_EQ(s->step(), 1);

  // Step 1: the name field, then the e-mail, then Next.
  EXPECT_EQ(focused(), s->ownerNameField());
  typeKeys(QStringLiteral("Ama Mensah"));
  enter();
  EXPECT_EQ(focused(), s->ownerEmailField());
  typeKeys(QStringLiteral("ama@example.com"));
  enter();
  ASSERT_EQ(s->step(), 2);

  // Step 2: the PIN takes ASCII digits only.
  EXPECT_EQ(focused(), s->pinField());
  typeKeys(QStringLiteral("2a5 8\u06630"));
  EXPECT_EQ(s->pinField()->text(), QStringLiteral("2580"));
  enter();
  EXPECT_EQ(focused(), s->pinConfirmationField());
  typeKeys(QStringLiteral("2580"));
  // The buttons are reached with Tab and show a clear focus ring.
  QTest::keyClick(handle, Qt::Key_Tab);
  QTest::keyClick(handle, Qt::Key_Tab);
  EXPECT_EQ(focused(), s->primaryButton());
  EXPECT_EQ(s->primaryButton()->text(), QStringLiteral("Done"));
  shot(QStringLiteral("onboarding_pin_done_focus_1024x700.png"));
  window->resize(800, 600);
  shot(QStringLiteral("onboarding_pin_done_focus_800x600.png"));
  window->resize(1366, 768);
  shot(QStringLiteral("onboarding_pin_done_focus_1366x768.png"));
  window->resize(1024, 700);
  // Back again by Shift+Tab and Enter on the confirmation does "Done".
  QTest::keyClick(handle, Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(handle, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), s->pinConfirmationField());
  QTest::keyClick(handle, Qt::Key_Return);
  processEventsUntil([&] { return controller().currentUser().has_value(); });
  settle();
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Ama Mensah"));
}

TEST_F(FirstRunOnboardingTest, EachChoiceTileShowsItsWholeSentenceAtEachSize) {
  openWindow();
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  for (const QSize& size : testing::screenSizes()) {
    SCOPED_TRACE(testing::sizeText(size).toStdString());
    window->resize(size);
    settle();
    for (int flow = 0; flow < kOnboardingFlowCount; ++flow) {
      OnboardingFlowTile* tile = s->flowTile(static_cast<OnboardingFlow>(flow));
      ASSERT_NE(tile, nullptr);
      auto* line = tile->findChild<ElidedLabel*>(QStringLiteral("flowTileSecondLine"));
      ASSERT_NE(line, nullptr);
      SCOPED_TRACE(line->text().toStdString());
      EXPECT_FALSE(line->isElided());
      // Every wrapped line drawn, inside the tile's box.
      EXPECT_GE(line->height(), line->heightForWidth(line->width()));
      EXPECT_LE(line->mapTo(tile, QPoint(0, line->height())).y(), tile->height() - 14);
      EXPECT_GE(tile->height(), tile->heightForWidth(tile->width()));
    }
    OnboardingFlowTile* restore = s->flowTile(OnboardingFlow::restoreFromBackup);
    s->scrollArea()->ensureWidgetVisible(restore, 0, 16);
    settle();
    EXPECT_TRUE(inView(*s, restore));
    shot(QStringLiteral("onboarding_choice_tiles_%1.png").arg(testing::sizeText(size)));
  }
}

TEST_F(FirstRunOnboardingTest, RendersTheStepsOnASmallWindow) {
  openWindow();
  window->resize(800, 600);
  FirstRunOnboardingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  shot(QStringLiteral("onboarding_choice_800x600.png"));
  s->chooseFlow(OnboardingFlow::createNewShop);
  press(*s);
  settle();
  // The refusal and the buttons are scrolled into view, not left below.
  EXPECT_TRUE(inView(*s, s->stepErrorLabel()));
  EXPECT_TRUE(inView(*s, s->primaryButton()));
  shot(QStringLiteral("onboarding_store_error_800x600.png"));
  NewShop shop;
  fill(*s, shop);
  press(*s);
  press(*s);
  settle();
  EXPECT_TRUE(inView(*s, s->primaryButton()));
  shot(QStringLiteral("onboarding_pin_800x600.png"));
  window->resize(1366, 768);
  shot(QStringLiteral("onboarding_pin_1366x768.png"));
  s->back();
  s->back();
  s->back();
  shot(QStringLiteral("onboarding_choice_1366x768.png"));
}

}  // namespace
}  // namespace velmorant
