/*
 * Runs child programs through QProcess: blocking, as a coroutine, or detached. The first two fix
 * one deadline before the start, let the waits for starting and ending draw on what is left of it,
 * and hand the outcome to finish(). The coroutine replaces the blocking waits with a watch on
 * state changes that resumes it through the event loop. When starting programs is switched off,
 * each way returns a failed start before it creates a process.
 */
#include "hardware/process_runner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <coroutine>
#include <memory>
#include <utility>

namespace velmorant {
namespace {

QString notOnThisSystem(const QString& program) {
  return QStringLiteral("Could not start ") + program +
         QStringLiteral(": Windows programs can only be started on Windows.");
}

QString couldNotStart(const QString& program, const QProcess& process) {
  return QStringLiteral("Could not start ") + program + QStringLiteral(": ") +
         process.errorString();
}

void configure(QProcess& process, const QString& program, const QStringList& arguments) {
  process.setProgram(program);
  process.setArguments(arguments);
  // Separate channels let finish() read output and errors apart.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  // A program that reads its input meets the end of file at once instead of waiting for text that
  // nobody sends.
  process.setStandardInputFile(QProcess::nullDevice());
}

ProcessResult finish(QProcess& process, const QString& program, bool ended,
                     std::chrono::milliseconds timeLimit) {
  if (!ended) {
    process.kill();
    // Waits without limit for the kill to take effect, outside the caller's time limit, so the
    // process has ended before its remaining output is read and its QProcess is destroyed.
    process.waitForFinished(-1);
    ProcessResult result = ProcessResult::stoppedAfterTimeLimit(program, timeLimit);
    result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
  }
  // An abnormal end has no meaningful exit code; -1 keeps succeeded() false although the program
  // did start.
  ProcessResult result =
      ProcessResult::exited(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                            QString::fromLocal8Bit(process.readAllStandardOutput()),
                            QString::fromLocal8Bit(process.readAllStandardError()));
  if (process.exitStatus() != QProcess::NormalExit) {
    result.errorMessage = program + QStringLiteral(" ended abnormally: ") + process.errorString();
  }
  return result;
}

// The whole run shares one time limit; a negative limit waits for ever.
QDeadlineTimer deadlineFor(std::chrono::milliseconds limit) {
  return limit.count() < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(limit);
}

// An endless deadline reports -1, which QProcess also takes as no limit. Longer waits are capped
// at INT_MAX so that the cast cannot overflow.
int remainingMilliseconds(const QDeadlineTimer& deadline) {
  const qint64 remaining = deadline.remainingTime();
  return remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, INT_MAX));
}

// Lets a coroutine wait for the next state change of a process, or for a
// time limit. The coroutine is resumed on a later turn of the event loop,
// never inside the process's own signal, so it may delete the process.
class ProcessWatch : public QObject {
 public:
  explicit ProcessWatch(QProcess& process) {
    m_timer.setSingleShot(true);
    connect(&process, &QProcess::stateChanged, this, [this] { wake(false); });
    connect(&m_timer, &QTimer::timeout, this, [this] { wake(true); });
  }

  struct NextChange {
    ProcessWatch* watch;
    int limitMilliseconds;
    // Suspends every time. wake() drops a change that comes while no coroutine waits, so the
    // caller must test the process state before each wait, as waitWhile does.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
      watch->m_waiter = waiter;
      watch->m_timedOut = false;
      // A negative limit leaves the timer off, so only a state change can wake the coroutine.
      if (limitMilliseconds >= 0) watch->m_timer.start(limitMilliseconds);
    }
    // False when the time limit came first.
    bool await_resume() const noexcept { return !watch->m_timedOut; }
  };
  NextChange nextChange(int limitMilliseconds) { return {this, limitMilliseconds}; }

 private:
  void wake(bool timedOut) {
    // The first event wins; another one arriving before the queued call runs is ignored, so the
    // same handle is not resumed twice.
    if (!m_waiter || m_wakeQueued) return;
    m_timer.stop();
    m_timedOut = timedOut;
    m_wakeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The flag and the handle are cleared before resuming, because the coroutine may wait
          // again at once or finish and destroy this watch inside resume(). Nothing here may touch
          // a member after that call.
          m_wakeQueued = false;
          std::exchange(m_waiter, nullptr).resume();
        },
        Qt::QueuedConnection);
  }

  QTimer m_timer;
  std::coroutine_handle<> m_waiter;
  bool m_timedOut = false;
  bool m_wakeQueued = false;
};

}  // namespace

