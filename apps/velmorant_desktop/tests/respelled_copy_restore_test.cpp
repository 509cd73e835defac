// An earlier version's shop file whose schema is spelled otherwise than
// this version spells it (other blanks and line breaks, comments, keywords
// in lower case, every name quoted, a blank before each column list), as
// an earlier version or another SQLite tool may have written it: what the
// tables and indexes mean is the program's, so the file is restored through
// the set-up's "Restore from backup" and opens when put in place of the
// database by hand, upgraded in both.

#include "core_domain/security/pin_digest.h"
#include "data_local/gold/gold_schema.h"
#include "design_system/widgets/app_text_field.h"
#include "restore_question_probe.h"
#include "shell/first_run_onboarding_screen.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell_window_fixture.h"
#include "support/respelled_schema.h"
#include "support/table_cases.h"

#include "data_local/gold/gold_master_local_records.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest/QTest>

#include <SQLiteCpp/SQLiteCpp.h>

namespace velmorant {
namespace {

using testing::processEventsUntil;
using testing::settle;

class RespelledCopyRestore : public testing::ShellWindowTest {
 protected:
  static inline const QString kCustomerName = QStringLiteral("Yaa Asantewaa");

  // Where the file keeps its shop and its owner: an earlier version's file
  // may name no branch, and its staff no device.
  struct ShopScope {
    const char* name;
    bool branch = true;
    bool ownersDevice = true;
  };

  // "Ama Gold Traders" as a file of version 20 held it (not in
  // write-ahead-log mode), at `path`: its store, its staff table with the
  // owner Ama (PIN kOwnerPin), its categories and its gold customers (before
  // their idempotency key) with one customer, each table and each of their
  // indexes made with its text spelled otherwise.
  static void writeRespelledVersion20Shop(const QString& path, const ShopScope& scope) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode = DELETE");
    testing::writeRespelledSchema(
        db, {{"gold_customers", {std::string(kGoldMasterIdempotencyColumn.column)}}},
        {"stores", "users", "categories", "gold_customers"});
    const std::string branch = scope.branch ? "'branch-ama'" : "NULL";
    const std::string ownersDevice = scope.ownersDevice ? "'device-ama'" : "NULL";
    db.exec(
        "INSERT INTO stores (id, tenant_id, branch_id, device_id, name, currency_code, "
        "country_code, time_zone) VALUES ('store-ama', 'tenant-ama', " +
        branch +
        ", 'device-ama', "
        "'Ama Gold Traders', 'GHS', 'GH', 'Africa/Accra');"
        "INSERT INTO categories (id, name, tenant_id, store_id, device_id) VALUES ('cat-rings', "
        "'Rings', 'tenant-ama', 'store-ama', 'device-ama');"
        "INSERT INTO gold_customers (id, tenant_id, store_id, device_id, legacy_customer_code, "
        "display_name, created_at, updated_at) VALUES ('gc-yaa', 'tenant-ama', 'store-ama', "
        "'device-ama', 'C-001', 'Yaa Asantewaa', '2026-01-05T09:00:00.000Z', "
        "'2026-01-05T09:00:00.000Z');"
        "PRAGMA user_version = 20;");
    SQLite::Statement owner(db,
                            "INSERT INTO users (id, username, display_name, role, tenant_id, "
                            "store_id, branch_id, device_id, pin_hash, is_active) VALUES "
                            "('ama-owner', 'ama', ?, 'owner', 'tenant-ama', 'store-ama', " +
                                branch + ", " + ownersDevice + ", ?, 1)");
    owner.bind(1, kOwnerName.toStdString());
    owner.bind(2, PinDigest::hash(kOwnerPin).toStdString());
    owner.exec();
  }

  // The texts of the file's tables and indexes, as SQLite keeps them.
  static std::map<std::string, std::string> storedDefinitions(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db, "SELECT name, sql FROM sqlite_schema WHERE sql IS NOT NULL");
    std::map<std::string, std::string> texts;
    while (rows.executeStep()) texts[rows.getColumn(0).getString()] = rows.getColumn(1).getString();
    return texts;
  }

