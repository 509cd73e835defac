// The first-run set-up's other ways in, on a real controller over a fresh
// data folder: joining a shop with a setup code from another terminal,
// importing a setup file (picked or pasted), and recovering a shop from its
// cloud account on the test backend, each to its end.

#include "auth/pin_auth_service.h"
#include "controller_onboarding_fixture.h"
#include "design_system/components/section_card.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/app_text_field.h"
#include "providers/sample_shop_data.h"
#include "shell/first_run_onboarding_screen.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell_window_fixture.h"

#include "scripted_file_prompts.h"
#include "support/baseline_fixture_files.h"
#include "support/network_printer_peers.h"
#include "support/test_backend_cloud_routes.h"
#include "support/watched_fifo.h"

#include "core_domain/setup/device_setup_pack.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::forEachCase;
using testing::processEventsUntil;
using testing::ScriptedFilePrompts;
using testing::settle;
using testing::setupCodeOf;
using testing::TestCloudRoutes;
using testing::waitForTask;

const QString kJoinedNotice =
    QStringLiteral("Device linked. Sync will start when cloud setup is available.");
const QString kConfirmation =
    QStringLiteral("I understand this device has local data and I want to import this setup file.");

const QString kJoinTenant = QStringLiteral("t-adum");
const QString kJoinStore = QStringLiteral("s-adum");
const QString kJoinEmail = QStringLiteral("owner.adum@adum.test");
const QString kJoinPassword = QStringLiteral("goldpass1");

class OnboardingFlowsTest : public testing::ShellWindowTest {
 protected:
  static ControllerEnvironment terminal() {
    ControllerEnvironment variables = freshTerminal();
    variables.emplace_back(QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING"),
                           QStringLiteral("1"));
    return variables;
  }

  // The window of a fresh terminal, on the flow's first step.
  FirstRunOnboardingScreen& openOn(OnboardingFlow flow,
                                   const ControllerEnvironment& variables = terminal()) {
    openWindow(variables);
    auto* s = screen();
    EXPECT_NE(s, nullptr);
    s->chooseFlow(flow);
    settle();
    return *s;
  }

  FirstRunOnboardingScreen* screen() const {
    return qobject_cast<FirstRunOnboardingScreen*>(page->currentScreen());
  }

  // The setup pack of the shop on the main terminal of another folder.
  QString mainShopPack() {
    auto main = start(terminal(), QStringLiteral("main"));
    EXPECT_TRUE(waitForTask(main->completeOwnerOnboarding(amaShopAnswers())))
        << main->statusMessage().toStdString();
    const QString pack = main->generateDeviceSetupPackJson();
    mainScope = main->syncContext();
    main->dispose();
    return pack;
  }

  static void press(FirstRunOnboardingScreen& s) {
    waitForTask(s.nextOrDone());
    settle();
  }

  static QRgb lineColour(FirstRunOnboardingScreen& s) {
    return s.stepErrorTextLabel()->palette().color(QPalette::WindowText).rgba();
  }

