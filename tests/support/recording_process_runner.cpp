/*
 * Answers process calls from a queue of scripted steps, recording each call and taking the front
 * step as its answer. Plain calls go through answer(); a held asynchronous call suspends instead,
 * leaving its coroutine handle in the runner until release() stores an answer and resumes it.
 * There is one slot for the handle and one for the answer, so one call can be held at a time.
 */
#include "support/recording_process_runner.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmorant::testing {

void RecordingProcessRunner::scriptExit(int exitCode, const QString& standardOutput,
                                        const QString& standardError) {
  m_script.push_back(
      {Outcome::result, ProcessResult::exited(exitCode, standardOutput, standardError)});
}

void RecordingProcessRunner::scriptCannotStart(const QString& message) {
  m_script.push_back({Outcome::result, ProcessResult::notStarted(message)});
}

void RecordingProcessRunner::scriptNeverEnds() { m_script.push_back({Outcome::neverEnds, {}}); }

void RecordingProcessRunner::scriptResult(const ProcessResult& result) {
  m_script.push_back({Outcome::result, result});
}

void RecordingProcessRunner::scriptHeld() { m_script.push_back({Outcome::held, {}}); }

void RecordingProcessRunner::release(const ProcessResult& result) {
  if (!m_held) {
    ADD_FAILURE() << "No process call is waiting to be released.";
    return;
  }
  // Stored before the resume because await_resume() reads it. The handle is cleared before the
  // resume too, so the resumed caller can be held again by its next call.
  m_heldAnswer = result;
  std::exchange(m_held, nullptr).resume();
}

std::vector<RecordingProcessRunner::Call> RecordingProcessRunner::callsOf(
    const QString& program) const {
  std::vector<Call> found;
  for (const Call& call : m_calls) {
    if (call.program == program) found.push_back(call);
  }
  return found;
}

ProcessResult RecordingProcessRunner::answer(const Call& call) {
  // Recorded before the script is looked at, so calls past its end are kept too.
  m_calls.push_back(call);
  if (m_script.empty()) return ProcessResult::exited(0);
  const Step step = m_script.front();
  m_script.pop_front();
  if (step.outcome == Outcome::neverEnds || step.outcome == Outcome::held) {
    return ProcessResult::stoppedAfterTimeLimit(call.program, call.timeLimit);
  }
  return step.result;
}

ProcessResult RecordingProcessRunner::run(const QString& program, const QStringList& arguments,
                                          std::chrono::milliseconds timeLimit) {
  return answer({CallKind::run, program, arguments, timeLimit});
}

QCoro::Task<ProcessResult> RecordingProcessRunner::runAsync(const QString& program,
                                                            const QStringList& arguments,
                                                            std::chrono::milliseconds timeLimit) {
  const Call call{CallKind::runAsync, program, arguments, timeLimit};
  if (!m_script.empty() && m_script.front().outcome == Outcome::held) {
    if (m_held) ADD_FAILURE() << "A second process call was held before the first was released.";
    // Step and call are settled before suspending, so calls() already shows the held call while
    // the test looks on.
    m_script.pop_front();
    m_calls.push_back(call);
    co_return co_await heldAnswer();
  }
  co_return answer(call);
}

DetachedProcessStart RecordingProcessRunner::startDetached(const QString& program,
                                                           const QStringList& arguments) {
  const ProcessResult result =
      answer({CallKind::startDetached, program, arguments, std::chrono::milliseconds{-1}});
  // Only whether the scripted result started counts here; its exit code and output are dropped.
  if (!result.started) return DetachedProcessStart::notStarted(result.errorMessage);
  DetachedProcessStart start;
  start.started = true;
  start.processId = 4242;
  return start;
}

}  // namespace velmorant::testing
