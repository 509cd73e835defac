// The cloud baseline of a recovered branch laid into the local shop: each
// downloaded item is a JSON object describing one record. Deletions and
// items of another tenant, store or branch are skipped; every other item goes
// to the applier of its entity type, which reads the record leniently
// (camelCase keys first, then snake_case and synonyms; numbers and truth
// values also as text; defaults for what is absent) and stores it in the
// recovered scope. Runs inside the recovery's transaction.

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/number_text.h"
#include "core_domain/sales/customer.h"
#include "core_domain/sales/sale.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/settings/discount_rule.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/text_utils.h"
#include "data_remote/cloud_shop_recovery.h"
#include "data_remote/json_answer_fields.h"
#include "providers/catalog_rules.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace velmorant {

namespace {

using Keys = std::initializer_list<const char*>;

// A cloud record that cannot be read for a reason other than a missing or
// malformed field (a discount rule whose values have the wrong JSON types):
// it is not counted as a malformed item but stops the whole recovery.
class BaselineRecordTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Lenient readers

// The value under `key`, when present and not null.
const JsonMap* usableValue(const JsonMap& map, const char* key) { return jsonMember(&map, key); }

// Any JSON value as text: a string as it is, a number in its shortest form,
// a truth value as "true" or "false", a list or object as compact JSON.
QString valueText(const JsonMap& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return QString::number(value.get<std::int64_t>());
  }
  if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
  if (value.is_number_float()) return doubleToText(value.get<double>());
  if (value.is_boolean())
    return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return json::encode(value);
}

// The first key whose value, as trimmed text, is not empty; otherwise the
// fallback when it is not blank, else none.
std::optional<QString> readOptionalString(const JsonMap& payload, Keys keys,
                                          const std::optional<QString>& fallback = std::nullopt) {
  for (const char* key : keys) {
    if (const JsonMap* value = usableValue(payload, key)) {
      QString text = trimText(valueText(*value));
      if (!text.isEmpty()) return text;
    }
  }
  if (!isBlank(fallback)) return fallback;
  return std::nullopt;
}

QString readString(const JsonMap& payload, Keys keys, const QString& fallback = QString()) {
  for (const char* key : keys) {
    if (const JsonMap* value = usableValue(payload, key)) {
      QString text = trimText(valueText(*value));
      if (!text.isEmpty()) return text;
    }
  }
  return fallback;
}

// A finite double truncated toward zero, when it fits.
std::optional<std::int64_t> truncatedInteger(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double truncated = std::trunc(value);
  // 2^63 is exact as a double; every double below it converts.
  if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(truncated);
}

std::optional<double> textNumber(const QString& text) {
  try {
    const double value = parseDoubleText(text);
    if (std::isfinite(value)) return value;
  } catch (const FormatError&) {
  }
  return std::nullopt;
}

std::optional<std::int64_t> integerOf(const JsonMap& value) {
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return truncatedInteger(value.get<double>());
  if (value.is_string()) {
    const QString text = trimText(valueText(value));
    bool isInteger = false;
    const qlonglong parsed = text.toLongLong(&isInteger);
    if (isInteger) return static_cast<std::int64_t>(parsed);
    if (const std::optional<double> number = textNumber(text)) return truncatedInteger(*number);
  }
  return std::nullopt;
}

std::optional<std::int64_t> readOptionalInt(const JsonMap& payload, Keys keys) {
  for (const char* key : keys) {
    if (const JsonMap* value = usableValue(payload, key)) {
      if (const std::optional<std::int64_t> integer = integerOf(*value)) return integer;
    }
  }
  return std::nullopt;
}

std::int64_t readInt(const JsonMap& payload, Keys keys, std::int64_t fallback = 0) {
  return readOptionalInt(payload, keys).value_or(fallback);
}

double readDouble(const JsonMap& payload, Keys keys, double fallback = 0) {
  for (const char* key : keys) {
    const JsonMap* value = usableValue(payload, key);
    if (!value) continue;
    if (value->is_number()) {
      const double number = value->get<double>();
      if (std::isfinite(number)) return number;
    } else if (value->is_string()) {
      if (const std::optional<double> number = textNumber(valueText(*value))) return *number;
    }
  }
  return fallback;
}

bool readBool(const JsonMap& payload, Keys keys, bool fallback = false) {
  for (const char* key : keys) {
    const JsonMap* value = usableValue(payload, key);
    if (!value) continue;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) {
      const QString word = trimText(valueText(*value)).toLower();
      if (word == u"true" || word == u"yes" || word == u"y" || word == u"1" || word == u"active") {
        return true;
      }
      if (word == u"false" || word == u"no" || word == u"n" || word == u"0" ||
          word == u"inactive") {
        return false;
      }
    }
  }
  return fallback;
}

std::optional<UtcDateTime> readDate(const JsonMap& payload, Keys keys) {
  for (const char* key : keys) {
    const JsonMap* value = usableValue(payload, key);
    if (!value || !value->is_string()) continue;
    if (const std::optional<UtcDateTime> time =
            UtcDateTime::tryParse(trimText(valueText(*value)))) {
      return time;
    }
  }
  return std::nullopt;
}

