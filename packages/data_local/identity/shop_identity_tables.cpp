/*
 * Stores and reads back the shop's identity, its settings and its audit events in SQLite. A call
 * enters through PosRepository, which forwards it to SqliteLocalStore. On the way in, a record's
 * fields are bound in the order of a column list to a keyed upsert; on the way out, a hydrate
 * function builds the record from a row by column name. Payment methods and discount rules travel
 * as JSON text, and the device sync token passes through a SecretProtector in both directions. The
 * store's connection, statement cache and protector are shared by these calls.
 */
#include "data_local/identity/shop_identity_tables.h"

#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/json_map.h"
#include "core_domain/security/secret_protector.h"
#include "core_domain/settings/system_settings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QFileInfo>
#include <QLoggingCategory>

namespace velmorant {

namespace {

// Carries the warning from readDeviceSyncToken, which can be switched on or off by this category
// name in Qt's logging rules.
Q_LOGGING_CATEGORY(lcShopIdentity, "velmorant.data_local.shop_identity")

// ---- Column lists, in the tables' order ----

const std::vector<const char*> kStoreColumns = {"id",
                                                "tenant_id",
                                                "branch_id",
                                                "device_id",
                                                "name",
                                                "currency_code",
                                                "country_code",
                                                "time_zone",
                                                "phone",
                                                "email",
                                                "address",
                                                "mobile_money_number",
                                                "receipt_footer",
                                                "tax_display_name",
                                                "tax_registration_number",
                                                "cloud_tenant_id",
                                                "cloud_store_id",
                                                "cloud_branch_id"};

// Names and bound values are paired by position alone. The 22 names here match the 22 values
// chained in upsertTerminalProfile, with the token 20th in both. A column added, dropped or moved
// in one place has to change at the same position in the other, or values land under the wrong
// names. The same holds for the other lists and their upserts.
const std::vector<const char*> kTerminalColumns = {"device_id",
                                                   "device_label",
                                                   "provisioned_at",
                                                   "tenant_id",
                                                   "store_id",
                                                   "branch_id",
                                                   "registration_status",
                                                   "backend_terminal_id",
                                                   "registered_at",
                                                   "last_provisioning_attempt_at",
                                                   "last_provisioning_error",
                                                   "last_seen_at",
                                                   "cloud_tenant_id",
                                                   "cloud_store_id",
                                                   "cloud_branch_id",
                                                   "cloud_device_id",
                                                   "cloud_provisioning_status",
                                                   "cloud_provisioning_error",
                                                   "cloud_linked_at",
                                                   "device_sync_token",
                                                   "device_sync_token_issued_at",
                                                   "device_sync_token_expires_at"};

// The key handed to the upsert is local_device_id, so saving the same local device again updates
// its row, even when its cloud_device_id has changed since.
const std::vector<const char*> kDeviceRegistrationColumns = {
    "local_device_id",    "cloud_device_id", "device_name", "device_role", "setup_mode",
    "registration_state", "registered_at",   "linked_at",   "last_seen_at"};

// Local and cloud ids alternate here, while hydrateLocalCloudIdentityMapping groups them. That
// difference is harmless because reading goes by name; the bind chain has to follow this list.
const std::vector<const char*> kIdentityMappingColumns = {"id",
                                                          "local_tenant_id",
                                                          "cloud_tenant_id",
                                                          "local_store_id",
                                                          "cloud_store_id",
                                                          "local_branch_id",
                                                          "cloud_branch_id",
                                                          "local_device_id",
                                                          "cloud_device_id",
                                                          "local_owner_admin_id",
                                                          "cloud_owner_admin_id",
                                                          "mapping_status",
                                                          "created_at",
                                                          "updated_at",
                                                          "linked_at"};

// Three of these columns hold JSON text: the enabled payment methods, their order and the discount
// rules. Each is written by compactNames or discountRulesJson and read by its own reader below, so
// a change of format has to be made on both sides and still cope with rows already stored.
const std::vector<const char*> kSettingsColumns = {"id",
                                                   "tenant_id",
                                                   "store_id",
                                                   "branch_id",
                                                   "device_id",
                                                   "enabled_payment_methods_json",
                                                   "default_payment_method",
                                                   "payment_method_order_json",
                                                   "custom_payment_method_label",
                                                   "receipt_printer_name",
                                                   "receipt_printer_connection_type",
                                                   "receipt_printer_mode",
                                                   "receipt_printer_host",
                                                   "receipt_printer_port",
                                                   "receipt_paper_width",
                                                   "receipt_code_page",
                                                   "receipt_cash_drawer_kick",
                                                   "receipt_archive_fallback",
                                                   "default_discount_rate",
                                                   "default_tax_rate",
                                                   "discount_rules_json",
                                                   "language_code",
                                                   "theme_mode",
                                                   "lan_sync_enabled",
                                                   "lan_host",
                                                   "lan_port",
                                                   "auto_backup_enabled",
                                                   "remote_backup_enabled",
                                                   "auto_sync_enabled",
                                                   "sync_interval_minutes",
                                                   "auto_backup_interval_minutes",
                                                   "updated_at"};

// The last column, detail_json, is bound from a separate argument of upsertAuditEvent and not from
// the event itself.
const std::vector<const char*> kAuditColumns = {
    "id",        "event_type",    "occurred_at", "tenant_id",   "store_id",  "branch_id",
    "device_id", "actor_user_id", "actor_role",  "entity_type", "entity_id", "detail_json"};

// ---- Hydration ----

StoreProfile hydrateStoreProfile(const RecordRowReader& row) {
  // Fields are looked up by column name, so SELECT * works whatever order the table has. The
  // initialisers, on the other hand, have to follow the order in which StoreProfile declares its
  // members, as C++20 requires.
  return StoreProfile{
      .id = row.requiredText("id"),
      .tenantId = row.optionalText("tenant_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .name = row.requiredText("name"),
      .currencyCode = row.requiredText("currency_code"),
      .countryCode = row.requiredText("country_code"),
      .timeZone = row.requiredText("time_zone"),
      .phone = row.optionalText("phone"),
      .email = row.optionalText("email"),
      .address = row.optionalText("address"),
      .mobileMoneyNumber = row.optionalText("mobile_money_number"),
      .receiptFooter = row.optionalText("receipt_footer"),
      .taxDisplayName = row.optionalText("tax_display_name"),
      .taxRegistrationNumber = row.optionalText("tax_registration_number"),
      .cloudTenantId = row.optionalText("cloud_tenant_id"),
      .cloudStoreId = row.optionalText("cloud_store_id"),
      .cloudBranchId = row.optionalText("cloud_branch_id"),
  };
}

// There is no fallback status: a name that is not recognised throws with the offending text
// attached. Nothing in getTerminalProfile catches it, so the whole profile read fails instead of
// reporting a status the terminal may not have.
TerminalRegistrationStatus exactRegistrationStatus(const QString& text) {
  if (auto status = terminalRegistrationStatusFromExactName(text)) return *status;
  throw ArgumentError(QStringLiteral("registration_status"),
                      QStringLiteral("No TerminalRegistrationStatus value with that name"), text);
}

// The protector is needed for one column, device_sync_token. A token that cannot be opened leaves
// that field empty and the rest of the profile still loads, whereas an unknown registration_status
// stops the read.
TerminalProfile hydrateTerminalProfile(const RecordRowReader& row,
                                       const SecretProtector& protector) {
  return TerminalProfile{
      .deviceId = row.requiredText("device_id"),
      .deviceLabel = row.requiredText("device_label"),
      .provisionedAt = row.requiredTime("provisioned_at"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .registrationStatus = exactRegistrationStatus(row.requiredText("registration_status")),
      .backendTerminalId = row.optionalText("backend_terminal_id"),
      .registeredAt = row.optionalTime("registered_at"),
      .lastProvisioningAttemptAt = row.optionalTime("last_provisioning_attempt_at"),
      .lastProvisioningError = row.optionalText("last_provisioning_error"),
      .lastSeenAt = row.optionalTime("last_seen_at"),
      .cloudTenantId = row.optionalText("cloud_tenant_id"),
      .cloudStoreId = row.optionalText("cloud_store_id"),
      .cloudBranchId = row.optionalText("cloud_branch_id"),
      .cloudDeviceId = row.optionalText("cloud_device_id"),
      .cloudProvisioningStatus =
          cloudProvisioningStatusFromName(row.optionalText("cloud_provisioning_status")),
      .cloudProvisioningError = row.optionalText("cloud_provisioning_error"),
      .cloudLinkedAt = row.optionalTime("cloud_linked_at"),
      .deviceSyncToken = readDeviceSyncToken(protector, row.optionalText("device_sync_token")),
      .deviceSyncTokenIssuedAt = row.optionalTime("device_sync_token_issued_at"),
      .deviceSyncTokenExpiresAt = row.optionalTime("device_sync_token_expires_at"),
  };
}

// The setup mode and registration state are passed on as optional text, so what a NULL turns into
// is decided by the two FromName functions and not here.
DeviceRegistrationRecord hydrateDeviceRegistrationRecord(const RecordRowReader& row) {
  return DeviceRegistrationRecord{
      .localDeviceId = row.requiredText("local_device_id"),
      .cloudDeviceId = row.optionalText("cloud_device_id"),
      .deviceName = row.requiredText("device_name"),
      .deviceRole = row.requiredText("device_role"),
      .setupMode = deviceSetupModeFromName(row.optionalText("setup_mode")),
      .registrationState = deviceRegistrationStateFromName(row.optionalText("registration_state")),
      .registeredAt = row.requiredTime("registered_at"),
      .linkedAt = row.optionalTime("linked_at"),
      .lastSeenAt = row.optionalTime("last_seen_at"),
  };
}

// Local ids are read as required and cloud ids as optional, so a mapping can be stored while the
// cloud side is still unknown, with linked_at empty too.
LocalCloudIdentityMapping hydrateLocalCloudIdentityMapping(const RecordRowReader& row) {
  return LocalCloudIdentityMapping{
      .id = row.requiredText("id"),
      .localTenantId = row.requiredText("local_tenant_id"),
      .localStoreId = row.requiredText("local_store_id"),
      .localBranchId = row.requiredText("local_branch_id"),
      .localDeviceId = row.requiredText("local_device_id"),
      .localOwnerAdminId = row.requiredText("local_owner_admin_id"),
      .cloudTenantId = row.optionalText("cloud_tenant_id"),
      .cloudStoreId = row.optionalText("cloud_store_id"),
      .cloudBranchId = row.optionalText("cloud_branch_id"),
      .cloudDeviceId = row.optionalText("cloud_device_id"),
      .cloudOwnerAdminId = row.optionalText("cloud_owner_admin_id"),
      .mappingStatus = localCloudMappingStatusFromName(row.optionalText("mapping_status")),
      .createdAt = row.requiredTime("created_at"),
      .updatedAt = row.requiredTime("updated_at"),
      .linkedAt = row.optionalTime("linked_at"),
  };
}

// The id, type and time are the required fields; an event without a tenant, actor or entity is
// still valid. The detail is handed over as plain text and not parsed, so its content cannot make
// this read fail.
AuditEvent hydrateAuditEvent(const RecordRowReader& row) {
  return AuditEvent{
      .id = row.requiredText("id"),
      .eventType = row.requiredText("event_type"),
      .occurredAt = row.requiredTime("occurred_at"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .actorUserId = row.optionalText("actor_user_id"),
      .actorRole = row.optionalText("actor_role"),
      .entityType = row.optionalText("entity_type"),
      .entityId = row.optionalText("entity_id"),
      .detailJson = row.optionalText("detail_json"),
  };
}

// Turns NULL columns into working defaults, so a sparsely filled row still gives usable settings.
// If the printer port, both intervals and both rates are NULL, the result starts out with port
// 9100, a sync interval of 5 minutes, a backup interval of 30 minutes and rates of 0.0, before the
// closing copy normalises it.
SystemSettings hydrateSystemSettings(const RecordRowReader& row) {
  SystemSettings settings;
  settings.enabledPaymentMethods =
      paymentMethodSetFromJson(row.optionalText("enabled_payment_methods_json"));
  settings.paymentMethodOrder =
      paymentMethodOrderFromJson(row.optionalText("payment_method_order_json"));
  settings.discountRules = discountRulesFromJson(row.optionalText("discount_rules_json"));
  settings.id = row.requiredText("id");
  settings.storeId = row.requiredText("store_id");
  settings.tenantId = row.optionalText("tenant_id");
  settings.branchId = row.optionalText("branch_id");
  settings.deviceId = row.optionalText("device_id");
  settings.defaultPaymentMethod = paymentMethodFromName(row.optionalText("default_payment_method"));

  // The fallback is used when the column gives no value at all; a value that is present is taken
  // as it stands, without a check against known choices. The fallback literals have to stay within
  // Latin-1 because of the conversion used.
  const auto textOr = [&row](const char* column, const char* whenNull) {
    return row.optionalText(column).value_or(QString::fromLatin1(whenNull));
  };
  settings.customPaymentMethodLabel = textOr("custom_payment_method_label", "Other");
  settings.receiptPrinterConnectionType = textOr("receipt_printer_connection_type", "usb");
  settings.receiptPrinterMode = textOr("receipt_printer_mode", "archive");
  settings.receiptPaperWidth = textOr("receipt_paper_width", "80mm");
  settings.receiptCodePage = textOr("receipt_code_page", "CP437");
  settings.languageCode = textOr("language_code", "en");
  settings.themeMode = textOr("theme_mode", "system");
  settings.receiptPrinterName = row.optionalText("receipt_printer_name");
  settings.receiptPrinterHost = row.optionalText("receipt_printer_host");
  settings.lanHost = row.optionalText("lan_host");

  settings.receiptPrinterPort = row.optionalInteger("receipt_printer_port").value_or(9100);
  settings.syncIntervalMinutes = row.optionalInteger("sync_interval_minutes").value_or(5);
  settings.autoBackupIntervalMinutes =
      row.optionalInteger("auto_backup_interval_minutes").value_or(30);
  // The LAN port has no default, unlike the printer port above: if the column is NULL, the field
  // stays empty, so an unset port can be told from a chosen one.
  settings.lanPort = row.optionalInteger("lan_port");
  settings.defaultDiscountRate = row.optionalNumber("default_discount_rate").value_or(0.0);
  settings.defaultTaxRate = row.optionalNumber("default_tax_rate").value_or(0.0);

  settings.receiptCashDrawerKick = row.flag("receipt_cash_drawer_kick", false);
  settings.receiptArchiveFallback = row.flag("receipt_archive_fallback", true);
  settings.lanSyncEnabled = row.flag("lan_sync_enabled", false);
  settings.autoBackupEnabled = row.flag("auto_backup_enabled", true);
  settings.remoteBackupEnabled = row.flag("remote_backup_enabled", false);
  settings.autoSyncEnabled = row.flag("auto_sync_enabled", true);

  settings.updatedAt = row.requiredTime("updated_at");
  // The normalising copy is what the rest of the system sees.
  return settings.copyWith();
}

// Keeps the order of the vector, which is what carries the meaning in the payment order column. An
// empty vector gives an empty JSON array, not NULL.
QString compactNames(const std::vector<PaymentMethod>& methods) {
  JsonMap list = JsonMap::array();
  for (PaymentMethod method : methods) list.push_back(json::text(paymentMethodName(method)));
  return json::encode(list);
}

// Each rule goes out through DiscountRule::toMap and comes back through DiscountRule::fromMap in
// discountRulesFromJson, so those two have to agree on their keys.
QString discountRulesJson(const std::vector<DiscountRule>& rules) {
  JsonMap list = JsonMap::array();
  for (const DiscountRule& rule : rules) list.push_back(rule.toMap());
  return json::encode(list);
}

// The JSON list a settings column holds; NULL counts as "[]". Throws when
// the text is not JSON.
JsonMap decodeStoredList(const std::optional<QString>& text) {
  return json::decode(text.value_or(QStringLiteral("[]")));
}

}  // namespace

// ---- Settings JSON readers ----

PaymentMethodSet paymentMethodSetFromJson(const std::optional<QString>& text) {
  // Elements that are not strings are skipped, and a decoded value that is not an array is treated
  // like an empty list. No exception derived from std::exception leaves the parsing, so a damaged
  // column does not block loading the settings.
  PaymentMethodSet methods;
  try {
    const JsonMap decoded = decodeStoredList(text);
    if (decoded.is_array()) {
      for (const JsonMap& element : decoded) {
        if (element.is_string()) methods.insert(paymentMethodFromName(json::toQString(element)));
      }
    }
  } catch (const std::exception&) {
    // Reached when the text is not JSON or when converting an element throws. Methods inserted
    // before the throw stay in the set and cash joins them.
    methods.insert(PaymentMethod::cash);
  }
  // Covers input that decodes without error but names no method. NULL, "[]", "{}" and "[5]" all
  // get here with an empty set and leave with cash, so the shop always has one way to take
  // payment.
  if (methods.empty()) methods.insert(PaymentMethod::cash);
  return methods;
}

// Collects into a set so that a method named twice in the stored text counts once. The sequence of
// the result rests on PaymentMethodSet giving its values back in the order of insertion.
std::vector<PaymentMethod> paymentMethodOrderFromJson(const std::optional<QString>& text) {
  PaymentMethodSet order;
  try {
    const JsonMap decoded = decodeStoredList(text);
    if (decoded.is_array()) {
      for (const JsonMap& element : decoded) {
        if (element.is_string()) order.insert(paymentMethodFromName(json::toQString(element)));
      }
    }
  } catch (const std::exception&) {
    // What was read before the failure stays.
  }
  // Completes the list with the methods the stored text did not name. With A, B and C known and C,
  // A stored, B is added at the end, and inserting A and C again changes nothing. A method
  // introduced after the row was written therefore still shows up, and unreadable text gives the
  // standard order.
  for (PaymentMethod method : kAllPaymentMethods) order.insert(method);
  return order.values();
}

// Works on an all-or-nothing basis when a rule fails: the list under construction is local to the
// try block, so if the third of three objects throws in fromMap, the first two are dropped as well
// and the result is empty. This differs from the payment readers, which keep what they had read.
std::vector<DiscountRule> discountRulesFromJson(const std::optional<QString>& text) {
  try {
    const JsonMap decoded = decodeStoredList(text);
    if (!decoded.is_array()) return {};
    std::vector<DiscountRule> rules;
    for (const JsonMap& element : decoded) {
      // An element that is not an object is passed over and does not cost the other rules.
      if (element.is_object()) rules.push_back(DiscountRule::fromMap(element));
    }
    return rules;
  } catch (const std::exception&) {
    return {};
  }
}

// ---- Device sync token at rest ----

QString protectDeviceSyncToken(const SecretProtector& protector, const QString& token) {
  // The counterpart of readDeviceSyncToken. Failures are not caught here, so a token that cannot
  // be protected makes the save fail and is not written in some other form.
  return protector.protect(token);
}

// Gives the token in usable form, or nothing. Failing to open it is treated as a recoverable
// state: the reason is logged and the caller sees a terminal without a token, which can be linked
// again, instead of losing access to the whole profile.
std::optional<QString> readDeviceSyncToken(const SecretProtector& protector,
                                           const std::optional<QString>& stored) {
  // A NULL column returns before the try block and without a warning, so the log entry marks a
  // token that exists but cannot be opened.
  if (!stored) return std::nullopt;
  try {
    return protector.unprotect(*stored);
  } catch (const std::exception& error) {
    qCWarning(lcShopIdentity).noquote()
        << "The stored device sync token could not be opened on this device; the terminal has "
           "to be linked again:"
        << errorDisplayText(error);
    return std::nullopt;
  }
}

// ---- SqliteLocalStore: shop identity, settings and audit ----

SqliteLocalStore::SqliteLocalStore(const QString& databasePath,
                                   std::shared_ptr<const SecretProtector> secretProtector)
    : SqliteLocalStore(databasePath) {
  // Assigned in the body because a constructor that delegates to another may not initialise
  // members itself. A null pointer is acceptable: secretProtector() then creates the platform's
  // protector on first need.
  m_secretProtector = std::move(secretProtector);
}

// Creates the protector on first use and keeps it in m_secretProtector, so a store that never
// touches a terminal profile never sets one up. One passed to the constructor takes precedence.
// The returned reference is valid for as long as the store holds that object.
const SecretProtector& SqliteLocalStore::secretProtector() {
  if (!m_secretProtector) {
    // QFileInfo::absolutePath gives the directory without the file name: for /data/shop/pos.db the
    // protector is given /data/shop. Moving the database to another directory therefore changes
    // what the protector is created with.
    m_secretProtector = makePlatformSecretProtector(QFileInfo(m_databasePath).absolutePath());
  }
  return *m_secretProtector;
}

void SqliteLocalStore::upsertStoreProfile(const StoreProfile& p) {
  // The SQL text depends on constants alone, so it is built on the first call and reused. The
  // statement itself is prepared anew for each call, unlike the audit upsert, which keeps its
  // statement. The other record upserts follow the same pattern.
  static const std::string sql = wholeRecordUpsertSql("stores", kStoreColumns, "id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(p.id)
      .text(p.tenantId)
      .text(p.branchId)
      .text(p.deviceId)
      .text(p.name)
      .text(p.currencyCode)
      .text(p.countryCode)
      .text(p.timeZone)
      .text(p.phone)
      .text(p.email)
      .text(p.address)
      .text(p.mobileMoneyNumber)
      .text(p.receiptFooter)
      .text(p.taxDisplayName)
      .text(p.taxRegistrationNumber)
      .text(p.cloudTenantId)
      .text(p.cloudStoreId)
      .text(p.cloudBranchId);
  upsert.exec();
}

void SqliteLocalStore::upsertTerminalProfile(const TerminalProfile& p) {
  std::optional<QString> storedToken;
  // The token is protected before the statement is created, so if that throws, the stored row is
  // left untouched. Without a token, storedToken stays empty and the protector is not asked for.
  if (p.deviceSyncToken)
    storedToken = protectDeviceSyncToken(secretProtector(), *p.deviceSyncToken);
  static const std::string sql =
      wholeRecordUpsertSql("terminal_profile", kTerminalColumns, "device_id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(p.deviceId)
      .text(p.deviceLabel)
      .time(p.provisionedAt)
      .text(p.tenantId)
      .text(p.storeId)
      .text(p.branchId)
      .text(name(p.registrationStatus))
      .text(p.backendTerminalId)
      .time(p.registeredAt)
      .time(p.lastProvisioningAttemptAt)
      .text(p.lastProvisioningError)
      .time(p.lastSeenAt)
      .text(p.cloudTenantId)
      .text(p.cloudStoreId)
      .text(p.cloudBranchId)
      .text(p.cloudDeviceId)
      .text(name(p.cloudProvisioningStatus))
      .text(p.cloudProvisioningError)
      .time(p.cloudLinkedAt)
      .text(storedToken)
      .time(p.deviceSyncTokenIssuedAt)
      .time(p.deviceSyncTokenExpiresAt);
  upsert.exec();
}

// The two enum fields are stored by name, not by number. Reordering the enumerators leaves stored
// rows readable, but a change to the text that name() returns has to be matched in the FromName
// functions for rows already written.
void SqliteLocalStore::upsertDeviceRegistration(const DeviceRegistrationRecord& r) {
  static const std::string sql =
      wholeRecordUpsertSql("device_registrations", kDeviceRegistrationColumns, "local_device_id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(r.localDeviceId)
      .text(r.cloudDeviceId)
      .text(r.deviceName)
      .text(r.deviceRole)
      .text(name(r.setupMode))
      .text(name(r.registrationState))
      .time(r.registeredAt)
      .time(r.linkedAt)
      .time(r.lastSeenAt);
  upsert.exec();
}

// Nearly all of these values are text, so the compiler would accept a local id swapped with its
// cloud partner. Check the chain against kIdentityMappingColumns after any change.
void SqliteLocalStore::upsertLocalCloudIdentityMapping(const LocalCloudIdentityMapping& m) {
  static const std::string sql =
      wholeRecordUpsertSql("local_cloud_identity_mappings", kIdentityMappingColumns, "id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(m.id)
      .text(m.localTenantId)
      .text(m.cloudTenantId)
      .text(m.localStoreId)
      .text(m.cloudStoreId)
      .text(m.localBranchId)
      .text(m.cloudBranchId)
      .text(m.localDeviceId)
      .text(m.cloudDeviceId)
      .text(m.localOwnerAdminId)
      .text(m.cloudOwnerAdminId)
      .text(name(m.mappingStatus))
      .time(m.createdAt)
      .time(m.updatedAt)
      .time(m.linkedAt);
  upsert.exec();
}

// The payment order is taken from orderedPaymentMethods() and not straight from the
// paymentMethodOrder field, so what lands in the column is the order the settings object works
// out. Enabled methods and their order are separate columns, each encoded as a JSON list of names.
void SqliteLocalStore::upsertSystemSettings(const SystemSettings& s) {
  static const std::string sql = wholeRecordUpsertSql("system_settings", kSettingsColumns, "id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(s.id)
      .text(s.tenantId)
      .text(s.storeId)
      .text(s.branchId)
      .text(s.deviceId)
      .text(compactNames(s.enabledPaymentMethods.values()))
      .text(paymentMethodName(s.defaultPaymentMethod))
      .text(compactNames(s.orderedPaymentMethods()))
      .text(s.customPaymentMethodLabel)
      .text(s.receiptPrinterName)
      .text(s.receiptPrinterConnectionType)
      .text(s.receiptPrinterMode)
      .text(s.receiptPrinterHost)
      .integer(s.receiptPrinterPort)
      .text(s.receiptPaperWidth)
      .text(s.receiptCodePage)
      .flag(s.receiptCashDrawerKick)
      .flag(s.receiptArchiveFallback)
      .number(s.defaultDiscountRate)
      .number(s.defaultTaxRate)
      .text(discountRulesJson(s.discountRules))
      .text(s.languageCode)
      .text(s.themeMode)
      .flag(s.lanSyncEnabled)
      .text(s.lanHost)
      .integer(s.lanPort)
      .flag(s.autoBackupEnabled)
      .flag(s.remoteBackupEnabled)
      .flag(s.autoSyncEnabled)
      .integer(s.syncIntervalMinutes)
      .integer(s.autoBackupIntervalMinutes)
      .time(s.updatedAt);
  upsert.exec();
}

namespace {

// The audit row's upsert, the detail bound as given.
void upsertAuditEvent(SqliteLocalStore& store, const AuditEvent& e, const SqlValue& detailJson) {
  // The text doubles as the request to the cache and is static, so repeated audit writes reuse one
  // prepared statement. The reference is to a statement owned by the store and must not be kept
  // beyond this function.
  static const std::string sql = wholeRecordUpsertSql("audit_events", kAuditColumns, "id");
  SQLite::Statement& upsert = store.cachedStatement(sql);
  RecordRowBinder(upsert)
      .text(e.id)
      .text(e.eventType)
      .time(e.occurredAt)
      .text(e.tenantId)
      .text(e.storeId)
      .text(e.branchId)
      .text(e.deviceId)
      .text(e.actorUserId)
      .text(e.actorRole)
      .text(e.entityType)
      .text(e.entityId)
      .valueInPlace(detailJson);
  upsert.exec();
  // The statement outlives this call, while the event and the detail belong to the caller.
  // Clearing the bindings once the row is written keeps the cached statement from holding on to
  // them.
  upsert.clearBindings();
}

}  // namespace

// Takes the detail from the event itself. An event without one passes its empty optional to
// textValue.
void SqliteLocalStore::recordAuditEvent(const AuditEvent& e) {
  upsertAuditEvent(*this, e, textValue(e.detailJson));
}

// For callers that already have the detail as a std::string: it is wrapped directly, without a
// detour through QString. The event's own detailJson is ignored in this overload, so setting both
// stores the argument.
void SqliteLocalStore::recordAuditEvent(const AuditEvent& e, const std::string& detailJson) {
  upsertAuditEvent(*this, e, SqlValue(detailJson));
}

// The two profiles are read by every catalogue read and write: their
// statements are kept.
std::optional<StoreProfile> SqliteLocalStore::getStoreProfile() {
  // Picks one row when several exist: stores with a cloud tenant come first, then the lowest id.
  // With A unlinked and B and C linked, B is returned. An empty cloud_tenant_id counts as
  // unlinked, just like NULL. The ordering has to stay the same as in getStoredProfileScope, or
  // the scope would describe another store than this profile.
  const StatementUse query(connection(), &statementCache(),
                           "SELECT * FROM stores ORDER BY CASE WHEN cloud_tenant_id IS NOT NULL "
                           "AND cloud_tenant_id <> '' THEN 0 ELSE 1 END, id ASC LIMIT 1");
  return RecordRowReader(*query, "stores").readFirst(hydrateStoreProfile);
}

std::optional<TerminalProfile> SqliteLocalStore::getTerminalProfile() {
  // Fetched even when the table turns out to be empty, and ahead of the query, so setting up the
  // protector does not happen while a row is being read.
  const SecretProtector& protector = secretProtector();
  // Ranks terminals as linked to the cloud, then known to the backend, then the rest, and takes
  // the earliest provisioned within a rank. A linked terminal provisioned in May thus wins over an
  // unlinked one from January. The word 'linked' has to match the text that name() writes for that
  // status, and getStoredProfileScope repeats this ordering.
  const StatementUse query(connection(), &statementCache(),
                           "SELECT * FROM terminal_profile ORDER BY CASE "
                           "WHEN cloud_provisioning_status = 'linked' THEN 0 "
                           "WHEN backend_terminal_id IS NOT NULL AND backend_terminal_id <> '' "
                           "THEN 1 ELSE 2 END, provisioned_at ASC LIMIT 1");
  return RecordRowReader(*query, "terminal_profile").readFirst([&](const RecordRowReader& row) {
    return hydrateTerminalProfile(row, protector);
  });
}

std::optional<DeviceRegistrationRecord> SqliteLocalStore::getDeviceRegistration(
    const std::optional<QString>& localDeviceId) {
  // An id that is given is matched exactly. If no row has it, the result is empty; it does not
  // fall back to the oldest registration below, which answers only calls without an id.
  if (localDeviceId) {
    SQLite::Statement query(connection(),
                            "SELECT * FROM device_registrations WHERE local_device_id = ? LIMIT 1");
    RecordRowBinder(query).text(*localDeviceId);
    return RecordRowReader(query, "device_registrations")
        .readFirst(hydrateDeviceRegistrationRecord);
  }
  SQLite::Statement query(connection(),
                          "SELECT * FROM device_registrations ORDER BY registered_at ASC LIMIT 1");
  return RecordRowReader(query, "device_registrations").readFirst(hydrateDeviceRegistrationRecord);
}

std::optional<LocalCloudIdentityMapping> SqliteLocalStore::getLocalCloudIdentityMapping() {
  // Kept: every queued change and every sync run asks for the mapping.
  static const std::string sql =
      "SELECT * FROM local_cloud_identity_mappings ORDER BY created_at ASC LIMIT 1";
  // The oldest mapping wins. To replace it, save under the same id: a mapping saved under a new id
  // with a later created_at adds a row that this read does not return while the older one exists.
  const StatementUse query(connection(), &statementCache(), sql);
  return RecordRowReader(*query, "local_cloud_identity_mappings")
      .readFirst(hydrateLocalCloudIdentityMapping);
}

// Every catalogue read and write starts here: the same rows, in the same
// order, as the two profile reads, but only the ids are read.
StoreScopeFilter SqliteLocalStore::getStoredProfileScope() {
  static const std::string storeSql =
      "SELECT id, tenant_id, branch_id, device_id FROM stores ORDER BY "
      "CASE WHEN cloud_tenant_id IS NOT NULL AND cloud_tenant_id <> '' "
      "THEN 0 ELSE 1 END, id ASC LIMIT 1";
  static const std::string terminalSql =
      "SELECT device_id, branch_id FROM terminal_profile ORDER BY CASE "
      "WHEN cloud_provisioning_status = 'linked' THEN 0 "
      "WHEN backend_terminal_id IS NOT NULL AND backend_terminal_id <> '' "
      "THEN 1 ELSE 2 END, provisioned_at ASC LIMIT 1";
  // Starts with the filter's default values, which are what the caller gets if both tables are
  // empty. The store row fills it first and the terminal row then overrides parts of it, so the
  // order of the two reads matters.
  StoreScopeFilter scope;
  {
    // The surrounding braces end the use of this cached statement before the terminal query
    // begins.
    const StatementUse query(connection(), &statementCache(), storeSql);
    RecordRowReader row(*query, "stores");
    if (row.step()) {
      scope.storeId = row.requiredText("id");
      scope.tenantId = row.optionalText("tenant_id");
      scope.branchId = row.optionalText("branch_id");
      scope.deviceId = row.optionalText("device_id");
    }
  }
  const StatementUse query(connection(), &statementCache(), terminalSql);
  RecordRowReader row(*query, "terminal_profile");
  if (row.step()) {
    const QString deviceId = row.requiredText("device_id");
    // The terminal's branch replaces the store's only if it has one. With branch b1 and device d1
    // from the store, and device d2 without a branch from the terminal, the scope ends up with b1
    // and d2.
    if (std::optional<QString> branchId = row.optionalText("branch_id")) {
      scope.branchId = std::move(branchId);
    }
    // The device is replaced whenever a terminal row exists, since it is the table's key column.
    // The store and tenant ids are left as the store row gave them.
    scope.deviceId = deviceId;
  }
  return scope;
}

std::optional<SystemSettings> SqliteLocalStore::getSystemSettings(
    const SettingsScopeFilter& filter) {
  // Settings kept without a branch serve every branch of the store.
  SQLite::Statement query(connection(), std::string("SELECT * FROM system_settings WHERE ") +
                                            kScopeFilterNullBranchPassesSql +
                                            " ORDER BY updated_at DESC, id ASC LIMIT 1");
  // Binds the parameters that the shared filter text refers to, so the two have to be changed
  // together. Among the rows that pass, the latest updated_at wins and the lowest id breaks a tie.
  // This means a branchless row updated later comes ahead of one saved for the branch itself.
  RecordRowBinder(query).scope(filter);
  return RecordRowReader(query, "system_settings").readFirst(hydrateSystemSettings);
}

std::vector<AuditEvent> SqliteLocalStore::getAuditEvents(const AuditEventFilter& filter) {
  // Each numbered parameter appears twice, so one bound value serves both the NULL test and the
  // comparison. An unset filter field switches its condition off, and an empty filter returns the
  // whole table. Once a tenant is given, events with a NULL tenant drop out, because NULL = ?1 is
  // not true. Events of the same time are ordered by descending id, which keeps the sequence
  // stable between calls.
  SQLite::Statement query(connection(),
                          "SELECT * FROM audit_events "
                          "WHERE (?1 IS NULL OR tenant_id = ?1) "
                          "AND (?2 IS NULL OR store_id = ?2) "
                          "AND (?3 IS NULL OR device_id = ?3) "
                          "ORDER BY occurred_at DESC, id DESC");
  RecordRowBinder(query).text(filter.tenantId).text(filter.storeId).text(filter.deviceId);
  // All matching rows are loaded into memory, as the query has no limit; the filter is the only
  // thing that narrows the result.
  return RecordRowReader(query, "audit_events").readAll(hydrateAuditEvent);
}

// ---- PosRepository: shop, terminal and identity ----

std::optional<StoreProfile> PosRepository::getStoreProfile() const {
  return m_store->getStoreProfile();
}

// The method is const because the repository's own members do not change; the database behind
// m_store does. The other save methods here work the same way.
void PosRepository::saveStoreProfile(const StoreProfile& profile) const {
  m_store->upsertStoreProfile(profile);
}

// The profile comes back with its sync token already opened, and saveTerminalProfile protects it
// again, so callers handle the plain token and should keep it out of logs.
std::optional<TerminalProfile> PosRepository::getTerminalProfile() const {
  return m_store->getTerminalProfile();
}

void PosRepository::saveTerminalProfile(const TerminalProfile& profile) const {
  m_store->upsertTerminalProfile(profile);
}

// Pass no id to get the oldest registration, or an id to ask about that one device.
std::optional<DeviceRegistrationRecord> PosRepository::getDeviceRegistration(
    const std::optional<QString>& localDeviceId) const {
  return m_store->getDeviceRegistration(localDeviceId);
}

void PosRepository::saveDeviceRegistration(const DeviceRegistrationRecord& record) const {
  m_store->upsertDeviceRegistration(record);
}

std::optional<LocalCloudIdentityMapping> PosRepository::getLocalCloudIdentityMapping() const {
  return m_store->getLocalCloudIdentityMapping();
}

// A lighter choice than loading both profiles when only the ids are needed: it neither opens the
// sync token nor parses the registration status, so a problem with either does not affect it.
StoreScopeFilter PosRepository::getStoredProfileScope() const {
  return m_store->getStoredProfileScope();
}

void PosRepository::saveLocalCloudIdentityMapping(const LocalCloudIdentityMapping& mapping) const {
  m_store->upsertLocalCloudIdentityMapping(mapping);
}

// An empty result means that no stored row fits the filter. Defaults for that case are up to the
// caller, since the ones in hydrateSystemSettings apply to NULL columns of an existing row.
std::optional<SystemSettings> PosRepository::getSystemSettings(
    const SettingsScopeFilter& filter) const {
  return m_store->getSystemSettings(filter);
}

void PosRepository::saveSystemSettings(const SystemSettings& settings) const {
  m_store->upsertSystemSettings(settings);
}

// Goes to the overload that stores the event's own detailJson. Saving an event again under the
// same id updates its row and does not add a second one.
void PosRepository::saveAuditEvent(const AuditEvent& event) const {
  m_store->recordAuditEvent(event);
}

// Events arrive newest first, so a caller that wants them in the order they happened has to
// reverse the list.
std::vector<AuditEvent> PosRepository::listAuditEvents(const AuditEventFilter& filter) const {
  return m_store->getAuditEvents(filter);
}

}  // namespace velmorant
