#include "providers/held_sync_change_list.h"

#include "common/money_formatters.h"
#include "core_domain/compact_json_object.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/sync/sync_enums.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/sync/held_sync_task_adoption.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/payments/gold_account_movement_type.h"
#include "providers/cloud_recovery_account.h"
#include "providers/gold/gold_account_movement_label.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller_internal.h"
#include "sales/receipt_text.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

namespace velmorant {

namespace {

// ---- What a held task belongs to

// How the review groups and names a task of each entity type: the tasks of
// one record in one family are one thing the shop did (a gold write queues
// a task shaped as its table's row and one in the sync contract's form; a
// sale's receipts and stock movements name their sale), and the task whose
// names the row shows is the one of the lowest rank (the sale itself, the
// smaller table-shaped task of a gold write). A family whose record the
// copy keeps in a table of its own (a gold write's, a sale's) has its tasks
// compared with that record before any is sent.
struct HeldChangeFamily {
  const char* entityType;
  const char* family;
  const char* kind;
  int rank;
  std::optional<HeldChangeRecordTable> record = std::nullopt;
  // Whether the shop deletes records of it (a category, a unit type): no
  // other record is ever deleted by a queued change.
  bool deletable = false;
};
constexpr auto kBuyingRecord = HeldChangeRecordTable::goldBuying;
constexpr auto kSellingRecord = HeldChangeRecordTable::goldSelling;
constexpr auto kMovementRecord = HeldChangeRecordTable::goldAccountMovement;
constexpr auto kExpenseRecord = HeldChangeRecordTable::goldExpense;
constexpr auto kCapitalRecord = HeldChangeRecordTable::goldCapital;
constexpr auto kSaleRecord = HeldChangeRecordTable::sale;
constexpr std::array<HeldChangeFamily, 46> kHeldChangeFamilies{{
    {"sale", "sale", "Sale", 0, kSaleRecord},
    {"receipt_event", "sale", "Receipt", 1, kSaleRecord},
    {"stock_movement", "sale", "Stock movement", 2},
    {"stockmovement", "sale", "Stock movement", 2},
    {"inventory_movement", "sale", "Stock movement", 2},
    {"gold_buying_transactions", "gold_buying", "Gold purchase", 0, kBuyingRecord},
    {"gold_buying_transaction", "gold_buying", "Gold purchase", 1, kBuyingRecord},
    {"gold_selling_transactions", "gold_selling", "Gold sale", 0, kSellingRecord},
    {"gold_selling_transaction", "gold_selling", "Gold sale", 1, kSellingRecord},
    {"gold_account_movements", "gold_account_movement", "Payment or debit", 0, kMovementRecord},
    {"gold_account_movement", "gold_account_movement", "Payment or debit", 1, kMovementRecord},
    {"gold_expenses", "gold_expense", "Expense", 0, kExpenseRecord},
    {"gold_expense", "gold_expense", "Expense", 1, kExpenseRecord},
    {"gold_capital_movements", "gold_capital", "Capital", 0, kCapitalRecord},
    {"gold_capital_movement", "gold_capital", "Capital", 1, kCapitalRecord},
    {"gold_capital_state", "gold_capital", "Capital", 1, kCapitalRecord},
    {"gold_customer", "gold_customer", "Gold customer", 0},
    {"gold_supplier", "gold_supplier", "Gold supplier", 0},
    {"gold_expense_category", "gold_expense_category", "Expense category", 0},
    {"user", "staff", "Staff account", 0},
    {"staff", "staff", "Staff account", 0},
    {"staff_user", "staff", "Staff account", 0},
    {"tenant_onboarding", "tenant", "Shop set-up", 0},
    {"tenant", "tenant", "Shop set-up", 0},
    {"product", "product", "Product", 0},
    {"inventory_item", "product", "Product", 0},
    {"category", "category", "Category", 0, std::nullopt, true},
    {"product_category", "category", "Category", 0, std::nullopt, true},
    {"unit_type", "unit_type", "Unit type", 0, std::nullopt, true},
    {"unit", "unit_type", "Unit type", 0, std::nullopt, true},
    {"product_unit_type", "unit_type", "Unit type", 0, std::nullopt, true},
    {"customer", "customer", "Customer", 0},
    {"session", "session", "Shift", 0},
    {"shift", "session", "Shift", 0},
    {"cash_session", "session", "Shift", 0},
    {"cash_movement", "cash_movement", "Cash movement", 0},
    {"cashmovement", "cash_movement", "Cash movement", 0},
    {"cash_drawer_movement", "cash_movement", "Cash movement", 0},
    {"systemSettings", "settings", "Shop settings", 0},
    {"system_settings", "settings", "Shop settings", 0},
    {"settings", "settings", "Shop settings", 0},
    {"store", "store", "Shop details", 0},
    {"business", "store", "Shop details", 0},
    {"terminalProfile", "terminal", "Computer details", 0},
    {"gold_receipt_report", "gold_report", "Gold report", 0},
    {"gold_receipt_report_export", "gold_report", "Gold report", 0},
}};

// The family of an entity type as a recovery from the cloud reads it
// (cloudRecoveryEntityType: "SALE", " Stock-Movement " and "stockmovement"
// are a sale's), as the review reads every held task's type.
const HeldChangeFamily* familyOf(const QString& readType) {
  // Asked for every held task: looked up by the type's hash.
  static const QHash<QString, const HeldChangeFamily*> byType = [] {
    QHash<QString, const HeldChangeFamily*> families;
    for (const HeldChangeFamily& family : kHeldChangeFamilies) {
      families.insert(cloudRecoveryEntityType(QString::fromLatin1(family.entityType)), &family);
    }
    return families;
  }();
  return byType.value(readType, nullptr);
}

// The record a task of a family with a record table names: a receipt
// event's or a stock movement's sale, else the task's own record.
QString recordIdOf(const HeldSyncTaskHead& head, const HeldChangeFamily& family) {
  if (QLatin1String(family.family) == QLatin1String("sale") &&
      head.entityType != QLatin1String("sale")) {
    return head.saleId.value_or(QString());
  }
  return head.entityId;
}

// The tasks of a receipt event or a stock movement group under their sale;
// one without a sale stands alone.
QString recordKeyOf(const HeldSyncTaskHead& head, const HeldChangeFamily* family) {
  constexpr QChar kSeparator(0x1f);
  if (family == nullptr) return head.entityType + kSeparator + head.entityId;
  const QString familyName = QString::fromLatin1(family->family);
  if (familyName == QLatin1String("sale") && head.entityType != QLatin1String("sale")) {
    if (head.saleId && !head.saleId->isEmpty()) return familyName + kSeparator + *head.saleId;
    return head.entityType + kSeparator + head.entityId;
  }
  return familyName + kSeparator + head.entityId;
}

// ---- Plain texts from a change

// How long a kind or a record id may run on its line.
constexpr qsizetype kShownKindLimit = 40;
constexpr qsizetype kShownRecordLimit = 60;
constexpr qsizetype kWholeRecordId = 36;
constexpr qsizetype kRecordIdEnd = 18;

// An entity type the table does not name reads as its words: "price_list"
// and "priceList" give "Price list", on one short line whatever the file
// held.
QString entityTypeWords(const QString& entityType) {
  if (entityType.startsWith(QLatin1String("gold_receipt_report"))) {
    return QStringLiteral("Gold report");
  }
  QString words;
  for (const QChar c : entityType) {
    if (c == QLatin1Char('_') || c == QLatin1Char('-')) {
      words += QLatin1Char(' ');
    } else if (c.isUpper() && !words.isEmpty() && !words.endsWith(QLatin1Char(' '))) {
      words += QLatin1Char(' ') + c.toLower();
    } else {
      words += c.toLower();
    }
  }
  words = oneLineShownText(words, kShownKindLimit);
  if (words.isEmpty()) return QStringLiteral("Shop record");
  words[0] = words[0].toUpper();
  return words;
}

// A name or number a person reads, as the change holds it: one short line
// of text with no control characters.
std::optional<QString> plainText(const JsonMap& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const QString text = trimText(QString::fromStdString(it->get<std::string>()));
  if (text.isEmpty() || oneLineTextFault(text, kShownRecordLimit)) return std::nullopt;
  return text;
}

std::optional<QString> firstPlainText(const JsonMap& object,
                                      std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (std::optional<QString> text = plainText(object, key)) return text;
  }
  return std::nullopt;
}

// The first plain name or number among the members of `object` a person
// knows a record by.
std::optional<QString> plainRecordName(const JsonMap& object) {
  return firstPlainText(
      object, {"receiptNumber", "legacyReceiptRefNo", "legacy_receipt_ref_no", "displayName",
               "display_name", "partyDisplayName", "party_display_name", "name", "customerName",
               "username", "productName", "storeName", "legacyCustomerCode", "legacy_customer_code",
               "legacySupplierCode", "legacy_supplier_code"});
}

// A record id as a line shows it, on one line: whole when short, else its
// end (the ids this program makes end in their distinct part), the whole id
// being kept for its tooltip.
QString shownRecordId(const QString& id) {
  const QString line = oneLineShownText(id, id.size());
  if (line.size() <= kWholeRecordId) return line;
  qsizetype from = line.size() - kRecordIdEnd;
  if (line.at(from).isLowSurrogate()) ++from;
  return QStringLiteral("\u2026") + line.mid(from);
}

// A null value, for a member that is not there.
const JsonMap& noObject() {
  static const JsonMap none;
  return none;
}

// A member that is an object, or null.
const JsonMap& objectMember(const JsonMap& object, const char* key) {
  if (!object.is_object()) return noObject();
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : noObject();
}

// The first member of these names that is an object.
const JsonMap& firstObjectMember(const JsonMap& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const JsonMap& found = objectMember(object, key);
    if (found.is_object()) return found;
  }
  return noObject();
}

