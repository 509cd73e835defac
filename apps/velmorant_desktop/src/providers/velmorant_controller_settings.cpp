// The settings record of the running scope and the store profile: loaded at
// start, changed only here. Every change needs the settings permission and
// is stored in one batch with its own sync task (superseding the record's
// older queued ones) and its audit events.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/email_address.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "data_local/identity/audit_event_reads.h"
#include "data_local/identity/shop_identity_tables.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <algorithm>
#include <tuple>

namespace velmorant {

namespace {

// Turns what an operator enters into a changed copy of the settings record or the store profile,
// commits it, and only then replaces the one in memory that the getters read. The settings updates
// each hand a copying function to one shared save; the store profile has its own path, because its
// owner email needs checks of its own. The event types written by the saves are also data: the
// set-up gaps are worked out by searching the audit log for them.
const QString kSettingsEntityType = QStringLiteral("systemSettings");
// The sync queue gets this spelling and the audit log the one above. The two are not
// interchangeable.
const QString kSettingsSyncEntityType = QStringLiteral("system_settings");

// saveStoreProfile compares the typed email with the stored one after both went through the same
// trimming, so stray spaces do not count as a change.
std::optional<QString> fieldValue(const QString& text) {
  return trimmedOrAbsent(std::optional<QString>(text));
}

// The tax and payment settings kept as they stand, as the shop's.
const QString kSettingsKeptEventType = QStringLiteral("settings.taxAndPayments.kept");

// Where a whole shop comes back from, said wherever settings are refused
// for being something else.
const QString kWholeShopRestoreHint = QStringLiteral(
    "A whole shop is restored with \"Restore from backup\u2026\" on the Backup / Sync page, or in "
    "the set-up of a new computer.");

// Refuses, in plain words, a pasted text that is no settings backup at all
// (not JSON, or JSON that is not one object): the JSON reader's own words
// ("[json.exception.parse_error.101] ...") mean nothing to a shop.
void requireSettingsBackupText(const QString& text) {
  // Stays false both when decoding throws and when the JSON is valid but no object, such as [1,
  // 2], so both end in the refusals below.
  bool settingsObject = false;
  try {
    settingsObject = json::decode(text).is_object();
  } catch (const FormatError&) {
  }
  if (settingsObject) return;
  const QString given = text.trimmed();
  // Told by shape alone: a slash or backslash, but no brace and no line break.
  // C:\shop\settings.json counts as a path, while a cut-off {"a": "b/c" does not, because of its
  // brace.
  const bool path = !given.contains(QLatin1Char('{')) && !given.contains(QLatin1Char('\n')) &&
                    (given.contains(QLatin1Char('/')) || given.contains(QLatin1Char('\\')));
  QString refusal;
  if (given.isEmpty()) {
    refusal = QStringLiteral("Nothing was pasted: paste the text \"Copy settings\" gave.");
  } else if (path) {
    refusal = QStringLiteral("This is the path of a file, not a settings backup.");
  } else {
    refusal = QStringLiteral("This text is not a settings backup from \"Copy settings\".");
  }
  throw FormatError(refusal + QLatin1Char(' ') + kWholeShopRestoreHint);
}

// The saves that set, on this computer, the shop's tax and its payment
// methods: after a join's default settings, each ends what is still to set,
// a save that changes nothing among them.
const QStringList kTaxSettingsSaves{QStringLiteral("settings.discountTax.updated"),
                                    QStringLiteral("settings.imported"), kSettingsKeptEventType};
// The import and the kept event stand in both lists, so either of them ends both gaps at once. The
// strings must equal the event types the update methods below pass on; a renamed event would leave
// its gap showing after a save.
const QStringList kPaymentSettingsSaves{
    QStringLiteral("settings.paymentMethods.updated"),
    QStringLiteral("settings.paymentMethods.reordered"),
    QStringLiteral("settings.paymentMethods.customLabel.updated"),
    QStringLiteral("settings.defaultPayment.updated"), QStringLiteral("settings.imported"),
    kSettingsKeptEventType};

}  // namespace

// ---- Loading and the shared save

void VelmorantController::loadSystemSettings() {
  // Expects the sync context to be that of the scope to load. A join calls this inside its
  // transaction, after switching the scope, so the rows written here are rolled back if the join
  // fails.
  const SyncContext& context = m_state->syncContext;
  const PosRepository& repository = *m_state->repository;
  const std::optional<SystemSettings> stored =
      repository.getSystemSettings({.tenantId = context.tenantId,
                                    .storeId = context.storeId,
                                    .branchId = context.branchId,
                                    .deviceId = context.deviceId});
  SystemSettings settings = stored ? *stored
                                   : SystemSettings::defaults(context.tenantId, context.storeId,
                                                              context.branchId, context.deviceId);
  // Written even when nothing was stored, so a new scope has a row from its first load. Whoever
  // needs to know whether the scope had settings must ask before calling this, as the join does.
  repository.saveSystemSettings(settings);
  if (!settings.remoteBackupEnabled) {
    settings = settings.copyWith();  // switches remote backup on
    repository.saveSystemSettings(settings);
  }
  m_state->systemSettings = settings;
  // The printer name is held twice in the state; loading and saving settings both have to set the
  // two together.
  m_state->receiptPrinterName = settings.receiptPrinterName;
}

// The settings become the controller's only once they are stored with their
// audit events: a failed batch leaves both the database and the screen as
// they were.
void VelmorantController::saveSystemSettings(const SystemSettings& settings, const JsonMap& details,
                                             const QString& eventType) {
  // The time is stamped before the sync payload is built from this copy, so the queued task and
  // the stored row carry the same updatedAt.
  const SystemSettings updated = settings.copyWith({.updatedAt = Clock::now()});
  const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
      updated.id, kSettingsSyncEntityType, SyncOperation::update, updated.toMap());
  m_state->repository->commitScopedMutationBatch(
      {mutation.task}, {.systemSettings = updated,
                        .resolvedSyncTaskRecords = mutation.supersededRecords,
                        .auditEvents = withSupersededAudit(
                            {buildAuditEvent(details, updated.id, kSettingsEntityType, eventType)},
                            updated.id, kSettingsEntityType, mutation)});
  m_state->systemSettings = updated;
  m_state->receiptPrinterName = updated.receiptPrinterName;
  // The event just stored may have ended a gap, so the remembered answer is dropped and the next
  // question reads the audit log again.
  m_state->joinDefaultSettingsLeft.reset();
  finishPlainOperation(QStringLiteral("System settings saved"));
}

