/*
 * Sets the program's name and locale and routes every event through m_hook, which is registered as
 * the application error hook for this object's lifetime.
 */
#include "app/velmorant_application.h"

#include <QLocale>

namespace velmorant {

VelmorantApplication::VelmorantApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Velmorant"));
  setApplicationDisplayName(QStringLiteral("Velmorant"));
  // The screens are written for English (United States) only.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  setApplicationErrorHook(&m_hook);
}

// m_hook dies with this object, so its registration is withdrawn first; a different hook
// registered since then stays.
VelmorantApplication::~VelmorantApplication() {
  if (applicationErrorHook() == &m_hook) setApplicationErrorHook(nullptr);
}

void VelmorantApplication::installCrashHook(const QString& crashLogPath) {
  m_hook.setCrashLogPath(crashLogPath);
}

bool VelmorantApplication::notify(QObject* receiver, QEvent* event) {
  return m_hook.deliver(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

}  // namespace velmorant
