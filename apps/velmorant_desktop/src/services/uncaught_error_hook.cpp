/*
 * Catches errors that escape event delivery, so that one failing handler does not end the program.
 * deliver runs the delivery and passes an escaping exception to report together with a text saying
 * which event was on its way; report writes the crash log first and the console line second. Both
 * are noexcept and swallow what goes wrong while reporting. The hook in use is reached through one
 * process-wide pointer, which does not own it.
 */
#include "services/uncaught_error_hook.h"

#include "core_domain/crash/crash_log.h"
#include "core_domain/errors.h"

#include <QEvent>
#include <QMetaEnum>
#include <QObject>

#include <cstdio>

namespace velmorant {
namespace {

void writeApplicationLineToStandardError(const QString& line) {
  // The line is flushed at once, so it is out even if the program ends soon afterwards.
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

}  // namespace

UncaughtErrorHook::UncaughtErrorHook() : m_console(&writeApplicationLineToStandardError) {}

UncaughtErrorHook::UncaughtErrorHook(ConsoleWriter console) : m_console(std::move(console)) {}

bool UncaughtErrorHook::deliver(QObject* receiver, QEvent* event,
                                const std::function<bool()>& deliver) noexcept {
  // Taken before delivery: a failing handler may have deleted the receiver.
  // The class's meta-object is static data and outlives it.
  const QMetaObject* receiverClass = receiver != nullptr ? receiver->metaObject() : nullptr;
  const QEvent::Type type = event != nullptr ? event->type() : QEvent::None;
  try {
    return deliver();
  } catch (...) {
    QString context;
    // Building the context allocates memory and may throw. The error is then reported with an
    // empty context instead of being lost.
    try {
      context = deliveryContext(receiverClass, type);
    } catch (...) {
    }
    // The inner handler has ended here, so current_exception is again the error that escaped the
    // delivery.
    report(std::current_exception(), context);
    return false;
  }
}

void UncaughtErrorHook::report(std::exception_ptr error, const QString& context) noexcept {
  try {
    const QString message = errorText(error);
    writeSanitizedCrashEntry(m_crashLogPath, message,
                             context.isEmpty() ? std::nullopt : std::optional<QString>(context));
    if (m_console) {
      // The console line is sanitised separately, because the crash log call receives the raw
      // message.
      QString line = QStringLiteral("Velmorant: uncaught error: ") + sanitizeCrashMessage(message);
      if (!context.isEmpty()) line += QStringLiteral(" (") + context + QLatin1Char(')');
      m_console(line);
    }
  } catch (...) {
    // Reporting must never take the program down.
  }
}

// Rethrows the error to learn its type, so the pointer must not be null: rethrowing a null
// exception_ptr is undefined.
QString UncaughtErrorHook::errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return errorDisplayText(caught);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

QString UncaughtErrorHook::deliveryContext(const QMetaObject* receiverClass, QEvent::Type type) {
  // The name is null for types the enum does not list, such as an application's own events; type
  // 1001 then reads "event 1001".
  const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
  QString text = QStringLiteral("while delivering ") +
                 (name != nullptr ? QString::fromLatin1(name)
                                  : QStringLiteral("event %1").arg(static_cast<int>(type)));
  if (receiverClass != nullptr) {
    text += QStringLiteral(" to ") + QString::fromLatin1(receiverClass->className());
  }
  return text;
}

namespace {

UncaughtErrorHook*& applicationHookSlot() {
  static UncaughtErrorHook* slot = nullptr;
  return slot;
}

}  // namespace

// The caller keeps ownership and must set nullptr before the hook is destroyed, or the slot would
// dangle.
void setApplicationErrorHook(UncaughtErrorHook* hook) { applicationHookSlot() = hook; }

UncaughtErrorHook* applicationErrorHook() { return applicationHookSlot(); }

}  // namespace velmorant