  // Each flow's steps at the three window sizes.
  void shots(const QString& name) {
    for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      shot(
          QStringLiteral("onboarding_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
  }

  TestCloudRoutes cloud{backend};
  SyncContext mainScope;
};

TEST_F(OnboardingFlowsTest, AJoinWithAPastedCodeMakesItsPersonTheAdminWhoSignsInAndSells) {
  const QString code = setupCodeOf(mainShopPack());
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::joinExistingShop);
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Next"));
  EXPECT_EQ(s.joinTerminalField()->text(), QStringLiteral("Cashier 2"));
  shots(QStringLiteral("join"));

  // A blank code is refused on its field; nothing is stored.
  s.joinLinkField()->setText(QStringLiteral("   "));
  press(s);
  EXPECT_EQ(s.step(), 0);
  EXPECT_EQ(s.errorText(), QStringLiteral("Shop link code is required to join an existing shop."));
  EXPECT_EQ(s.errorField(), s.joinLinkField());
  EXPECT_EQ(lineColour(s), AppColors::dangerRed);
  EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
  shots(QStringLiteral("join_blank_code"));

  // The terminal name is one text in three flows, the link text in two,
  // and so are the joining person's name and PIN.
  s.joinTerminalField()->setText(QStringLiteral(" Counter 2 "));
  s.joinLinkField()->setText(code);
  EXPECT_EQ(s.recoveryTerminalField()->text(), QStringLiteral(" Counter 2 "));
  EXPECT_EQ(s.importTerminalField()->text(), QStringLiteral(" Counter 2 "));
  EXPECT_EQ(s.importLinkField()->toPlainText(), code);
  s.importTerminalField()->setText(QStringLiteral("Counter 3"));
  EXPECT_EQ(s.joinTerminalField()->text(), QStringLiteral("Counter 3"));
  s.joinTerminalField()->setText(QStringLiteral("Counter 2"));
  s.importKeeperNameField()->setText(QStringLiteral("Kojo"));
  EXPECT_EQ(s.joinKeeperNameField()->text(), QStringLiteral("Kojo"));
  s.joinKeeperNameField()->clear();

  // Next asks for the person joining, as the new shop's owner is asked.
  press(s);
  ASSERT_EQ(s.step(), 1);
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Join shop"));
  EXPECT_EQ(s.stepCard()->objectName(), QStringLiteral("onboardingStep1_1"));
  EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
  shots(QStringLiteral("join_account"));

  // Its checks, in order, on their fields; nothing reaches the controller.
  struct Case {
    const char* name;
    QString displayName;
    QString pin;
    QString confirmation;
    QString error;
    AppTextField* field;
  };
  forEachCase<Case>(
      {
          {"no name", "  ", "5820", "5820", "Enter the name of the person joining this computer.",
           s.joinKeeperNameField()},
          {"three digits", "Kojo Joiner", "582", "582", "PIN must be exactly 4 digits.",
           s.joinKeeperPinField()},
          {"a letter", "Kojo Joiner", "58a0", "58a0", "PIN must be exactly 4 digits.",
           s.joinKeeperPinField()},
          {"a different confirmation", "Kojo Joiner", "5820", "5821",
           "PIN and confirmation do not match.", s.joinKeeperPinConfirmationField()},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        s.joinKeeperNameField()->setText(c.displayName);
        s.joinKeeperPinField()->setText(c.pin);
        s.joinKeeperPinConfirmationField()->setText(c.confirmation);
        press(s);
        EXPECT_EQ(s.step(), 1);
        EXPECT_EQ(s.errorText(), c.error);
        EXPECT_EQ(s.errorField(), c.field);
        EXPECT_EQ(s.errorPlace(), QStringLiteral("Your admin account \u2014 ") + c.field->label());
        EXPECT_TRUE(c.field->hasError());
        EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
      });
  shots(QStringLiteral("join_account_mismatch"));

  // A code the controller refuses is named on its own step and field, seen
  // from where the person stands; nobody is made.
  s.joinKeeperPinConfirmationField()->setText(QStringLiteral("5820"));
  s.joinLinkField()->setText(QStringLiteral("VELMORANT-SETUP:not-a-pack"));
  press(s);
  EXPECT_EQ(s.step(), 1);
  EXPECT_EQ(s.errorStep(), 0);
  EXPECT_EQ(s.errorField(), s.joinLinkField());
  EXPECT_EQ(s.errorPlace(), QStringLiteral("Join existing shop \u2014 Shop link code"));
  EXPECT_TRUE(s.stepErrorTextLabel()->isVisible());
  EXPECT_TRUE(controller().needsOwnerOnboarding());
  EXPECT_FALSE(controller().currentUser().has_value());
  shots(QStringLiteral("join_code_refused"));
  s.back();
  settle();
  EXPECT_EQ(QApplication::focusWidget(), s.joinLinkField());
  s.joinLinkField()->setText(code);
  EXPECT_EQ(s.errorText(), std::nullopt);
  press(s);
  ASSERT_EQ(s.step(), 1);

  // The person joining is the computer's admin, signed in: the shell opens.
  press(s);
  processEventsUntil([&] { return page->shell() != nullptr; });
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Kojo Joiner"));
  EXPECT_EQ(controller().currentUser()->role, UserRole::admin);
  EXPECT_EQ(controller().statusMessage(), kJoinedNotice);
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  EXPECT_EQ(screen(), nullptr);
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_EQ(controller().syncContext().storeId, mainScope.storeId);
  EXPECT_EQ(controller().terminalProfile().deviceLabel, QStringLiteral("Counter 2"));

  // Locked, the PIN given opens it again; a sale reaches the cloud once.
  controller().logout();
  settle();
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr);
  for (const QChar c : QStringLiteral("5820")) login->handleKeypad(QString(c));
  login->fireAutoSubmit();
  settle();
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  controller().addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(controller().completeCashSale(PaymentMethod::cash));
  const std::optional<QString> sale = controller().sellFlowCue().saleId;
  ASSERT_TRUE(sale.has_value()) << controller().statusMessage().toStdString();
  waitForTask(controller().runPeriodicSyncProtection(true));
  int pushed = 0;
  for (const JsonMap& mutation : backend.sync().appliedMutations()) {
    if (mutation.value("entityId", std::string()) == sale->toStdString()) ++pushed;
  }
  EXPECT_EQ(pushed, 1);
}