std::optional<double> plainNumber(const JsonMap& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  const std::optional<double> value = gold_row_values::optionalDouble(*it);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

QString heldAmountText(const JsonMap& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (std::optional<double> value = plainNumber(object, key)) return moneyAmountText(*value);
  }
  return {};
}

// A day as the shop writes it ("2026-03-02"), or a date-time in local time
// ("2026-03-02 10:00"); nothing for any other text.
std::optional<QString> shownDateOf(const QString& text) {
  static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (day.match(text).hasMatch()) return text;
  if (const std::optional<UtcDateTime> time = UtcDateTime::tryParse(text)) {
    return time->toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  }
  return std::nullopt;
}

std::optional<QString> shownDate(const JsonMap& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const std::optional<QString> text = plainText(object, key);
    if (!text) continue;
    if (std::optional<QString> shown = shownDateOf(*text)) return shown;
  }
  return std::nullopt;
}

QString localTimeText(const UtcDateTime& time) {
  return time.toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// "R-1, Yaa Asantewaa": the parts a row names, those it has.
QString partsText(std::initializer_list<std::optional<QString>> parts) {
  QStringList shown;
  for (const std::optional<QString>& part : parts) {
    if (part && !shown.contains(*part)) shown << *part;
  }
  return shown.join(QStringLiteral(", "));
}

// The names a row shows: its kind, record, amount and date.
struct RowNames {
  QString kind;
  QString record;
  QString amount;
  std::optional<QString> date;
};

// ---- A payload as the sync sends it

// An object of a queued change's payload as the sync sends it. A payload as
// the queue writes it (compact, each key once in every object) is sent as
// it is stored; it is read where it stands, each member only when asked
// for, so a gold write's tens of kilobytes are walked, never decoded. Any
// other text is decoded whole, as the sync decodes it before sending it
// (a key given twice keeps its last value), and read from that.
class PayloadObject {
 public:
  PayloadObject() = default;
  explicit PayloadObject(const JsonMap& decoded) {
    if (decoded.is_object()) m_decoded = &decoded;
  }

  // `text` as above; `decoded` keeps a text decoded whole. No object for a
  // text that is not a JSON object.
  static PayloadObject read(std::string_view text, JsonMap& decoded) {
    PayloadObject object;
    object.m_entries.reserve(kRoomForEntries);
    if (CompactJsonObject::readEntries(text, object.m_entries)) {
      object.m_text = text;
      object.m_compact = true;
      return object;
    }
    try {
      decoded = json::decodeUtf8(text);
    } catch (const FormatError&) {
      return {};
    }
    return PayloadObject(decoded);
  }

  bool isObject() const { return m_compact || m_decoded != nullptr; }

  // A member's value; null when it has none.
  JsonMap value(const char* key) const {
    if (m_decoded) {
      auto it = m_decoded->find(key);
      return it != m_decoded->end() ? *it : JsonMap();
    }
    const CompactJsonObject::Entry* entry = find(key);
    // Checked as JSON already when the object was read.
    return entry ? json::decodeUtf8(written(*entry)) : JsonMap();
  }

  // A member that is an object; no object for any other value.
  PayloadObject object(const char* key) const {
    if (m_decoded) {
      auto it = m_decoded->find(key);
      return it != m_decoded->end() ? PayloadObject(*it) : PayloadObject();
    }
    const CompactJsonObject::Entry* entry = find(key);
    PayloadObject member;
    if (!entry || written(*entry).front() != '{') return member;
    member.m_entries.reserve(kRoomForEntries);
    if (CompactJsonObject::readEntries(written(*entry), member.m_entries)) {
      member.m_text = written(*entry);
      member.m_compact = true;
    }
    return member;
  }

  // The first of these members that is an object.
  PayloadObject firstObject(std::initializer_list<const char*> keys) const {
    for (const char* key : keys) {
      PayloadObject member = object(key);
      if (member.isObject()) return member;
    }
    return {};
  }

 private:
  // Room for the members of the largest objects the queue's payloads hold.
  static constexpr std::size_t kRoomForEntries = 64;

  const CompactJsonObject::Entry* find(std::string_view key) const {
    for (const CompactJsonObject::Entry& entry : m_entries) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }
  std::string_view written(const CompactJsonObject::Entry& entry) const {
    return m_text.substr(entry.valueBegin, entry.end - entry.valueBegin);
  }

  const JsonMap* m_decoded = nullptr;
  bool m_compact = false;
  std::string_view m_text;
  std::vector<CompactJsonObject::Entry> m_entries;
};

// ---- What a row shows, as values

// What a row shows of a record (a gold write's, a sale's), as a change holds
// it or as the copy's record holds it: each fact its value as written (a
// text as it is, an amount as its exact decimal, a time as its text), so
// two readings are compared exactly before any of it is put in words.
enum class Fact { record, kind, reference, party, partyCode, amount, date };
constexpr std::size_t kFactCount = 7;
using Facts = std::array<std::optional<QString>, kFactCount>;

std::optional<QString>& factOf(Facts& facts, Fact fact) {
  return facts[static_cast<std::size_t>(fact)];
}
const std::optional<QString>& factOf(const Facts& facts, Fact fact) {
  return facts[static_cast<std::size_t>(fact)];
}

// A value as a fact: none for null; a text as it is; anything else as its
// JSON text.
std::optional<QString> factText(const JsonMap& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump());
}

