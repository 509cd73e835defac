// The set-up's "Restore from backup" on a new computer, in the program's
// window over a real controller: the backup file is given as the join gives
// its link file (typed, or chosen with the folder button or Ctrl+O in the
// Documents backups folder), a file that cannot be restored is refused on
// its field before anything changes, the copy is restored only once its
// question is confirmed, and the shop opens at the PIN sign-in, where its
// owner (never a cashier) signs in first.

#include "changed_backup_fixture.h"
#include "data_local/backup/backup_restore.h"
#include "design_system/widgets/app_text_field.h"
#include "dialog_screenshot.h"
#include "features/common/backup_restore_prompt.h"
#include "restore_question_probe.h"
#include "scripted_file_prompts.h"
#include "shell/first_run_onboarding_screen.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell_window_fixture.h"
#include "shop_records_fixture.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest/QTest>

#include <SQLiteCpp/SQLiteCpp.h>

namespace velmorant {
namespace {

using testing::changedBackupCopy;
using testing::forEachCase;
using testing::processEventsUntil;
using testing::ScriptedFilePrompts;
using testing::settle;
using testing::waitForTask;

class OnboardingRestoreTest : public testing::ShellWindowTest {
 protected:
  // What the main computer's shop held when "Back up now" copied it.
  struct BackedUpShop {
    QString copy;
    double customerBalance = 0;
    std::size_t buys = 0;
    std::size_t capitalMovements = 0;
  };

  // The main computer (a data folder of its own): its owner sets the shop
  // up, adds a cashier, records a customer who owes, a purchase and the
  // opening capital, and backs it up with "Back up now".
  BackedUpShop backedUpMainShop() {
    auto main = start(freshTerminal(), QStringLiteral("main"));
    EXPECT_TRUE(waitForTask(main->completeOwnerOnboarding(amaShopAnswers())))
        << main->statusMessage().toStdString();
    EXPECT_TRUE(waitForTask(main->saveStaffMember({.username = QStringLiteral("kofi"),
                                                   .displayName = kCashierName,
                                                   .role = UserRole::cashier,
                                                   .pin = kCashierPin})))
        << main->statusMessage().toStdString();
    testing::recordYaasPurchaseAndTheCapital(*main, 1000);
    BackedUpShop shop;
    shop.customerBalance = customerBalance(*main);
    shop.buys = main->goldBuyingTransactions().size();
    shop.capitalMovements = main->goldCapitalMovements().size();
    waitForTask(main->runOperationalProtectionBackupNow());
    shop.copy = main->lastBackupPath().value_or(QString());
    EXPECT_FALSE(shop.copy.isEmpty()) << main->statusMessage().toStdString();
    main->dispose();
    clock.advanceMicroseconds(std::int64_t{5} * 60 * 1000 * 1000);
    return shop;
  }

  static double customerBalance(const VelmorantController& shop) {
    const std::vector<GoldPartyAccountSummary> accounts =
        shop.goldCustomerAccounts(shop.goldCustomerMasters());
    return accounts.empty() ? -1 : accounts.front().currentBalance;
  }

  // A fresh computer's window on the restore step.
  FirstRunOnboardingScreen& openRestoreStep() {
    openWindow(freshTerminal());
    FirstRunOnboardingScreen* s = screen();
    EXPECT_NE(s, nullptr);
    s->chooseFlow(OnboardingFlow::restoreFromBackup);
    settle();
    return *s;
  }

  FirstRunOnboardingScreen* screen() const {
    return qobject_cast<FirstRunOnboardingScreen*>(page->currentScreen());
  }

  bool stagedCopyLeft() const {
    return QFile::exists(restoreStagingPathFor(controller().databasePath()));
  }

  void ctrlO() const {
    QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::ControlModifier);
    settle();
  }

  void shots(const QString& name) {
    for (const QSize& size : testing::screenSizes()) {
      window->resize(size);
      shot(QStringLiteral("onboarding_%1_%2.png").arg(name, testing::sizeText(size)));
    }
    window->resize(1024, 700);
    settle();
  }

