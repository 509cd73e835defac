#pragma once

#include "data_local/store/sqlite_support.h"

#include "core_domain/json_map_fwd.h"
#include "gold_domain/buying/gold_buying_transaction_type.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/party/gold_legacy_balance_type.h"
#include "gold_domain/payments/gold_account_movement_type.h"
#include "gold_domain/selling/gold_selling_transaction_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmorant::gold_row_values {

// How the gold reads turn a stored value (RecordRowReader::value) or an entry
// of a stored JSON map into a typed value. Unlike the strict row readers they
// accept numbers held as text, as rows written by the earlier system may
// hold them; what cannot be read is absent, and only requiredDouble fails.

// Absent for NULL; an integer unchanged; a real cut towards zero (absent
// beyond the 64-bit range); a text whose trimmed form is a decimal integer;
// absent for anything else.
std::optional<std::int64_t> optionalInt(const SqlValue& value);
std::optional<std::int64_t> optionalInt(const JsonMap& value);

// Absent for NULL; a number as a double; a text whose trimmed form reads as
// a double; absent for anything else.
std::optional<double> optionalDouble(const SqlValue& value);
std::optional<double> optionalDouble(const JsonMap& value);

// optionalDouble, or the StateError "Required Velmorant numeric field was null.".
double requiredDouble(const SqlValue& value);
double requiredDouble(const JsonMap& value);

// The value's text form, untrimmed, unless that is blank; absent for NULL.
std::optional<QString> optionalString(const SqlValue& value);
std::optional<QString> optionalString(const JsonMap& value);

// A boolean unchanged; a number: true unless 0; a text: true when, trimmed
// and lower-cased, it is "1", "true" or "yes"; false for anything else.
bool sqlBool(const SqlValue& value);
bool sqlBool(const JsonMap& value);

// An absent or blank text gives an empty map; any other text is decoded (a
// FormatError when it is not JSON) and gives the object it holds, or an
// empty map for any other JSON value.
JsonMap jsonMap(const std::optional<QString>& text);
// The entry `key` of `map` when it is an object, else an empty map.
JsonMap jsonChildMap(const JsonMap& map, const char* key);
// An absent or blank text gives an empty list; any other text is decoded (a
// FormatError when it is not JSON): an array gives the text form of each
// element (a JSON null gives "null"), anything else an empty list.
QStringList jsonStringList(const std::optional<QString>& text);

// Stored type names are matched exactly; an unknown or absent name gives the
// first type.
GoldBuyingTransactionType buyingTypeFromName(const std::optional<QString>& name);
GoldSellingTransactionType sellingTypeFromName(const std::optional<QString>& name);
GoldAccountMovementType accountMovementTypeFromName(const std::optional<QString>& name);
GoldCapitalMovementType capitalMovementTypeFromName(const std::optional<QString>& name);

// The legacy flag through optionalInt: absent gives `unknown`, 1
// `legacyTrue`, any other integer `legacyFalse`.
GoldLegacyBalanceType legacyBalanceTypeFromSql(const SqlValue& value);

}  // namespace velmorant::gold_row_values
