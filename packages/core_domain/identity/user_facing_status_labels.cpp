/*
 * Looks up the display text for a status key in a fixed hash table that is built once, on first
 * use. A key passes through up to three steps: a special case on its normalised form, a lookup
 * exactly as given, and a lookup of the normalised form. A key that none of them matches gets a
 * fallback text.
 */
#include "core_domain/identity/user_facing_status_labels.h"

#include "core_domain/text_utils.h"

#include <QHash>

namespace velmorant {

namespace {

const QHash<QString, QString>& labelTable() {
  // The lambda runs on the first call only, and C++ makes that initialisation thread-safe; later
  // calls share the same constant table, so the returned reference stays valid.
  static const QHash<QString, QString> table = [] {
    const QString storeReady = QStringLiteral("Store ready offline");
    const QString cloudPending = QStringLiteral("Cloud setup pending");
    const QString cloudLinked = QStringLiteral("Cloud linked");
    const QString syncActive = QStringLiteral("Sync active");
    const QString syncFailed = QStringLiteral("Sync failed \u2014 will retry");
    const QString deviceOffline = QStringLiteral("Device offline");
    const QString stockConflict = QStringLiteral("Stock conflict needs review");
    const QString joinPending = QStringLiteral("Waiting to join shop");
    const QString joinLinked = QStringLiteral("Device linked");
    const QString lastSynced = QStringLiteral("Last synced");
    const QString linkFailed =
        QStringLiteral("Cloud setup failed \u2014 retry when internet is available");
    // Most labels are entered under a hyphenated and a camel-case spelling, since the first lookup
    // compares keys exactly, case included. Both spellings share one label variable, so their
    // texts cannot drift apart.
    return QHash<QString, QString>{
        {QStringLiteral("first-device-offline"), storeReady},
        {QStringLiteral("firstDeviceOffline"), storeReady},
        {QStringLiteral("local-only"), storeReady},
        {QStringLiteral("localOnly"), storeReady},
        {QStringLiteral("pending-cloud-link"), cloudPending},
        {QStringLiteral("pendingCloudLink"), cloudPending},
        {QStringLiteral("cloud-linked"), cloudLinked},
        {QStringLiteral("cloudLinked"), cloudLinked},
        {QStringLiteral("sync-active"), syncActive},
        {QStringLiteral("syncActive"), syncActive},
        {QStringLiteral("sync-failed"), syncFailed},
        {QStringLiteral("syncFailed"), syncFailed},
        {QStringLiteral("device-offline"), deviceOffline},
        {QStringLiteral("deviceOffline"), deviceOffline},
        {QStringLiteral("syncing"), QStringLiteral("Syncing this device")},
        {QStringLiteral("stock-conflict"), stockConflict},
        {QStringLiteral("stockConflict"), stockConflict},
        {QStringLiteral("join-pending"), joinPending},
        {QStringLiteral("joinPending"), joinPending},
        {QStringLiteral("join-linked"), joinLinked},
        {QStringLiteral("joinLinked"), joinLinked},
        {QStringLiteral("last-synced"), lastSynced},
        {QStringLiteral("lastSynced"), lastSynced},
        {QStringLiteral("disabled"), QStringLiteral("Device disabled")},
        {QStringLiteral("link-failed"), linkFailed},
        {QStringLiteral("linkFailed"), linkFailed},
    };
  }();
  return table;
}

}  // namespace

QString UserFacingStatusLabels::labelFor(const QString& key) {
  const auto& table = labelTable();
  const QString normalized = normalizeEnumWord(key);
  // The table holds "last-synced" and "lastSynced" but not "lastsynced", so the normalised lookup
  // below could not find this label; a key such as "LAST_SYNCED" gets it only here.
  if (normalized == u"lastsynced") return QStringLiteral("Last synced");
  auto found = table.constFind(key);
  // Reached only when the exact spelling is not in the table. It helps keys whose entry is one
  // plain lower-case word: " Syncing " becomes "syncing" and is found.
  if (found == table.constEnd()) found = table.constFind(normalized);
  if (found == table.constEnd()) return QStringLiteral("Status unavailable");
  return *found;
}

}  // namespace velmorant