// The shared path of the settings updates. The permission is checked before the change function
// runs, and that function gets the record now in memory. If it throws, as the import does on a bad
// text, nothing has been stored yet.
void VelmorantController::updateSystemSettings(
    const QString& action, const std::function<SystemSettings(const SystemSettings&)>& change,
    const JsonMap& details, const QString& eventType) {
  requirePermission(StaffPermission::settings, action);
  saveSystemSettings(change(m_state->systemSettings), details, eventType);
}

// ---- Settings operations

void VelmorantController::updateLanSettings(bool enabled, const std::optional<QString>& host,
                                            std::optional<std::int64_t> port) {
  updateSystemSettings(
      QStringLiteral("LAN sync settings"),
      [&](const SystemSettings& current) {
        // When sync is switched off, the host and port given are ignored: disabled with port 8080
        // passes on no port. The audit event tells only whether sync is on, not the host or port.
        return current.copyWith({
            .lanSyncEnabled = enabled,
            .lanHost = enabled ? trimmedOrAbsent(host) : std::optional<QString>(),
            .lanPort = enabled ? port : std::optional<std::int64_t>(),
        });
      },
      detailsOf({{"enabled", enabled}}), QStringLiteral("settings.lan.updated"));
}

void VelmorantController::updateLanguageTheme(const QString& languageCode,
                                              const QString& themeMode) {
  updateSystemSettings(
      QStringLiteral("Language and theme settings"),
      [&](const SystemSettings& current) {
        // Both values are replaced together, so a caller changing only one must pass the other as
        // it stands.
        return current.copyWith({.languageCode = languageCode, .themeMode = themeMode});
      },
      detailsOf({{"languageCode", json::text(languageCode)}, {"themeMode", json::text(themeMode)}}),
      QStringLiteral("settings.languageTheme.updated"));
}

