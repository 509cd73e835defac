/*
 * Runs screen actions, awaited or plain, inside catch-all handlers and turns what they throw into
 * a report and a message bar text. Both paths report first and only then touch the host's bar, so
 * a failure while showing the message cannot lose the original error. Unless a caller passes its
 * own hook, the hook is looked up at each report: the one set here, else the application's, else a
 * console-only one.
 */
#include "features/common/guarded_action.h"

#include "common/safe_error_message.h"
#include "design_system/widgets/message_bar.h"
#include "services/uncaught_error_hook.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace velmorant {

namespace {

UncaughtErrorHook*& hookSlot() {
  static UncaughtErrorHook* slot = nullptr;
  return slot;
}

void reportCaught(std::exception_ptr error, const QString& context) noexcept {
  if (UncaughtErrorHook* hook = guardedActionHook()) {
    hook->report(error, context);
    return;
  }
  static UncaughtErrorHook consoleOnly;
  consoleOnly.report(error, context);
}

// An exception_ptr cannot be inspected directly, so the error is thrown again to tell a
// std::exception from anything else.
QString safeTextOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return safeErrorMessage(caught, std::nullopt, true);
  } catch (...) {
    return safeErrorMessage(QStringLiteral("Unknown error"));
  }
}

}  // namespace

void setGuardedActionHook(UncaughtErrorHook* hook) { hookSlot() = hook; }

UncaughtErrorHook* guardedActionHook() {
  if (UncaughtErrorHook* hook = hookSlot()) return hook;
  return applicationErrorHook();
}

QCoro::Task<> guardedAction(QWidget* host, std::function<QCoro::Task<>()> action,
                            QString context) {
  // Turns null if the host is destroyed while the action is suspended; the check after the report
  // relies on it.
  QPointer<QWidget> guardedHost = host;
  std::exception_ptr error;
  try {
    co_await action();
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  // A context of "save" gives "in a screen action: save"; an empty one leaves out the colon.
  const QString where =
      QStringLiteral("in a screen action") +
      (context.isEmpty() ? QString() : QStringLiteral(": ") + context);
  reportCaught(error, where);
  if (!guardedHost) co_return;
  try {
    if (MessageBar* bar = MessageBar::of(guardedHost)) bar->show(safeTextOf(error));
  } catch (...) {
    reportCaught(std::current_exception(), where);
  }
}

void reportCallFailure(QWidget* host, const QString& what, std::exception_ptr error,
                       const QString& where, UncaughtErrorHook* hook) noexcept {
  const auto report = [&](std::exception_ptr caught) {
    if (hook != nullptr) {
      hook->report(caught, where);
    } else {
      reportCaught(caught, where);
    }
  };
  report(error);
  try {
    QString text;
    // The inner try only picks the text. An error in building or showing it reaches the outer
    // catch and is reported as a second one.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      text = safeErrorMessage(caught, kCallFailureTextLimit, true);
    } catch (...) {
      text = QStringLiteral("Unknown error");
    }
    if (MessageBar* bar = host != nullptr ? MessageBar::of(host) : nullptr) {
      bar->show(what + QStringLiteral(" failed: ") + text, MessageBar::kDefaultDurationMs,
                StatusTone::danger);
    }
  } catch (...) {
    report(std::current_exception());
  }
}

void guardedCall(QWidget* host, const QString& what, const std::function<void()>& call) noexcept {
  try {
    call();
  } catch (...) {
    reportCallFailure(host, what, std::current_exception(),
                      QStringLiteral("in a screen action: ") + what);
  }
}

// QCoro tasks start at once, so the action has already run to its first real suspension when this
// returns.
void startGuardedAction(QWidget* host, std::function<QCoro::Task<>()> action, QString context) {
  // The task runs on by itself; its frame is freed when it ends.
  QCoro::Task<> task = guardedAction(host, std::move(action), std::move(context));
  (void)task;
}

}  // namespace velmorant