ProcessResult ProcessResult::exited(int exitCode, const QString& standardOutput,
                                    const QString& standardError) {
  ProcessResult result;
  result.started = true;
  result.exitCode = exitCode;
  result.standardOutput = standardOutput;
  result.standardError = standardError;
  return result;
}

ProcessResult ProcessResult::notStarted(const QString& message) {
  ProcessResult result;
  result.errorMessage = message;
  return result;
}

ProcessResult ProcessResult::stoppedAfterTimeLimit(const QString& program,
                                                   std::chrono::milliseconds limit) {
  ProcessResult result;
  result.started = true;
  result.timedOut = true;
  result.errorMessage = program + QStringLiteral(" did not finish within ") +
                        QString::number(limit.count()) + QStringLiteral(" ms and was stopped.");
  return result;
}

DetachedProcessStart DetachedProcessStart::notStarted(const QString& message) {
  DetachedProcessStart start;
  start.errorMessage = message;
  return start;
}

bool isWindowsHost() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

QtProcessRunner::QtProcessRunner(bool startsPrograms) : m_startsPrograms(startsPrograms) {}

ProcessResult QtProcessRunner::run(const QString& program, const QStringList& arguments,
                                   std::chrono::milliseconds timeLimit) {
  if (!m_startsPrograms) return ProcessResult::notStarted(notOnThisSystem(program));
  // Time spent starting counts against the limit: with 5000 ms allowed and 200 ms used to start,
  // 4800 ms remain for the run.
  const QDeadlineTimer deadline = deadlineFor(timeLimit);
  QProcess process;
  configure(process, program, arguments);
  process.start(QIODevice::ReadOnly);
  if (!process.waitForStarted(remainingMilliseconds(deadline))) {
    return ProcessResult::notStarted(couldNotStart(program, process));
  }
  const bool ended = process.waitForFinished(remainingMilliseconds(deadline));
  return finish(process, program, ended, timeLimit);
}

// The program name is taken by reference and read again after the waits, so the caller must keep
// it alive until the task has finished.
QCoro::Task<ProcessResult> QtProcessRunner::runAsync(const QString& program,
                                                     const QStringList& arguments,
                                                     std::chrono::milliseconds timeLimit) {
  if (!m_startsPrograms) co_return ProcessResult::notStarted(notOnThisSystem(program));
  const QDeadlineTimer deadline = deadlineFor(timeLimit);
  // Declared before the watch and therefore destroyed after it, so the watch gets no signals from
  // a process that is being torn down.
  auto process = std::make_unique<QProcess>();
  configure(*process, program, arguments);
  process->start(QIODevice::ReadOnly);
  // A program that cannot start leaves the starting state as surely as one
  // that starts; wait for either, then for the end, within the one limit.
  ProcessWatch watch(*process);
  // Returns true once the process has left the given state and false when the limit comes first.
  // The captures live in the lambda object, so it must outlive its tasks; here each task is
  // awaited in place.
  const auto waitWhile = [&](QProcess::ProcessState state) -> QCoro::Task<bool> {
    while (process->state() == state) {
      if (!co_await watch.nextChange(remainingMilliseconds(deadline))) co_return false;
    }
    co_return true;
  };
  co_await waitWhile(QProcess::Starting);
  if (process->state() != QProcess::Running) {
    // Still starting means that the limit ran out first, so the process is ended before its
    // QProcess is destroyed.
    if (process->state() == QProcess::Starting) {
      process->kill();
      process->waitForFinished(-1);
    }
    co_return ProcessResult::notStarted(couldNotStart(program, *process));
  }
  const bool ended = co_await waitWhile(QProcess::Running);
  co_return finish(*process, program, ended, timeLimit);
}

DetachedProcessStart QtProcessRunner::startDetached(const QString& program,
                                                    const QStringList& arguments) {
  if (!m_startsPrograms) return DetachedProcessStart::notStarted(notOnThisSystem(program));
  QProcess process;
  configure(process, program, arguments);
  // Nobody reads a detached program's output, so both streams go to the null device instead of
  // staying tied to this program.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  DetachedProcessStart start;
  start.started = process.startDetached(&start.processId);
  if (!start.started) start.errorMessage = couldNotStart(program, process);
  return start;
}

}  // namespace velmorant