// An amount as a fact: its exact decimal ("245", "12.5") for a number or a
// text that reads as one, as the program's amounts are compared.
std::optional<QString> factAmount(const JsonMap& value) {
  if (value.is_number() && std::isfinite(value.get<double>())) {
    return QString::fromStdString(GoldExactAmount::ofDouble(value.get<double>()).toText());
  }
  if (value.is_string()) {
    const std::string text =
        trimText(QString::fromStdString(value.get<std::string>())).toStdString();
    if (const std::optional<GoldExactAmount> amount = GoldExactAmount::fromText(text)) {
      return QString::fromStdString(amount->toText());
    }
  }
  return factText(value);
}

// The first of these members that is not null.
JsonMap firstValue(const PayloadObject& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    JsonMap value = object.value(key);
    if (!value.is_null()) return value;
  }
  return {};
}

// A capital movement as a row names it: "addition", "deduction", else the
// opening capital.
QString capitalKindOf(const std::optional<QString>& movementType) {
  for (const GoldCapitalMovementType type :
       {GoldCapitalMovementType::addition, GoldCapitalMovementType::deduction}) {
    if (movementType == goldCapitalMovementTypeName(type)) return *movementType;
  }
  return QStringLiteral("opening");
}

// The facts a gold write's change holds of its record (either of its two
// shapes), read from its payload; none when it holds no record.
std::optional<Facts> goldFacts(const QString& family, const PayloadObject& payload) {
  Facts facts;
  const auto set = [&](Fact fact, const JsonMap& value) { factOf(facts, fact) = factText(value); };
  const auto setAmount = [&](const JsonMap& value) {
    factOf(facts, Fact::amount) = factAmount(value);
  };
  PayloadObject record;
  if (family == QLatin1String("gold_buying") || family == QLatin1String("gold_selling")) {
    record = payload.object("transaction");
    set(Fact::reference, record.value("legacy_receipt_ref_no"));
    set(Fact::party, record.value("party_display_name"));
    set(Fact::partyCode, firstValue(record, {"legacy_party_code", "legacy_supplier_code"}));
    setAmount(
        record.value(family == QLatin1String("gold_buying") ? "buying_amount" : "selling_amount"));
    set(Fact::date, firstValue(record, {"transaction_at", "businessDate"}));
  } else if (family == QLatin1String("gold_account_movement")) {
    record = payload.firstObject({"account_movement", "accountMovement"});
    set(Fact::kind, record.value("movement_type"));
    set(Fact::party, firstValue(record, {"customer_display_name", "supplier_display_name"}));
    set(Fact::partyCode, firstValue(record, {"legacy_customer_code", "legacy_supplier_code"}));
    set(Fact::reference, record.value("legacy_reference_no"));
    setAmount(record.value("movement_amount"));
    set(Fact::date, firstValue(record, {"movement_at", "businessDate"}));
  } else if (family == QLatin1String("gold_expense")) {
    record = payload.object("expense");
    set(Fact::reference, record.value("category_name"));
    set(Fact::party, record.value("description"));
    setAmount(record.value("amount"));
    set(Fact::date, firstValue(record, {"expense_date", "businessDate"}));
  } else if (family == QLatin1String("gold_capital")) {
    // The table-shaped task nests the record; the contract task carries the
    // state beside it.
    record = payload.firstObject({"capital_movement", "capitalMovement"});
    PayloadObject state = record.object("capitalState");
    if (!state.isObject()) state = payload.object("capitalState");
    const PayloadObject movement = record.object("capitalMovement");
    const QString kind = capitalKindOf(factText(movement.value("movement_type")));
    factOf(facts, Fact::kind) = kind;
    setAmount(kind == QLatin1String("opening")
                  ? firstValue(state, {"initial_capital", "current_capital"})
                  : movement.value("payment_amount"));
    JsonMap date = movement.value("movement_date");
    set(Fact::date, date.is_null() ? record.value("businessDate") : date);
  } else {
    return std::nullopt;
  }
  if (!record.isObject()) return std::nullopt;
  set(Fact::record, record.value("id"));
  return facts;
}

// The same facts of the record the copy holds, from its columns
// (heldChangeRecord).
Facts recordFacts(HeldChangeRecordTable table, const JsonMap& columns) {
  Facts facts;
  const auto column = [&](const char* name) {
    auto it = columns.find(name);
    return it != columns.end() ? *it : JsonMap();
  };
  const auto set = [&](Fact fact, const char* name) {
    factOf(facts, fact) = factText(column(name));
  };
  const auto setAmount = [&](const char* name) {
    factOf(facts, Fact::amount) = factAmount(column(name));
  };
  set(Fact::record, "id");
  switch (table) {
    case HeldChangeRecordTable::goldBuying:
    case HeldChangeRecordTable::goldSelling: {
      const bool buying = table == HeldChangeRecordTable::goldBuying;
      if (buying) set(Fact::reference, "legacy_receipt_ref_no");
      set(Fact::party, "party_display_name");
      set(Fact::partyCode, buying ? "legacy_party_code" : "legacy_supplier_code");
      setAmount(buying ? "buying_amount" : "selling_amount");
      set(Fact::date, "transaction_at");
      break;
    }
    case HeldChangeRecordTable::goldAccountMovement:
      set(Fact::kind, "movement_type");
      set(Fact::party, "party_display_name");
      set(Fact::partyCode, "legacy_party_code");
      set(Fact::reference, "legacy_reference_no");
      setAmount("movement_amount");
      set(Fact::date, "movement_at");
      break;
    case HeldChangeRecordTable::goldExpense:
      set(Fact::reference, "category_name");
      set(Fact::party, "description");
      setAmount("amount");
      set(Fact::date, "expense_date");
      break;
    case HeldChangeRecordTable::goldCapital: {
      const QString kind = capitalKindOf(factText(column("movement_type")));
      factOf(facts, Fact::kind) = kind;
      if (kind == QLatin1String("opening")) {
        const JsonMap initial = column("initial_capital");
        factOf(facts, Fact::amount) =
            factAmount(initial.is_null() ? column("current_capital") : initial);
      } else {
        setAmount("payment_amount");
      }
      set(Fact::date, "movement_date");
      break;
    }
    case HeldChangeRecordTable::sale: {
      setAmount("total_amount");
      set(Fact::date, "created_at");
      // Its receipts name it by its receipt number.
      Sale sale;
      sale.id = factOf(facts, Fact::record).value_or(QString());
      const std::optional<UtcDateTime> created =
          UtcDateTime::tryParse(factOf(facts, Fact::date).value_or(QString()));
      if (created) {
        sale.createdAt = *created;
        factOf(facts, Fact::reference) = receiptNumberFor(sale);
      }
      break;
    }
  }
  return facts;
}