// The join goes by keyboard alone: each step opens on its first empty
// field, Enter moves on, and from the last field on to the next step or
// the join; a mistake names its step and field and takes the focus.
TEST_F(OnboardingFlowsTest, TheJoinGoesByKeyboardFromTheCodeToTheSignedInAdmin) {
  const QString code = setupCodeOf(mainShopPack());
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::joinExistingShop);
  const auto enter = [this] { pressEnter(); };
  const auto focused = [] { return QApplication::focusWidget(); };

  settle();
  EXPECT_EQ(focused(), s.joinLinkField());
  s.joinLinkField()->setText(code);
  enter();
  EXPECT_EQ(focused(), s.joinTerminalField());
  enter();  // the step's last field: on to the next step
  ASSERT_EQ(s.step(), 1);
  EXPECT_EQ(focused(), s.joinKeeperNameField());
  typeKeys(QStringLiteral("Kojo Joiner"));
  enter();
  EXPECT_EQ(focused(), s.joinKeeperPinField());
  typeKeys(QStringLiteral("58a2 0"));
  EXPECT_EQ(s.joinKeeperPinField()->text(), QStringLiteral("5820"));
  enter();
  EXPECT_EQ(focused(), s.joinKeeperPinConfirmationField());
  typeKeys(QStringLiteral("5821"));
  enter();
  EXPECT_EQ(s.errorText(), QStringLiteral("PIN and confirmation do not match."));
  EXPECT_EQ(s.errorPlace(), QStringLiteral("Your admin account \u2014 Confirm PIN"));
  EXPECT_EQ(focused(), s.joinKeeperPinConfirmationField());
  QTest::keyClick(window->windowHandle(), Qt::Key_Backspace);
  typeKeys(QStringLiteral("0"));
  EXPECT_EQ(s.errorText(), std::nullopt) << "typing into the field answers its error";
  enter();
  processEventsUntil([&] { return page->shell() != nullptr; });
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Kojo Joiner"));
}