// The list given replaces the whole stored one; it is not merged, so the caller passes the rules
// to keep as well. The audit event holds only their number, 3 for three rules.
void VelmorantController::updateDiscountRules(const std::vector<DiscountRule>& rules) {
  updateSystemSettings(
      QStringLiteral("Predefined discounts"),
      [&](const SystemSettings& current) { return current.copyWith({.discountRules = rules}); },
      detailsOf({{"count", static_cast<std::int64_t>(rules.size())}}),
      QStringLiteral("settings.discountRules.updated"));
}

void VelmorantController::updateDiscountTaxSettings(double discountRate, double taxRate) {
  // This event type is in the list of tax saves, so after a join it ends the tax gap even when
  // only the discount rate was changed. The payment gap stays.
  updateSystemSettings(
      QStringLiteral("Discount and tax settings"),
      [&](const SystemSettings& current) {
        return current.copyWith({.defaultDiscountRate = discountRate, .defaultTaxRate = taxRate});
      },
      detailsOf({{"discountRate", discountRate}, {"taxRate", taxRate}}),
      QStringLiteral("settings.discountTax.updated"));
}

void VelmorantController::updatePaymentMethodOrder(const std::vector<PaymentMethod>& order) {
  QStringList names;
  for (const PaymentMethod method : order) names.append(paymentMethodName(method));
  updateSystemSettings(
      QStringLiteral("Payment method order"),
      [&](const SystemSettings& current) {
        return current.copyWith({.paymentMethodOrder = order});
      },
      detailsOf({{"order", json::textList(names)}}),
      QStringLiteral("settings.paymentMethods.reordered"));
}

void VelmorantController::updateCustomPaymentMethodLabel(const QString& label) {
  // Worked out before the change function because the audit details need it too. With no label
  // given, "Other" is stored while the event says labelSet false.
  const std::optional<QString> given = fieldValue(label);
  updateSystemSettings(
      QStringLiteral("Custom payment method label"),
      [&](const SystemSettings& current) {
        return current.copyWith(
            {.customPaymentMethodLabel = given.value_or(QStringLiteral("Other"))});
      },
      detailsOf({{"labelSet", given.has_value()}}),
      QStringLiteral("settings.paymentMethods.customLabel.updated"));
}

void VelmorantController::updateDefaultPaymentMethod(PaymentMethod method) {
  updateSystemSettings(
      QStringLiteral("Default payment method"),
      [&](const SystemSettings& current) {
        // The new default is also switched on, so that the default is always among the enabled
        // methods. With only A enabled and B chosen, A and B end up enabled and B is the default.
        PaymentMethodSet enabled = current.enabledPaymentMethods;
        enabled.insert(method);
        return current.copyWith({.enabledPaymentMethods = enabled, .defaultPaymentMethod = method});
      },
      detailsOf({{"defaultPaymentMethod", json::text(paymentMethodName(method))}}),
      QStringLiteral("settings.defaultPayment.updated"));
}

void VelmorantController::updatePaymentMethodEnabled(PaymentMethod method, bool enabled) {
  updateSystemSettings(
      QStringLiteral("Payment method settings"),
      [&](const SystemSettings& current) {
        PaymentMethodSet methods;
        if (enabled) {
          methods = current.enabledPaymentMethods;
          methods.insert(method);
        } else if (current.enabledPaymentMethods.size() > 1) {
          // With at least two enabled, leaving one out still leaves one, which can become the
          // default below.
          for (const PaymentMethod kept : current.enabledPaymentMethods) {
            if (kept != method) methods.insert(kept);
          }
        } else {
          methods = current.enabledPaymentMethods;  // the last enabled method stays
        }
        // A default that was just switched off gives way to the first method left. With A and B
        // enabled and A the default, switching A off leaves B enabled and makes it the default;
        // switching B off leaves A as it was.
        const PaymentMethod defaultMethod = methods.contains(current.defaultPaymentMethod)
                                                ? current.defaultPaymentMethod
                                                : methods.front();
        return current.copyWith(
            {.enabledPaymentMethods = methods, .defaultPaymentMethod = defaultMethod});
      },
      detailsOf({{"method", json::text(paymentMethodName(method))}, {"enabled", enabled}}),
      QStringLiteral("settings.paymentMethods.updated"));
}

