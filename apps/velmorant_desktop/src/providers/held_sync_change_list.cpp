#include "providers/held_sync_change_list.h"

#include "common/money_formatters.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/sync/held_sync_task_adoption.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/payments/gold_account_movement_type.h"
#include "providers/gold/gold_account_movement_label.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller_internal.h"
#include "sales/receipt_text.h"

#include <QDateTime>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace velmorant {

namespace {

// ---- What a held task belongs to

// How the review groups and names a task of each entity type: the tasks of
// one record in one family are one thing the shop did (a gold write queues
// a task shaped as its table's row and one in the sync contract's form; a
// sale's receipts and stock movements name their sale), and the task whose
// names the row shows is the one of the lowest rank (the sale itself, the
// smaller table-shaped task of a gold write).
struct HeldChangeFamily {
  const char* entityType;
  const char* family;
  const char* kind;
  int rank;
};
constexpr std::array<HeldChangeFamily, 33> kHeldChangeFamilies{{
    {"sale", "sale", "Sale", 0},
    {"receipt_event", "sale", "Receipt", 1},
    {"stock_movement", "sale", "Stock movement", 2},
    {"gold_buying_transactions", "gold_buying", "Gold purchase", 0},
    {"gold_buying_transaction", "gold_buying", "Gold purchase", 1},
    {"gold_selling_transactions", "gold_selling", "Gold sale", 0},
    {"gold_selling_transaction", "gold_selling", "Gold sale", 1},
    {"gold_account_movements", "gold_account_movement", "Payment or debit", 0},
    {"gold_account_movement", "gold_account_movement", "Payment or debit", 1},
    {"gold_expenses", "gold_expense", "Expense", 0},
    {"gold_expense", "gold_expense", "Expense", 1},
    {"gold_capital_movements", "gold_capital", "Capital", 0},
    {"gold_capital_movement", "gold_capital", "Capital", 1},
    {"gold_capital_state", "gold_capital", "Capital", 1},
    {"gold_customer", "gold_customer", "Gold customer", 0},
    {"gold_supplier", "gold_supplier", "Gold supplier", 0},
    {"gold_expense_category", "gold_expense_category", "Expense category", 0},
    {"user", "staff", "Staff account", 0},
    {"staff", "staff", "Staff account", 0},
    {"tenant_onboarding", "tenant", "Shop set-up", 0},
    {"tenant", "tenant", "Shop set-up", 0},
    {"product", "product", "Product", 0},
    {"category", "category", "Category", 0},
    {"unit_type", "unit_type", "Unit type", 0},
    {"customer", "customer", "Customer", 0},
    {"session", "session", "Shift", 0},
    {"cash_movement", "cash_movement", "Cash movement", 0},
    {"systemSettings", "settings", "Shop settings", 0},
    {"system_settings", "settings", "Shop settings", 0},
    {"store", "store", "Shop details", 0},
    {"terminalProfile", "terminal", "Computer details", 0},
    {"gold_receipt_report", "gold_report", "Gold report", 0},
    {"gold_receipt_report_export", "gold_report", "Gold report", 0},
}};

const HeldChangeFamily* familyOf(const QString& entityType) {
  for (const HeldChangeFamily& family : kHeldChangeFamilies) {
    if (entityType == QLatin1String(family.entityType)) return &family;
  }
  return nullptr;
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
std::optional<QString> shownDate(const JsonMap& object, std::initializer_list<const char*> keys) {
  static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  for (const char* key : keys) {
    const std::optional<QString> text = plainText(object, key);
    if (!text) continue;
    if (day.match(*text).hasMatch()) return text;
    if (const std::optional<UtcDateTime> time = UtcDateTime::tryParse(*text)) {
      return time->toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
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

RowNames goldNames(const QString& family, const JsonMap& payload) {
  RowNames names;
  if (family == QLatin1String("gold_buying") || family == QLatin1String("gold_selling")) {
    const bool buying = family == QLatin1String("gold_buying");
    const JsonMap& record = objectMember(payload, "transaction");
    names.kind = buying ? QStringLiteral("Gold purchase") : QStringLiteral("Gold sale");
    names.record = partsText({plainText(record, "legacy_receipt_ref_no"),
                              firstPlainText(record, {"party_display_name", "legacy_party_code",
                                                      "legacy_supplier_code"})});
    names.amount = heldAmountText(record, {buying ? "buying_amount" : "selling_amount"});
    names.date = shownDate(record, {"transaction_at", "businessDate"});
  } else if (family == QLatin1String("gold_account_movement")) {
    const JsonMap& record = firstObjectMember(payload, {"account_movement", "accountMovement"});
    names.kind = QStringLiteral("Payment or debit");
    if (const std::optional<QString> type = plainText(record, "movement_type")) {
      for (const GoldAccountMovementType known : kGoldAccountMovementTypes) {
        if (goldAccountMovementTypeName(known) == *type) {
          names.kind = goldAccountMovementTypeLabel(known);
        }
      }
    }
    names.record =
        partsText({firstPlainText(record, {"customer_display_name", "supplier_display_name",
                                           "legacy_customer_code", "legacy_supplier_code"}),
                   plainText(record, "legacy_reference_no")});
    names.amount = heldAmountText(record, {"movement_amount"});
    names.date = shownDate(record, {"movement_at", "businessDate"});
  } else if (family == QLatin1String("gold_expense")) {
    const JsonMap& record = objectMember(payload, "expense");
    names.kind = QStringLiteral("Expense");
    const std::optional<QString> category = plainText(record, "category_name");
    const std::optional<QString> description = plainText(record, "description");
    names.record = category && description ? *category + QStringLiteral(": ") + *description
                                           : partsText({category, description});
    names.amount = heldAmountText(record, {"amount"});
    names.date = shownDate(record, {"expense_date", "businessDate"});
  } else if (family == QLatin1String("gold_capital")) {
    // The table-shaped task nests the record; the contract task carries its
    // two maps beside it.
    const JsonMap& record = firstObjectMember(payload, {"capital_movement", "capitalMovement"});
    const JsonMap& state = objectMember(record, "capitalState").is_object()
                               ? objectMember(record, "capitalState")
                               : objectMember(payload, "capitalState");
    const JsonMap& movement = objectMember(record, "capitalMovement").is_object()
                                  ? objectMember(record, "capitalMovement")
                                  : noObject();
    names.kind = QStringLiteral("Capital");
    const std::optional<QString> type = plainText(movement, "movement_type");
    if (type && *type == goldCapitalMovementTypeName(GoldCapitalMovementType::addition)) {
      names.record = QStringLiteral("Capital added");
      names.amount = heldAmountText(movement, {"payment_amount"});
    } else if (type && *type == goldCapitalMovementTypeName(GoldCapitalMovementType::deduction)) {
      names.record = QStringLiteral("Capital withdrawn");
      names.amount = heldAmountText(movement, {"payment_amount"});
    } else {
      names.record = QStringLiteral("Opening capital");
      names.amount = heldAmountText(state, {"initial_capital", "current_capital"});
    }
    names.date = shownDate(movement, {"movement_date"});
    if (!names.date) names.date = shownDate(record, {"businessDate"});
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
  if (task.entityType() == QLatin1String("sale")) {
    if (std::optional<RowNames> sale = saleNames(payload)) return *sale;
  } else if (task.entityType() == QLatin1String("receipt_event")) {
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

CarriedAccountFields carriedFields(const QString& entityType, const JsonMap& payload) {
  CarriedAccountFields fields;
  const bool setUp =
      entityType == QLatin1String("tenant_onboarding") || entityType == QLatin1String("tenant");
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
                                 QStringLiteral("tenant_onboarding"), QStringLiteral("tenant")};
  return types;
}

QString HeldBackReason::note() const {
  return (who ? QStringLiteral("Stays held for ") + *who + QStringLiteral(": ")
              : QStringLiteral("Stays held: ")) +
         why + QLatin1Char('.');
}

std::optional<HeldBackReason> HeldAccountChangeCheck::staysHeldBecause(
    const QString& entityType, const QString& entityId, const QString& payloadJson) const {
  if (!entityTypes().contains(entityType)) return std::nullopt;
  const bool setUp =
      entityType == QLatin1String("tenant_onboarding") || entityType == QLatin1String("tenant");
  JsonMap payload;
  try {
    payload = json::decode(payloadJson);
  } catch (...) {
    payload = nullptr;
  }
  const HeldBackReason unreadable{.why = QStringLiteral("its account fields cannot be read")};
  if (!payload.is_object()) return unreadable;
  const CarriedAccountFields carried = carriedFields(entityType, payload);
  if (carried.unreadable) return unreadable;
  // A set-up without its admin names no account; a staff change names the
  // account of its record.
  if (setUp && carried.accountId.isEmpty() && !carried.role) return std::nullopt;
  const QString accountId = carried.accountId.isEmpty() ? entityId : carried.accountId;
  if (!setUp && accountId != entityId) {
    return HeldBackReason{.why =
                              QStringLiteral("it names another account than the one it changes")};
  }
  const UserAccount* account = nullptr;
  for (const UserAccount& candidate : m_signIn.accounts()) {
    if (candidate.id == accountId) account = &candidate;
  }
  if (account == nullptr) {
    return HeldBackReason{.why = QStringLiteral("it names an account this shop does not hold")};
  }

  // What differs from the account the copy holds.
  QStringList differences;
  if (carried.role && *carried.role != userRoleName(account->role)) {
    differences << QStringLiteral("role ") + oneLineShownText(*carried.role, 20) +
                       QStringLiteral(" (here ") + userRoleName(account->role) + QLatin1Char(')');
  }
  if (carried.isActive && *carried.isActive != account->isActive) {
    differences << (*carried.isActive ? QStringLiteral("switched on (here off)")
                                      : QStringLiteral("switched off (here on)"));
  }
  if (carried.pinHash && trimmedOrAbsent(*carried.pinHash) != trimmedOrAbsent(account->pinHash)) {
    differences << QStringLiteral("another PIN");
  }
  if (carried.permissions) {
    QStringList held = sortedPermissionNames(*account);
    held.sort();
    if (*carried.permissions != held) differences << QStringLiteral("other permissions");
  }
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
};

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

HeldSyncChangeList::Step HeldSyncChangeList::readMore(std::size_t tasks) {
  Step step;
  step.firstAdded = m_rows.size();
  if (complete() || !m_source.heads) return step;
  const std::size_t end = std::min(m_rowIds.size(), m_nextTask + std::max<std::size_t>(tasks, 1));
  const std::vector<std::int64_t> keys(m_rowIds.begin() + static_cast<std::ptrdiff_t>(m_nextTask),
                                       m_rowIds.begin() + static_cast<std::ptrdiff_t>(end));
  m_nextTask = end;
  for (const HeldSyncTaskHead& head : m_source.heads(keys)) {
    const HeldChangeFamily* family = familyOf(head.entityType);
    const QString key = recordKeyOf(head, family);
    std::optional<HeldBackReason> staysHeld;
    if (head.payloadJson && m_accountCheck) {
      staysHeld =
          m_accountCheck->staysHeldBecause(head.entityType, head.entityId, *head.payloadJson);
      if (staysHeld) m_staysHeldTaskIds << head.id;
    }
    const int rank = family != nullptr ? family->rank : 0;
    auto found = m_rowByRecord.constFind(key);
    if (found == m_rowByRecord.cend()) {
      Row row;
      row.nameRowId = head.rowId;
      row.nameRank = rank;
      row.family = family;
      row.taskCount = 1;
      row.staysHeld = staysHeld;
      if (staysHeld) ++m_staysHeldCount;
      m_rowByRecord.insert(key, m_rows.size());
      m_rows.push_back(std::move(row));
      continue;
    }
    const std::size_t index = *found;
    Row& row = m_rows[index];
    ++row.taskCount;
    if (rank < row.nameRank) {
      row.nameRowId = head.rowId;
      row.nameRank = rank;
      row.family = family;
    }
    if (staysHeld && !row.staysHeld) {
      row.staysHeld = staysHeld;
      ++m_staysHeldCount;
    }
    row.change.reset();
    if (index < step.firstAdded && (step.changed.empty() || step.changed.back() != index)) {
      step.changed.push_back(index);
    }
  }
  step.added = m_rows.size() - step.firstAdded;
  return step;
}

void HeldSyncChangeList::readAll() {
  while (!complete()) readMore(m_rowIds.size());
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
  const std::optional<SyncTask> task =
      m_source.taskAt ? m_source.taskAt(row.nameRowId) : std::nullopt;
  if (!task) {
    // Gone from the queue since the list was read.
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