// The join's first step reads and checks the code or file it was given:
// what the join would refuse is refused there, on the code box, before
// anyone is asked their name and PIN; the file the main computer saved is
// chosen with the folder button beside the box (or typed as its path).
TEST_F(OnboardingFlowsTest, TheJoinStepRefusesABadCodeWhereItWasTypedAndTakesTheSavedFile) {
  const QString pack = mainShopPack();
  const QString packFile = dir.writeFile(QStringLiteral("ama-setup.json"), pack.toUtf8());
  QString tampered = pack;
  tampered.replace(kStoreName, QStringLiteral("Ama Gold traders"));
  const QString edited = dir.writeFile(QStringLiteral("edited.json"), tampered.toUtf8());
  const QString absent = dir.filePath(QStringLiteral("absent.json"));
  ScriptedFilePrompts prompts;
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::joinExistingShop);
  const auto focused = [] { return QApplication::focusWidget(); };
  settle();
  ASSERT_EQ(focused(), s.joinLinkField());

  struct Case {
    const char* name;
    QString typed;
    QString error;
  };
  forEachCase<Case>(
      {
          {"the file's name alone", QStringLiteral("ama-setup"),
           QStringLiteral("Setup code is not valid. Use a setup file, QR payload, or a code "
                          "generated from the main device. For the shop link file the main "
                          "computer saved, use the folder button beside the code (Ctrl+O).")},
          {"a code cut short", QStringLiteral("VELMORANT-SETUP:eyJzaG9w"),
           QStringLiteral("Setup code could not be read. Generate a new code from the main "
                          "device.")},
          {"the path of an edited file", edited,
           QStringLiteral("Setup file integrity check failed. Generate a new setup file from "
                          "the main device.")},
          {"a path to no file", absent,
           QStringLiteral("Could not read ") + absent +
               QStringLiteral(": No such file or directory")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        s.joinLinkField()->setFocus();
        s.joinLinkField()->clear();
        typeKeys(c.typed);
        pressEnter();  // on to the terminal name
        EXPECT_EQ(focused(), s.joinTerminalField());
        pressEnter();  // the step's last field: the step is checked
        EXPECT_EQ(s.step(), 0);
        EXPECT_EQ(s.errorText(), c.error);
        EXPECT_EQ(s.errorField(), s.joinLinkField());
        EXPECT_EQ(s.errorPlace(), QStringLiteral("Join existing shop \u2014 Shop link code"));
        EXPECT_TRUE(s.joinLinkField()->hasError());
        EXPECT_TRUE(s.stepErrorTextLabel()->isVisible());
        EXPECT_EQ(focused(), s.joinLinkField());
        EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
      });
  s.joinLinkField()->setText(QStringLiteral("ama-setup"));
  press(s);
  ASSERT_EQ(s.step(), 0);
  shots(QStringLiteral("join_code_not_valid"));

  // Ctrl+O opens the import's file prompt; the chosen file's path fills
  // the box, which answers its error.
  prompts.answerOpen(packFile);
  QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::ControlModifier);
  settle();
  ASSERT_EQ(prompts.openRequests().size(), 1);
  EXPECT_EQ(prompts.openRequests().front().title, QStringLiteral("Choose setup file"));
  EXPECT_EQ(prompts.openRequests().front().extensions, QStringList{QStringLiteral("json")});
  EXPECT_EQ(s.joinLinkField()->text(), packFile);
  EXPECT_EQ(s.errorText(), std::nullopt);
  EXPECT_FALSE(s.joinLinkField()->hasError());
  EXPECT_EQ(focused(), s.joinLinkField());
  EXPECT_EQ(s.joinLinkFileButton()->toolTip(), QStringLiteral("Choose setup file (Ctrl+O)"));
  shots(QStringLiteral("join_file_chosen"));

  // A cancelled prompt leaves the box as it is.
  QTest::mouseClick(s.joinLinkFileButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(prompts.openRequests().size(), 2);
  EXPECT_EQ(s.joinLinkField()->text(), packFile);

  // The file checked, the person joining is asked, then joins by keyboard,
  // with the file as the first step read it: another shop's file put in
  // its place meanwhile is not what joins.
  s.joinLinkField()->setFocus();
  pressEnter();
  pressEnter();
  ASSERT_EQ(s.step(), 1) << s.errorText().value_or(QString()).toStdString();
  dir.writeFile(QStringLiteral("ama-setup.json"),
                packJsonLike(pack, QStringLiteral("Esi Gold"), QStringLiteral("_esi")).toUtf8());
  EXPECT_EQ(focused(), s.joinKeeperNameField());
  typeKeys(QStringLiteral("Kojo Joiner"));
  pressEnter();
  typeKeys(QStringLiteral("5820"));
  pressEnter();
  typeKeys(QStringLiteral("5820"));
  pressEnter();
  processEventsUntil([&] { return page->shell() != nullptr; });
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Kojo Joiner"));
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_EQ(controller().syncContext().storeId, mainScope.storeId);
}

