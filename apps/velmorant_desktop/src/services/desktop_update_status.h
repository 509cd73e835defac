#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

namespace velmorant {

// The update status file, "desktop_update_status.json" in the data folder's
// "support" folder: the program writes "pending_apply" just before the
// hand-off, the updater script "applying" and then "applied" or "failed",
// and the next start of the new version "installed".
inline constexpr char kDesktopUpdateStatusFileName[] = "desktop_update_status.json";

// What the program records just before it hands over to the installer.
struct PendingUpdateStatus {
  QString fromVersion;
  QString toVersion;
  QString channel;
  QString backupPath;
  QString packageSha256;
  UtcDateTime startedAt;
};

// Writes the "pending_apply" status to `statusPath` (creating its folder,
// replacing any older file, flushed to disk) and returns the path. Fails
// with a PlainError when the file cannot be written.
QString writePendingUpdateStatus(const QString& statusPath, const PendingUpdateStatus& status);

// At start: a status file of `runningVersion` whose status is
// "pending_apply", "applying" or "applied" is marked "installed" with an
// "installedAt" time, every other key kept in its order. Anything else
// (no file, unreadable, not an object, another version, "failed") is left
// alone. A UTF-8 byte-order mark, as Windows PowerShell writes it, is
// accepted. Never fails; tells whether the file was marked.
bool reconcileUpdateStatusOnStartup(const QString& statusPath, const QString& runningVersion,
                                    UtcDateTime now) noexcept;

}  // namespace velmorant
