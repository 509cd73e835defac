/*
 * Pins down how programs are started and how their end is reported, for the real runner and for
 * the scripted one that other tests can use in its place. Each case for the real runner's blocking
 * and awaited calls goes through a shared table of call forms, so both must give the same result.
 * The cases that start real programs use the POSIX shell and are built only off Windows. The last
 * test feeds the scripted runner a queue of answers and then reads back the calls it recorded.
 */
#include "hardware/process_runner.h"

#include "support/recording_process_runner.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <functional>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::forEachCase;

// Runs one call form of a runner: blocking or with the event loop running.
using RunForm = std::function<ProcessResult(ProcessRunner&, const QString&, const QStringList&,
                                            std::chrono::milliseconds)>;

// Built on first use and shared by reference afterwards. `QCoro::waitFor` spins an event loop
// until the task ends, which lets both forms have the same blocking signature.
const std::vector<std::pair<const char*, RunForm>>& runForms() {
  static const std::vector<std::pair<const char*, RunForm>> forms = {
      {"run", [](ProcessRunner& r, const QString& p, const QStringList& a,
                 std::chrono::milliseconds t) { return r.run(p, a, t); }},
      {"runAsync", [](ProcessRunner& r, const QString& p, const QStringList& a,
                      std::chrono::milliseconds t) { return QCoro::waitFor(r.runAsync(p, a, t)); }},
  };
  return forms;
}

TEST(QtProcessRunner, OffWindowsEveryCallFailsToStartWithItsReason) {
  // `false` withholds permission to start programs, so this outcome does not depend on the host
  // running the test.
  QtProcessRunner runner(false);
  const QString reason = QStringLiteral(
      "Could not start powershell: Windows programs can only be started on Windows.");
  for (const auto& [form, call] : runForms()) {
    SCOPED_TRACE(form);
    const ProcessResult result =
        call(runner, QStringLiteral("powershell"), {QStringLiteral("-NoProfile")}, 5s);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.errorMessage, reason);
  }
  const DetachedProcessStart detached = runner.startDetached(
      QStringLiteral("powershell"), {QStringLiteral("-File"), QStringLiteral("x.ps1")});
  EXPECT_FALSE(detached.started);
  EXPECT_EQ(detached.errorMessage, reason);
  // Without an argument the runner follows the real host, so the expected value changes with the
  // platform.
  EXPECT_EQ(QtProcessRunner().run(QStringLiteral("wmic"), {}, 1s).started, isWindowsHost());
}

#ifndef Q_OS_WIN
// The same runner, allowed to start the POSIX shell, shows what a Windows
// run gives: exit code, both outputs, arguments passed exactly as given, a
// program that cannot start and one stopped at its time limit.
TEST(QtProcessRunner, RunsAProgramWithItsArgumentsAndCollectsWhatItSays) {
  struct Case {
    const char* name;
    QString program;
    QStringList arguments;
    std::chrono::milliseconds limit;
    ProcessResult expected;
  };
  const QString shell = QStringLiteral("/bin/sh");
  // Only the `started` flag of this value is read; its empty message is never compared.
  ProcessResult notStarted = ProcessResult::notStarted({});
  ProcessResult stopped = ProcessResult::stoppedAfterTimeLimit(shell, 300ms);
  // Output written before the time limit must survive the stop.
  stopped.standardOutput = QStringLiteral("begun");
  // In the second row "sh" fills $0, so "$@" begins with the argument after it. printf repeats its
  // format for each argument, and the second bar at the end is the empty argument arriving. In the
  // last row `exec` turns the shell into the sleep itself, so stopping the process leaves no child
  // holding the output open.
  forEachCase<Case>(
      {
          {"exit code and both outputs",
           shell,
           {QStringLiteral("-c"), QStringLiteral("printf out; printf err >&2; exit 3")},
           10s,
           ProcessResult::exited(3, QStringLiteral("out"), QStringLiteral("err"))},
          {"arguments reach the program unchanged",
           shell,
           {QStringLiteral("-c"), QStringLiteral("printf '%s|' \"$@\""), QStringLiteral("sh"),
            QStringLiteral("Ama's $HOME `id` \"x\""), QString()},
           10s,
           ProcessResult::exited(0, QStringLiteral("Ama's $HOME `id` \"x\"||"))},
          {"missing program", QStringLiteral("/nonexistent/velmorant-helper"), {}, 10s, notStarted},
          {"never ends",
           shell,
           {QStringLiteral("-c"), QStringLiteral("printf begun; exec sleep 30")},
           300ms,
           stopped},
      },
      [&](const Case& c) {
        for (const auto& [form, call] : runForms()) {
          SCOPED_TRACE(std::string(c.name) + " / " + form);
          QtProcessRunner runner(true);
          ProcessResult result = call(runner, c.program, c.arguments, c.limit);
          // The rest of the message is the system's own wording, so only the prefix with the
          // program's path is checked and the full comparison is skipped.
          if (!c.expected.started) {
            EXPECT_FALSE(result.started);
            EXPECT_TRUE(
                result.errorMessage.startsWith(QStringLiteral("Could not start ") + c.program))
                << result.errorMessage.toStdString();
            continue;
          }
          EXPECT_EQ(result, c.expected) << result.errorMessage.toStdString();
        }
      });
}

