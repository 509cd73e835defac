// The seams every screen shares: the file prompts, guarded actions and the
// local image path rule.

#include "services/uncaught_error_hook.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/file_prompts.h"
#include "features/common/friendly_operator_label.h"
#include "features/common/guarded_action.h"
#include "features/common/local_image_file.h"
#include "scripted_file_prompts.h"

#include "core_domain/errors.h"

#include "support/table_cases.h"
#include "support/temp_data_dir.h"
#include "support/test_backend.h"
#include "widget_probes.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::waitForTask;
using testing::crashEntries;

// ScriptedFilePrompts puts itself in place through its Override member, so FilePrompts::current()
// returns it just as long as the inner block lasts. The address taken before the block shows that
// the earlier prompts come back.
TEST(FilePromptsTest, AnOverrideAnswersWhileItStandsAndAnUnscriptedPromptIsACancel) {
  FilePrompts& real = FilePrompts::current();
  {
    testing::ScriptedFilePrompts prompts;
    EXPECT_EQ(&FilePrompts::current(), &prompts);
    prompts.answerSave(QStringLiteral("/tmp/a.csv"));
    const auto saved = waitForTask(FilePrompts::current().savePath(
        nullptr, {.title = QStringLiteral("Export"), .suggestedName = QStringLiteral("a.csv"),
                  .extensions = {QStringLiteral("csv")}}));
    EXPECT_EQ(saved, QStringLiteral("/tmp/a.csv"));
    // Nothing was queued for opening, so the empty queue answers with no path. The request is
    // recorded before the queue is read, which is why it is still counted below.
    EXPECT_EQ(waitForTask(FilePrompts::current().openPath(nullptr, {})), std::nullopt);
    ASSERT_EQ(prompts.saveRequests().size(), 1);
    EXPECT_EQ(prompts.saveRequests().front().suggestedName, QStringLiteral("a.csv"));
    EXPECT_EQ(prompts.openRequests().size(), 1);
  }
  EXPECT_EQ(&FilePrompts::current(), &real);
  EXPECT_EQ(QtFilePrompts::nameFilter({QStringLiteral("csv")}), QStringLiteral("CSV files (*.csv)"));
  EXPECT_EQ(QtFilePrompts::nameFilter({}), QStringLiteral("All files (*)"));
}

// Gives each test a crash log in a temporary folder, a hook installed for guardedAction and a
// visible host for the message bar. Members are destroyed in reverse order: the host first, then
// the hook, then the folder with the log.
class GuardedActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook.setCrashLogPath(dir.filePath(QStringLiteral("support/crash_log.txt")));
    setGuardedActionHook(&hook);
    host = std::make_unique<QWidget>();
    host->resize(600, 400);
    host->show();
  }
  // The installed pointer refers to a member of this fixture, so it is taken out before that
  // member dies.
  void TearDown() override { setGuardedActionHook(nullptr); }

  testing::TempDataDir dir;
  UncaughtErrorHook hook{[](const QString&) {}};
  std::unique_ptr<QWidget> host;
};

TEST_F(GuardedActionTest, AThrowAfterAnAwaitIsLoggedOnceAndShownAsSafeText) {
  const QString log = hook.crashLogPath();
  waitForTask(guardedAction(host.get(), []() -> QCoro::Task<> {
    // The await hands control back to the event loop, so the throw comes from a resumed coroutine
    // and not from the first call of the action.
    QTimer timer;
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
    throw StateError(QStringLiteral("Printer went away (Bearer abc.def.ghi)"));
  }));
  EXPECT_EQ(crashEntries(log), 1);
  MessageBar* bar = MessageBar::of(host.get());
  ASSERT_TRUE(bar->isShowing());
  EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Printer went away")))
      << bar->text().toStdString();
  EXPECT_FALSE(bar->text().contains(QStringLiteral("abc.def.ghi")));
}

TEST_F(GuardedActionTest, AnActionThatEndsWellShowsNothingAndAGoneHostIsNotTouched) {
  bool ran = false;
  waitForTask(guardedAction(host.get(), [&]() -> QCoro::Task<> {
    ran = true;
    co_return;
  }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(crashEntries(hook.crashLogPath()), 0);

  // The plain pointer is all that guardedAction receives. The action is still waiting on its 5 ms
  // timer when the host is deleted, so the later throw finds no widget to show a bar on, yet it
  // must still add its one log entry.
  QWidget* gone = host.get();
  auto task = guardedAction(gone, [this]() -> QCoro::Task<> {
    QTimer timer;
    timer.start(std::chrono::milliseconds(5));
    co_await timer;
    throw StateError(QStringLiteral("late"));
  });
  host.reset();
  waitForTask(std::move(task));
  EXPECT_EQ(crashEntries(hook.crashLogPath()), 1);
}

TEST(LocalImageFileTest, OnlyAnExistingLocalAbsolutePathGivesAFile) {
  testing::TempDataDir dir;
  // The file holds three letters and no real image, so the rule is about the path and not about
  // the content.
  const QString image = dir.writeFile(QStringLiteral("shelf.png"), QByteArray("png"));
  EXPECT_EQ(localImageFile(image), image);
  EXPECT_EQ(localImageFile(QStringLiteral("  ") + image + QStringLiteral(" ")), image);
  // The last two rows are absolute local paths that still fail: one names no file, the other is an
  // existing folder.
  forEachCase<QString>({QString(), QStringLiteral("   "), QStringLiteral("shelf.png"),
                        QStringLiteral("./shelf.png"), QStringLiteral("\\\\host\\share\\a.png"),
                        QStringLiteral("//host/share/a.png"), QStringLiteral("file:///tmp/a.png"),
                        QStringLiteral("https://example.com/a.png"),
                        dir.filePath(QStringLiteral("missing.png")), dir.path()},
                       [](const QString& path) {
                         EXPECT_EQ(localImageFile(path), std::nullopt) << path.toStdString();
                       });
}

TEST(FriendlyOperatorLabelTest, KnownPrefixesInAnyCaseThenShortIdsAsTheyAre) {
  struct Case {
    QString id;
    QString label;
  };
  // Ids are trimmed before they are matched. An id without a known prefix is shown as it is up to
  // 24 characters; the last row has 25 and falls back to the general label, as does the empty id.
  forEachCase<Case>(
      {{QString(), QStringLiteral("Velmorant operator")},
       {QStringLiteral("  OWNER_abc  "), QStringLiteral("Owner")},
       {QStringLiteral("admin_1"), QStringLiteral("Store admin")},
       {QStringLiteral("Cashier_7"), QStringLiteral("Cashier")},
       {QStringLiteral("device_42"), QStringLiteral("Velmorant device")},
       {QStringLiteral("local_device_7"), QStringLiteral("Velmorant device")},
       {QStringLiteral("x_offline_first_y"), QStringLiteral("Velmorant operator")},
       {QStringLiteral(" Kofi "), QStringLiteral("Kofi")},
       {QStringLiteral("abcdefghijklmnopqrstuvwx"), QStringLiteral("abcdefghijklmnopqrstuvwx")},
       {QStringLiteral("abcdefghijklmnopqrstuvwxy"), QStringLiteral("Velmorant operator")}},
      [](const Case& c) { EXPECT_EQ(friendlyOperatorLabel(c.id), c.label) << c.id.toStdString(); });
}

}  // namespace
}  // namespace velmorant
