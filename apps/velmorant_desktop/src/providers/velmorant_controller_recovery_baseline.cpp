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
#include "data_local/retail/product_row.h"
#include "data_remote/cloud_shop_recovery.h"
#include "data_remote/json_answer_fields.h"
#include "providers/catalog_rules.h"
#include "providers/cloud_recovery_account.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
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

constexpr std::size_t kMaxSpellings = 8;

// The values a record holds for one field under its accepted spellings, in
// their order of preference: each one present and not null (a spelling the
// record lacks is passed over).
class FieldValues {
 public:
  class Iterator {
   public:
    Iterator(const JsonMap* const* at, const JsonMap* const* end) : m_at(at), m_end(end) {
      skipAbsent();
    }
    const JsonMap* operator*() const { return *m_at; }
    Iterator& operator++() {
      ++m_at;
      skipAbsent();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

   private:
    void skipAbsent() {
      while (m_at != m_end && *m_at == nullptr) ++m_at;
    }
    const JsonMap* const* m_at;
    const JsonMap* const* m_end;
  };

  FieldValues(const JsonMap* const* first, const JsonMap* const* last)
      : m_first(first), m_last(last) {}
  Iterator begin() const { return Iterator(m_first, m_last); }
  Iterator end() const { return Iterator(m_last, m_last); }
  const JsonMap* first() const {
    const Iterator at = begin();
    return at != end() ? *at : nullptr;
  }

 private:
  const JsonMap* const* m_first;
  const JsonMap* const* m_last;
};

// The values of a field looked up by its spellings one by one.
class KeyedValues {
 public:
  KeyedValues(const JsonMap& payload, Keys keys) {
    if (keys.size() > kMaxSpellings) throw std::logic_error("A field has too many spellings.");
    for (const char* key : keys) m_values[m_count++] = usableValue(payload, key);
  }
  operator FieldValues() const { return FieldValues(m_values.data(), m_values.data() + m_count); }

 private:
  std::array<const JsonMap*, kMaxSpellings> m_values{};
  std::size_t m_count = 0;
};

KeyedValues valuesOf(const JsonMap& payload, Keys keys) { return KeyedValues(payload, keys); }

// The accepted spellings of a kind of record, each field's in its order of
// preference, with the place of every spelling among all of them.
template <typename Field>
class RecordSpellings {
 public:
  struct FieldSpellings {
    Field field;
    Keys keys;
  };
  explicit RecordSpellings(std::initializer_list<FieldSpellings> fields) {
    for (const FieldSpellings& entry : fields) {
      if (entry.keys.size() > kMaxSpellings) {
        throw std::logic_error("A field has too many spellings.");
      }
      Range& range = m_ranges[static_cast<std::size_t>(entry.field)];
      range.first = m_count;
      range.count = entry.keys.size();
      for (const char* key : entry.keys) {
        const std::string_view spelling(key);
        if (spelling.size() >= m_byLength.size()) m_byLength.resize(spelling.size() + 1);
        m_byLength[spelling.size()].push_back({spelling, m_count++});
      }
    }
  }
  std::size_t count() const { return m_count; }
  // The place of a spelling, or none. The spellings are few and short: those
  // of the key's length are compared, without hashing the key.
  std::optional<std::size_t> placeOf(std::string_view key) const {
    if (key.size() >= m_byLength.size()) return std::nullopt;
    for (const Spelling& spelling : m_byLength[key.size()]) {
      // Told apart by their last letter, most of them.
      if (spelling.text.back() == key.back() && spelling.text == key) return spelling.place;
    }
    return std::nullopt;
  }
  struct Range {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  const Range& rangeOf(Field field) const { return m_ranges[static_cast<std::size_t>(field)]; }

