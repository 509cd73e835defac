#pragma once

namespace velmorant {

// Ends the running program. The update hand-off ends the program through this
// port so that a test can watch the request without its own process ending.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  virtual void exit(int exitCode) = 0;
};

// Leaves every running event loop of the application with `exitCode`, so the
// program returns from main and its windows, store and files close in order.
class QtProgramExit final : public ProgramExit {
 public:
  void exit(int exitCode) override;
};

}  // namespace velmorant