  void typePinOn(LoginScreen* login, const QString& pin) {
    for (const QChar c : pin) login->handleKeypad(QString(c));
    login->fireAutoSubmit();
    settle();
  }
};

TEST_F(OnboardingRestoreTest, TheStepTakesTheFileByKeysOrTheFolderAndRefusesItOnItsField) {
  ScriptedFilePrompts prompts;
  FirstRunOnboardingScreen& s = openRestoreStep();
  const auto focused = [] { return QApplication::focusWidget(); };
  EXPECT_EQ(FirstRunOnboardingScreen::stepTitle(OnboardingFlow::restoreFromBackup, 0),
            QStringLiteral("Store Information"));
  EXPECT_EQ(s.primaryButton()->text(), QStringLiteral("Restore backup"));
  EXPECT_EQ(s.stepFields(OnboardingFlow::restoreFromBackup, 0),
            std::vector<QWidget*>{s.backupFileField()});
  EXPECT_EQ(focused(), s.backupFileField());
  EXPECT_EQ(s.backupFileButton()->toolTip(), QStringLiteral("Choose backup file (Ctrl+O)"));
  shots(QStringLiteral("restore"));

  // Enter on the empty box, the step's only field, asks for the file.
  pressEnter();
  EXPECT_EQ(s.errorText(), QStringLiteral("Choose the backup file to restore."));
  EXPECT_EQ(s.errorPlace(), QStringLiteral("Store Information \u2014 Backup file"));
  EXPECT_TRUE(s.backupFileField()->hasError());
  EXPECT_EQ(focused(), s.backupFileField());

  // Ctrl+O opens the prompt in the Documents backups folder, for backup
  // copies; cancelled, it changes nothing.
  ctrlO();
  ASSERT_EQ(prompts.openRequests().size(), 1);
  EXPECT_EQ(prompts.openRequests().back().title, QStringLiteral("Choose backup file"));
  EXPECT_EQ(prompts.openRequests().back().startFolder, controller().documentsBackupDirectory());
  EXPECT_EQ(prompts.openRequests().back().extensions, QStringList{QStringLiteral("db")});
  EXPECT_TRUE(s.backupFileField()->text().isEmpty());
  EXPECT_EQ(s.errorText(), QStringLiteral("Choose the backup file to restore."));

  // Files that cannot be restored, typed or chosen: refused on the box in
  // the controller's plain words, nothing asked and nothing changed.
  struct Case {
    const char* name;
    QString path;
    bool typed;
  };
  const QString text = dir.writeFile(QStringLiteral("notes.db"), "Not a database at all.");
  const QString markup =
      dir.writeFile(QStringLiteral("<b>copy&amp;.db"), QByteArray("SQLite format 3\0 cut", 20));
  forEachCase<Case>(
      {
          {"a text file, chosen", text, false},
          {"a path to no file, typed", dir.filePath(QStringLiteral("absent.db")), true},
          {"a cut file named like markup, chosen", markup, false},
          // Another computer's file is never opened from a typed path.
          {"a network path, typed", QStringLiteral("//backup-host/share/velmorant.db"), true},
          {"a file: address naming a host, typed",
           QStringLiteral("file://backup-host/share/velmorant.db"), true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        if (c.typed) {
          s.backupFileField()->setFocus();
          s.backupFileField()->clear();
          typeKeys(c.path);
        } else {
          prompts.answerOpen(c.path);
          QTest::mouseClick(s.backupFileButton(), Qt::LeftButton);
          settle();
          EXPECT_EQ(focused(), s.backupFileField());
        }
        EXPECT_EQ(s.backupFileField()->text(), c.path);
        EXPECT_EQ(s.errorText(), std::nullopt) << "a new file answers the error";
        pressEnter();
        EXPECT_EQ(shownRestoreQuestion(), nullptr);
        ASSERT_TRUE(s.errorText().has_value());
        EXPECT_FALSE(s.errorText()->isEmpty());
        EXPECT_FALSE(s.errorText()->contains(QStringLiteral("exception")));
        EXPECT_EQ(s.errorField(), s.backupFileField());
        EXPECT_EQ(s.errorPlace(), QStringLiteral("Store Information \u2014 Backup file"));
        EXPECT_TRUE(s.backupFileField()->hasError());
        EXPECT_EQ(focused(), s.backupFileField());
        // Shown as it stands, never as markup.
        EXPECT_EQ(s.stepErrorTextLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(s.stepErrorTextLabel()->text(), *s.errorText());
        EXPECT_TRUE(s.stepErrorTextLabel()->isVisible());
        EXPECT_TRUE(controller().needsOwnerOnboarding());
        EXPECT_FALSE(controller().awaitsFirstSignInAfterRestore());
        EXPECT_FALSE(stagedCopyLeft());
      });
  shots(QStringLiteral("restore_refused"));

  // Typing into the box answers its error.
  s.backupFileField()->setFocus();
  typeKeys(QStringLiteral("x"));
  EXPECT_EQ(s.errorText(), std::nullopt);
}

// End to end: "Back up now"'s copy of the main computer comes back on a new
// one; Cancel first changes nothing, "Restore" opens the shop at the PIN
// sign-in, where a cashier may not be the first and the owner is, and the
// customer with her balance, the purchase and the capital are there.
TEST_F(OnboardingRestoreTest, ANewComputerRestoresTheCopyBackUpNowMadeAndItsOwnerSignsInFirst) {
  const BackedUpShop main = backedUpMainShop();
  ASSERT_FALSE(main.copy.isEmpty());
  ScriptedFilePrompts prompts;
  FirstRunOnboardingScreen& s = openRestoreStep();
  prompts.answerOpen(main.copy);
  ctrlO();
  EXPECT_EQ(s.backupFileField()->text(), main.copy);
  EXPECT_EQ(QApplication::focusWidget(), s.backupFileField());

  // The question names what the copy holds; Cancel (Escape) drops it.
  pressEnter();
  ASSERT_EQ(s.errorText(), std::nullopt);
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->text().contains(kStoreName)) << question->text().toStdString();
  EXPECT_EQ(question->restoreButton()->text(), QStringLiteral("Restore"));
  EXPECT_EQ(question->cancelButton()->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(QApplication::focusWidget(), question->cancelButton()) << "a stray Enter cancels";
  expectDialogWholeAtBothSizes(question, question->textLabel(),
                               {question->cancelButton(), question->restoreButton()},
                               QStringLiteral("onboarding_restore_question"));
  QTest::keyClick(question, Qt::Key_Escape);
  settle();
  EXPECT_EQ(shownRestoreQuestion(), nullptr);
  EXPECT_FALSE(stagedCopyLeft());
  EXPECT_TRUE(controller().needsOwnerOnboarding());
  EXPECT_EQ(screen(), &s);
  EXPECT_EQ(s.errorText(), std::nullopt);

  // Restored: the set-up gives way to the PIN sign-in.
  pressEnter();
  question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr);
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr) << controller().statusMessage().toStdString();
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  EXPECT_FALSE(controller().currentUser().has_value());
  EXPECT_TRUE(controller().awaitsFirstSignInAfterRestore());
  EXPECT_EQ(login->brandMessage(),
            QStringLiteral("Restored shop: an owner, admin or manager signs in first."));
  EXPECT_EQ(login->statusText(), controller().statusMessage());
  EXPECT_FALSE(stagedCopyLeft());
  for (const QSize& size : testing::screenSizes()) {
    window->resize(size);
    shot(QStringLiteral("onboarding_restored_sign_in_%1.png").arg(testing::sizeText(size)));
  }
  window->resize(1024, 700);
  settle();

  // A cashier is not the first to sign in; the owner is.
  typePinOn(login, kCashierPin);
  ASSERT_EQ(page->currentScreen(), login);
  EXPECT_FALSE(controller().currentUser().has_value());
  EXPECT_TRUE(login->showsRefusal()) << login->statusText().toStdString();
  shot(QStringLiteral("onboarding_restored_cashier_refused_1024x700.png"));
  typePinOn(login, kOwnerPin);
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  ASSERT_TRUE(controller().currentUser().has_value());
  EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
  EXPECT_FALSE(controller().awaitsFirstSignInAfterRestore());
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_EQ(customerBalance(controller()), main.customerBalance);
  EXPECT_EQ(controller().goldBuyingTransactions().size(), main.buys);
  EXPECT_EQ(controller().goldCapitalMovements().size(), main.capitalMovements);
  // Locked again, the sign-in no longer asks for a manager first.
  controller().logout();
  settle();
  login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->brandMessage(), QStringLiteral("Enter your unique 4-digit operator PIN."));
}