TEST(QtProcessRunner, StartsADetachedProgram) {
  QtProcessRunner runner(true);
  const DetachedProcessStart start = runner.startDetached(QStringLiteral("/bin/true"), {});
  EXPECT_TRUE(start.started) << start.errorMessage.toStdString();
  EXPECT_GT(start.processId, 0);
  // A detached start must also report a missing program at once, since nobody waits for its exit.
  EXPECT_FALSE(runner.startDetached(QStringLiteral("/nonexistent/velmorant-helper"), {}).started);
}
#endif

// One queue serves all three kinds of call, so the answers are used up strictly in the order they
// were scripted.
TEST(RecordingProcessRunner, AnswersFromItsScriptAndRecordsEveryCall) {
  testing::RecordingProcessRunner runner;
  runner.scriptExit(0, QStringLiteral("E:\r\n"));
  runner.scriptCannotStart();
  runner.scriptNeverEnds();
  runner.scriptExit(2, {}, QStringLiteral("Access denied"));

  EXPECT_EQ(runner.run(QStringLiteral("powershell"), {QStringLiteral("-NoProfile")}, 20s),
            ProcessResult::exited(0, QStringLiteral("E:\r\n")));
  EXPECT_EQ(runner.run(QStringLiteral("wmic"), {}, 20s).errorMessage, "The program was not found.");
  // The third answer takes the program name and limit from the call itself: 7s appears as 7000 ms.
  const ProcessResult endless =
      QCoro::waitFor(runner.runAsync(QStringLiteral("powershell"), {}, 7s));
  EXPECT_TRUE(endless.timedOut);
  EXPECT_EQ(endless.errorMessage, "powershell did not finish within 7000 ms and was stopped.");
  // This uses up the fourth answer, yet its exit code 2 and "Access denied" do not become a start
  // error.
  EXPECT_EQ(runner.startDetached(QStringLiteral("powershell"), {}).errorMessage, "");
  EXPECT_FALSE(runner.hasScriptLeft());
  // Once the script is empty, a run ends with exit code 0 and no output instead of failing.
  EXPECT_EQ(runner.run(QStringLiteral("wmic"), {}, 1s), ProcessResult::exited(0));

  // The unscripted fifth call is recorded too. The assertion stops the test here because the next
  // lines index into the list.
  ASSERT_EQ(runner.calls().size(), 5u);
  EXPECT_EQ(runner.calls()[0].arguments, QStringList{QStringLiteral("-NoProfile")});
  EXPECT_EQ(runner.calls()[2].kind, testing::RecordingProcessRunner::CallKind::runAsync);
  EXPECT_EQ(runner.calls()[3].kind, testing::RecordingProcessRunner::CallKind::startDetached);
  EXPECT_EQ(runner.callsOf(QStringLiteral("wmic")).size(), 2u);

  testing::RecordingProgramExit programExit;
  // Called through the interface, as production code would; the call returns and leaves the code
  // to be read.
  ProgramExit& port = programExit;
  port.exit(0);
  EXPECT_EQ(programExit.exitCodes(), std::vector<int>{0});
}

}  // namespace
}  // namespace velmorant