// What a change of a family with a record table says of that record: each
// fact it states and its value. A gold write's changes state every fact of
// the record (and its id where they name it at their top, and its amount
// wherever they state it again); a sale its id, total and time; a receipt
// its sale, receipt number and total. None when the payload cannot be read
// as such a change.
using Claims = std::vector<std::pair<Fact, std::optional<QString>>>;

// How deep a change's copies of itself are read: the contract-shaped task
// holds the table-shaped one as its text, which holds none.
constexpr int kDeepestCopy = 2;

// Where a gold write's change states its record's amount again, under the
// member the record's own amount is read from: the record as its side
// effects copy it, and the inventory lot it makes of that amount.
struct RecordCopy {
  const char* family;
  // The record as the side effects copy it, and its amount member.
  const char* record;
  const char* amount;
  // The inventory lot made of the amount, and its amount member.
  const char* lot = nullptr;
  const char* lotAmount = nullptr;
};
constexpr std::array<RecordCopy, 4> kRecordCopies{{
    {"gold_buying", "buying_transaction", "buying_amount", "inventory_buy_lot", "amount"},
    {"gold_selling", "selling_transaction", "selling_amount", "inventory_sell_depletion_request",
     "selling_amount"},
    {"gold_account_movement", "account_movement", "movement_amount"},
    {"gold_expense", "expense", "amount"},
}};

std::optional<Claims> claimsOf(const HeldChangeFamily& family, const QString& entityType,
                               const PayloadObject& payload, int depth = 0);

// The amounts a gold write's change states again of its record (each one
// present), and the facts of the copy of the table-shaped task it holds; none
// when that copy cannot be read.
std::optional<Claims> repeatedClaims(const HeldChangeFamily& family, const QString& entityType,
                                     const PayloadObject& payload, int depth) {
  Claims claims;
  const auto claimAmount = [&](const PayloadObject& object, const char* key) {
    const JsonMap amount = object.value(key);
    if (!amount.is_null()) claims.emplace_back(Fact::amount, factAmount(amount));
  };
  const PayloadObject envelope = payload.object("sideEffectEnvelope");
  for (const RecordCopy& copy : kRecordCopies) {
    if (QLatin1String(family.family) != QLatin1String(copy.family)) continue;
    const PayloadObject record =
        payload.firstObject({"transaction", "account_movement", "accountMovement", "expense"});
    for (const PayloadObject& held : {record, envelope.object(copy.record)}) {
      claimAmount(held, copy.amount);
      if (copy.lot == nullptr) continue;
      const PayloadObject effects = held.firstObject(
          {"v4b01SideEffectEnvelope", "v4b02SideEffectEnvelope", "sideEffectEnvelope"});
      claimAmount(effects.object(copy.record), copy.amount);
      claimAmount(effects.object(copy.lot), copy.lotAmount);
    }
    if (copy.lot == nullptr) continue;
    for (const PayloadObject& effects : {envelope, payload.object("side_effects")}) {
      claimAmount(effects.object(copy.lot), copy.lotAmount);
    }
  }
  // The copy as the queue writes it, a text; read as well when it is given
  // as an object.
  const JsonMap copied = envelope.object("sync_task").value("payloadJson");
  if (copied.is_null()) return claims;
  if (depth >= kDeepestCopy) return std::nullopt;
  JsonMap decoded;
  const PayloadObject copy =
      copied.is_string() ? PayloadObject::read(copied.get_ref<const std::string&>(), decoded)
                         : PayloadObject(copied);
  const std::optional<Claims> inner = claimsOf(family, entityType, copy, depth + 1);
  if (!inner) return std::nullopt;
  claims.insert(claims.end(), inner->begin(), inner->end());
  return claims;
}

std::optional<Claims> claimsOf(const HeldChangeFamily& family, const QString& entityType,
                               const PayloadObject& payload, int depth) {
  if (!payload.isObject()) return std::nullopt;
  Claims claims;
  const QString familyName = QString::fromLatin1(family.family);
  if (familyName == QLatin1String("sale")) {
    if (entityType == QLatin1String("sale")) {
      claims = {{Fact::record, factText(payload.value("id"))},
                {Fact::amount, factAmount(payload.value("totalAmount"))},
                {Fact::date, factText(payload.value("createdAt"))}};
    } else if (entityType == QLatin1String("receipt_event")) {
      claims = {{Fact::record, factText(payload.value("saleId"))},
                {Fact::reference, factText(payload.value("receiptNumber"))},
                {Fact::reference, factText(payload.value("receiptId"))},
                {Fact::amount, factAmount(payload.value("totalAmount"))}};
    }
    return claims;
  }
  const std::optional<Facts> facts = goldFacts(familyName, payload);
  if (!facts) return std::nullopt;
  // Where the cloud files the change: the id at its top, when it has one.
  for (const char* key : {"id", "entity_id"}) {
    const JsonMap id = payload.value(key);
    if (!id.is_null()) claims.emplace_back(Fact::record, factText(id));
  }
  for (std::size_t fact = 0; fact < kFactCount; ++fact) {
    claims.emplace_back(static_cast<Fact>(fact), (*facts)[fact]);
  }
  // The contract-shaped change of an opening capital also carries the
  // capital's state beside its record.
  const PayloadObject state = payload.object("capitalState");
  if (familyName == QLatin1String("gold_capital") && state.isObject() &&
      factOf(*facts, Fact::kind) == QLatin1String("opening")) {
    claims.emplace_back(Fact::amount,
                        factAmount(firstValue(state, {"initial_capital", "current_capital"})));
  }
  const std::optional<Claims> repeated = repeatedClaims(family, entityType, payload, depth);
  if (!repeated) return std::nullopt;
  claims.insert(claims.end(), repeated->begin(), repeated->end());
  return claims;
}

// "amount 245000.00 (here 245.00)": how a fact a change states differs from
// the copy's record.
QString factDifference(Fact fact, const std::optional<QString>& claimed,
                       const std::optional<QString>& held) {
  constexpr qsizetype kShownFactLimit = 24;
  const auto shown = [&](const std::optional<QString>& value) -> QString {
    if (!value) return QStringLiteral("none");
    if (fact == Fact::amount) {
      if (const std::optional<GoldExactAmount> amount =
              GoldExactAmount::fromText(value->toStdString())) {
        return moneyAmountText(amount->toDouble());
      }
    }
    if (fact == Fact::date) {
      if (const std::optional<QString> date = shownDateOf(trimText(*value))) return *date;
    }
    return oneLineShownText(*value, kShownFactLimit);
  };
  static const std::array<const char*, kFactCount> kFactNames{
      "record", "kind", "reference", "party", "party code", "amount", "date"};
  if (fact == Fact::record) return QStringLiteral("another record");
  return QString::fromLatin1(kFactNames[static_cast<std::size_t>(fact)]) + QLatin1Char(' ') +
         shown(claimed) + QStringLiteral(" (here ") + shown(held) + QLatin1Char(')');
}