void VelmorantController::updateBackupSettings(bool enabled) {
  updateSystemSettings(
      QStringLiteral("Backup settings"),
      [&](const SystemSettings& current) {
        // Only automatic backup is changed. The remote backup value in the event is a fixed true,
        // not read from the record.
        return current.copyWith({.autoBackupEnabled = enabled});
      },
      detailsOf({{"autoBackupEnabled", enabled}, {"remoteBackupEnabled", true}}),
      QStringLiteral("settings.backup.updated"));
}

void VelmorantController::keepTaxAndPaymentSettings() {
  const SystemSettings& settings = m_state->systemSettings;
  QStringList methods;
  // The names go into the audit event in the shop's own order, with methods that are switched off
  // left out.
  for (const PaymentMethod method : settings.orderedPaymentMethods()) {
    if (settings.isPaymentMethodEnabled(method)) methods << paymentMethodName(method);
  }
  // The record is returned unchanged, yet it still goes through the full save: it gets a new time,
  // a sync task and the kept event. That event is the point of the call, as it ends both the tax
  // and the payment gap after a join.
  updateSystemSettings(
      QStringLiteral("Keep tax and payment settings"),
      [](const SystemSettings& current) { return current; },
      detailsOf({{"taxRate", settings.defaultTaxRate},
                 {"enabledPaymentMethods", json::textList(methods)},
                 {"defaultPaymentMethod",
                  json::text(paymentMethodName(settings.defaultPaymentMethod))}}),
      kSettingsKeptEventType);
}

void VelmorantController::importSystemSettingsJson(const QString& jsonText) {
  updateSystemSettings(
      QStringLiteral("Settings import"),
      [&](const SystemSettings& current) {
        // Checked inside the change function, so an operator without the permission is refused
        // before the text is looked at. The current record goes along to the import as its base.
        requireSettingsBackupText(jsonText);
        return m_state->settingsJson.importSettings(jsonText, current);
      },
      detailsOf({{"format", "json"}}), QStringLiteral("settings.imported"));
}

QString VelmorantController::exportSystemSettingsJson() {
  const SystemSettings& settings = m_state->systemSettings;
  // The text is made before the event is recorded, so an export that fails leaves no audit event
  // saying it happened.
  const QString text = m_state->settingsJson.exportSettings(settings);
  recordAuditEvent(detailsOf({{"format", "json"}}), settings.id, kSettingsEntityType,
                   QStringLiteral("settings.exported"));
  return text;
}

// ---- Getters

const SystemSettings& VelmorantController::systemSettings() const {
  // A reference into the controller's state: the next save changes what it shows. Copy the record
  // to compare before and after.
  return m_state->systemSettings;
}

std::vector<PaymentMethod> VelmorantController::enabledPaymentMethods() const {
  std::vector<PaymentMethod> methods = m_state->systemSettings.enabledPaymentMethods.values();
  // Sorted by the method's internal name, not by the order the shop set. Use orderedPaymentMethods
  // of the settings where that order matters.
  std::sort(methods.begin(), methods.end(), [](PaymentMethod left, PaymentMethod right) {
    return paymentMethodName(left) < paymentMethodName(right);
  });
  return methods;
}

QString VelmorantController::defaultPaymentMethodLabel() const {
  const SystemSettings& settings = m_state->systemSettings;
  return settings.labelForPaymentMethod(settings.defaultPaymentMethod);
}

QString VelmorantController::lanReadinessLabel() const {
  const SystemSettings& settings = m_state->systemSettings;
  if (!settings.lanSyncEnabled) return QStringLiteral("Disabled");
  // With no host and no port stored this reads "Enabled: local network:0"; with host till and port
  // 8080 it reads "Enabled: till:8080".
  return QStringLiteral("Enabled: ") + settings.lanHost.value_or(QStringLiteral("local network")) +
         QStringLiteral(":") + QString::number(settings.lanPort.value_or(0));
}

std::int64_t VelmorantController::autoBackupIntervalMinutes() const {
  return m_state->systemSettings.autoBackupIntervalMinutes;
}

// ---- What is still to set

