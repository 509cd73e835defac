#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

namespace velmorant {

// What became of one child process run to its end (or to its time limit).
struct ProcessResult {
  bool started = false;
  // Still running at the time limit: the runner killed it.
  bool timedOut = false;
  int exitCode = -1;
  // Standard output and standard error, decoded in the system's encoding.
  QString standardOutput;
  QString standardError;
  // Why the program could not be started, or why it was stopped.
  QString errorMessage;

  bool succeeded() const { return started && !timedOut && exitCode == 0; }

  static ProcessResult exited(int exitCode, const QString& standardOutput = {},
                              const QString& standardError = {});
  static ProcessResult notStarted(const QString& message);
  static ProcessResult stoppedAfterTimeLimit(const QString& program,
                                             std::chrono::milliseconds limit);
  friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

// A program started to outlive this one (the update installer hand-off).
struct DetachedProcessStart {
  bool started = false;
  qint64 processId = 0;
  QString errorMessage;

  static DetachedProcessStart notStarted(const QString& message);
  friend bool operator==(const DetachedProcessStart&, const DetachedProcessStart&) = default;
};

// Starts the Windows helper programs (PowerShell, wmic). Every program is
// started directly with an argument list, never through a command shell or a
// command line built as text.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // Runs the program and blocks until it ends or `timeLimit` has passed; a
  // program still running then is killed and reported as timed out.
  virtual ProcessResult run(const QString& program, const QStringList& arguments,
                            std::chrono::milliseconds timeLimit) = 0;
  // The same, letting the event loop run while the program works.
  virtual QCoro::Task<ProcessResult> runAsync(const QString& program, const QStringList& arguments,
                                              std::chrono::milliseconds timeLimit) = 0;
  // Starts the program on its own; it keeps running after this program ends.
  virtual DetachedProcessStart startDetached(const QString& program,
                                             const QStringList& arguments) = 0;
};

// Whether this build runs on Windows, the only system whose helper programs
// the callers name.
bool isWindowsHost();

// The runner of the real system. The programs it is asked for exist only on
// Windows, so elsewhere it starts nothing and every call fails to start with
// a message saying so; `startsPrograms` true lets it start programs on any
// system (the runner's own tests use it with POSIX programs).
class QtProcessRunner final : public ProcessRunner {
 public:
  explicit QtProcessRunner(bool startsPrograms = isWindowsHost());

  ProcessResult run(const QString& program, const QStringList& arguments,
                    std::chrono::milliseconds timeLimit) override;
  QCoro::Task<ProcessResult> runAsync(const QString& program, const QStringList& arguments,
                                      std::chrono::milliseconds timeLimit) override;
  DetachedProcessStart startDetached(const QString& program, const QStringList& arguments) override;

 private:
  bool m_startsPrograms;
};

}  // namespace velmorant
