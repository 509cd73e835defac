/*
 * Keeps the JSON file that carries an update's state from one run of the program to the next. The
 * pending record is written with the target version, and a later start marks it installed once the
 * running version equals that target.
 */
#include "services/desktop_update_status.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/whole_file.h"

#include <QFile>

namespace velmorant {
namespace {

// Turns the failure text into an exception: writePendingUpdateStatus passes it to its caller,
// while the startup check catches it and returns false.
void writeWholeFile(const QString& path, const QByteArray& bytes) {
  if (const std::optional<QString> failure = saveWholeFile(path, bytes, {.createFolder = true})) {
    throw PlainError(*failure);
  }
}

}  // namespace

QString writePendingUpdateStatus(const QString& statusPath, const PendingUpdateStatus& status) {
  JsonMap map = JsonMap::object();
  map["status"] = "pending_apply";
  map["fromVersion"] = json::text(status.fromVersion);
  map["toVersion"] = json::text(status.toVersion);
  map["channel"] = json::text(status.channel);
  map["backupPath"] = json::text(status.backupPath);
  map["packageSha256"] = json::text(status.packageSha256);
  map["startedAt"] = json::time(status.startedAt);
  writeWholeFile(statusPath, json::encodeIndented(map).toUtf8());
  return statusPath;
}

bool reconcileUpdateStatusOnStartup(const QString& statusPath, const QString& runningVersion,
                                    UtcDateTime now) noexcept {
  try {
    QFile file(statusPath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    JsonMap map = JsonMap::parse(bytes.begin(), bytes.end());
    if (!map.is_object()) return false;
    const auto status = map.find("status");
    auto version = map.find("toVersion");
    // An absent or null "toVersion" falls back to "version"; one of another type does not, and
    // ends in false below.
    if (version == map.end() || version->is_null()) version = map.find("version");
    if (status == map.end() || !status->is_string() || version == map.end() ||
        !version->is_string()) {
      return false;
    }
    const std::string state = status->get<std::string>();
    // "installed" is not among these states, so later starts leave the file and its first
    // installedAt alone.
    if (state != "pending_apply" && state != "applying" && state != "applied") return false;
    // The texts must be identical: a recorded "0.0.1+5" does not match a running "0.0.1".
    if (QString::fromStdString(version->get<std::string>()) != runningVersion) return false;
    map["status"] = "installed";
    map.erase("installedAt");
    map["installedAt"] = json::time(now);
    writeWholeFile(statusPath, json::encodeIndented(map).toUtf8());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace velmorant