  static std::vector<QString> customerNames(const VelmorantController& shop) {
    std::vector<QString> names;
    for (const GoldCustomerLocalRecord& customer : shop.goldCustomerMasters())
      names.push_back(customer.customer.displayName());
    return names;
  }
};

// Chosen in the set-up of a new computer, the file is asked about as an
// earlier version's, restored and upgraded, and its owner signs in to find
// the shop's customer.
TEST_F(RespelledCopyRestore, TheSetUpRestoresItAndItsOwnerSignsIn) {
  const QString path = dir.filePath(QStringLiteral("given/velmorant_old_shop.db"));
  writeRespelledVersion20Shop(path, {"branch and device"});
  // Nothing in it is spelled as this version spells it: the index of the
  // customers' names, say, is made "on [gold_customers] (" where this
  // version writes "ON gold_customers(".
  const std::map<std::string, std::string> stored = storedDefinitions(path);
  ASSERT_GE(stored.size(), 8u);
  for (const auto& [name, sql] : stored) {
    SCOPED_TRACE(name);
    const bool index = name.rfind("idx_", 0) == 0;
    EXPECT_NE(sql, testing::programSchemaObject(index ? "index" : "table", name).sql);
    EXPECT_NE(sql.find("-- one item a line"), std::string::npos);
  }
  EXPECT_NE(stored.at("idx_gold_customers_scope_name").find("[gold_customers] ("),
            std::string::npos);
  openWindow(freshTerminal());
  auto* onboarding = qobject_cast<FirstRunOnboardingScreen*>(page->currentScreen());
  ASSERT_NE(onboarding, nullptr);
  onboarding->chooseFlow(OnboardingFlow::restoreFromBackup);
  settle();
  onboarding->backupFileField()->setFocus();
  typeKeys(path);
  pressEnter();

  ASSERT_EQ(onboarding->errorText(), std::nullopt) << onboarding->errorText()->toStdString();
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->text().contains(QStringLiteral("holds the shop \"Ama Gold Traders\"")))
      << question->text().toStdString();
  EXPECT_TRUE(question->text().contains(
      QStringLiteral("It was made by an earlier version of Velmorant (database version 20)")))
      << question->text().toStdString();
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr) << controller().statusMessage().toStdString();
  EXPECT_TRUE(controller().awaitsFirstSignInAfterRestore());

  for (const QChar c : kOwnerPin) login->handleKeypad(QString(c));
  login->fireAutoSubmit();
  settle();
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  ASSERT_TRUE(controller().currentUser().has_value());
  EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
  EXPECT_EQ(controller().storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(customerNames(controller()), std::vector<QString>{kCustomerName});
  SQLite::Database restored(controller().databasePath().toStdString(), SQLite::OPEN_READONLY);
  EXPECT_EQ(restored.execAndGet("PRAGMA user_version").getInt(), 23);
}

// Put in place of the database of a computer by hand, the file is given a
// restore's checks at the start, upgraded, and opens at the sign-in of its
// owner with every record of the shop, wherever the file kept its shop and
// its owner (a file that names its device only by its records included).
TEST_F(RespelledCopyRestore, PutInPlaceByHandItOpensAtTheStart) {
  testing::forEachCase<ShopScope>(
      {{"branch and device"},
       {"no branch", false, true},
       {"no branch, and no device on the owner", false, false}},
      [&, run = 0](const ShopScope& scope) mutable {
        SCOPED_TRACE(scope.name);
        const QString folder = QStringLiteral("computer-%1").arg(++run);
        writeRespelledVersion20Shop(dir.filePath(folder + QStringLiteral("/velmorant.db")), scope);

        auto computer = start({}, folder);
        EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
        EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
        const std::vector<AuditEvent> placed =
            auditEvents(*computer, QStringLiteral("backup.restore_placed"));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(detailsOf(placed[0]).value("schemaVersionFound", 0), 20);
        EXPECT_EQ(detailsOf(placed[0]).value("upgraded", false), true);
        ASSERT_TRUE(computer->authenticateByPin(kOwnerPin))
            << computer->statusMessage().toStdString();
        EXPECT_EQ(computer->currentUser()->displayName, kOwnerName);
        EXPECT_EQ(customerNames(*computer), std::vector<QString>{kCustomerName});
      });
}

}  // namespace
}  // namespace velmorant
