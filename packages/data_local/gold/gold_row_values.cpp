/*
 * Turns loosely typed stored values, either an SQLite cell or a JSON entry, into integers,
 * doubles, strings, booleans, JSON maps, lists and enum values. Most readers come as a pair of
 * overloads whose text branches meet in the same helpers, so a number held as text is parsed by
 * one rule whichever side it came from. Helpers report unreadable input as an absent value, which
 * requiredDouble alone turns into a StateError. The readers that decode JSON text let a decoding
 * error pass to the caller.
 */
#include "data_local/gold/gold_row_values.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"

#include <cmath>
#include <cstdint>
#include <variant>

namespace velmorant::gold_row_values {

namespace {

// A real number cut towards zero; absent when it is not finite or lies
// outside the 64-bit integers.
std::optional<std::int64_t> cut(double real) {
  const double whole = std::trunc(real);
  // The test is written as a negation so that NaN, for which both comparisons are false, is
  // refused too. The upper bound is exclusive because 2^63 is itself a double but one more than
  // the largest 64-bit integer, and casting it would be undefined behaviour. For example -2.9
  // becomes -2.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::optional<std::int64_t> integerOfText(const QString& text) {
  const QString trimmed = trimText(text);
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  // Base 10 is fixed, so "010" reads as 10 and "0x10" fails. A value beyond 64 bits also clears
  // `ok`. Text is not cut as a real is: "2.5" is absent here, while the real 2.5 gives 2.
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::optional<double> doubleOfText(const QString& text) {
  if (isBlank(text)) return std::nullopt;
  // Only FormatError becomes an absent value; any other exception goes on to the caller.
  try {
    return parseDoubleText(text);
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

bool truthText(const QString& text) {
  const QString word = trimText(text).toLower();
  return word == QLatin1String("1") || word == QLatin1String("true") ||
         word == QLatin1String("yes");
}

std::optional<QString> unlessBlank(QString text) {
  if (isBlank(text)) return std::nullopt;
  return text;
}

QString textOf(const std::string& utf8) { return QString::fromUtf8(utf8.data(), utf8.size()); }

// The text form of a JSON value: a string itself, a whole number without a
// point, any other number in its shortest form ("1.5", "2.0"), the rest as
// JSON.
QString jsonTextForm(const JsonMap& value) {
  if (value.is_string()) return textOf(value.get_ref<const std::string&>());
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
  if (value.is_number_float()) return doubleToText(value.get<double>());
  return json::encode(value);
}

[[noreturn]] void failRequiredNumber() {
  throw StateError(QStringLiteral("Required Velmorant numeric field was null."));
}

}  // namespace

std::optional<std::int64_t> optionalInt(const SqlValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return cut(*real);
  if (const auto* text = std::get_if<std::string>(&value)) return integerOfText(textOf(*text));
  return std::nullopt;
}

std::optional<std::int64_t> optionalInt(const JsonMap& value) {
  // Must be tested before is_number_integer, which holds for unsigned numbers as well. The range
  // check then makes 9223372036854775808 absent instead of letting it wrap to a negative number.
  if (value.is_number_unsigned()) {
    const auto whole = value.get<std::uint64_t>();
    if (whole > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return cut(value.get<double>());
  if (value.is_string()) return integerOfText(jsonTextForm(value));
  return std::nullopt;
}

std::optional<double> optionalDouble(const SqlValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    // Whole numbers beyond 2^53 may be rounded, since a double cannot hold each of them.
    return static_cast<double>(*integer);
  }
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) return doubleOfText(textOf(*text));
  return std::nullopt;
}

std::optional<double> optionalDouble(const JsonMap& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return doubleOfText(jsonTextForm(value));
  return std::nullopt;
}

double requiredDouble(const SqlValue& value) {
  if (const std::optional<double> number = optionalDouble(value)) return *number;
  failRequiredNumber();
}

double requiredDouble(const JsonMap& value) {
  if (const std::optional<double> number = optionalDouble(value)) return *number;
  failRequiredNumber();
}

std::optional<QString> optionalString(const SqlValue& value) {
  if (isSqlNull(value)) return std::nullopt;
  // Reals take the same route as in jsonTextForm, so 2.0 reads as "2.0" from a column and from
  // JSON alike.
  if (const auto* real = std::get_if<double>(&value)) return unlessBlank(doubleToText(*real));
  return unlessBlank(textOf(sqlValueText(value)));
}

std::optional<QString> optionalString(const JsonMap& value) {
  if (value.is_null()) return std::nullopt;
  return unlessBlank(jsonTextForm(value));
}

bool sqlBool(const SqlValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer != 0;
  if (const auto* real = std::get_if<double>(&value)) return *real != 0;
  if (const auto* text = std::get_if<std::string>(&value)) return truthText(textOf(*text));
  return false;
}

bool sqlBool(const JsonMap& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return truthText(jsonTextForm(value));
  return false;
}

JsonMap jsonMap(const std::optional<QString>& text) {
  // An absent text has to count as blank here, because `*text` is read straight afterwards.
  if (isBlank(text)) return JsonMap::object();
  JsonMap decoded = json::decode(*text);
  return decoded.is_object() ? decoded : JsonMap::object();
}

JsonMap jsonChildMap(const JsonMap& map, const char* key) {
  if (map.is_object()) {
    const auto it = map.find(key);
    // Returns a copy, so the result stays valid after `map` is gone.
    if (it != map.end() && it->is_object()) return *it;
  }
  return JsonMap::object();
}

QStringList jsonStringList(const std::optional<QString>& text) {
  if (isBlank(text)) return {};
  const JsonMap decoded = json::decode(*text);
  if (!decoded.is_array()) return {};
  QStringList list;
  list.reserve(static_cast<qsizetype>(decoded.size()));
  for (const JsonMap& element : decoded) {
    list.push_back(element.is_null() ? QStringLiteral("null") : jsonTextForm(element));
  }
  return list;
}

GoldBuyingTransactionType buyingTypeFromName(const std::optional<QString>& name) {
  if (!name) return GoldBuyingTransactionType::customerGold;
  return goldBuyingTransactionTypeFromName(*name).value_or(GoldBuyingTransactionType::customerGold);
}

GoldSellingTransactionType sellingTypeFromName(const std::optional<QString>& name) {
  if (!name) return GoldSellingTransactionType::supplierGold;
  return goldSellingTransactionTypeFromName(*name).value_or(
      GoldSellingTransactionType::supplierGold);
}

GoldAccountMovementType accountMovementTypeFromName(const std::optional<QString>& name) {
  // Passes an absent name on unchanged; unlike the two functions above, the fallback is chosen by
  // the called function.
  return goldAccountMovementTypeFromName(name);
}

GoldCapitalMovementType capitalMovementTypeFromName(const std::optional<QString>& name) {
  return goldCapitalMovementTypeFromName(name);
}

GoldLegacyBalanceType legacyBalanceTypeFromSql(const SqlValue& value) {
  // Because of optionalInt, the text "1" and the real 1.9 both count as 1, whereas the text "true"
  // is no integer and gives `unknown`.
  const std::optional<std::int64_t> bit = optionalInt(value);
  if (!bit) return GoldLegacyBalanceType::unknown;
  return *bit == 1 ? GoldLegacyBalanceType::legacyTrue : GoldLegacyBalanceType::legacyFalse;
}

}  // namespace velmorant::gold_row_values