VelmorantController::ShopSetupGaps VelmorantController::shopSetupGaps() {
  ShopSetupGaps gaps;
  const StoreProfile& store = m_state->storeProfile;
  // A real phone number is enough: the other details are looked at only without one. With no
  // phone, a filled address, no tax number and a real mobile money number, the list is "phone" and
  // "tax number".
  if (!realContactNumber(store.phone)) {
    gaps.contactDetails << QStringLiteral("phone");
    if (isBlank(store.address)) gaps.contactDetails << QStringLiteral("address");
    if (isBlank(store.taxRegistrationNumber)) gaps.contactDetails << QStringLiteral("tax number");
    if (!realContactNumber(store.mobileMoneyNumber)) {
      gaps.contactDetails << QStringLiteral("mobile money number");
    }
  }
  // The pair is tax first, payments second, and both are plain booleans, so a swap here or in the
  // return below would compile unnoticed.
  std::tie(gaps.taxSettings, gaps.paymentSettings) = joinDefaultSettingsLeft();
  return gaps;
}

// Told by the audit log of the running scope: the newest join that loaded
// the default settings, and whether a save of the tax, or of the payment
// methods, was written after it. Only a joined computer is asked; the answer is
// kept until the scope changes or settings are saved.
std::pair<bool, bool> VelmorantController::joinDefaultSettingsLeft() {
  const SyncContext& scope = m_state->syncContext;
  std::optional<VelmorantControllerState::JoinDefaultSettingsLeft>& kept =
      m_state->joinDefaultSettingsLeft;
  // An answer kept for another scope counts as none, so a join or any other change of scope leads
  // to a fresh read.
  if (!kept || !(kept->scope == scope)) {
    VelmorantControllerState::JoinDefaultSettingsLeft answer{.scope = scope};
    const std::optional<DeviceRegistrationRecord> registration =
        m_state->identityService->currentDeviceRegistration();
    if (registration && registration->setupMode == DeviceSetupMode::joinExistingShop) {
      SqliteLocalStore& store = *m_state->store;
      const AuditEventFilter events{
          .tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId};
      // The row of the newest join event is the lower bound for both searches. With that event at
      // row 40, a tax save at row 45 and a payment save at row 30, tax is done and payments are
      // still to set, since the older save concerned settings the join did not load.
      if (const std::optional<std::int64_t> loaded =
              latestAuditEventRow(store, events, {kJoinDefaultSettingsEventType})) {
        answer.tax = !latestAuditEventRow(store, events, kTaxSettingsSaves, loaded);
        answer.payments = !latestAuditEventRow(store, events, kPaymentSettingsSaves, loaded);
      }
    }
    // Kept also when this is no joined computer, so the registration and the log are not read
    // again at each call.
    kept = answer;
  }
  return {kept->tax, kept->payments};
}

// ---- Store profile

