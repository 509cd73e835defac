#pragma once

#include <QEvent>
#include <QString>

#include <exception>
#include <functional>

namespace velmorant {

// What the program does with an error that escapes an event handler: one
// entry in the crash log (sanitised; see writeSanitizedCrashEntry) and one
// line on the console, and the program carries on with the next event. The
// event counts as not handled.
class UncaughtErrorHook {
 public:
  using ConsoleWriter = std::function<void(const QString& line)>;

  // Writes console lines to standard error.
  UncaughtErrorHook();
  explicit UncaughtErrorHook(ConsoleWriter console);

  // Where entries go; until it is set (blank) only the console line is
  // written.
  void setCrashLogPath(const QString& path) { m_crashLogPath = path; }
  const QString& crashLogPath() const { return m_crashLogPath; }

  // Runs `deliver` (the delivery of `event` to `receiver`) and reports an
  // error escaping it. Never throws.
  bool deliver(QObject* receiver, QEvent* event, const std::function<bool()>& deliver) noexcept;

  // Reports one caught error; `context` says where it was caught.
  void report(std::exception_ptr error, const QString& context) noexcept;

  // The error as the crash log's message: the failure's display text, or
  // "Unknown error" for something that is not an exception.
  static QString errorText(std::exception_ptr error);
  // Where an event was going: "while delivering <event type> to <class>".
  static QString deliveryContext(const QMetaObject* receiverClass, QEvent::Type type);

 private:
  QString m_crashLogPath;
  ConsoleWriter m_console;
};

// The hook of the running application object (VelmorantApplication sets
// it for its lifetime), or nothing when none is set.
void setApplicationErrorHook(UncaughtErrorHook* hook);
UncaughtErrorHook* applicationErrorHook();

}  // namespace velmorant