// The object elements of the first key that holds a list.
std::vector<const JsonMap*> readMapList(const JsonMap& payload, Keys keys) {
  for (const char* key : keys) {
    const JsonMap* value = usableValue(payload, key);
    if (!value || !value->is_array()) continue;
    std::vector<const JsonMap*> maps;
    for (const JsonMap& element : *value) {
      if (element.is_object()) maps.push_back(&element);
    }
    return maps;
  }
  return {};
}

// The texts of a list (each element as text) or of a text split at ",",
// trimmed, empty ones dropped; none for any other value.
std::optional<QStringList> listTexts(const JsonMap& value) {
  QStringList texts;
  if (value.is_array()) {
    for (const JsonMap& element : value) {
      if (element.is_null()) continue;
      const QString text = trimText(valueText(element));
      if (!text.isEmpty()) texts.append(text);
    }
    return texts;
  }
  if (value.is_string()) {
    for (const QString& part : valueText(value).split(QLatin1Char(','))) {
      const QString text = trimText(part);
      if (!text.isEmpty()) texts.append(text);
    }
    return texts;
  }
  return std::nullopt;
}

std::vector<PaymentMethod> readPaymentMethodOrder(const JsonMap& payload,
                                                  const std::vector<PaymentMethod>& fallback,
                                                  Keys keys = {"paymentMethodOrder",
                                                               "payment_method_order"}) {
  for (const char* key : keys) {
    const JsonMap* value = usableValue(payload, key);
    if (!value) continue;
    const std::optional<QStringList> texts = listTexts(*value);
    if (!texts) continue;
    std::vector<PaymentMethod> methods;
    for (const QString& text : *texts) {
      const PaymentMethod method = paymentMethodFromName(text);
      if (std::find(methods.begin(), methods.end(), method) == methods.end()) {
        methods.push_back(method);
      }
    }
    if (!methods.empty()) return methods;
  }
  return fallback;
}

PaymentMethodSet readPaymentMethods(const JsonMap& payload, const PaymentMethodSet& fallback) {
  const std::vector<PaymentMethod> methods = readPaymentMethodOrder(
      payload, fallback.values(), {"enabledPaymentMethods", "enabled_payment_methods"});
  return PaymentMethodSet::fromRange(methods);
}

// The staff permissions named exactly in `permissions` (else
// `permissionNames`); none when nothing is named, so the role's defaults hold.
std::optional<StaffPermissionSet> readPermissions(const JsonMap& payload) {
  for (const char* key : {"permissions", "permissionNames"}) {
    const JsonMap* value = usableValue(payload, key);
    if (!value) continue;
    const std::optional<QStringList> texts = listTexts(*value);
    if (!texts) continue;
    StaffPermissionSet permissions;
    for (const QString& text : *texts) {
      if (const std::optional<StaffPermission> permission = staffPermissionFromName(text)) {
        permissions.insert(*permission);
      }
    }
    if (permissions.empty()) return std::nullopt;
    return permissions;
  }
  return std::nullopt;
}

SaleStatus saleStatusFromRecoveredName(const QString& text) {
  const QString word = trimText(text).toLower();
  for (const SaleStatus status :
       {SaleStatus::draft, SaleStatus::completed, SaleStatus::voided, SaleStatus::refunded}) {
    if (word == saleStatusName(status)) return status;
  }
  return SaleStatus::completed;
}

// 32-bit FNV-1a over the UTF-8 bytes: a stable, non-negative number for the
// username of a recovered account that came without one.
std::uint32_t fnv1a32(const QString& text) {
  std::uint32_t hash = 2166136261u;
  for (const char byte : text.toUtf8()) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return hash;
}

// ---- The walk

enum class BaselineKind {
  systemSettings,
  store,
  category,
  unitType,
  product,
  customer,
  user,
  session,
  cashMovement,
  sale,
  stockMovement,
};

