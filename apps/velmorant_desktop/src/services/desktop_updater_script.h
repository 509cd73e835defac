#pragma once

#include <QString>

namespace velmorant {

// The values the installer hand-off script works with.
struct UpdaterScriptValues {
  QString exePath;
  QString packagePath;
  QString fromVersion;
  QString version;
  QString backupPath;
  QString statusPath;
  // The package's expected SHA-256, 64 lower-case hexadecimal digits.
  QString packageSha256;
};

// A PowerShell single-quoted string literal of `value`: nothing inside is
// expanded ($, backtick and double quotes stay as written), and every
// character PowerShell reads as a single quote (' and the typographic single
// quotes) is doubled.
QString powerShellLiteral(const QString& value);

// The Windows PowerShell script that waits for this program to exit, checks
// the package's SHA-256, runs the installer silently, records the outcome in
// the update status file and restarts the program.
QString buildUpdaterScript(const UpdaterScriptValues& values);

}  // namespace velmorant