// A fact as a row shows it: one short plain line, or nothing.
std::optional<QString> plainFact(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString text = trimText(*value);
  if (text.isEmpty() || oneLineTextFault(text, kShownRecordLimit)) return std::nullopt;
  return text;
}

QString factAmountText(const std::optional<QString>& amount) {
  if (!amount) return {};
  const std::optional<GoldExactAmount> exact = GoldExactAmount::fromText(amount->toStdString());
  return exact ? moneyAmountText(exact->toDouble()) : QString();
}

RowNames goldNames(const QString& family, const JsonMap& payload) {
  RowNames names;
  const std::optional<Facts> facts = goldFacts(family, PayloadObject(payload));
  const auto fact = [&](Fact which) {
    return facts ? plainFact(factOf(*facts, which)) : std::nullopt;
  };
  const auto party = [&] {
    std::optional<QString> name = fact(Fact::party);
    return name ? name : fact(Fact::partyCode);
  };
  if (facts) {
    names.amount = factAmountText(factOf(*facts, Fact::amount));
    if (const std::optional<QString> date = fact(Fact::date)) names.date = shownDateOf(*date);
  }
  if (family == QLatin1String("gold_buying") || family == QLatin1String("gold_selling")) {
    names.kind = family == QLatin1String("gold_buying") ? QStringLiteral("Gold purchase")
                                                        : QStringLiteral("Gold sale");
    names.record = partsText({fact(Fact::reference), party()});
  } else if (family == QLatin1String("gold_account_movement")) {
    names.kind = QStringLiteral("Payment or debit");
    if (const std::optional<QString> type = fact(Fact::kind)) {
      for (const GoldAccountMovementType known : kGoldAccountMovementTypes) {
        if (goldAccountMovementTypeName(known) == *type) {
          names.kind = goldAccountMovementTypeLabel(known);
        }
      }
    }
    names.record = partsText({party(), fact(Fact::reference)});
  } else if (family == QLatin1String("gold_expense")) {
    names.kind = QStringLiteral("Expense");
    const std::optional<QString> category = fact(Fact::reference);
    const std::optional<QString> description = fact(Fact::party);
    names.record = category && description ? *category + QStringLiteral(": ") + *description
                                           : partsText({category, description});
  } else if (family == QLatin1String("gold_capital")) {
    names.kind = QStringLiteral("Capital");
    const std::optional<QString> kind = facts ? factOf(*facts, Fact::kind) : std::nullopt;
    if (kind == goldCapitalMovementTypeName(GoldCapitalMovementType::addition)) {
      names.record = QStringLiteral("Capital added");
    } else if (kind == goldCapitalMovementTypeName(GoldCapitalMovementType::deduction)) {
      names.record = QStringLiteral("Capital withdrawn");
    } else {
      names.record = QStringLiteral("Opening capital");
    }
  } else {
    // The masters carry their record under its own name.
    const JsonMap& record =
        firstObjectMember(payload, {"customerMaster", "supplierMaster", "expenseCategoryMaster"});
    if (std::optional<QString> name = plainRecordName(record)) names.record = *name;
    if (names.record.isEmpty()) {
      names.record = firstPlainText(record, {"categoryName", "category_name"}).value_or(QString());
    }
  }
  return names;
}

// The names of a sale: its receipt number, total and time.
std::optional<RowNames> saleNames(const JsonMap& payload) {
  try {
    const Sale sale = Sale::fromMap(payload);
    return RowNames{.kind = QStringLiteral("Sale"),
                    .record = receiptNumberFor(sale),
                    .amount = moneyAmountText(sale.totalAmount),
                    .date = localTimeText(sale.createdAt)};
  } catch (...) {
    // A sale the queue holds in another form is named by its id.
    return std::nullopt;
  }
}

// The names a row shows for `task`, by its family; the record is empty
// where the change names nothing plain.
RowNames namesOf(const SyncTask& task, const HeldChangeFamily* family,
                 const std::vector<UserAccount>& staff) {
  RowNames names;
  names.kind =
      family != nullptr ? QString::fromLatin1(family->kind) : entityTypeWords(task.entityType());
  JsonMap payload;
  try {
    payload = json::decode(task.payloadJson());
  } catch (...) {
    return names;
  }
  if (!payload.is_object()) return names;
  const QString familyName = family != nullptr ? QString::fromLatin1(family->family) : QString();
  const QString readType = cloudRecoveryEntityType(task.entityType());
  if (readType == QLatin1String("sale")) {
    if (std::optional<RowNames> sale = saleNames(payload)) return *sale;
  } else if (readType == QLatin1String("receipt_event")) {
    names.record = firstPlainText(payload, {"receiptNumber", "receiptId"}).value_or(QString());
    names.amount = heldAmountText(payload, {"totalAmount"});
    names.date = shownDate(payload, {"occurredAt"});
    return names;
  } else if (familyName.startsWith(QLatin1String("gold_"))) {
    RowNames gold = goldNames(familyName, payload);
    if (gold.kind.isEmpty()) gold.kind = names.kind;
    if (!gold.record.isEmpty()) return gold;
    names = gold;
  } else if (familyName == QLatin1String("tenant")) {
    names.record = plainText(payload, "storeName").value_or(QString());
    names.date = shownDate(payload, {"requestedAt"});
    if (!names.record.isEmpty()) return names;
  }
  if (std::optional<QString> name = plainRecordName(payload)) {
    names.record = *name;
  } else {
    for (const auto& item : payload.items()) {
      if (!item.value().is_object()) continue;
      if (std::optional<QString> name = plainRecordName(item.value())) {
        names.record = *name;
        break;
      }
    }
  }
  // A shift is named after its operator, an account of this shop only.
  if (names.record.isEmpty()) {
    if (auto it = payload.find("operatorId"); it != payload.end() && it->is_string()) {
      const QString operatorId = QString::fromStdString(it->get<std::string>());
      for (const UserAccount& user : staff) {
        const QString name = trimText(user.displayName);
        if (user.id == operatorId && !name.isEmpty() &&
            !oneLineTextFault(name, kShownRecordLimit)) {
          names.record = name;
        }
      }
    }
  }
  return names;
}

// ---- Account changes

QString accountName(const UserAccount& account) {
  const QString name = trimText(account.displayName);
  return name.isEmpty() || oneLineTextFault(name, kShownRecordLimit) ? userRoleName(account.role)
                                                                     : name;
}

// What the account fields a change carries hold, as read from its payload.
struct CarriedAccountFields {
  QString accountId;
  std::optional<QString> role;
  std::optional<bool> isActive;
  // Set when the payload has the member: its text, or none for null.
  std::optional<std::optional<QString>> pinHash;
  std::optional<QStringList> permissions;
  // A member of these that is there but not of its kind.
  bool unreadable = false;
};

// The shop's set-up, which names the admin it makes.
bool isSetUpType(const QString& entityType) {
  return entityType == QLatin1String("tenant_onboarding") || entityType == QLatin1String("tenant");
}