std::optional<BaselineKind> baselineKindOf(const QString& entityType) {
  static const QHash<QString, BaselineKind> kinds{
      {QStringLiteral("system_settings"), BaselineKind::systemSettings},
      {QStringLiteral("systemsettings"), BaselineKind::systemSettings},
      {QStringLiteral("settings"), BaselineKind::systemSettings},
      {QStringLiteral("store"), BaselineKind::store},
      {QStringLiteral("business"), BaselineKind::store},
      {QStringLiteral("category"), BaselineKind::category},
      {QStringLiteral("product_category"), BaselineKind::category},
      {QStringLiteral("unit_type"), BaselineKind::unitType},
      {QStringLiteral("unit"), BaselineKind::unitType},
      {QStringLiteral("product_unit_type"), BaselineKind::unitType},
      {QStringLiteral("product"), BaselineKind::product},
      {QStringLiteral("inventory_item"), BaselineKind::product},
      {QStringLiteral("customer"), BaselineKind::customer},
      {QStringLiteral("user"), BaselineKind::user},
      {QStringLiteral("staff"), BaselineKind::user},
      {QStringLiteral("staff_user"), BaselineKind::user},
      {QStringLiteral("session"), BaselineKind::session},
      {QStringLiteral("shift"), BaselineKind::session},
      {QStringLiteral("cash_session"), BaselineKind::session},
      {QStringLiteral("cash_movement"), BaselineKind::cashMovement},
      {QStringLiteral("cashmovement"), BaselineKind::cashMovement},
      {QStringLiteral("cash_drawer_movement"), BaselineKind::cashMovement},
      {QStringLiteral("sale"), BaselineKind::sale},
      {QStringLiteral("stock_movement"), BaselineKind::stockMovement},
      {QStringLiteral("stockmovement"), BaselineKind::stockMovement},
      {QStringLiteral("inventory_movement"), BaselineKind::stockMovement},
  };
  const auto found = kinds.constFind(entityType);
  if (found == kinds.constEnd()) return std::nullopt;
  return *found;
}

// The item lies in the chosen branch: every scope id the item itself names
// must be the option's, and when it names fewer than all three, so must every
// one its payload names. An item without scope ids belongs to the branch.
bool cloudRecoveryItemMatchesScope(const JsonMap& payload, const JsonMap& item,
                                   const CloudShopRecoveryOption& option) {
  // False when `map` names an id other than `expected`; counts a match.
  const auto idMatches = [](const JsonMap& map, Keys keys, const QString& expected, int& named) {
    const std::optional<QString> id = readOptionalString(map, keys);
    if (!id) return true;
    if (*id != expected) return false;
    ++named;
    return true;
  };
  const auto matches = [&](const JsonMap& map, int& named) {
    return idMatches(map, {"tenantId", "tenant_id"}, option.tenantId, named) &&
           idMatches(map, {"storeId", "store_id"}, option.storeId, named) &&
           idMatches(map, {"branchId", "branch_id"}, option.branchId, named);
  };
  int namedByItem = 0;
  if (!matches(item, namedByItem)) return false;
  if (namedByItem == 3) return true;
  int namedByPayload = 0;
  return matches(payload, namedByPayload);
}

// A recovered stock movement, as far as the product's stock needs it.
struct RecoveredMovement {
  QString productId;
  UtcDateTime occurredAt;
  // The place of the item in the download; of two movements at the same
  // instant, the one listed later is the later.
  std::size_t listedAt = 0;
  std::int64_t quantityDelta = 0;
  std::optional<std::int64_t> quantityAfter;
};

bool movedLater(const RecoveredMovement& movement, const RecoveredMovement& than) {
  return std::tie(movement.occurredAt, movement.listedAt) >
         std::tie(than.occurredAt, than.listedAt);
}

// The stock a recovered product had when the baseline was taken. A movement
// that names the stock it left (`quantityAfter`) settles it when it is the
// newest such movement and came after the product's record was written;
// otherwise the record's stock holds. Every movement after that point then
// adds its change: the counter's sales and refunds carry only their change,
// and the product's record is not written again for them. A record without
// a time keeps its stock, as there is no telling which changes it holds.
std::int64_t settledStock(const Product& product,
                          const std::vector<const RecoveredMovement*>& movements) {
  const RecoveredMovement* settled = nullptr;
  for (const RecoveredMovement* movement : movements) {
    if (movement->quantityAfter && (!settled || movedLater(*movement, *settled))) {
      settled = movement;
    }
  }
  if (settled && product.updatedAt && settled->occurredAt <= *product.updatedAt) settled = nullptr;
  if (!settled && !product.updatedAt) return product.stockOnHand;

  std::int64_t stock = settled ? *settled->quantityAfter : product.stockOnHand;
  for (const RecoveredMovement* movement : movements) {
    const bool after =
        settled ? movedLater(*movement, *settled) : movement->occurredAt > *product.updatedAt;
    if (!after) continue;
    if (__builtin_add_overflow(stock, movement->quantityDelta, &stock)) {
      throw StateError(QStringLiteral("The recovered stock movements of ") + product.name +
                       QStringLiteral(" add up to more stock than can be kept."));
    }
  }
  return stock;
}

// One walk over the downloaded items, writing through the controller's
// repository into the option's scope. The appliers read and check everything
// an item needs before they write, so a malformed item leaves nothing behind.
class RecoveryBaselineWalk {
 public:
  using Report = VelmorantController::CloudRecoveryBaselineApplyReport;

  RecoveryBaselineWalk(VelmorantControllerState& state, QString sessionEmail,
                       QString newLocalDeviceId, QString newAdminId,
                       const CloudShopRecoveryOption& option)
      : m_state(state),
        m_repository(*state.repository),
        m_email(std::move(sessionEmail)),
        m_deviceId(std::move(newLocalDeviceId)),
        m_adminId(std::move(newAdminId)),
        m_option(option),
        m_now(Clock::now()) {
    const StoreScopeFilter shop{.tenantId = option.tenantId, .storeId = option.storeId};
    for (const Category& category : m_repository.listCategories(shop)) {
      m_categoryIds.insert(category.id);
    }
    for (const UnitType& unitType : m_repository.listUnitTypes(shop)) {
      m_unitTypeIds.insert(unitType.id);
    }
  }

