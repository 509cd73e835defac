#pragma once

// The program's window with its shell page over a data folder of the test's
// own: the real controller, the test backend, the fixed clock. A shop can be
// set up beforehand the way its owner sets it up on the first start, so a
// window opened afterwards finds it as after a restart.
//
//   class LockAppTest : public ShellWindowTest {};
//   TEST_F(LockAppTest, ...) {
//     setUpShop(demoWithSampleData());
//     openWindow(demoWithSampleData());
//     ...
//   }

#include "app/velmorant_main_window.h"
#include "controller_test_fixture.h"
#include "core_domain/setup/device_setup_pack.h"
#include "design_system/app_theme.h"
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/widgets/elided_label.h"
#include "dialog_screenshot.h"
#include "features/common/backup_restore_prompt.h"
#include "services/app_updater_service.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell/shell_page_frame.h"

#include "support/network_printer_peers.h"
#include "support/recording_process_runner.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QApplication>
#include <QtTest/QTest>

#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <memory>

namespace velmorant::testing {

class ShellWindowTest : public ControllerTest {
 protected:
  // The owner's answers on the first start, and the cashier the owner adds.
  static inline const QString kStoreName = QStringLiteral("Ama Gold Traders");
  static inline const QString kOwnerName = QStringLiteral("Ama Mensah");
  static inline const QString kOwnerPin = QStringLiteral("2580");
  static inline const QString kCashierName = QStringLiteral("Kofi Boateng");
  static inline const QString kCashierPin = QStringLiteral("4321");

  // The set-up answers of Ama's shop, as its owner gives them.
  static VelmorantController::OwnerOnboardingInput amaShopAnswers() {
    return {.shopName = kStoreName,
            .phone = QStringLiteral("0244000111"),
            .ownerName = kOwnerName,
            .ownerEmail = QStringLiteral("ama@example.com"),
            .pin = kOwnerPin,
            .address = std::nullopt,
            .taxProfileCode = QStringLiteral("universal_flexible")};
  }

  static void SetUpTestSuite() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
  }

  // A fresh terminal of a new shop: no sample data.
  static ControllerEnvironment freshTerminal() {
    return {{QStringLiteral("VELMORANT_ENV"), QStringLiteral("development")}};
  }

  // Sets the data folder up as its owner does on the first start, adds a
  // cashier, and closes it again.
  void setUpShop(const ControllerEnvironment& variables) {
    auto first = start(variables);
    ASSERT_TRUE(waitForTask(first->completeOwnerOnboarding(amaShopAnswers())))
        << first->statusMessage().toStdString();
    ASSERT_TRUE(waitForTask(first->saveStaffMember({.username = QStringLiteral("kofi"),
                                                    .displayName = kCashierName,
                                                    .role = UserRole::cashier,
                                                    .pin = kCashierPin})))
        << first->statusMessage().toStdString();
    first->dispose();
    // The next start comes a while later.
    clock.advanceMicroseconds(std::int64_t{5} * 60 * 1000 * 1000);
  }

  // Another shop, "Kofi Gold", set up by its owner (PIN 7391) in the data
  // folder "kofi" of the test's own.
  std::unique_ptr<VelmorantController> startKofiGold() {
    auto other = start(freshTerminal(), QStringLiteral("kofi"));
    EXPECT_TRUE(waitForTask(
        other->completeOwnerOnboarding({.shopName = QStringLiteral("Kofi Gold"),
                                        .phone = QStringLiteral("0244000222"),
                                        .ownerName = QStringLiteral("Kofi Boateng"),
                                        .ownerEmail = QStringLiteral("kofi@example.com"),
                                        .pin = QStringLiteral("7391"),
                                        .address = std::nullopt,
                                        .taxProfileCode = QStringLiteral("universal_flexible")})))
        << other->statusMessage().toStdString();
    return other;
  }

  // The link file of "Kofi Gold", written to `name` in the test's folder.
  QString otherShopLinkFile(
      const QString& name = QStringLiteral("kofi.tillvane-device-setup.json")) {
    const QString path = dir.filePath(name);
    auto other = startKofiGold();
    EXPECT_EQ(waitForTask(other->exportDeviceSetupPackFile(path)), path);
    other->dispose();
    return path;
  }

  // Types `pin` on the PIN sign-in the window shows, as a person does, and
  // waits until the shell is in place and the controller idle.
  void signInAtTheLogin(const QString& pin) {
    auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
    ASSERT_NE(login, nullptr) << page->currentScreenKey().toStdString();
    for (const QChar c : pin) login->handleKeypad(QString(c));
    login->fireAutoSubmit();
    settle();
    ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
    testing::processEventsUntil([&] { return !controller().busy(); });
    settle();
  }