QCoro::Task<bool> VelmorantController::saveStoreProfile(StoreProfileInput input) {
  // The input is captured by value, since the body is a coroutine run by runBusyOperation. A
  // refusal is thrown, and the returned text is the message of success.
  BusyOperationBody body = [this, input]() -> QCoro::Task<QString> {
    // Must stay first: the code below dereferences the current user without checking that there is
    // one.
    requirePermission(StaffPermission::settings, QStringLiteral("Store profile update"));
    const QString name = trimText(input.name);
    if (name.isEmpty()) throw StateError(QStringLiteral("Business name is required."));

    // The e-mail is the login the cloud gives the shop's web admin (and with
    // it "Recover shop"): only the shop's keeper names it.
    const StoreProfile& current = m_state->storeProfile;
    const std::optional<QString> email = fieldValue(input.email);
    if (email != trimmedOrAbsent(current.email)) {
      const UserAccount& operatorAccount = *m_state->currentUser;  // checked by requirePermission
      const ShopKeeping keeping = shopKeeping(signInRule(), setUpAdminId());
      if (!keeping.isKeptBy(operatorAccount)) {
        // The refusal is recorded on its own, as no batch will be committed for it, and the text
        // that call returns is what the operator is shown.
        throw AccessDeniedError(recordAuditEventAlone(
            QStringLiteral("Only ") + keeping.keeperTitle() +
                QStringLiteral(" can change the owner/admin email: it is the shop's web admin "
                               "login."),
            detailsOf(
                {{"action", "Store profile update"},
                 {"requiredPermission", json::text(staffPermissionName(StaffPermission::settings))},
                 {"operatorRole", json::text(userRoleName(operatorAccount.role))},
                 {"reason", "shop_keeper_required"}}),
            QStringLiteral("store_profile_update"), QStringLiteral("authorization"),
            QStringLiteral("access.denied")));
      }
    }
    // Until the cloud web portal knows the shop, this e-mail is how its
    // owner or admin is reached: it may not be dropped or malformed.
    if (!hasCloudIdentityLink() &&
        ((!isBlank(current.email) && !email) || (email && !isWellFormedEmailAddress(*email)))) {
      // Two cases end here: an email that was there and is now empty, and one that is given but
      // malformed. A shop that had none may still save its profile without one.
      throw StateError(QStringLiteral(
          "Owner/admin email must stay valid until cloud web portal setup is complete."));
    }
    // A restored shop is first linked under the owner email its keeper
    // saved as the screens show it: one they cannot show, even unchanged,
    // is typed again.
    const bool keeperChecksOwnerEmail =
        awaitsOwnerEmailCheck() &&
        shopKeeping(signInRule(), setUpAdminId()).isKeptBy(*m_state->currentUser);
    // Both parts must hold. While no check is awaited, or when someone other than the keeper
    // saves, such an email does not stop the save.
    if (const std::optional<QString> unshown = unshownOwnerEmailReason(email);
        unshown && keeperChecksOwnerEmail) {
      throw StateError(QStringLiteral("The owner email ") + *unshown +
                       QStringLiteral(", so the cloud would make the shop's owner account for "
                                      "an email other than the one you see. Type the owner "
                                      "email again, then save."));
    }

    // Every field of the form is passed on, changed or not, so the caller must fill the input with
    // the whole profile and not just the edits.
    const StoreProfile profile = current.copyWith({
        .name = name,
        .phone = fieldValue(input.phone),
        .email = email,
        .address = fieldValue(input.address),
        .mobileMoneyNumber = fieldValue(input.mobileMoneyNumber),
        .receiptFooter = fieldValue(input.receiptFooter),
        .taxDisplayName = fieldValue(input.taxDisplayName),
        .taxRegistrationNumber = fieldValue(input.taxRegistrationNumber),
    });
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        profile.id, kStoreEntityType, SyncOperation::update, profile.toMap());
    // Name and phone are logged as text; for the email, the receipt footer and the tax details the
    // event says only whether they are set.
    const AuditEvent updated = buildAuditEvent(
        detailsOf({{"name", json::text(profile.name)},
                   {"phone", json::text(profile.phone)},
                   {"emailSet", profile.email.has_value()},
                   {"receiptFooterSet", profile.receiptFooter.has_value()},
                   {"taxProfileSet", profile.taxDisplayName.has_value() ||
                                         profile.taxRegistrationNumber.has_value()}}),
        profile.id, kStoreEntityType, QStringLiteral("store.updated"));
    std::vector<AuditEvent> events =
        withSupersededAudit({updated}, profile.id, kStoreEntityType, mutation);
    // The keeper saw the owner email a restored shop's first cloud link
    // takes, and saved it.
    if (shownOwnerEmail(profile.email) && keeperChecksOwnerEmail) {
      // Goes into the same batch as the profile, so the log cannot say the keeper saw an email
      // that was never stored.
      events.push_back(buildAuditEvent(detailsOf({{"seenIn", "Settings"}}), profile.id,
                                       kStoreEntityType, kOwnerEmailSeenEventType));
    }
    m_state->repository->commitScopedMutationBatch(
        {mutation.task}, {.storeProfile = profile,
                          .resolvedSyncTaskRecords = mutation.supersededRecords,
                          .auditEvents = std::move(events)});
    // Replaced only after the commit. If the commit throws, the old profile stays in memory, in
    // line with the database.
    m_state->storeProfile = profile;
    co_return QStringLiteral("Store profile updated");
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Store profile save"), std::move(body));
  // Any outcome but success becomes false, so the caller learns that the save did not happen, not
  // why.
  co_return outcome == BusyOperationOutcome::succeeded;
}

}  // namespace velmorant
