#pragma once

// The shop's identity, settings and audit tables: `stores`,
// `terminal_profile`, `device_registrations`, `local_cloud_identity_mappings`,
// `system_settings` and `audit_events`. Their operations are members of
// SqliteLocalStore (and PosRepository); this header holds their filters, the
// readers of the settings' JSON columns and the protection of the device
// sync token at rest.

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

class SecretProtector;
struct StoreProfile;
struct TerminalProfile;
struct DeviceRegistrationRecord;
struct LocalCloudIdentityMapping;
struct SystemSettings;
struct AuditEvent;
struct DiscountRule;
enum class PaymentMethod;
template <typename T>
class OrderedSet;

// Filters of getSystemSettings: a given id keeps only rows whose column
// equals it; a given branch also keeps rows without a branch (settings kept
// for the whole store). An absent id does not filter.
using SettingsScopeFilter = StoreScopeFilter;

// Filters of getAuditEvents: a given id keeps only rows whose column equals
// it. The branch never filters: a tenant's events of every branch are kept.
struct AuditEventFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> deviceId{};
};

// Readers of the settings' JSON columns (NULL counts as "[]"); they never fail.
// The enabled methods, in stored order without repeats; elements that are
// not texts are skipped; unreadable JSON adds cash to what was read, and an
// empty result becomes cash alone.
OrderedSet<PaymentMethod> paymentMethodSetFromJson(const std::optional<QString>& text);
// The stored order without repeats (reading stops at unreadable JSON), then
// every missing method in the order cash, mobileMoney, card, bankTransfer,
// other.
std::vector<PaymentMethod> paymentMethodOrderFromJson(const std::optional<QString>& text);
// One rule per map of a stored list; not a list, or anything unreadable,
// gives no rules at all.
std::vector<DiscountRule> discountRulesFromJson(const std::optional<QString>& text);

// The stored form of the device sync token: protected by `protector`.
QString protectDeviceSyncToken(const SecretProtector& protector, const QString& token);
// The token a stored value holds: an unprotected (older) value is handed
// back unchanged; a protected value that cannot be opened on this device
// gives no token (the terminal has to be linked again), and a warning that
// does not contain the value is logged.
std::optional<QString> readDeviceSyncToken(const SecretProtector& protector,
                                           const std::optional<QString>& stored);

}  // namespace velmorant