CarriedAccountFields carriedFields(bool setUp, const JsonMap& payload) {
  CarriedAccountFields fields;
  const auto readText = [&](const char* key) -> std::optional<QString> {
    auto it = payload.find(key);
    if (it == payload.end()) return std::nullopt;
    if (!it->is_string()) {
      fields.unreadable = true;
      return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
  };
  fields.accountId = readText(setUp ? "ownerAdminId" : "id").value_or(QString());
  fields.role = readText(setUp ? "ownerAdminRole" : "role");
  if (setUp) return fields;
  if (auto it = payload.find("isActive"); it != payload.end()) {
    if (it->is_boolean()) {
      fields.isActive = it->get<bool>();
    } else {
      fields.unreadable = true;
    }
  }
  if (auto it = payload.find("pinHash"); it != payload.end()) {
    if (it->is_null()) {
      fields.pinHash = std::optional<QString>();
    } else if (it->is_string()) {
      fields.pinHash = std::optional<QString>(QString::fromStdString(it->get<std::string>()));
    } else {
      fields.unreadable = true;
    }
  }
  if (auto it = payload.find("permissions"); it != payload.end()) {
    QStringList names;
    if (it->is_array()) {
      for (const JsonMap& name : *it) {
        if (!name.is_string()) {
          fields.unreadable = true;
          break;
        }
        names << QString::fromStdString(name.get<std::string>());
      }
    } else {
      fields.unreadable = true;
    }
    names.sort();
    fields.permissions = names;
  }
  return fields;
}

// Who may adopt a change of `account` when the adopter may not: an owner
// for an owner's or an admin's account (or, in a shop the admin who set it
// up keeps, that admin too), else an owner or admin.
QString whoMayAdopt(const UserAccount& account, const ShopKeeping& keeping) {
  if (account.role == UserRole::owner) return QStringLiteral("an owner");
  if (account.role == UserRole::admin) {
    if (keeping.setUpAdmin && keeping.role != UserRole::owner) {
      return trimText(keeping.setUpAdmin->displayName) +
             QStringLiteral(", who set up the shop, or an owner");
    }
    return QStringLiteral("an owner");
  }
  return QStringLiteral("an owner or admin");
}

// The accounts a recovery from the cloud could write from a staff change:
// the one it reads, and the one it would read from each member of a field
// it reads under several (a later change of the cloud's copy may leave that
// member the one it takes).
std::vector<CloudRecoveryAccount> recoveryReadings(const JsonMap& payload,
                                                   const QString& entityId) {
  std::vector<CloudRecoveryAccount> readings{cloudRecoveryAccountOf(payload, entityId)};
  for (const std::vector<const char*>& members : cloudRecoveryAccountSpellings()) {
    for (const char* kept : members) {
      auto it = payload.find(kept);
      if (it == payload.end() || it->is_null()) continue;
      JsonMap alone = payload;
      for (const char* other : members) {
        if (std::string_view(other) != kept) alone.erase(other);
      }
      readings.push_back(cloudRecoveryAccountOf(alone, entityId));
    }
  }
  return readings;
}

}  // namespace

// ---- HeldAccountChangeCheck

HeldAccountChangeCheck::HeldAccountChangeCheck(PinSignInRule signIn,
                                               std::optional<UserAccount> adopter,
                                               std::optional<QString> setUpAdminId)
    : m_signIn(std::move(signIn)),
      m_adopter(std::move(adopter)),
      m_setUpAdminId(std::move(setUpAdminId)) {}

const QStringList& HeldAccountChangeCheck::entityTypes() {
  static const QStringList types{QStringLiteral("user"), QStringLiteral("staff"),
                                 QStringLiteral("staff_user"), QStringLiteral("tenant_onboarding"),
                                 QStringLiteral("tenant")};
  return types;
}

bool HeldAccountChangeCheck::readsAsAccount(const QString& entityType) {
  return isSetUpType(entityType) || cloudRecoveryReadsAsAccount(entityType);
}

QString HeldBackReason::note() const {
  return (who ? QStringLiteral("Stays held for ") + *who + QStringLiteral(": ")
              : QStringLiteral("Stays held: ")) +
         why + QLatin1Char('.');
}

std::optional<HeldBackReason> HeldAccountChangeCheck::staysHeldBecause(
    const QString& entityType, const QString& entityId, std::string_view payloadJson) const {
  if (!readsAsAccount(entityType)) return std::nullopt;
  const bool setUp = isSetUpType(entityType);
  JsonMap payload;
  try {
    payload = json::decodeUtf8(payloadJson);
  } catch (const FormatError&) {
    payload = nullptr;
  }
  const HeldBackReason unreadable{.why = QStringLiteral("its account fields cannot be read")};
  if (!payload.is_object()) return unreadable;
  const CarriedAccountFields carried = carriedFields(setUp, payload);
  if (carried.unreadable) return unreadable;
  // A set-up without its admin names no account. A staff change is filed
  // by the cloud under the id it names, and a recovery from the cloud writes
  // the account of that id: it must name the account of its own record.
  if (setUp && carried.accountId.isEmpty() && !carried.role) return std::nullopt;
  if (!setUp && carried.accountId.isEmpty()) return unreadable;
  const QString accountId = carried.accountId.isEmpty() ? entityId : carried.accountId;
  if (!setUp && accountId != entityId) {
    return HeldBackReason{.why =
                              QStringLiteral("it names another account than the one it changes")};
  }
  // The account as the sign-in reads it, by the sign-in's own rule: its
  // active row in the shop's scope (a switched-off row beside it, as the
  // identity repair leaves one, is never read), else its one row. Rows the
  // sign-in takes for a split account, or rows of an account it never reads
  // that differ, leave no one account to compare the change with.
  std::vector<const UserAccount*> rows;
  for (const UserAccount& candidate : m_signIn.accounts()) {
    if (candidate.id == accountId) rows.push_back(&candidate);
  }
  if (rows.empty()) {
    return HeldBackReason{.why = QStringLiteral("it names an account this shop does not hold")};
  }
  const HeldBackReason heldTwice{.why = accountName(*rows.front()) +
                                        QStringLiteral("'s account is held twice here, and the "
                                                       "two differ")};
  for (const std::vector<UserAccount>& split : m_signIn.splitAccounts()) {
    if (split.front().id == accountId) return heldTwice;
  }
  const auto read = std::find_if(rows.begin(), rows.end(), [&](const UserAccount* row) {
    return row->isActive && m_signIn.scope().holds(*row);
  });
  if (read == rows.end() && rows.size() > 1) return heldTwice;
  const UserAccount* account = read != rows.end() ? *read : rows.front();

  // What differs from the account the copy holds: as the change names it,
  // and as a recovery from the cloud would write it.
  const QStringList held = sortedPermissionNames(*account);
  std::optional<QString> role;
  if (carried.role && *carried.role != userRoleName(account->role)) role = *carried.role;
  bool anotherPin =
      carried.pinHash && trimmedOrAbsent(*carried.pinHash) != trimmedOrAbsent(account->pinHash);
  bool otherPermissions = carried.permissions && *carried.permissions != held;
  if (!setUp) {
    for (const CloudRecoveryAccount& recovered : recoveryReadings(payload, entityId)) {
      if (!role && recovered.role != account->role) role = userRoleName(recovered.role);
      anotherPin = anotherPin ||
                   (recovered.pinHash && recovered.pinHash != trimmedOrAbsent(account->pinHash));
      otherPermissions =
          otherPermissions || sortedPermissionNames(recovered.effectivePermissions()) != held;
    }
  }
  QStringList differences;
  if (role) {
    differences << QStringLiteral("role ") + oneLineShownText(*role, 20) +
                       QStringLiteral(" (here ") + userRoleName(account->role) + QLatin1Char(')');
  }
  if (carried.isActive && *carried.isActive != account->isActive) {
    differences << (*carried.isActive ? QStringLiteral("switched on (here off)")
                                      : QStringLiteral("switched off (here on)"));
  }
  if (anotherPin) differences << QStringLiteral("another PIN");
  if (otherPermissions) differences << QStringLiteral("other permissions");
  if (!differences.isEmpty()) {
    return HeldBackReason{.why = accountName(*account) +
                                 QStringLiteral("'s account here differs: ") +
                                 differences.join(QStringLiteral(", "))};
  }

  // What the adopter may give: never an account above or beside their own
  // role, a role above theirs or a permission they do not hold.
  if (!m_adopter) return std::nullopt;
  const UserAccount& adopter = *m_adopter;
  const ShopKeeping keeping = shopKeeping(m_signIn, m_setUpAdminId);
  const QString who = whoMayAdopt(*account, keeping);
  if (accountChangeRefusal(adopter, *account, keeping)) {
    return HeldBackReason{.why = QStringLiteral("it changes ") + accountName(*account) +
                                 QStringLiteral("'s account (") + userRoleName(account->role) +
                                 QStringLiteral("), which ") + withArticle(adopter.role) +
                                 QStringLiteral(" cannot change"),
                          .who = who};
  }
  for (const StaffPermission permission : account->effectivePermissions()) {
    if (adopter.hasPermission(permission)) continue;
    return HeldBackReason{.why = QStringLiteral("it gives ") + accountName(*account) +
                                 QStringLiteral(" the ") + staffPermissionLabel(permission) +
                                 QStringLiteral(" permission, which you do not hold"),
                          .who = who};
  }
  return std::nullopt;
}