 private:
  struct Spelling {
    std::string_view text;
    std::size_t place = 0;
  };
  // The spellings by their length.
  std::vector<std::vector<Spelling>> m_byLength;
  std::array<Range, static_cast<std::size_t>(Field::count)> m_ranges{};
  std::size_t m_count = 0;
};

// A record read in one pass over its keys: the value under every accepted
// spelling (the first of a key listed twice), present and not null.
template <typename Field, std::size_t Places>
class RecordFields {
 public:
  RecordFields(const JsonMap& record, const RecordSpellings<Field>& spellings)
      : m_spellings(spellings) {
    if (spellings.count() > Places) throw std::logic_error("A record has too many spellings.");
    if (!record.is_object()) return;
    for (const auto& [key, value] : record.get_ref<const JsonMap::object_t&>()) {
      if (value.is_null()) continue;
      const std::optional<std::size_t> place = spellings.placeOf(key);
      if (place && m_values[*place] == nullptr) m_values[*place] = &value;
    }
  }
  FieldValues operator[](Field field) const {
    const auto& range = m_spellings.rangeOf(field);
    const JsonMap* const* first = m_values.data() + range.first;
    return FieldValues(first, first + range.count);
  }

 private:
  const RecordSpellings<Field>& m_spellings;
  std::array<const JsonMap*, Places> m_values{};
};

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

// The first value whose text, trimmed, is not empty; otherwise the fallback
// when it is not blank, else none.
std::optional<QString> readOptionalString(const FieldValues& values,
                                          const std::optional<QString>& fallback = std::nullopt) {
  for (const JsonMap* value : values) {
    QString text = trimText(valueText(*value));
    if (!text.isEmpty()) return text;
  }
  if (!isBlank(fallback)) return fallback;
  return std::nullopt;
}

std::optional<QString> readOptionalString(const JsonMap& payload, Keys keys,
                                          const std::optional<QString>& fallback = std::nullopt) {
  return readOptionalString(valuesOf(payload, keys), fallback);
}

QString readString(const FieldValues& values, const QString& fallback = QString()) {
  for (const JsonMap* value : values) {
    QString text = trimText(valueText(*value));
    if (!text.isEmpty()) return text;
  }
  return fallback;
}

QString readString(const JsonMap& payload, Keys keys, const QString& fallback = QString()) {
  return readString(valuesOf(payload, keys), fallback);
}

bool isAsciiText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What trimText takes off a text of ASCII characters.
bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmedAscii(std::string_view text) {
  while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

// readOptionalString in UTF-8, as QString::toStdString would give it: a text
// of ASCII characters is trimmed where it stands; any other value is read as
// readOptionalString reads it and kept in `storage`.
std::optional<std::string_view> readUtf8(const FieldValues& values, std::string& storage) {
  for (const JsonMap* value : values) {
    if (value->is_string()) {
      const std::string& text = value->get_ref<const std::string&>();
      if (isAsciiText(text)) {
        const std::string_view trimmed = trimmedAscii(text);
        if (!trimmed.empty()) return trimmed;
        continue;
      }
    }
    const QString text = trimText(valueText(*value));
    if (!text.isEmpty()) {
      storage = text.toStdString();
      return std::string_view(storage);
    }
  }
  return std::nullopt;
}

// A text in ASCII letters in lower case, with `-` as `_` when asked: ASCII
// text where it stands, any other through QString.
std::string lowerWord(std::string_view text, bool dashAsUnderscore) {
  if (!isAsciiText(text)) {
    QString word = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
    if (dashAsUnderscore) word.replace(QLatin1Char('-'), QLatin1Char('_'));
    return word.toStdString();
  }
  std::string word(text);
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (dashAsUnderscore && c == '-') c = '_';
  }
  return word;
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

std::optional<std::int64_t> readOptionalInt(const FieldValues& values) {
  for (const JsonMap* value : values) {
    if (const std::optional<std::int64_t> integer = integerOf(*value)) return integer;
  }
  return std::nullopt;
}

std::optional<std::int64_t> readOptionalInt(const JsonMap& payload, Keys keys) {
  return readOptionalInt(valuesOf(payload, keys));
}

std::int64_t readInt(const FieldValues& values, std::int64_t fallback = 0) {
  return readOptionalInt(values).value_or(fallback);
}

std::int64_t readInt(const JsonMap& payload, Keys keys, std::int64_t fallback = 0) {
  return readInt(valuesOf(payload, keys), fallback);
}

// A text number: one of ASCII characters read where it stands, any other
// through QString.
std::optional<double> stringNumber(const std::string& text) {
  if (isAsciiText(text)) return finiteNumberOfAsciiText(text);
  return textNumber(QString::fromStdString(text));
}

double readDouble(const FieldValues& values, double fallback = 0) {
  for (const JsonMap* value : values) {
    if (value->is_number()) {
      const double number = value->get<double>();
      if (std::isfinite(number)) return number;
    } else if (value->is_string()) {
      if (const std::optional<double> number = stringNumber(value->get_ref<const std::string&>())) {
        return *number;
      }
    }
  }
  return fallback;
}

double readDouble(const JsonMap& payload, Keys keys, double fallback = 0) {
  return readDouble(valuesOf(payload, keys), fallback);
}

bool readBool(const FieldValues& values, bool fallback = false) {
  for (const JsonMap* value : values) {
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

bool readBool(const JsonMap& payload, Keys keys, bool fallback = false) {
  return readBool(valuesOf(payload, keys), fallback);
}

std::optional<UtcDateTime> readDate(const FieldValues& values) {
  for (const JsonMap* value : values) {
    if (!value->is_string()) continue;
    // A text of ASCII characters is read where it stands.
    const std::string& text = value->get_ref<const std::string&>();
    const std::optional<UtcDateTime> time =
        isAsciiText(text) ? UtcDateTime::tryParse(trimmedAscii(text))
                          : UtcDateTime::tryParse(trimText(QString::fromStdString(text)));
    if (time) return time;
  }
  return std::nullopt;
}

std::optional<UtcDateTime> readDate(const JsonMap& payload, Keys keys) {
  return readDate(valuesOf(payload, keys));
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

// The members an account's PIN digest and its permissions are read from, in
// order of preference.
constexpr Keys kAccountPinHashKeys = {"pinHash", "pin_hash"};
constexpr Keys kAccountPermissionKeys = {"permissions", "permissionNames"};

// The staff permissions named exactly in `permissions` (else
// `permissionNames`); none when nothing is named, so the role's defaults hold.
std::optional<StaffPermissionSet> readPermissions(const JsonMap& payload) {
  for (const char* key : kAccountPermissionKeys) {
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

// The kind of an item by its entity type, in lower case with `_` for `-`.
std::optional<BaselineKind> baselineKindOf(std::string_view entityType) {
  static const std::map<std::string_view, BaselineKind, std::less<>> kinds{
      {"system_settings", BaselineKind::systemSettings},
      {"systemsettings", BaselineKind::systemSettings},
      {"settings", BaselineKind::systemSettings},
      {"store", BaselineKind::store},
      {"business", BaselineKind::store},
      {"category", BaselineKind::category},
      {"product_category", BaselineKind::category},
      {"unit_type", BaselineKind::unitType},
      {"unit", BaselineKind::unitType},
      {"product_unit_type", BaselineKind::unitType},
      {"product", BaselineKind::product},
      {"inventory_item", BaselineKind::product},
      {"customer", BaselineKind::customer},
      {"user", BaselineKind::user},
      {"staff", BaselineKind::user},
      {"staff_user", BaselineKind::user},
      {"session", BaselineKind::session},
      {"shift", BaselineKind::session},
      {"cash_session", BaselineKind::session},
      {"cash_movement", BaselineKind::cashMovement},
      {"cashmovement", BaselineKind::cashMovement},
      {"cash_drawer_movement", BaselineKind::cashMovement},
      {"sale", BaselineKind::sale},
      {"stock_movement", BaselineKind::stockMovement},
      {"stockmovement", BaselineKind::stockMovement},
      {"inventory_movement", BaselineKind::stockMovement},
  };
  const auto found = kinds.find(entityType);
  if (found == kinds.end()) return std::nullopt;
  return found->second;
}

// What the walk reads of every item, and of a product's record, each read
// in one pass over the record's keys.
enum class ItemField {
  entityType,
  operation,
  deleted,
  payload,
  entityId,
  tenantId,
  storeId,
  branchId,
  count
};

const RecordSpellings<ItemField>& itemSpellings() {
  static const RecordSpellings<ItemField> spellings{
      {ItemField::entityType, {"entityType", "entity_type"}},
      {ItemField::operation, {"operation"}},
      {ItemField::deleted, {"deleted"}},
      {ItemField::payload, {"payload"}},
      {ItemField::entityId, {"entityId", "entity_id"}},
      {ItemField::tenantId, {"tenantId", "tenant_id"}},
      {ItemField::storeId, {"storeId", "store_id"}},
      {ItemField::branchId, {"branchId", "branch_id"}},
  };
  return spellings;
}
using ItemFields = RecordFields<ItemField, 16>;

enum class ProductField {
  id,
  name,
  categoryId,
  unitType,
  sku,
  branchId,
  unitPrice,
  stockOnHand,
  barcode,
  imageUrl,
  costPrice,
  reorderLevel,
  isAvailable,
  isFavorite,
  posColor,
  isStockTracked,
  expiryDate,
  updatedAt,
  count
};

const RecordSpellings<ProductField>& productSpellings() {
  static const RecordSpellings<ProductField> spellings{
      {ProductField::id, {"id"}},
      {ProductField::name, {"name", "productName"}},
      {ProductField::categoryId, {"categoryId", "category_id"}},
      {ProductField::unitType, {"unitType", "unit_type", "unit"}},
      {ProductField::sku, {"sku", "code"}},
      {ProductField::branchId, {"branchId", "branch_id"}},
      {ProductField::unitPrice, {"unitPrice", "price", "sellingPrice", "selling_price"}},
      {ProductField::stockOnHand, {"stockOnHand", "stock", "quantity", "qty"}},
      {ProductField::barcode, {"barcode"}},
      {ProductField::imageUrl, {"imageUrl", "image_url"}},
      {ProductField::costPrice, {"costPrice", "cost", "cost_price"}},
      {ProductField::reorderLevel, {"reorderLevel", "reorder_level", "lowStockLevel"}},
      {ProductField::isAvailable, {"isAvailable", "available", "is_active"}},
      {ProductField::isFavorite, {"isFavorite", "favorite", "is_favorite"}},
      {ProductField::posColor, {"posColor", "pos_color"}},
      {ProductField::isStockTracked, {"isStockTracked", "stockTracked", "is_stock_tracked"}},
      {ProductField::expiryDate, {"expiryDate", "expiry_date", "expiresAt"}},
      {ProductField::updatedAt, {"updatedAt", "updated_at"}},
  };
  return spellings;
}
using ProductFields = RecordFields<ProductField, 48>;

// The chosen branch's scope ids in UTF-8.
struct RecoveryScope {
  std::string tenantId;
  std::string storeId;
  std::string branchId;
};

// False when a record names a scope id other than the chosen one; counts the
// ids it names.
bool namesOnlyTheChosenScope(const FieldValues& tenantId, const FieldValues& storeId,
                             const FieldValues& branchId, const RecoveryScope& scope, int& named) {
  std::string storage;
  const auto idMatches = [&](const FieldValues& values, const std::string& expected) {
    const std::optional<std::string_view> id = readUtf8(values, storage);
    if (!id) return true;
    if (*id != expected) return false;
    ++named;
    return true;
  };
  return idMatches(tenantId, scope.tenantId) && idMatches(storeId, scope.storeId) &&
         idMatches(branchId, scope.branchId);
}

// The item lies in the chosen branch: every scope id the item itself names
// must be the option's, and when it names fewer than all three, so must every
// one its payload names. An item without scope ids belongs to the branch.
bool cloudRecoveryItemMatchesScope(const JsonMap& payload, const ItemFields& item,
                                   const RecoveryScope& scope) {
  int namedByItem = 0;
  if (!namesOnlyTheChosenScope(item[ItemField::tenantId], item[ItemField::storeId],
                               item[ItemField::branchId], scope, namedByItem)) {
    return false;
  }
  if (namedByItem == 3) return true;
  int namedByPayload = 0;
  return namesOnlyTheChosenScope(
      valuesOf(payload, {"tenantId", "tenant_id"}), valuesOf(payload, {"storeId", "store_id"}),
      valuesOf(payload, {"branchId", "branch_id"}), scope, namedByPayload);
}

// A recovered stock movement, as far as the product's stock needs it.
struct RecoveredMovement {
  std::string productId;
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

// What the stock needs of a recovered product's record.
struct RecoveredProduct {
  std::string id;
  std::int64_t stockOnHand = 0;
  std::optional<UtcDateTime> updatedAt;
};

// The stock a recovered product had when the baseline was taken. A movement
// that names the stock it left (`quantityAfter`) settles it when it is the
// newest such movement and came after the product's record was written;
// otherwise the record's stock holds. Every movement after that point then
// adds its change: the counter's sales and refunds carry only their change,
// and the product's record is not written again for them. A record without
// a time keeps its stock, as there is no telling which changes it holds.
// Nothing when the movements add up to more stock than can be kept.
std::optional<std::int64_t> settledStock(const RecoveredProduct& product,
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
    if (__builtin_add_overflow(stock, movement->quantityDelta, &stock)) return std::nullopt;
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
                       const CloudShopRecoveryOption& option, std::size_t itemCount)
      : m_state(state),
        m_repository(*state.repository),
        m_email(std::move(sessionEmail)),
        m_deviceId(std::move(newLocalDeviceId)),
        m_adminId(std::move(newAdminId)),
        m_option(option),
        m_scope{option.tenantId.toStdString(), option.storeId.toStdString(),
                option.branchId.toStdString()},
        m_deviceIdText(m_deviceId.toStdString()),
        m_now(Clock::now()) {
    const StoreScopeFilter shop{.tenantId = option.tenantId, .storeId = option.storeId};
    for (const Category& category : m_repository.listCategories(shop)) {
      m_categoryIds.insert(category.id.toStdString());
    }
    for (const UnitType& unitType : m_repository.listUnitTypes(shop)) {
      m_unitTypeIds.insert(unitType.id.toStdString());
    }
    // Nearly every item of a large baseline is a product.
    m_products.reserve(itemCount);
  }

  void walk(const JsonMap& item) {
    const ItemFields fields(item, itemSpellings());
    std::string storage;
    const std::string entityType =
        lowerWord(readUtf8(fields[ItemField::entityType], storage).value_or(""), true);
    const std::string operation =
        lowerWord(readUtf8(fields[ItemField::operation], storage).value_or(""), false);
    const JsonMap* deleted = fields[ItemField::deleted].first();
    // Deletions are never applied.
    if (operation == "delete" || operation == "deleted" ||
        (deleted && deleted->is_boolean() && deleted->get<bool>())) {
      ++m_report.skippedItems;
      return;
    }
    const JsonMap* payloadValue = fields[ItemField::payload].first();
    const JsonMap& payload = payloadValue && payloadValue->is_object() ? *payloadValue : item;
    const std::string entityId(readUtf8(fields[ItemField::entityId], storage).value_or(""));
    if (!cloudRecoveryItemMatchesScope(payload, fields, m_scope)) {
      ++m_report.skippedItems;
      return;
    }
    const std::optional<std::string_view> itemBranch =
        readUtf8(fields[ItemField::branchId], storage);
    m_itemBranchId = itemBranch ? std::optional<std::string>(*itemBranch) : std::nullopt;
    const std::optional<BaselineKind> kind = baselineKindOf(entityType);
    if (!kind) {
      ++m_report.unsupportedItems;
      return;
    }
    bool applied = false;
    try {
      applied = *kind == BaselineKind::product
                    ? applyProduct(payload, entityId)
                    : apply(*kind, payload, QString::fromStdString(entityId));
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
    if (m_movements.empty()) return;
    std::map<std::string, std::vector<const RecoveredMovement*>, std::less<>> byProduct;
    for (const auto& [id, movement] : m_movements)
      byProduct[movement.productId].push_back(&movement);
    // The products that moved, each as it was last listed.
    std::map<std::string_view, const RecoveredProduct*> moved;
    for (const RecoveredProduct& product : m_products) {
      if (byProduct.find(product.id) != byProduct.end()) moved[product.id] = &product;
    }
    for (const auto& [productId, movements] : byProduct) {
      const auto found = moved.find(productId);
      if (found == moved.end()) continue;
      const RecoveredProduct& product = *found->second;
      const std::optional<std::int64_t> stock = settledStock(product, movements);
      if (stock == product.stockOnHand) continue;
      // The record as it was stored, with the stock it had.
      std::optional<Product> record =
          m_repository.getProductById(QString::fromStdString(productId));
      if (!record) continue;
      if (!stock) {
        throw StateError(QStringLiteral("The recovered stock movements of ") + record->name +
                         QStringLiteral(" add up to more stock than can be kept."));
      }
      record->stockOnHand = *stock;
      record->updatedAt = product.updatedAt;
      m_repository.upsertProduct(*record);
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
        return applyProduct(payload, entityId.toStdString());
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
    if (m_itemBranchId) return QString::fromStdString(*m_itemBranchId);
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

  // A product's record is read in one pass over its keys and written as
  // UTF-8, as it came: only texts that need it go through QString.
  bool applyProduct(const JsonMap& payload, std::string_view entityId) {
    const ProductFields fields(payload, productSpellings());
    ProductRow& row = m_productRow;
    const auto text = [&](ProductField field, std::string& out, std::string_view fallback) {
      out.assign(readUtf8(fields[field], m_textStorage).value_or(fallback));
    };
    const auto optionalText = [&](ProductField field, std::optional<std::string>& out) {
      const std::optional<std::string_view> value = readUtf8(fields[field], m_textStorage);
      if (!value) {
        out.reset();
      } else if (out) {
        out->assign(*value);
      } else {
        out.emplace(*value);
      }
    };
    text(ProductField::id, row.id, entityId);
    text(ProductField::name, row.name, {});
    if (row.id.empty() || row.name.empty()) return false;

    constexpr std::string_view kUncategorized = "recovered_uncategorized";
    text(ProductField::categoryId, row.categoryId, kUncategorized);
    if (!m_categoryIds.contains(row.categoryId)) {
      saveCategory(QString::fromStdString(row.categoryId),
                   row.categoryId == kUncategorized ? QStringLiteral("Recovered uncategorized")
                                                    : QStringLiteral("Recovered category"),
                   m_option.branchId);
    }
    const std::string& unitId =
        unitIdOf(readUtf8(fields[ProductField::unitType], m_textStorage).value_or("unit"));
    if (!m_unitTypeIds.contains(unitId)) {
      const QString id = QString::fromStdString(unitId);
      saveUnitType(id, unitId == "unit" ? id : prettyCategoryName(id), m_option.branchId,
                   unitId != "service");
    }

    text(ProductField::sku, row.sku, row.id);
    row.tenantId = m_scope.tenantId;
    row.storeId = m_scope.storeId;
    if (m_itemBranchId) {
      row.branchId = *m_itemBranchId;
    } else {
      row.branchId.emplace();
      text(ProductField::branchId, *row.branchId, m_scope.branchId);
    }
    row.deviceId = m_deviceIdText;
    row.unitPrice = readDouble(fields[ProductField::unitPrice]);
    row.stockOnHand = readInt(fields[ProductField::stockOnHand]);
    optionalText(ProductField::barcode, row.barcode);
    optionalText(ProductField::imageUrl, row.imageUrl);
    row.costPrice = readDouble(fields[ProductField::costPrice]);
    row.reorderLevel = readInt(fields[ProductField::reorderLevel]);
    row.isAvailable = readBool(fields[ProductField::isAvailable], true);
    row.unitTypeName = unitId;
    row.isFavorite = readBool(fields[ProductField::isFavorite]);
    optionalText(ProductField::posColor, row.posColor);
    row.isStockTracked = readBool(fields[ProductField::isStockTracked], true);
    const std::optional<UtcDateTime> expiryDate = readDate(fields[ProductField::expiryDate]);
    row.expiryDate =
        expiryDate ? std::optional<std::string>(expiryDate->toIsoUtf8()) : std::nullopt;
    const std::optional<UtcDateTime> updatedAt = readDate(fields[ProductField::updatedAt]);
    row.updatedAt = updatedAt ? updatedAt->toIsoUtf8() : Clock::now().toIsoUtf8();
    if (!m_productWriter) m_productWriter = m_repository.productRowWriter();
    m_productWriter->upsert(row);
    m_products.push_back(RecoveredProduct{row.id, row.stockOnHand, updatedAt});
    return true;
  }

  // The unit type id of a product's unit text (normalizeCategoryId; "unit"
  // when that leaves nothing), worked out once for each text.
  const std::string& unitIdOf(std::string_view unitText) {
    auto found = m_unitIds.find(unitText);
    if (found == m_unitIds.end()) {
      std::string id =
          normalizeCategoryId(QString::fromUtf8(unitText.data(), qsizetype(unitText.size())))
              .toStdString();
      if (id.empty()) id = "unit";
      found = m_unitIds.emplace(std::string(unitText), std::move(id)).first;
    }
    return found->second;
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
    CloudRecoveryAccount account = cloudRecoveryAccountOf(payload, entityId);
    if (account.id.isEmpty() || account.id == m_adminId) return false;
    const QString username =
        readString(payload, {"username", "email", "phone"},
                   QStringLiteral("staff_") + QString::number(fnv1a32(account.id)));
    const bool active = account.pinHash.has_value();
    m_repository.saveUser(UserAccount{
        .id = std::move(account.id),
        .username = username,
        .displayName =
            readString(payload, {"displayName", "display_name", "name", "fullName"}, username),
        .role = account.role,
        .tenantId = m_option.tenantId,
        .storeId = m_option.storeId,
        .branchId = branchOf(payload),
        .deviceId = m_deviceId,
        .pinHash = std::move(account.pinHash),
        // An account without a PIN digest cannot sign in here until an
        // admin gives it a PIN.
        .isActive = active,
        .permissions = std::move(account.permissions),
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
    m_movements.insert_or_assign(id, RecoveredMovement{.productId = productId.toStdString(),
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
    m_categoryIds.insert(id.toStdString());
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
    m_unitTypeIds.insert(id.toStdString());
  }

  VelmorantControllerState& m_state;
  const PosRepository& m_repository;
  const QString m_email;
  const QString m_deviceId;
  const QString m_adminId;
  const CloudShopRecoveryOption& m_option;
  const RecoveryScope m_scope;
  const std::string m_deviceIdText;
  const UtcDateTime m_now;
  // The category and unit type ids of the option's tenant and store, stored
  // before the walk or by it.
  std::set<std::string, std::less<>> m_categoryIds;
  std::set<std::string, std::less<>> m_unitTypeIds;
  // The unit type id of each unit text met.
  std::map<std::string, std::string, std::less<>> m_unitIds;
  // The branch the item being applied names itself, if any.
  std::optional<std::string> m_itemBranchId;
  // The row of the product being applied, and room for a text read through
  // QString, both kept between items.
  ProductRow m_productRow;
  std::string m_textStorage;
  std::unique_ptr<ProductRowWriter> m_productWriter;
  // The stock of every recovered product as listed (one listed again is
  // listed twice; the later stands), and the recovered stock movements by
  // id, each with its place in the list. Only the products that moved are
  // looked up, once all items are in.
  std::vector<RecoveredProduct> m_products;
  std::map<QString, RecoveredMovement> m_movements;
  std::size_t m_listed = 0;
  Report m_report;
};

}  // namespace

QString cloudRecoveryEntityType(const QString& entityType) {
  // As the walk reads an item's entity type.
  return QString::fromStdString(lowerWord(trimText(entityType).toStdString(), true));
}

bool cloudRecoveryReadsAsAccount(const QString& entityType) {
  return baselineKindOf(cloudRecoveryEntityType(entityType).toStdString()) == BaselineKind::user;
}

CloudRecoveryAccount cloudRecoveryAccountOf(const JsonMap& payload, const QString& entityId) {
  CloudRecoveryAccount account;
  account.id = readString(payload, {"id"}, entityId);
  // A digest this program would never check (one naming more memory or
  // passes than a PIN check may take, or one it cannot read) is not
  // stored: the account keeps no PIN and must be given one.
  account.pinHash = readOptionalString(payload, kAccountPinHashKeys);
  if (account.pinHash && !PinDigest::isCheckable(*account.pinHash)) account.pinHash.reset();
  account.role = userRoleFromName(readString(payload, {"role"}, QStringLiteral("cashier")));
  account.permissions = readPermissions(payload);
  return account;
}

const std::vector<std::vector<const char*>>& cloudRecoveryAccountSpellings() {
  static const std::vector<std::vector<const char*>> spellings{
      std::vector<const char*>(kAccountPinHashKeys),
      std::vector<const char*>(kAccountPermissionKeys)};
  return spellings;
}

VelmorantController::CloudRecoveryBaselineApplyReport
VelmorantController::applyCloudRecoveryBaseline(const std::vector<JsonMap>& items,
                                                const QString& sessionEmail,
                                                const QString& newLocalDeviceId,
                                                const QString& newAdminId,
                                                const CloudShopRecoveryOption& option) {
  RecoveryBaselineWalk walk(*m_state, sessionEmail, newLocalDeviceId, newAdminId, option,
                            items.size());
  for (const JsonMap& item : items) walk.walk(item);
  walk.finish();
  return walk.report();
}

}  // namespace velmorant