  void walk(const JsonMap& item) {
    const QString entityType = readString(item, {"entityType", "entity_type"})
                                   .toLower()
                                   .replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString operation = readString(item, {"operation"}).toLower();
    const JsonMap* deleted = usableValue(item, "deleted");
    // Deletions are never applied.
    if (operation == u"delete" || operation == u"deleted" ||
        (deleted && deleted->is_boolean() && deleted->get<bool>())) {
      ++m_report.skippedItems;
      return;
    }
    const JsonMap* payloadValue = usableValue(item, "payload");
    const JsonMap& payload = payloadValue && payloadValue->is_object() ? *payloadValue : item;
    const QString entityId = readString(item, {"entityId", "entity_id"});
    if (!cloudRecoveryItemMatchesScope(payload, item, m_option)) {
      ++m_report.skippedItems;
      return;
    }
    m_itemBranchId = readOptionalString(item, {"branchId", "branch_id"});
    const std::optional<BaselineKind> kind = baselineKindOf(entityType);
    if (!kind) {
      ++m_report.unsupportedItems;
      return;
    }
    bool applied = false;
    try {
      applied = apply(*kind, payload, entityId);
    } catch (const StateError&) {
      applied = false;
    } catch (const FormatError&) {
      applied = false;
    }
    ++(applied ? m_report.appliedItems : m_report.malformedItems);
  }

  // After the last item: a recovered product whose stock moved after its
  // own record was written gets the stock those movements left, so the shop
  // starts with the stock it had, not the stock of the product's last edit.
  void finish() {
    std::map<QString, std::vector<const RecoveredMovement*>> byProduct;
    for (const auto& [id, movement] : m_movements)
      byProduct[movement.productId].push_back(&movement);
    for (const auto& [productId, product] : m_products) {
      const auto movements = byProduct.find(productId);
      if (movements == byProduct.end()) continue;
      const std::int64_t stock = settledStock(product, movements->second);
      if (stock == product.stockOnHand) continue;
      Product moved = product;
      moved.stockOnHand = stock;
      m_repository.upsertProduct(moved);
    }
  }

  const Report& report() const { return m_report; }

 private:
  bool apply(BaselineKind kind, const JsonMap& payload, const QString& entityId) {
    switch (kind) {
      case BaselineKind::systemSettings:
        return applySystemSettings(payload, entityId);
      case BaselineKind::store:
        return applyStoreProfile(payload);
      case BaselineKind::category:
        return applyCategory(payload, entityId);
      case BaselineKind::unitType:
        return applyUnitType(payload, entityId);
      case BaselineKind::product:
        return applyProduct(payload, entityId);
      case BaselineKind::customer:
        return applyCustomer(payload, entityId);
      case BaselineKind::user:
        return applyUser(payload, entityId);
      case BaselineKind::session:
        return applySession(payload, entityId);
      case BaselineKind::cashMovement:
        return applyCashMovement(payload, entityId);
      case BaselineKind::sale:
        return applySale(payload, entityId);
      case BaselineKind::stockMovement:
        return applyStockMovement(payload, entityId);
    }
    return false;
  }

  // The record's branch: the item's own, then its payload's, else the chosen
  // one. The payload was written by the terminal that pushed the record and
  // may carry that terminal's local branch id; the item's is the cloud's.
  QString branchOf(const JsonMap& payload) const {
    if (m_itemBranchId) return *m_itemBranchId;
    return readString(payload, {"branchId", "branch_id"}, m_option.branchId);
  }