// The code box reads only a shop link file of this computer, as a plain
// file: a named pipe (typed, or chosen with a folder button) is refused at
// once by its kind, never opened (its open would hold the window for good),
// a path naming another computer is refused unopened (one chosen with the
// folder button is read as chosen), and a file that is no JSON, whose shop
// name no profile could hold or whose ids no computer makes (over 128
// characters, or not on one line), is refused in the system's words. The
// refusal is drawn as plain text, whatever it quotes.
TEST_F(OnboardingFlowsTest, TheJoinStepReadsOnlyAPlainLocalLinkFileAndSaysWhyInPlainText) {
  const QString pack = mainShopPack();
  const QString notJson =
      dir.writeFile(QStringLiteral("broken.json"), "{\n  \"shopName\": <b>Ama</b>\n}");
  const QString longName = dir.writeFile(QStringLiteral("long.json"),
                                         packJsonLike(pack, QString(100'000, u'A')).toUtf8());
  // Ids no computer makes: 100,000 characters, or a line separator in them.
  const QString longIds = dir.writeFile(
      QStringLiteral("long-ids.json"),
      packJsonLike(pack, kStoreName, QString(100'000, u'x')).toUtf8());
  const QString brokenIds = dir.writeFile(
      QStringLiteral("broken-ids.json"),
      packJsonLike(pack, kStoreName, QStringLiteral("\u2028x")).toUtf8());
  const QString tagged = dir.filePath(QStringLiteral("<b>ama</b>.json"));
  const QString anotherComputer = QStringLiteral(
      "This names a file on another computer, which is not opened from here. Copy the shop link "
      "file to this computer, or choose it with the folder button (Ctrl+O).");
#ifndef Q_OS_WIN
  const testing::WatchedFifo pipe(dir.filePath(QStringLiteral("pipe.json")));
#endif
  ScriptedFilePrompts prompts;
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::joinExistingShop);

  struct Case {
    const char* name;
    QString typed;
    QString error;
  };
  forEachCase<Case>(
      {
#ifndef Q_OS_WIN
          {"a named pipe", pipe.path(),
           QStringLiteral("Could not read ") + pipe.path() +
               QStringLiteral(": it is a named pipe, not a file")},
#endif
          {"a network path", QStringLiteral("\\\\shop-pc\\share\\ama.json"), anotherComputer},
          {"a file address naming another computer",
           QStringLiteral("file://shop-pc/share/ama.json"), anotherComputer},
          {"a path with a tag in it", tagged,
           QStringLiteral("Could not read ") + tagged +
               QStringLiteral(": No such file or directory")},
          {"a file that is no JSON", notJson,
           QStringLiteral("This file is not a shop link file (not valid JSON at line 2).")},
          {"a shop name of 100,000 characters", longName,
           QStringLiteral("Setup file has a shop name longer than 120 characters.")},
          {"ids of 100,000 characters", longIds,
           QStringLiteral("Setup file has a shop id longer than 128 characters.")},
          {"ids with a line separator", brokenIds,
           QStringLiteral("Setup file has a line break or an invisible control character in "
                          "its shop id.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        s.joinLinkField()->setText(c.typed);
        press(s);
        EXPECT_EQ(s.step(), 0);
        EXPECT_EQ(s.errorText(), c.error);
        EXPECT_EQ(s.errorField(), s.joinLinkField());
        EXPECT_EQ(s.stepErrorTextLabel()->text(), c.error);
        EXPECT_EQ(s.stepErrorTextLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(s.stepErrorPlaceLabel()->textFormat(), Qt::PlainText);
        EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
      });
  for (const auto& [typed, name] : {std::pair{tagged, "join_tagged_path_refused"},
                                    std::pair{notJson, "join_not_json_refused"}}) {
    s.joinLinkField()->setText(typed);
    press(s);
    shots(QString::fromLatin1(name));
  }

  // A path on another computer chosen with the folder button is the
  // person's own choice: it is read as chosen (here it names nothing).
  prompts.answerOpen(QStringLiteral("//shop-pc/share/ama.json"));
  QTest::mouseClick(s.joinLinkFileButton(), Qt::LeftButton);
  settle();
  press(s);
  EXPECT_EQ(s.errorText(), QStringLiteral("Could not read //shop-pc/share/ama.json: No such file "
                                          "or directory"));

#ifndef Q_OS_WIN
  // The pipe chosen with the import's folder button: the pick reads
  // nothing into the paste field and the step refuses it by its kind.
  s.back();
  s.chooseFlow(OnboardingFlow::importSetupPack);
  s.importLinkField()->clear();
  prompts.answerOpen(pipe.path());
  waitForTask(s.pickSetupPackFile());
  EXPECT_EQ(s.setupFilePathField()->text(), pipe.path());
  EXPECT_EQ(s.importLinkField()->toPlainText(), QString());
  press(s);
  EXPECT_EQ(s.step(), 0);
  EXPECT_EQ(s.errorText(), QStringLiteral("Could not read ") + pipe.path() +
                               QStringLiteral(": it is a named pipe, not a file"));
  EXPECT_EQ(s.errorField(), s.setupFilePathField());
  shots(QStringLiteral("import_pipe_refused"));
  EXPECT_EQ(pipe.readersLetGo(), 0) << "the pipe was opened";
#endif
}

// The import's first step reads and checks the chosen file as the join
// will: an edited file is refused on "Selected setup file" before anyone is
// asked who joins, and another file chosen answers it.
TEST_F(OnboardingFlowsTest, TheImportStepRefusesAnEditedFileBeforeAskingWhoJoins) {
  const QString pack = mainShopPack();
  QString tampered = pack;
  tampered.replace(kStoreName, QStringLiteral("Ama Gold traders"));
  const QString edited = dir.writeFile(QStringLiteral("edited.json"), tampered.toUtf8());
  const QString packFile = dir.writeFile(QStringLiteral("ama-setup.json"), pack.toUtf8());
  ScriptedFilePrompts prompts;
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::importSetupPack);

  // Pasted text that is no setup code is refused on the paste field.
  s.importLinkField()->setPlainText(QStringLiteral("ama-setup"));
  press(s);
  EXPECT_EQ(s.step(), 0);
  EXPECT_EQ(s.errorText(), QStringLiteral("Setup code is not valid. Use a setup file, QR payload, "
                                          "or a code generated from the main device."));
  EXPECT_EQ(s.errorField(), s.importLinkField());

  prompts.answerOpen(edited);
  waitForTask(s.pickSetupPackFile());
  press(s);
  EXPECT_EQ(s.step(), 0);
  EXPECT_EQ(s.errorText(), QStringLiteral("Setup file integrity check failed. Generate a new "
                                          "setup file from the main device."));
  EXPECT_EQ(s.errorField(), s.setupFilePathField());
  EXPECT_EQ(s.errorPlace(), QStringLiteral("Import setup file \u2014 Selected setup file"));
  EXPECT_TRUE(s.setupFilePathField()->hasError());
  EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
  shots(QStringLiteral("import_file_refused"));

  prompts.answerOpen(packFile);
  waitForTask(s.pickSetupPackFile());
  EXPECT_EQ(s.errorText(), std::nullopt);
  press(s);
  EXPECT_EQ(s.step(), 1) << s.errorText().value_or(QString()).toStdString();
}

TEST_F(OnboardingFlowsTest, ADeviceHoldingShopDataImportsOnlyOnceThePersonConfirms) {
  const QString pack = mainShopPack();
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::importSetupPack);
  // A shift left open on this device: shop data an import would replace.
  signIn(controller(), UserRole::owner);
  Access::ensureSession(controller());
  Access::state(controller()).currentUser.reset();
  s.back();
  s.chooseFlow(OnboardingFlow::importSetupPack);
  settle();
  ASSERT_TRUE(controller().needsOwnerOnboarding());
  ASSERT_TRUE(controller().hasActiveLocalDataBeforeImport());
  EXPECT_TRUE(s.localDataConfirmation()->isVisible());
  EXPECT_EQ(s.localDataConfirmation()->text(), kConfirmation);
  s.importLinkField()->setPlainText(pack);
  press(s);
  EXPECT_EQ(s.errorText(), kConfirmation);
  EXPECT_EQ(s.errorField(), s.localDataConfirmation());
  EXPECT_TRUE(s.localDataConfirmation()->hasError());
  EXPECT_FALSE(Access::repository(controller()).getDeviceRegistration().has_value());
  shots(QStringLiteral("import_confirm_local_data"));

  s.localDataConfirmation()->setFocus();
  QTest::keyClick(s.localDataConfirmation(), Qt::Key_Space);
  EXPECT_TRUE(s.localDataConfirmation()->isChecked());
  EXPECT_FALSE(s.localDataConfirmation()->hasError()) << "ticking it answers its error";
  press(s);
  ASSERT_EQ(s.step(), 1) << s.errorText().value_or(QString()).toStdString();
  shots(QStringLiteral("import_account"));
  s.importKeeperNameField()->setText(QStringLiteral("Kojo Joiner"));
  s.importKeeperPinField()->setText(QStringLiteral("5820"));
  s.importKeeperPinConfirmationField()->setText(QStringLiteral("5820"));
  press(s);
  // The shift it held leaves every screen: the file was backed up first.
  EXPECT_TRUE(controller().statusMessage().startsWith(
      kJoinedNotice + QStringLiteral(" This computer's shop \"Dudev Odirev Odidu\" was backed up "
                                     "first to ")))
      << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Kojo Joiner"));
}

TEST_F(OnboardingFlowsTest, TheImportPrefersAFileAndThePickFillsOnlyAnEmptyPasteField) {
  const QByteArray pack = mainShopPack().toUtf8();
  const QString packFile = dir.writeFile(QStringLiteral("ama-setup.json"), pack);
  ScriptedFilePrompts prompts;
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::importSetupPack);
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Next"));
  EXPECT_FALSE(s.localDataConfirmation()->isVisible()) << "a fresh device holds no shop data";
  shots(QStringLiteral("import"));

  press(s);
  EXPECT_EQ(s.errorText(), QStringLiteral("Choose a setup file or paste a setup code, setup file "
                                          "content, or QR payload."));
  EXPECT_EQ(s.errorField(), s.importLinkField());
  shots(QStringLiteral("import_nothing_chosen"));

  struct Case {
    const char* name;
    QByteArray bytes;
    QString pasted;      // already in the paste field
    QString pasteAfter;  // what the pick leaves there
  };
  const QByteArray tooLarge(FirstRunOnboardingScreen::kSetupFileReadLimit + 1, 'a');
  forEachCase<Case>(
      {
          {"a readable file fills an empty field", pack, {}, QString::fromUtf8(pack)},
          {"pasted text is never replaced", pack, QStringLiteral("typed code"),
           QStringLiteral("typed code")},
          {"invalid UTF-8", QByteArray("{\"pack\":\"\xff\xfe\"}"), {}, {}},
          {"a file over 1 MiB", tooLarge, {}, {}},
      },
      [&, n = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString path = dir.writeFile(QStringLiteral("pick%1.json").arg(++n), c.bytes);
        s.importLinkField()->setPlainText(c.pasted);
        prompts.answerOpen(path);
        waitForTask(s.pickSetupPackFile());
        EXPECT_EQ(s.setupFilePathField()->text(), path);
        EXPECT_EQ(s.importLinkField()->toPlainText(), c.pasteAfter);
        EXPECT_EQ(s.errorText(), std::nullopt) << "a pick clears the error";
        EXPECT_EQ(prompts.openRequests().back().title, QStringLiteral("Choose setup file"));
        EXPECT_EQ(prompts.openRequests().back().extensions, QStringList{QStringLiteral("json")});
      });

  // A cancelled pick changes nothing.
  waitForTask(s.pickSetupPackFile());
  EXPECT_EQ(s.setupFilePathField()->text(), dir.filePath(QStringLiteral("pick4.json")));

  // With a file chosen, pasted text that is no setup code at all is left aside.
  prompts.answerOpen(packFile);
  s.importLinkField()->setPlainText(QStringLiteral("not a setup code"));
  waitForTask(s.pickSetupPackFile());
  s.importTerminalField()->setText(QStringLiteral("   "));
  press(s);
  ASSERT_EQ(s.step(), 1) << s.errorText().value_or(QString()).toStdString();
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Import setup file"));
  // The import is of the file the first step read: one that is no link
  // file by now is not read again.
  dir.writeFile(QStringLiteral("ama-setup.json"), "{ no longer a link file");
  s.importKeeperNameField()->setText(QStringLiteral("Kojo Joiner"));
  s.importKeeperPinField()->setText(QStringLiteral("5820"));
  s.importKeeperPinConfirmationField()->setText(QStringLiteral("5820"));
  press(s);
  // The person joining is signed in: the set-up gives way to the shell.
  EXPECT_EQ(controller().statusMessage(), kJoinedNotice);
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  EXPECT_EQ(screen(), nullptr);
  ASSERT_TRUE(controller().currentUser().has_value());
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Kojo Joiner"));
  EXPECT_EQ(controller().lastSetupPackImportPath(), packFile);
  EXPECT_EQ(controller().terminalProfile().deviceLabel, QStringLiteral("Linked cashier device"));
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
}

TEST_F(OnboardingFlowsTest, AShopIsRecoveredFromItsCloudAccountAndItsNewAdminSignedIn) {
  cloud.addTenant(kJoinTenant);
  cloud.addStore(kJoinTenant, kJoinStore, QStringLiteral("Adum Gold Traders"));
  cloud.addBranch(kJoinTenant, kJoinStore, QStringLiteral("b-main"),
                  QStringLiteral("Main counter"));
  cloud.addBranch(kJoinTenant, kJoinStore, QStringLiteral("b-kejetia"), QStringLiteral("Kejetia"));
  cloud.addAccount({.email = kJoinEmail, .password = kJoinPassword, .tenantId = kJoinTenant});
  cloud.addTenant(QStringLiteral("t-empty"));
  cloud.addAccount({.email = QStringLiteral("owner@empty.test"),
                    .password = kJoinPassword,
                    .tenantId = QStringLiteral("t-empty")});
  testing::feedBaselineFixture(cloud, kJoinTenant, kJoinStore, QStringLiteral("b-kejetia"),
                               QStringLiteral("recovery_baseline_shop.json"));

  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::recoverExistingShop);
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Next"));
  shots(QStringLiteral("recover_login"));

  // No branch to recover: the controller's word stays on the sign-in step.
  s.cloudEmailField()->setText(QStringLiteral("owner@empty.test"));
  s.cloudPasswordField()->setText(kJoinPassword);
  press(s);
  EXPECT_EQ(s.step(), 0);
  ASSERT_TRUE(s.errorText().has_value());
  EXPECT_FALSE(s.errorText()->isEmpty());
  EXPECT_TRUE(controller().statusMessage().endsWith(*s.errorText()))
      << controller().statusMessage().toStdString();
  EXPECT_EQ(s.errorStep(), 0);
  shots(QStringLiteral("recover_no_branch"));

  // Branches: the first is chosen and the next step opens.
  s.cloudEmailField()->setText(kJoinEmail);
  press(s);
  ASSERT_EQ(s.step(), 1) << s.errorText().value_or(QString()).toStdString();
  ASSERT_EQ(controller().cloudRecoveryOptions().size(), 2u);
  EXPECT_EQ(s.chosenBranchKey(), controller().cloudRecoveryOptions().front().key);
  EXPECT_EQ(s.branchBox()->count(), 2);
  EXPECT_EQ(s.branchBox()->currentData().toString(), *s.chosenBranchKey());
  shots(QStringLiteral("recover_branch"));
  const int kejetia =
      s.branchBox()->findData(QStringLiteral("%1:%2:b-kejetia").arg(kJoinTenant, kJoinStore));
  ASSERT_GE(kejetia, 0);
  s.branchBox()->setCurrentIndex(kejetia);
  EXPECT_EQ(s.chosenBranchKey(), QStringLiteral("%1:%2:b-kejetia").arg(kJoinTenant, kJoinStore));
  press(s);
  ASSERT_EQ(s.step(), 2);
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Done"));

  // The PIN checks, in order; nothing goes to the controller.
  struct Case {
    const char* name;
    QString pin;
    QString confirmation;
    QString error;
    QWidget* field;
  };
  forEachCase<Case>(
      {
          {"empty", {}, {}, QStringLiteral("PIN must be exactly 4 digits."), s.localPinField()},
          {"Arabic-Indic digits", QStringLiteral("\u0660\u0661\u0662\u0663"),
           QStringLiteral("\u0660\u0661\u0662\u0663"),
           QStringLiteral("PIN must be exactly 4 digits."), s.localPinField()},
          {"three digits", QStringLiteral("123"), QStringLiteral("123"),
           QStringLiteral("PIN must be exactly 4 digits."), s.localPinField()},
          {"a different confirmation", QStringLiteral("1234"), QStringLiteral("1243"),
           QStringLiteral("PIN and confirmation do not match."), s.localPinConfirmationField()},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        s.localPinField()->setText(c.pin);
        s.localPinConfirmationField()->setText(c.confirmation);
        press(s);
        EXPECT_EQ(s.step(), 2);
        EXPECT_EQ(s.errorText(), c.error);
        EXPECT_EQ(s.errorField(), c.field);
        EXPECT_TRUE(controller().needsOwnerOnboarding());
        EXPECT_TRUE(cloud.devices().empty());
      });
  shots(QStringLiteral("recover_pin_mismatch"));

  // The admin is signed in and the shell opens.
  s.localAdminNameField()->setText(QStringLiteral("Kwame Adum"));
  // Typed with spaces around it, the PIN keeps its digits alone.
  s.localPinField()->clear();
  QTest::keyClicks(s.localPinField(), QStringLiteral(" 1234 "));
  EXPECT_EQ(s.localPinField()->text(), QStringLiteral("1234"));
  s.localPinConfirmationField()->setText(QStringLiteral("1234"));
  s.recoveryTerminalField()->setText(QStringLiteral("Back office PC"));
  press(s);
  testing::processEventsUntil([&] { return page->shell() != nullptr; });
  ASSERT_TRUE(controller().currentUser().has_value()) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, QStringLiteral("Kwame Adum"));
  EXPECT_TRUE(controller().isPinAlreadyAssigned(QStringLiteral("1234"), std::nullopt, true));
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  EXPECT_EQ(controller().storeProfile().name, QStringLiteral("Adum Gold Traders"));
  ASSERT_EQ(cloud.devices().size(), 1u);
  EXPECT_EQ(cloud.devices().front().label, QStringLiteral("Back office PC"));
  EXPECT_NE(page->shell(), nullptr);
  EXPECT_EQ(screen(), nullptr);
}

TEST_F(OnboardingFlowsTest, WhileBusyTheFolderButtonsWait) {
  FirstRunOnboardingScreen& s = openOn(OnboardingFlow::importSetupPack);
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> busy = testing::holdBusy(controller(), gate);
  EXPECT_FALSE(s.setupFileButton()->isEnabled());
  EXPECT_FALSE(s.joinLinkFileButton()->isEnabled());
  EXPECT_FALSE(s.backupFileButton()->isEnabled());
  EXPECT_FALSE(s.backButton()->isEnabled());
  EXPECT_FALSE(s.primaryButton()->isEnabled());
  gate.open();
  EXPECT_TRUE(s.setupFileButton()->isEnabled());
  EXPECT_TRUE(s.backupFileButton()->isEnabled());
  EXPECT_TRUE(s.setupFileButton()->toolTip().startsWith(QStringLiteral("Choose setup file")));
}

}  // namespace
}  // namespace velmorant
