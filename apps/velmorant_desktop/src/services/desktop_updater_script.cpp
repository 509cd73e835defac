/*
 * Builds the PowerShell text that finishes an update once the program has exited.
 * buildUpdaterScript puts one assignment per value, quoted by powerShellLiteral, ahead of a fixed
 * body that reads those variables. The body waits for processes with the executable's name to end,
 * for about 30 seconds at most, then checks the package's presence, extension and hash before
 * running it. A failure at any of these checks goes to the catch block, which tries to record
 * "failed" and leaves a text file in the temp folder; the program is started again only on the
 * success path.
 */
#include "services/desktop_updater_script.h"

#include <QStringList>

namespace velmorant {
namespace {

// Every value enters the script only as a single-quoted literal; the script
// text around them is fixed.
constexpr char16_t kScriptBody[] =
    uR"PS1(
$processName = [System.IO.Path]::GetFileNameWithoutExtension($exePath)
for ($attempt = 0; $attempt -lt 30; $attempt++) {
  if (-not (Get-Process -Name $processName -ErrorAction SilentlyContinue)) { break }
  Start-Sleep -Seconds 1
}

try {
  function Write-UpdateStatus([string]$status, [string]$message) {
    $payload = [ordered]@{
      status = $status
      fromVersion = $fromVersion
      version = $version
      backupPath = $backupPath
      message = $message
      updatedAt = (Get-Date).ToUniversalTime().ToString('o')
    }
    $payload | ConvertTo-Json -Depth 4 | Set-Content -LiteralPath $statusPath -Encoding UTF8
  }

  Write-UpdateStatus 'applying' 'Running Velmorant installer update.'
  if (-not (Test-Path -LiteralPath $packagePath -PathType Leaf)) {
    throw 'Downloaded installer package was not found.'
  }
  if ([System.IO.Path]::GetExtension($packagePath).ToLowerInvariant() -ne '.exe') {
    throw 'Downloaded update package is not an installer EXE.'
  }
  $actualSha256 = (Get-FileHash -LiteralPath $packagePath -Algorithm SHA256).Hash.ToLowerInvariant()
  if ($actualSha256 -ne $expectedSha256) {
    throw "Integrity check failed. Expected $expectedSha256, got $actualSha256."
  }
  $installerArguments = @('/SILENT', '/SUPPRESSMSGBOXES', '/NORESTART', '/CLOSEAPPLICATIONS', '/RESTARTAPPLICATIONS')
  $installer = Start-Process -FilePath $packagePath -ArgumentList $installerArguments -Wait -PassThru
  if ($installer.ExitCode -ne 0) {
    throw "Velmorant installer failed with exit code $($installer.ExitCode)."
  }
  Write-UpdateStatus 'applied' 'Velmorant installer completed.'
  Remove-Item -LiteralPath $packagePath -Force -ErrorAction SilentlyContinue
  Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue
  Start-Process -FilePath $exePath
} catch {
  $message = $_.ToString()
  try { Write-UpdateStatus 'failed' $message } catch { }
  $errorPath = Join-Path ([System.IO.Path]::GetTempPath()) ('velmorant_update_error_' + $version + '.txt')
  Set-Content -LiteralPath $errorPath -Value $message -Encoding UTF8
}
)PS1";

}  // namespace

// Copies the value one character at a time and writes each quote character twice, so O'Neil
// becomes 'O''Neil'. An empty value gives '', which is still a valid assignment.
QString powerShellLiteral(const QString& value) {
  QString literal;
  literal.reserve(value.size() + 2);
  literal += QLatin1Char('\'');
  for (const QChar character : value) {
    literal += character;
    switch (character.unicode()) {
      // PowerShell also ends a single-quoted string at these typographic quotes. Left single, one
      // of them in a path would close the literal, and the rest of the path would be read as
      // script.
      case u'\'':
      case u'\u2018':
      case u'\u2019':
      case u'\u201A':
      case u'\u201B':
        literal += character;
        break;
      default:
        break;
    }
  }
  literal += QLatin1Char('\'');
  return literal;
}

QString buildUpdaterScript(const UpdaterScriptValues& values) {
  // The error preference comes first: with 'Stop', a failing cmdlet throws and reaches the body's
  // catch block instead of printing an error and running on.
  const QStringList assignments = {
      QStringLiteral("$ErrorActionPreference = 'Stop'"),
      QStringLiteral("$exePath = ") + powerShellLiteral(values.exePath),
      QStringLiteral("$packagePath = ") + powerShellLiteral(values.packagePath),
      QStringLiteral("$fromVersion = ") + powerShellLiteral(values.fromVersion),
      QStringLiteral("$version = ") + powerShellLiteral(values.version),
      QStringLiteral("$backupPath = ") + powerShellLiteral(values.backupPath),
      QStringLiteral("$statusPath = ") + powerShellLiteral(values.statusPath),
      QStringLiteral("$expectedSha256 = ") + powerShellLiteral(values.packageSha256),
  };
  // The assignments must stand before the body, which uses $exePath in its first statement.
  return assignments.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf16(kScriptBody);
}

}  // namespace velmorant
