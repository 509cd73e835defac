#pragma once

#include "hardware/process_runner.h"
#include "hardware/program_exit.h"

#include <coroutine>
#include <deque>
#include <vector>

namespace velmorant::testing {

// A process runner that starts nothing: it records every call and answers
// from a script, in call order. Calls past the script end with exit code 0
// and no output.
class RecordingProcessRunner final : public ProcessRunner {
 public:
  enum class CallKind { run, runAsync, startDetached };
  struct Call {
    CallKind kind;
    QString program;
    QStringList arguments;
    std::chrono::milliseconds timeLimit{-1};  // -1 for a detached start
  };

  // The next call ends with this exit code and output.
  void scriptExit(int exitCode, const QString& standardOutput = {},
                  const QString& standardError = {});
  // The next call cannot start the program.
  void scriptCannotStart(const QString& message = QStringLiteral("The program was not found."));
  // The next call's program never ends: it is reported as stopped at its
  // time limit (without any waiting).
  void scriptNeverEnds();
  // The next call answers exactly this.
  void scriptResult(const ProcessResult& result);
  // The next asynchronous call waits, unanswered, until the test gives its
  // answer with release(): a program still at work while the test looks
  // at the screen. A synchronous or detached call cannot wait and takes it
  // as a program that never ends.
  void scriptHeld();
  // An asynchronous call is waiting for release().
  bool isHolding() const { return static_cast<bool>(m_held); }
  // Answers the waiting call; its caller resumes at once, inside this call.
  void release(const ProcessResult& result = ProcessResult::exited(0));

  const std::vector<Call>& calls() const { return m_calls; }
  // The calls of one program, in order.
  std::vector<Call> callsOf(const QString& program) const;
  bool hasScriptLeft() const { return !m_script.empty(); }

  ProcessResult run(const QString& program, const QStringList& arguments,
                    std::chrono::milliseconds timeLimit) override;
  QCoro::Task<ProcessResult> runAsync(const QString& program, const QStringList& arguments,
                                      std::chrono::milliseconds timeLimit) override;
  DetachedProcessStart startDetached(const QString& program, const QStringList& arguments) override;

 private:
  enum class Outcome { result, neverEnds, held };
  struct Step {
    Outcome outcome;
    ProcessResult result;
  };
  ProcessResult answer(const Call& call);

  // Suspends the asynchronous call until release().
  struct HeldAnswer {
    RecordingProcessRunner* runner;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { runner->m_held = waiting; }
    ProcessResult await_resume() const { return runner->m_heldAnswer; }
  };
  HeldAnswer heldAnswer() { return HeldAnswer{this}; }

  std::deque<Step> m_script;
  std::vector<Call> m_calls;
  std::coroutine_handle<> m_held{};
  ProcessResult m_heldAnswer;
};

// Records exit requests instead of ending the test program.
class RecordingProgramExit final : public ProgramExit {
 public:
  void exit(int exitCode) override { m_exitCodes.push_back(exitCode); }
  const std::vector<int>& exitCodes() const { return m_exitCodes; }

 private:
  std::vector<int> m_exitCodes;
};

}  // namespace velmorant::testing