// ---- HeldSyncChangeList

struct HeldSyncChangeList::Row {
  // The task its names are read from, and its rank in its family.
  std::int64_t nameRowId = 0;
  int nameRank = 0;
  const HeldChangeFamily* family = nullptr;
  int taskCount = 0;
  std::optional<HeldBackReason> staysHeld;
  mutable std::optional<HeldSyncChange> change;
  // The facts of the record the copy holds, read for its first change that
  // states any; none when the copy holds no such record.
  bool recordRead = false;
  std::unique_ptr<const Facts> record;
};

namespace {

// Held tasks read at a time when the whole list is read: their payloads are
// dropped after each step.
constexpr std::size_t kReadAllStep = 2000;

}  // namespace

const QStringList& HeldSyncChangeList::payloadEntityTypes() {
  static const QStringList types = [] {
    QStringList list = HeldAccountChangeCheck::entityTypes();
    for (const HeldChangeFamily& family : kHeldChangeFamilies) {
      const QString type = QString::fromLatin1(family.entityType);
      if (family.record && !list.contains(type)) list << type;
    }
    return list;
  }();
  return types;
}

HeldSyncChangeList::HeldSyncChangeList(std::vector<std::int64_t> rowIds, Source source,
                                       HeldAccountChangeCheck accountCheck,
                                       std::vector<UserAccount> staff)
    : m_rowIds(std::move(rowIds)),
      m_source(std::move(source)),
      m_accountCheck(std::move(accountCheck)),
      m_staff(std::move(staff)),
      m_taskCount(m_rowIds.size()) {}

HeldSyncChangeList::HeldSyncChangeList(std::vector<HeldSyncChange> changes) {
  m_rows.reserve(changes.size());
  for (HeldSyncChange& change : changes) {
    Row row;
    row.taskCount = change.taskCount;
    if (change.staysHeld) row.staysHeld = HeldBackReason{.why = *change.staysHeld};
    if (row.staysHeld) ++m_staysHeldCount;
    m_taskCount += static_cast<std::size_t>(std::max(change.taskCount, 0));
    row.change = std::move(change);
    m_rows.push_back(std::move(row));
  }
}

HeldSyncChangeList::~HeldSyncChangeList() = default;

std::optional<HeldBackReason> HeldSyncChangeList::staysHeldBecause(Row& row,
                                                                   const HeldSyncTaskHead& head) {
  if (familyOf(head.entityType) == nullptr) {
    return HeldBackReason{.why = QStringLiteral("the review does not know its kind of record")};
  }
  if (std::optional<HeldBackReason> operation = operationFault(head)) return operation;
  auto known = m_readsAsAccount.constFind(head.entityType);
  if (known == m_readsAsAccount.cend()) {
    known = m_readsAsAccount.insert(head.entityType,
                                    HeldAccountChangeCheck::readsAsAccount(head.entityType));
  }
  if (m_accountCheck && *known) {
    if (head.payloadJson) {
      return m_accountCheck->staysHeldBecause(head.entityType, head.entityId, *head.payloadJson);
    }
    // An entity type spelled otherwise than the program writes it: its
    // payload is read here.
    const std::optional<SyncTask> task =
        m_source.taskAt ? m_source.taskAt(head.rowId) : std::nullopt;
    if (!task) return std::nullopt;
    return m_accountCheck->staysHeldBecause(head.entityType, head.entityId,
                                            task->payloadJson().toStdString());
  }
  return disagreement(row, head);
}

std::optional<HeldBackReason> HeldSyncChangeList::operationFault(const HeldSyncTaskHead& head) {
  // The sync sends a task's operation by its exact name, and the cloud takes
  // a deletion as one: of a record the shop keeps it would drop what the
  // copy still holds, and a recovery from the cloud would bring it back no
  // more.
  bool known = false;
  for (const SyncOperation operation : kSyncOperations) {
    if (head.operation == syncOperationName(operation)) known = true;
  }
  if (!known) {
    return HeldBackReason{.why = QStringLiteral("one of its queued changes has an operation this "
                                                "program never sends (") +
                                 oneLineShownText(head.operation, kShownKindLimit) +
                                 QLatin1Char(')')};
  }
  const HeldChangeFamily* family = familyOf(head.entityType);
  if (head.operation == syncOperationName(SyncOperation::delete_) &&
      (family == nullptr || !family->deletable)) {
    return HeldBackReason{.why = QStringLiteral("one of its queued changes deletes a record the "
                                                "shop keeps")};
  }
  return std::nullopt;
}