  bool applySystemSettings(const JsonMap& payload, const QString& entityId) {
    const SystemSettings defaults = SystemSettings::defaults(m_option.tenantId, m_option.storeId,
                                                             m_option.branchId, m_deviceId);
    const QString id = readString(payload, {"id"}, entityId.isEmpty() ? defaults.id : entityId);
    if (id.isEmpty()) return false;

    const PaymentMethodSet enabled = readPaymentMethods(payload, defaults.enabledPaymentMethods);
    PaymentMethod defaultMethod = paymentMethodFromName(
        readOptionalString(payload, {"defaultPaymentMethod", "default_payment_method"}));
    if (!enabled.contains(defaultMethod)) defaultMethod = enabled.front();

    std::vector<DiscountRule> rules;
    for (const JsonMap* rule : readMapList(payload, {"discountRules", "discount_rules"})) {
      try {
        rules.push_back(DiscountRule::fromMap(*rule));
      } catch (const FormatError& error) {
        throw BaselineRecordTypeError(
            "The cloud settings hold a discount rule whose values have the wrong types: " +
            error.message().toStdString());
      }
    }

    const SystemSettings settings = defaults.copyWith({
        .id = id,
        .enabledPaymentMethods = enabled,
        .defaultPaymentMethod = defaultMethod,
        .paymentMethodOrder = readPaymentMethodOrder(payload, defaults.paymentMethodOrder),
        .customPaymentMethodLabel =
            readString(payload, {"customPaymentMethodLabel", "custom_payment_method_label"},
                       defaults.customPaymentMethodLabel),
        .receiptPrinterName = std::optional<std::optional<QString>>(
            readOptionalString(payload, {"receiptPrinterName", "receipt_printer_name"})),
        .receiptPrinterConnectionType =
            readString(payload, {"receiptPrinterConnectionType", "receipt_printer_connection_type"},
                       defaults.receiptPrinterConnectionType),
        .receiptPrinterMode = readString(payload, {"receiptPrinterMode", "receipt_printer_mode"},
                                         defaults.receiptPrinterMode),
        .receiptPrinterHost = std::optional<std::optional<QString>>(
            readOptionalString(payload, {"receiptPrinterHost", "receipt_printer_host"})),
        .receiptPrinterPort = readInt(payload, {"receiptPrinterPort", "receipt_printer_port"},
                                      defaults.receiptPrinterPort),
        .receiptPaperWidth = readString(payload, {"receiptPaperWidth", "receipt_paper_width"},
                                        defaults.receiptPaperWidth),
        .receiptCodePage =
            readString(payload, {"receiptCodePage", "receipt_code_page"}, defaults.receiptCodePage),
        .receiptCashDrawerKick =
            readBool(payload, {"receiptCashDrawerKick", "receipt_cash_drawer_kick"},
                     defaults.receiptCashDrawerKick),
        .receiptArchiveFallback =
            readBool(payload, {"receiptArchiveFallback", "receipt_archive_fallback"},
                     defaults.receiptArchiveFallback),
        .defaultDiscountRate = readDouble(payload, {"defaultDiscountRate", "default_discount_rate"},
                                          defaults.defaultDiscountRate),
        .defaultTaxRate =
            readDouble(payload, {"defaultTaxRate", "default_tax_rate"}, defaults.defaultTaxRate),
        .discountRules = rules,
        .languageCode =
            readString(payload, {"languageCode", "language_code"}, defaults.languageCode),
        .themeMode = readString(payload, {"themeMode", "theme_mode"}, defaults.themeMode),
        .lanSyncEnabled =
            readBool(payload, {"lanSyncEnabled", "lan_sync_enabled"}, defaults.lanSyncEnabled),
        .lanHost = std::optional<std::optional<QString>>(
            readOptionalString(payload, {"lanHost", "lan_host"})),
        .lanPort = std::optional<std::optional<std::int64_t>>(
            readOptionalInt(payload, {"lanPort", "lan_port"})),
        .autoBackupEnabled = readBool(payload, {"autoBackupEnabled", "auto_backup_enabled"},
                                      defaults.autoBackupEnabled),
        .autoSyncEnabled =
            readBool(payload, {"autoSyncEnabled", "auto_sync_enabled"}, defaults.autoSyncEnabled),
        .syncIntervalMinutes = readInt(payload, {"syncIntervalMinutes", "sync_interval_minutes"},
                                       defaults.syncIntervalMinutes),
        .autoBackupIntervalMinutes =
            readInt(payload, {"autoBackupIntervalMinutes", "auto_backup_interval_minutes"},
                    defaults.autoBackupIntervalMinutes),
        .updatedAt = readDate(payload, {"updatedAt", "updated_at"}).value_or(defaults.updatedAt),
    });
    m_repository.saveSystemSettings(settings);
    m_state.systemSettings = settings;
    m_state.receiptPrinterName = settings.receiptPrinterName;
    return true;
  }

  bool applyStoreProfile(const JsonMap& payload) {
    const StoreProfile& current = m_state.storeProfile;
    const auto optionalText = [&](Keys keys) -> Clearable<QString> {
      return readOptionalString(payload, keys);
    };
    const StoreProfile store = current.copyWith({
        .id = m_option.storeId,
        .tenantId = m_option.tenantId,
        .branchId = m_option.branchId,
        .deviceId = m_deviceId,
        .name = readString(payload, {"name", "storeName", "businessName"}, m_option.storeName),
        .currencyCode =
            readString(payload, {"currencyCode", "currency", "currency_code"}, current.currencyCode)
                .toUpper(),
        .countryCode =
            readString(payload, {"countryCode", "country", "country_code"}, current.countryCode)
                .toUpper(),
        .timeZone = readString(payload, {"timeZone", "timezone", "time_zone"}, current.timeZone),
        .phone = optionalText({"phone", "phoneNumber"}),
        .email = Clearable<QString>(readOptionalString(payload, {"email"}, m_email)),
        .address = optionalText({"address"}),
        .mobileMoneyNumber = optionalText({"mobileMoneyNumber", "mobile_money_number"}),
        .receiptFooter = optionalText({"receiptFooter", "receipt_footer"}),
        .taxDisplayName = optionalText({"taxDisplayName", "tax_display_name"}),
        .taxRegistrationNumber = optionalText({"taxRegistrationNumber", "tax_registration_number"}),
        .cloudTenantId = m_option.tenantId,
        .cloudStoreId = m_option.storeId,
        .cloudBranchId = m_option.branchId,
    });
    m_state.storeProfile = store;
    m_repository.saveStoreProfile(store);
    return true;
  }

