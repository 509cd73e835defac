#pragma once

#include "services/uncaught_error_hook.h"

#include <QApplication>
#include <QEvent>
#include <QString>

namespace velmorant {

// The program's application object: the event loop of the one UI thread,
// with every event delivered under the uncaught-error hook, so a failing
// handler is logged and the program runs on.
class VelmorantApplication : public QApplication {
  Q_OBJECT

 public:
  VelmorantApplication(int& argc, char** argv);
  ~VelmorantApplication() override;

  // Starts writing uncaught errors to the crash log at `path`.
  void installCrashHook(const QString& crashLogPath);
  UncaughtErrorHook& crashHook() { return m_hook; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  UncaughtErrorHook m_hook;
};

}  // namespace velmorant