std::optional<HeldBackReason> HeldSyncChangeList::disagreement(Row& row,
                                                               const HeldSyncTaskHead& head) {
  const HeldChangeFamily* family = familyOf(head.entityType);
  if (family == nullptr || !family->record || !m_source.record) return std::nullopt;
  // A type spelled otherwise than the program writes it: its payload is
  // read here.
  std::string readPayload;
  if (!head.payloadJson) {
    const std::optional<SyncTask> task =
        m_source.taskAt ? m_source.taskAt(head.rowId) : std::nullopt;
    if (!task) return std::nullopt;
    readPayload = task->payloadJson().toStdString();
  }
  JsonMap decoded;
  const PayloadObject payload =
      PayloadObject::read(head.payloadJson ? *head.payloadJson : readPayload, decoded);
  const std::optional<Claims> claims = claimsOf(*family, head.entityType, payload);
  if (!claims) {
    return HeldBackReason{.why = QStringLiteral("one of its queued changes cannot be read")};
  }
  if (claims->empty()) return std::nullopt;
  if (!row.recordRead) {
    row.recordRead = true;
    if (const std::optional<JsonMap> columns =
            m_source.record(*family->record, recordIdOf(head, *family))) {
      row.record = std::make_unique<const Facts>(recordFacts(*family->record, *columns));
    }
  }
  if (!row.record) {
    return HeldBackReason{.why = QStringLiteral("it names a record this shop does not hold")};
  }
  QStringList differences;
  for (const auto& [fact, claimed] : *claims) {
    const std::optional<QString>& held = factOf(*row.record, fact);
    if (claimed == held) continue;
    const QString difference = factDifference(fact, claimed, held);
    if (!differences.contains(difference)) differences << difference;
  }
  if (differences.isEmpty()) return std::nullopt;
  return HeldBackReason{.why = QStringLiteral("one of its queued changes differs from the shop's "
                                              "record: ") +
                               differences.join(QStringLiteral(", "))};
}

HeldSyncChangeList::Step HeldSyncChangeList::readMore(std::size_t tasks) {
  Step step;
  step.firstAdded = m_rows.size();
  if (complete() || !m_source.heads) return step;
  if (m_source.readTogether) {
    m_source.readTogether([&] { readStep(tasks, step); });
  } else {
    readStep(tasks, step);
  }
  step.added = m_rows.size() - step.firstAdded;
  return step;
}

void HeldSyncChangeList::readStep(std::size_t tasks, Step& step) {
  const std::size_t end = std::min(m_rowIds.size(), m_nextTask + std::max<std::size_t>(tasks, 1));
  const std::vector<std::int64_t> keys(m_rowIds.begin() + static_cast<std::ptrdiff_t>(m_nextTask),
                                       m_rowIds.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<HeldSyncTaskHead> heads = m_source.heads(keys);
  m_nextTask = end;
  m_staysHeldTaskIds.reset();
  for (HeldSyncTaskHead& head : heads) {
    // Read as a recovery from the cloud reads it, as the cloud files it.
    head.entityType = cloudRecoveryEntityType(head.entityType);
    const HeldChangeFamily* family = familyOf(head.entityType);
    const QString key = recordKeyOf(head, family);
    const int rank = family != nullptr ? family->rank : 0;
    auto found = m_rowByRecord.constFind(key);
    const bool added = found == m_rowByRecord.cend();
    const std::size_t index = added ? m_rows.size() : *found;
    if (added) {
      Row row;
      row.nameRowId = head.rowId;
      row.nameRank = rank;
      row.family = family;
      m_rowByRecord.insert(key, index);
      m_rows.push_back(std::move(row));
    }
    Row& row = m_rows[index];
    ++row.taskCount;
    if (!added && rank < row.nameRank) {
      row.nameRowId = head.rowId;
      row.nameRank = rank;
      row.family = family;
    }
    if (std::optional<HeldBackReason> staysHeld = staysHeldBecause(row, head);
        staysHeld && !row.staysHeld) {
      row.staysHeld = std::move(staysHeld);
      ++m_staysHeldCount;
    }
    // The cloud files a change under its key: of two changes under one key
    // it takes the second for the first, sent already, and applies it never.
    // Both rows stay held.
    if (const auto firstOfKey = m_rowByKey.constFind(head.sentKey);
        firstOfKey == m_rowByKey.cend()) {
      m_rowByKey.insert(head.sentKey, index);
    } else {
      const HeldBackReason sharedKey{
          .why = QStringLiteral("one of its queued changes is sent under the same key as "
                                "another held change, which the cloud would take as sent "
                                "already")};
      for (const std::size_t keyRow : {*firstOfKey, index}) {
        Row& holding = m_rows[keyRow];
        if (holding.staysHeld) continue;
        holding.staysHeld = sharedKey;
        ++m_staysHeldCount;
        holding.change.reset();
        if (keyRow < step.firstAdded &&
            std::find(step.changed.begin(), step.changed.end(), keyRow) == step.changed.end()) {
          step.changed.push_back(keyRow);
        }
      }
    }
    m_taskIds.push_back(std::move(head.id));
    m_taskRows.push_back(index);
    if (added) continue;
    row.change.reset();
    if (index < step.firstAdded && (step.changed.empty() || step.changed.back() != index)) {
      step.changed.push_back(index);
    }
  }
}

void HeldSyncChangeList::readAll() {
  while (!complete()) readMore(kReadAllStep);
}

const QStringList& HeldSyncChangeList::staysHeldTaskIds() const {
  if (!m_staysHeldTaskIds) {
    m_staysHeldTaskIds.emplace();
    for (std::size_t task = 0; task < m_taskIds.size(); ++task) {
      if (m_rows[m_taskRows[task]].staysHeld) m_staysHeldTaskIds->append(m_taskIds[task]);
    }
  }
  return *m_staysHeldTaskIds;
}

std::size_t HeldSyncChangeList::rowCount() const { return m_rows.size(); }

bool HeldSyncChangeList::staysHeld(std::size_t row) const {
  return row < m_rows.size() && m_rows[row].staysHeld.has_value();
}

const std::optional<HeldBackReason>& HeldSyncChangeList::heldBackReason(std::size_t row) const {
  return m_rows.at(row).staysHeld;
}

const HeldSyncChange& HeldSyncChangeList::change(std::size_t index) const {
  const Row& row = m_rows.at(index);
  if (row.change) return *row.change;
  HeldSyncChange change;
  change.taskCount = row.taskCount;
  if (row.staysHeld) change.staysHeld = row.staysHeld->note();
  std::optional<SyncTask> task;
  try {
    if (m_source.taskAt) task = m_source.taskAt(row.nameRowId);
  } catch (const FormatError&) {
    // A row the queue cannot read as a task (an operation this program never
    // sends): its row stays held, saying so.
    task.reset();
  }
  if (!task) {
    // Gone from the queue since the list was read, or not readable.
    change.kind = row.family != nullptr ? QString::fromLatin1(row.family->kind)
                                        : QStringLiteral("Shop record");
    row.change = std::move(change);
    return *row.change;
  }
  const RowNames names = namesOf(*task, row.family, m_staff);
  change.taskId = task->id();
  change.kind = names.kind;
  change.recordId = task->entityId();
  change.record = names.record.isEmpty() ? shownRecordId(task->entityId()) : names.record;
  change.amount = names.amount;
  change.madeAt = task->createdAtLocal();
  change.date = names.date.value_or(localTimeText(change.madeAt));
  row.change = std::move(change);
  return *row.change;
}

}  // namespace velmorant
