#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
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

// A plain (not awaiting) call made from a click or a key, guarded the same
// way: what it throws is written once to the crash log and shown in the
// MessageBar of `host` as "<what> failed: <text>" in the danger tone, as the
// shell shows its own failures. Never throws.
void guardedCall(QWidget* host, const QString& what, const std::function<void()>& call) noexcept;

// How a caught failure of `what` is told: written once to the crash log
// with `where` (through `hook`, or the guarded actions' hook when null), and
// shown in the MessageBar of `host` as "<what> failed: <text>" in the danger
// tone, the text safe and at most kCallFailureTextLimit characters. Never
// throws.
inline constexpr qsizetype kCallFailureTextLimit = 200;
void reportCallFailure(QWidget* host, const QString& what, std::exception_ptr error,
                       const QString& where, UncaughtErrorHook* hook = nullptr) noexcept;

// The hook guarded actions report to. The shell sets its own for its
// lifetime; without one, errors go to the VelmorantApplication's hook, or
// only to standard error.
void setGuardedActionHook(UncaughtErrorHook* hook);
UncaughtErrorHook* guardedActionHook();

}  // namespace velmorant
