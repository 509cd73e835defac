#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace velmorant {

class UncaughtErrorHook;

// Runs a screen's action coroutine to its end and catches whatever it
// throws, so an error inside a coroutine never escapes into the event loop
// (where no handler would see it): the error is written once to the crash
// log through the shell's UncaughtErrorHook, and its safe text is shown in
// the MessageBar of `host` while `host` still exists. Never throws.
//
// `action` is kept alive until the coroutine ends; it must not touch `host`
// after an await without checking that it is still there (QPointer).
QCoro::Task<> guardedAction(QWidget* host, std::function<QCoro::Task<>()> action,
                            QString context = {});

// The same, started from a click or a key and not awaited.
void startGuardedAction(QWidget* host, std::function<QCoro::Task<>()> action,
                        QString context = {});

// The hook guarded actions report to. The shell sets its own for its
// lifetime; without one, errors go to the VelmorantApplication's hook, or
// only to standard error.
void setGuardedActionHook(UncaughtErrorHook* hook);
UncaughtErrorHook* guardedActionHook();

}  // namespace velmorant