  // Runs the event loop until the controller is idle (a start's own sync
  // run, a backup) and what it started has settled.
  void waitUntilIdle() {
    settle();
    processEventsUntil([&] { return !controller().busy(); });
    ASSERT_FALSE(controller().busy()) << controller().statusMessage().toStdString();
    settle();
  }

  // Opens `route` in the shell, its fade done; the page of type `Page` it
  // shows (the screen itself or inside it), or a failure.
  template <typename Page>
  Page* openPage(VelmorantShellRoute route) {
    page->openRoute(route);
    settle();
    if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
    auto* shown = page->currentScreen()->findChild<Page*>();
    if (shown == nullptr) shown = qobject_cast<Page*>(page->currentScreen());
    EXPECT_NE(shown, nullptr) << page->currentScreenKey().toStdString();
    return shown;
  }

  // The restore question the window shows, or none.
  BackupRestoreDialog* shownRestoreQuestion() const {
    for (BackupRestoreDialog* dialog : window->findChildren<BackupRestoreDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  // Keys typed on the window, one at a time, as a person types them.
  void typeKeys(const QString& text) const {
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::KeyAction::Click, window->windowHandle(), Qt::Key_unknown, c,
                          Qt::NoModifier);
    }
  }
  // Enter on the window, and what it starts settled.
  void pressEnter() const {
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    settle();
  }

  // The program's window over the data folder, 1024 x 700, shown and (with
  // `paint`) painted once, which finishes the start.
  // `tune` may point the updater elsewhere (at a test release feed).
  void openWindow(const ControllerEnvironment& variables, bool paint = true,
                  const std::function<void(AppUpdaterOptions&)>& tune = {}) {
    const AppConfig config = configFor(variables);
    AppUpdaterOptions options = AppUpdaterOptions::forConfig(config);
    if (tune) tune(options);
    window = std::make_unique<VelmorantMainWindow>(
        std::make_unique<AppUpdaterService>(config, options, runner, programExit));
    page = qobject_cast<PosShellPage*>(window->centralWidget());
    ASSERT_NE(page, nullptr);
    window->resize(1024, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (paint) {
      paintFirstFrame();
      settle();
    }
  }

  // Runs the event loop until the window's first frame is painted, as it
  // is once the window is exposed, and no further.
  void paintFirstFrame() {
    for (int round = 0; round < 50 && !page->painted(); ++round) {
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(page->painted());
  }

  VelmorantController& controller() const { return page->controller(); }

  // The window as it looks now, its movements at rest (a page's fade, the
  // sidebar's width and highlight), as a PNG under screenshots/.
  void shot(const QString& name) {
    settle();
    if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
    if (ShellSidebar* sidebar = page->shellSidebar()) {
      sidebar->navigation()->completeWidthChange();
      sidebar->navigation()->completeLookChanges();
    }
    EXPECT_TRUE(window->grab().save(screenshotPath(name))) << name.toStdString();
  }

  // A link file's text like `packJson` with another shop name, or of another shop
  // altogether (other ids): anybody holding one of a shop's files can make
  // one, as the checksum is public.
  static QString packJsonLike(const QString& packJson, const QString& shopName,
                              const QString& idSuffix = {}) {
    const DeviceSetupPack pack = DeviceSetupPack::fromJoinSource(packJson);
    return DeviceSetupPack::create({.shopName = shopName,
                                    .branchName = pack.branchName,
                                    .localTenantId = pack.localTenantId + idSuffix,
                                    .localStoreId = pack.localStoreId + idSuffix,
                                    .localBranchId = pack.localBranchId + idSuffix,
                                    .issuerDeviceId = pack.issuerDeviceId})
        .toJson();
  }

  // `dialog` whole inside the window at the wide and the small screen size,
  // its text (when given) shown uncut and its `buttons` within reach, saved
  // over the window as "<name>_<size>.png"; the window then goes back to
  // 1024 x 700.
  void expectDialogWholeAtBothSizes(QDialog* dialog, const ElidedLabel* text,
                                    std::initializer_list<QPushButton*> buttons,
                                    const QString& name) {
    for (const QSize& size : wideAndSmallScreenSizes()) {
      window->resize(size);
      for (int round = 0; round < 4; ++round) settle();
      dialog->adjustSize();
      settle();
      SCOPED_TRACE(sizeText(size).toStdString());
      EXPECT_LE(dialog->width(), size.width());
      EXPECT_LE(dialog->height(), size.height());
      if (text != nullptr) {
        EXPECT_FALSE(text->isElided());
      }
      for (QPushButton* button : buttons) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(
            dialog->rect().contains(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size())));
      }
      saveShotWithDialog(window.get(), dialog,
                         QStringLiteral("%1_%2.png").arg(name, sizeText(size)));
    }
    window->resize(1024, 700);
    settle();
  }

  RecordingProgramExit programExit;
  std::unique_ptr<VelmorantMainWindow> window;
  PosShellPage* page = nullptr;
};

}  // namespace velmorant::testing