  bool applyCategory(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString name = readString(payload, {"name", "categoryName"});
    if (id.isEmpty() || name.isEmpty()) return false;
    saveCategory(id, name, branchOf(payload));
    return true;
  }

  bool applyUnitType(const JsonMap& payload, const QString& entityId) {
    const QString id =
        normalizeCategoryId(readString(payload, {"id", "unitTypeId", "unit_type_id"}, entityId));
    const QString name = readString(payload, {"name", "unitTypeName"});
    if (id.isEmpty() || name.isEmpty()) return false;
    saveUnitType(
        id, name, branchOf(payload),
        readBool(payload, {"isStockTrackedByDefault", "stockTrackedByDefault"}, id != u"service"));
    return true;
  }

  bool applyProduct(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString name = readString(payload, {"name", "productName"});
    if (id.isEmpty() || name.isEmpty()) return false;

    static const QString kUncategorized = QStringLiteral("recovered_uncategorized");
    const QString categoryId = readString(payload, {"categoryId", "category_id"}, kUncategorized);
    if (!m_categoryIds.contains(categoryId)) {
      saveCategory(categoryId,
                   categoryId == kUncategorized ? QStringLiteral("Recovered uncategorized")
                                                : QStringLiteral("Recovered category"),
                   m_option.branchId);
    }
    QString unitId = normalizeCategoryId(
        readString(payload, {"unitType", "unit_type", "unit"}, QStringLiteral("unit")));
    if (unitId.isEmpty()) unitId = QStringLiteral("unit");
    if (!m_unitTypeIds.contains(unitId)) {
      saveUnitType(unitId, unitId == u"unit" ? unitId : prettyCategoryName(unitId),
                   m_option.branchId, unitId != u"service");
    }

    const Product product{
        .id = id,
        .sku = readString(payload, {"sku", "code"}, id),
        .name = name,
        .categoryId = categoryId,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .unitPrice = readDouble(payload, {"unitPrice", "price", "sellingPrice", "selling_price"}),
        .stockOnHand = readInt(payload, {"stockOnHand", "stock", "quantity", "qty"}),
        .barcode = readOptionalString(payload, {"barcode"}),
        .imageUrl = readOptionalString(payload, {"imageUrl", "image_url"}),
        .costPrice = readDouble(payload, {"costPrice", "cost", "cost_price"}),
        .reorderLevel = readInt(payload, {"reorderLevel", "reorder_level", "lowStockLevel"}),
        .isAvailable = readBool(payload, {"isAvailable", "available", "is_active"}, true),
        .unitType = productUnitTypeFromName(unitId),
        .customUnitTypeName = unitId,
        .isFavorite = readBool(payload, {"isFavorite", "favorite", "is_favorite"}),
        .posColor = readOptionalString(payload, {"posColor", "pos_color"}),
        .isStockTracked =
            readBool(payload, {"isStockTracked", "stockTracked", "is_stock_tracked"}, true),
        .expiryDate = readDate(payload, {"expiryDate", "expiry_date", "expiresAt"}),
        .updatedAt = readDate(payload, {"updatedAt", "updated_at"}),
    };
    m_repository.upsertProduct(product);
    m_products.insert_or_assign(id, product);
    return true;
  }

  bool applyCustomer(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString name = readString(payload, {"name", "customerName"});
    if (id.isEmpty() || name.isEmpty()) return false;
    m_repository.upsertCustomer(Customer{
        .id = id,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .name = name,
        .phone = readOptionalString(payload, {"phone", "phoneNumber"}),
        .email = readOptionalString(payload, {"email"}),
        .address = readOptionalString(payload, {"address"}),
        .notes = readOptionalString(payload, {"notes"}),
        .createdAt = readDate(payload, {"createdAt", "created_at"}).value_or(m_now),
        .updatedAt = readDate(payload, {"updatedAt", "updated_at"}).value_or(m_now),
    });
    return true;
  }

  bool applyUser(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    if (id.isEmpty() || id == m_adminId) return false;
    const QString username = readString(payload, {"username", "email", "phone"},
                                        QStringLiteral("staff_") + QString::number(fnv1a32(id)));
    // A digest this program would never check (one naming more memory or
    // passes than a PIN check may take, or one it cannot read) is not
    // stored: the account keeps no PIN and must be given one.
    std::optional<QString> pinHash = readOptionalString(payload, {"pinHash", "pin_hash"});
    if (pinHash && !PinDigest::isCheckable(*pinHash)) pinHash.reset();
    m_repository.saveUser(UserAccount{
        .id = id,
        .username = username,
        .displayName =
            readString(payload, {"displayName", "display_name", "name", "fullName"}, username),
        .role = userRoleFromName(readString(payload, {"role"}, QStringLiteral("cashier"))),
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .pinHash = pinHash,
        // An account without a PIN digest cannot sign in here until an
        // admin gives it a PIN.
        .isActive = pinHash.has_value(),
        .permissions = readPermissions(payload),
    });
    return true;
  }

