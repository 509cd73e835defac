#include "support/recording_process_runner.h"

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

std::vector<RecordingProcessRunner::Call> RecordingProcessRunner::callsOf(
    const QString& program) const {
  std::vector<Call> found;
  for (const Call& call : m_calls) {
    if (call.program == program) found.push_back(call);
  }
  return found;
}

ProcessResult RecordingProcessRunner::answer(const Call& call) {
  m_calls.push_back(call);
  if (m_script.empty()) return ProcessResult::exited(0);
  const Step step = m_script.front();
  m_script.pop_front();
  if (step.outcome == Outcome::neverEnds) {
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
  co_return answer({CallKind::runAsync, program, arguments, timeLimit});
}

DetachedProcessStart RecordingProcessRunner::startDetached(const QString& program,
                                                           const QStringList& arguments) {
  const ProcessResult result =
      answer({CallKind::startDetached, program, arguments, std::chrono::milliseconds{-1}});
  if (!result.started) return DetachedProcessStart::notStarted(result.errorMessage);
  DetachedProcessStart start;
  start.started = true;
  start.processId = 4242;
  return start;
}

}  // namespace velmorant::testing