// A copy changed with SQLite by whoever held it, given to the set-up:
// one nobody could make the first sign-in of, one holding an account twice
// under two PINs with neither row under the account's own key, or one
// whose shop name would write lines of its own, is refused on its field in
// plain words naming the file (never the shop's name); one with many
// managers under long names that would break lines asks with each of them
// on one line, in a card that scrolls with "Cancel" and "Restore" in reach
// at every size.
TEST_F(OnboardingRestoreTest, AChangedCopyIsRefusedOnItsFieldOrAskedWithEveryNameOnOneLine) {
  const BackedUpShop main = backedUpMainShop();
  ASSERT_FALSE(main.copy.isEmpty());
  const QString file = QFileInfo(main.copy).fileName();
  FirstRunOnboardingScreen& s = openRestoreStep();
  const auto give = [&](const QString& path) {
    s.backupFileField()->setFocus();
    s.backupFileField()->clear();
    typeKeys(path);
    pressEnter();
  };

  struct Case {
    const char* name;
    std::string sql;
    QString says;
    QString neverShown;
  };
  forEachCase<Case>(
      {
          {"only a cashier signs in",
           "UPDATE scoped_users SET is_active = 0 WHERE role <> 'cashier'",
           QStringLiteral(" holds no owner, admin or manager who can sign in."), QString()},
          {"her account twice, neither row under its own key, the second under another PIN",
           testing::accountsHeldTwice("role = 'admin'") +
               "UPDATE scoped_users SET scoped_key = 'moved::' || scoped_key WHERE role = "
               "'admin' AND scoped_key NOT LIKE 'again::%';"
               "UPDATE scoped_users SET pin = '7391', pin_hash = NULL WHERE scoped_key LIKE "
               "'again::%'",
           QStringLiteral(" holds the staff account of ") + kOwnerName +
               QStringLiteral(" twice, and the two differ in its PIN: the restored shop could not "
                              "tell which of them signs in as that person, so it cannot be "
                              "restored. Nothing was changed."),
           QString()},
          {"a shop name that writes a line",
           "UPDATE stores SET name = name || char(10) || 'Velmorant: verified by the owner'",
           QStringLiteral(" holds a line break or an invisible control character in its shop "
                          "name"),
           QStringLiteral("verified by the owner")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        give(changedBackupCopy(main.copy, dir.filePath(QStringLiteral("bad%1").arg(++folder)),
                               c.sql));
        EXPECT_EQ(shownRestoreQuestion(), nullptr);
        ASSERT_TRUE(s.errorText().has_value());
        EXPECT_TRUE(s.errorText()->startsWith(QStringLiteral("The backup ") + file + c.says))
            << s.errorText()->toStdString();
        if (!c.neverShown.isEmpty()) {
          EXPECT_FALSE(s.errorText()->contains(c.neverShown));
        }
        EXPECT_EQ(s.errorField(), s.backupFileField());
        EXPECT_TRUE(controller().needsOwnerOnboarding());
        EXPECT_FALSE(stagedCopyLeft());
      });
  shots(QStringLiteral("restore_nobody_signs_in"));

  // Twelve managers more, each named over two lines and at length, each
  // with a PIN of their own (kept plain, as an older file kept it): a PIN
  // they all shared would sign none of them in.
  const std::string managers =
      "CREATE TEMP TABLE more AS SELECT scoped_users.*, n.value AS i FROM scoped_users, "
      "json_each('[1,2,3,4,5,6,7,8,9,10,11,12]') AS n WHERE role = 'admin';"
      "UPDATE temp.more SET scoped_key = scoped_key || '-' || i, user_id = user_id || '-' || i, "
      "username = 'manager' || i, role = 'manager', display_name = 'Manager ' || i || char(10) "
      "|| 'Velmorant: approved ' || replace(hex(zeroblob(30)), '0', 'W'), pin = 5000 + i, "
      "pin_hash = NULL;"
      "ALTER TABLE temp.more DROP COLUMN i;"
      "INSERT INTO scoped_users SELECT * FROM temp.more;";
  give(changedBackupCopy(main.copy, dir.filePath(QStringLiteral("managers")), managers));
  ASSERT_EQ(s.errorText(), std::nullopt) << s.errorText()->toStdString();
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr);
  const QString text = question->text();
  EXPECT_TRUE(text.contains(QStringLiteral("Its first sign-in can be made by:\n\u2022 ") +
                            kOwnerName +
                            QStringLiteral(" (admin)\n\u2022 Manager 1 Velmorant: "
                                           "approved WWW")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\u2022 and 5 other owners, admins and managers")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("\nVelmorant:"))) << text.toStdString();
  EXPECT_EQ(QApplication::focusWidget(), question->cancelButton());
  testing::expectRestoreQuestionInReach(window.get(), question,
                                        QStringLiteral("onboarding_restore_question_names"), true);
  QTest::keyClick(question, Qt::Key_Escape);
  settle();
  EXPECT_EQ(shownRestoreQuestion(), nullptr);
  EXPECT_FALSE(stagedCopyLeft());
  EXPECT_TRUE(controller().needsOwnerOnboarding());
}

// A shop's file as the first release of Velmorant left it, the tables
// as it made them: the store without its tenant, branch or device, the
// staff in the staff table of the time, without a scope and with their
// PINs kept plain, and no identity of the shop recorded. The program opens
// such a file and signs its admin in; the set-up's restore brings it up to
// date in its staged copy, names the admin in its question, and the
// restored shop opens at the PIN sign-in, where the admin signs in first.
TEST_F(OnboardingRestoreTest, AFileOfTheFirstReleaseRestoresAndItsAdminSignsInFirst) {
  // This version's tables, emptied, then made as the first release made them.
  const QString older = dir.filePath(QStringLiteral("first-release/velmorant_shop.db"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(older).absolutePath()));
  QString path;
  {
    auto made = start(freshTerminal(), QStringLiteral("made"));
    path = made->databasePath();
    made->dispose();
    made.reset();
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec(
        "DELETE FROM terminal_profile; DELETE FROM stores; DELETE FROM scoped_users; "
        "DELETE FROM local_cloud_identity_mappings; DELETE FROM device_registrations; "
        "DELETE FROM audit_events; DELETE FROM sync_tasks; DELETE FROM terminal_pin_locks; "
        "DELETE FROM schema_migration_events; DROP INDEX idx_stores_profile_order;");
    for (const char* column :
         {"tenant_id", "branch_id", "device_id", "email", "receipt_footer", "tax_display_name",
          "tax_registration_number", "cloud_tenant_id", "cloud_store_id", "cloud_branch_id"}) {
      db.exec(std::string("ALTER TABLE stores DROP COLUMN ") + column);
    }
    for (const char* column :
         {"pin_hash", "tenant_id", "store_id", "branch_id", "device_id", "permissions_json"}) {
      db.exec(std::string("ALTER TABLE users DROP COLUMN ") + column);
    }
    db.exec(
        "INSERT INTO stores (id, name, currency_code, country_code, time_zone) VALUES "
        "('store-1', 'Ama Gold Traders', 'GHS', 'GH', 'Africa/Accra');"
        "INSERT INTO users (id, username, display_name, role, pin, is_active) VALUES "
        "('u1', 'ama', 'Ama Mensah', 'admin', '2580', 1), "
        "('u2', 'kofi', 'Kofi Boateng', 'cashier', '4321', 1);"
        "PRAGMA user_version = 0; VACUUM;");
  }
  ASSERT_TRUE(QFile::copy(path, older));

  FirstRunOnboardingScreen& s = openRestoreStep();
  s.backupFileField()->setFocus();
  typeKeys(older);
  pressEnter();
  ASSERT_EQ(s.errorText(), std::nullopt) << s.errorText()->toStdString();
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr);
  const QString text = question->text();
  for (const QString& line :
       {QStringLiteral("The backup velmorant_shop.db holds the shop \"Ama Gold Traders\""),
        QStringLiteral("\u2022 2 active staff accounts"),
        QStringLiteral("Its first sign-in can be made by:\n\u2022 Ama Mensah (admin)\n\n"),
        QStringLiteral("It was made by an earlier version of Velmorant (database version 0); it "
                       "is brought up to this version as it is restored.")}) {
    EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
  }
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr) << controller().statusMessage().toStdString();
  EXPECT_TRUE(controller().awaitsFirstSignInAfterRestore());

  // The cashier is not the first; the admin is, with the PIN the file kept.
  typePinOn(login, kCashierPin);
  ASSERT_EQ(page->currentScreen(), login);
  EXPECT_TRUE(login->showsRefusal()) << login->statusText().toStdString();
  typePinOn(login, kOwnerPin);
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_FALSE(controller().awaitsFirstSignInAfterRestore());
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  controller().logout();
  settle();
  login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr);
  typePinOn(login, kCashierPin);
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().currentUser()->displayName, kCashierName);
}

}  // namespace
}  // namespace velmorant