  bool applySession(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString operatorId = readString(payload, {"operatorId", "operator_id"});
    const std::optional<UtcDateTime> openedAt = readDate(payload, {"openedAt", "opened_at"});
    if (id.isEmpty() || operatorId.isEmpty() || !openedAt) return false;
    m_repository.saveSession(SessionRecord{
        .id = id,
        .operatorId = operatorId,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .openedAt = *openedAt,
        .closedAt = readDate(payload, {"closedAt", "closed_at"}),
        .openingFloat = readDouble(payload, {"openingFloat", "opening_float"}),
        .closingCash = readDouble(payload, {"closingCash", "closing_cash"}),
        .expectedCash = readDouble(payload, {"expectedCash", "expected_cash"}),
        .notes = readOptionalString(payload, {"notes"}),
    });
    return true;
  }

  bool applyCashMovement(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString sessionId = readString(payload, {"sessionId", "session_id"});
    const QString operatorId = readString(payload, {"operatorId", "operator_id"});
    const std::optional<UtcDateTime> occurredAt = readDate(payload, {"occurredAt", "occurred_at"});
    if (id.isEmpty() || sessionId.isEmpty() || operatorId.isEmpty() || !occurredAt) return false;
    m_repository.saveCashMovement(CashMovement{
        .id = id,
        .sessionId = sessionId,
        .operatorId = operatorId,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .type = cashMovementTypeFromName(readOptionalString(payload, {"type", "movementType"})),
        .amount = readDouble(payload, {"amount"}),
        .occurredAt = *occurredAt,
        .reason = readOptionalString(payload, {"reason"}),
        .notes = readOptionalString(payload, {"notes"}),
    });
    return true;
  }

  bool applySale(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString operatorId = readString(payload, {"operatorId", "operator_id"});
    const std::optional<UtcDateTime> createdAt = readDate(payload, {"createdAt", "created_at"});
    if (id.isEmpty() || operatorId.isEmpty() || !createdAt) return false;

    std::vector<SaleLine> lines;
    for (const JsonMap* line : readMapList(payload, {"lines", "items"})) {
      const QString productId = readString(*line, {"productId", "product_id"});
      const QString productName = readString(*line, {"productName", "product_name", "name"});
      const QString lineId = readString(*line, {"id"}, id + QLatin1Char('_') + productId);
      // A line that cannot name what was sold is dropped; the sale is kept.
      if (lineId.isEmpty() || productId.isEmpty() || productName.isEmpty()) continue;
      lines.push_back(SaleLine{
          .id = lineId,
          .saleId = readString(*line, {"saleId", "sale_id"}, id),
          .productId = productId,
          .productName = productName,
          .quantity = readInt(*line, {"quantity", "qty"}),
          .unitPrice = readDouble(*line, {"unitPrice", "unit_price"}),
      });
    }
    std::vector<Payment> payments;
    for (const JsonMap* payment : readMapList(payload, {"payments"})) {
      payments.push_back(Payment{
          .id = readString(*payment, {"id"},
                           id + QLatin1Char('_') + readString(*payment, {"method"})),
          .saleId = readString(*payment, {"saleId", "sale_id"}, id),
          .method =
              paymentMethodFromName(readOptionalString(*payment, {"method", "paymentMethod"})),
          .amount = readDouble(*payment, {"amount"}),
          .reference = readOptionalString(*payment, {"reference", "ref"}),
          .receivedAt = readDate(*payment, {"receivedAt", "received_at"}).value_or(*createdAt),
      });
    }
    // The amounts and tax lines as the cloud kept them, so tax reports and
    // reprints of a recovered sale match the original.
    std::vector<SaleTaxLine> taxLines;
    for (const JsonMap* taxLine : readMapList(payload, {"taxLines", "tax_lines"})) {
      const QString code = readString(*taxLine, {"code"});
      taxLines.push_back(SaleTaxLine{
          .code = code,
          .label = readString(*taxLine, {"label", "name"}, code),
          .ratePercent = readDouble(*taxLine, {"ratePercent", "rate_percent", "rate"}),
          .amount = readDouble(*taxLine, {"amount"}),
      });
    }
    double lineTotal = 0;
    for (const SaleLine& line : lines)
      lineTotal += static_cast<double>(line.quantity) * line.unitPrice;

    m_repository.saveSale(Sale{
        .id = id,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .operatorId = operatorId,
        .lines = std::move(lines),
        .payments = std::move(payments),
        .subtotalAmount = readDouble(payload, {"subtotalAmount", "subtotal_amount"}),
        .discountAmount = readDouble(payload, {"discountAmount", "discount_amount"}),
        .taxAmount = readDouble(payload, {"taxAmount", "tax_amount"}),
        .taxLines = std::move(taxLines),
        .totalAmount = readDouble(payload, {"totalAmount", "total_amount"}, lineTotal),
        .createdAt = *createdAt,
        .status = saleStatusFromRecoveredName(
            readString(payload, {"status"}, QStringLiteral("completed"))),
        .sessionId = readOptionalString(payload, {"sessionId", "session_id"}),
        .originalSaleId = readOptionalString(payload, {"originalSaleId", "original_sale_id"}),
        .customerId = readOptionalString(payload, {"customerId", "customer_id"}),
        .customerName = readOptionalString(payload, {"customerName", "customer_name"}),
        .notes = readOptionalString(payload, {"notes"}),
        // A recovered sale came from the cloud: it never counts as unsynced.
        .syncedAt = readDate(payload, {"syncedAt", "synced_at"}).value_or(m_now),
    });
    return true;
  }

