#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace velmorant::testing {

// Runs the code under test in a given local time zone (a POSIX TZ text such
// as "<+14>-14", so no zone database is needed), and puts the program's zone
// back afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* tz)
      : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~LocalZone() {
    if (m_wasSet) {
      qputenv("TZ", m_previous);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  bool m_wasSet;
  QByteArray m_previous;
};

}  // namespace velmorant::testing