  bool applyStockMovement(const JsonMap& payload, const QString& entityId) {
    const QString id = readString(payload, {"id"}, entityId);
    const QString productId = readString(payload, {"productId", "product_id"});
    const std::optional<UtcDateTime> occurredAt = readDate(payload, {"occurredAt", "occurred_at"});
    if (id.isEmpty() || productId.isEmpty() || !occurredAt) return false;
    // The row alone; the product's stock is settled once every item is in
    // (see finish).
    const std::optional<std::int64_t> quantityAfter =
        readOptionalInt(payload, {"quantityAfter", "quantity_after"});
    const std::int64_t quantityDelta =
        readInt(payload, {"quantityDelta", "quantity_delta", "delta"});
    // A movement listed again replaces its earlier copy, as its row does.
    m_movements.insert_or_assign(id, RecoveredMovement{.productId = productId,
                                                       .occurredAt = *occurredAt,
                                                       .listedAt = m_listed++,
                                                       .quantityDelta = quantityDelta,
                                                       .quantityAfter = quantityAfter});
    m_repository.recordStockMovement(StockMovement{
        .id = id,
        .productId = productId,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .quantityDelta = quantityDelta,
        .quantityAfter = quantityAfter,
        .type = stockMovementTypeFromName(readOptionalString(payload, {"type", "movementType"})),
        .occurredAt = *occurredAt,
        .saleId = readOptionalString(payload, {"saleId", "sale_id"}),
        .reference = readOptionalString(payload, {"reference", "ref"}),
        .operatorId = readOptionalString(payload, {"operatorId", "operator_id"}),
        .conflictStatus = SyncConflictStatus::none,
    });
    return true;
  }

  void saveCategory(const QString& id, const QString& name, const QString& branchId) {
    m_repository.saveCategory(Category{.id = id,
                                       .name = name,
                                       .tenantId = m_option.tenantId,
                                       .storeId = m_option.storeId,
                                       .branchId = branchId,
                                       .deviceId = m_deviceId});
    m_categoryIds.insert(id);
  }

  void saveUnitType(const QString& id, const QString& name, const QString& branchId,
                    bool isStockTrackedByDefault) {
    m_repository.saveUnitType(UnitType{.id = id,
                                       .name = name,
                                       .tenantId = m_option.tenantId,
                                       .storeId = m_option.storeId,
                                       .branchId = branchId,
                                       .deviceId = m_deviceId,
                                       .isStockTrackedByDefault = isStockTrackedByDefault});
    m_unitTypeIds.insert(id);
  }

  VelmorantControllerState& m_state;
  const PosRepository& m_repository;
  const QString m_email;
  const QString m_deviceId;
  const QString m_adminId;
  const CloudShopRecoveryOption& m_option;
  const UtcDateTime m_now;
  // The category and unit type ids of the option's tenant and store, stored
  // before the walk or by it.
  QSet<QString> m_categoryIds;
  QSet<QString> m_unitTypeIds;
  // The branch the item being applied names itself, if any.
  std::optional<QString> m_itemBranchId;
  // The recovered products as stored, and the recovered stock movements by
  // id, each with its place in the list.
  std::map<QString, Product> m_products;
  std::map<QString, RecoveredMovement> m_movements;
  std::size_t m_listed = 0;
  Report m_report;
};

}  // namespace

VelmorantController::CloudRecoveryBaselineApplyReport
VelmorantController::applyCloudRecoveryBaseline(const std::vector<JsonMap>& items,
                                                const QString& sessionEmail,
                                                const QString& newLocalDeviceId,
                                                const QString& newAdminId,
                                                const CloudShopRecoveryOption& option) {
  RecoveryBaselineWalk walk(*m_state, sessionEmail, newLocalDeviceId, newAdminId, option);
  for (const JsonMap& item : items) walk.walk(item);
  walk.finish();
  return walk.report();
}

}  // namespace velmorant
