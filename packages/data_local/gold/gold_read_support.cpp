#include "data_local/gold/gold_read_support.h"

#include "data_local/gold/gold_row_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

namespace velmorant::gold_reads {

namespace {

// What marks a draft text that SQLite does not take as JSON in the draft
// parts column.
constexpr const char* kRawDraftMark = "!";

// kScopeFilterNullBranchOrDevicePassesSql with the tenant and the store given.
constexpr const char* kGivenTenantAndStoreSql =
    "tenant_id = ?1 AND store_id = ?2"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)";

}  // namespace

std::string selectSql(const std::vector<const char*>& columns, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly) {
  return selectSql(columnListSql(columns), table, scope, condition, order, firstOnly);
}

std::string selectSql(const std::string& selectList, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly) {
  const bool seek = scope.tenantId.has_value() && scope.storeId.has_value();
  std::string sql = "SELECT " + selectList + " FROM " + table + " WHERE " +
                    (seek ? kGivenTenantAndStoreSql : kScopeFilterNullBranchOrDevicePassesSql);
  if (condition != nullptr) sql += std::string(" AND ") + condition;
  sql += std::string(" ORDER BY ") + order;
  if (firstOnly) sql += " LIMIT 1";
  return sql;
}

std::vector<const char*> columnsOf(std::vector<const char*> base,
                                   const std::vector<std::vector<const char*>>& more) {
  for (const auto& list : more) base.insert(base.end(), list.begin(), list.end());
  return base;
}

RowScope readScope(const RecordRowReader& row) {
  return RowScope{.id = row.requiredText("id"),
                  .tenantId = row.requiredText("tenant_id"),
                  .storeId = row.requiredText("store_id"),
                  .branchId = row.optionalText("branch_id"),
                  .deviceId = row.optionalText("device_id")};
}

TradeMetadata readTradeMetadata(const RecordRowReader& row) {
  return TradeMetadata{.legacySourceRowHash = row.optionalText("legacy_source_row_hash"),
                       .idempotencyKey = row.optionalText("idempotency_key"),
                       .auditIntentId = row.optionalText("audit_intent_id"),
                       .correctionId = row.optionalText("correction_id"),
                       .originalRecordId = row.optionalText("original_record_id"),
                       .reversalId = row.optionalText("reversal_id"),
                       .isReversed = readOneFlag(row, "is_reversed"),
                       .businessDate = row.optionalText("business_date"),
                       .createdAt = row.requiredTime("created_at"),
                       .updatedAt = row.requiredTime("updated_at")};
}

bool readOneFlag(const RecordRowReader& row, const char* column) {
  return row.optionalInteger(column).value_or(0) == 1;
}

std::string draftPartsSql(const char* envelopeKey, const std::vector<const char*>& inputKeys) {
  // One json_extract of several paths gives a JSON array of their values,
  // each in its own JSON form (a missing one null); it runs only on a text
  // SQLite takes as JSON. Any other text is handed over behind a "!" (an
  // extracted array always starts with "["), other kinds unchanged, so one
  // expression tells both apart and the long text is fetched once for the
  // check and once for the extraction. An array needs two paths at least,
  // so the short "microphase" entry leads even for a kind that reads no
  // input entry.
  std::string paths = std::string("'$.microphase', '$.") + envelopeKey + "'";
  for (const char* key : inputKeys) paths += std::string(", '$.input.") + key + "'";
  return "CASE WHEN json_valid(domain_draft_json) THEN json_extract(domain_draft_json, " + paths +
         ") WHEN typeof(domain_draft_json) = 'text' THEN '" + kRawDraftMark +
         "' || domain_draft_json ELSE domain_draft_json END AS draft_json_parts";
}

namespace {

// The extracted array: "microphase", the envelope, then the input entries.
constexpr std::size_t kFirstInputValue = 2;

// Reads the compact JSON that SQLite's json_extract writes (no blanks), for
// the values it can make exactly as the JSON decoder would: texts without
// escapes (well-formed UTF-8), literals, numbers (a whole number as a signed
// or unsigned 64-bit integer, any other as a double), and arrays and objects
// of those (no key twice). It declines everything else, and a whole number
// beyond 64 bits or a number beyond a double, which the decoder reads its
// own way; the caller decodes those texts whole.
class CompactValueReader {
 public:
  explicit CompactValueReader(std::string_view text) : m_text(text) {}

  bool atEnd() const { return m_at == m_text.size(); }

  bool value(JsonMap& out, int depth = 0) {
    if (atEnd() || depth > kMaxDepth) return false;
    switch (m_text[m_at]) {
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case '[':
        return array(out, depth);
      case '{':
        return object(out, depth);
      case 'n':
        out = nullptr;
        return literal("null");
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      default:
        return number(out);
    }
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool take(char c) {
    if (atEnd() || m_text[m_at] != c) return false;
    ++m_at;
    return true;
  }

  bool literal(std::string_view word) {
    if (m_text.substr(m_at, word.size()) != word) return false;
    m_at += word.size();
    return true;
  }

  bool array(JsonMap& out, int depth) {
    ++m_at;
    out = JsonMap::array();
    auto& elements = out.get_ref<JsonMap::array_t&>();
    if (take(']')) return true;
    do {
      JsonMap element;
      if (!value(element, depth + 1)) return false;
      elements.push_back(std::move(element));
    } while (take(','));
    return take(']');
  }

  bool object(JsonMap& out, int depth) {
    ++m_at;
    out = JsonMap::object();
    auto& members = out.get_ref<JsonMap::object_t&>();
    if (take('}')) return true;
    do {
      std::string key;
      if (!string(key) || !take(':')) return false;
      for (const auto& member : members) {
        if (member.first == key) return false;
      }
      JsonMap member;
      if (!value(member, depth + 1)) return false;
      members.emplace_back(std::move(key), std::move(member));
    } while (take(','));
    return take('}');
  }

  // A text without escapes or control characters, its UTF-8 well formed.
  bool string(std::string& out) {
    if (!take('"')) return false;
    const std::size_t start = m_at;
    while (!atEnd()) {
      const auto c = static_cast<unsigned char>(m_text[m_at]);
      if (c == '"') {
        out.assign(m_text.substr(start, m_at - start));
        ++m_at;
        return true;
      }
      if (c == '\\' || c < 0x20) return false;
      if (c < 0x80) {
        ++m_at;
      } else if (!utf8Sequence()) {
        return false;
      }
    }
    return false;
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlong forms,
  // surrogates or code points past U+10FFFF), as the decoder accepts.
  bool utf8Sequence() {
    const auto lead = static_cast<unsigned char>(m_text[m_at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (m_text.size() - m_at < length) return false;
    const auto second = static_cast<unsigned char>(m_text[m_at + 1]);
    if (second < low || second > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(m_text[m_at + i]);
      if (byte < 0x80 || byte > 0xBF) return false;
    }
    m_at += length;
    return true;
  }

  bool digits() {
    const std::size_t start = m_at;
    while (!atEnd() && m_text[m_at] >= '0' && m_text[m_at] <= '9') ++m_at;
    return m_at > start;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(JsonMap& out) {
    const std::size_t start = m_at;
    take('-');
    if (!take('0') && (atEnd() || m_text[m_at] < '1' || m_text[m_at] > '9' || !digits())) {
      return false;
    }
    bool whole = true;
    if (take('.')) {
      if (!digits()) return false;
      whole = false;
    }
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
      whole = false;
    }
    const std::string_view token = m_text.substr(start, m_at - start);
    if (whole && token.front() == '-') {
      std::int64_t integer = 0;
      if (!readWhole(token, integer)) return false;
      out = integer;
    } else if (whole) {
      std::uint64_t integer = 0;
      if (!readWhole(token, integer)) return false;
      out = integer;
    } else {
      double real = 0;
      if (!exactlyRounded(token, real) && (!readWhole(token, real) || !std::isfinite(real))) {
        return false;
      }
      out = real;
    }
    return true;
  }

  // The usual short decimals ("50.0", "0.75") without the general
  // conversion: when every digit fits in a whole number below 2^53 and the
  // power of ten is at most 22, that number and the power are both exact
  // doubles, and one division or multiplication rounds exactly as the
  // general conversion does. False for any other token.
  static bool exactlyRounded(std::string_view token, double& real) {
    static constexpr std::array<double, 23> kPowers = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    std::size_t i = 0;
    const bool negative = token[i] == '-';
    if (negative) ++i;
    std::uint64_t digits = 0;
    int scale = 0;
    bool fraction = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
      if (token[i] == '.') {
        fraction = true;
        continue;
      }
      digits = digits * 10 + static_cast<std::uint64_t>(token[i] - '0');
      if (digits >= kExactLimit) return false;
      if (fraction) --scale;
    }
    if (i < token.size()) {
      int exponent = 0;
      const auto [end, error] =
          std::from_chars(token.data() + i + 1 + (token[i + 1] == '+' ? 1 : 0),
                          token.data() + token.size(), exponent);
      if (error != std::errc() || end != token.data() + token.size()) return false;
      if (exponent > 22 || exponent < -22) return false;
      scale += exponent;
    }
    if (scale < -22 || scale > 22) return false;
    const auto value = static_cast<double>(digits);
    real = scale < 0 ? value / kPowers[static_cast<std::size_t>(-scale)]
                     : value * kPowers[static_cast<std::size_t>(scale)];
    if (negative) real = -real;
    return true;
  }

  template <typename Number>
  static bool readWhole(std::string_view token, Number& number) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    return error == std::errc() && end == token.data() + token.size();
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace

bool decodeExtractedJsonArray(std::string_view text, JsonMap& values) {
  if (text.empty() || text.front() != '[') return false;
  CompactValueReader reader(text);
  JsonMap decoded;
  if (!reader.value(decoded) || !reader.atEnd()) return false;
  values = std::move(decoded);
  return true;
}

DraftParts readDraftParts(const RecordRowReader& row, const char* envelopeKey,
                          const std::vector<const char*>& inputKeys) {
  DraftParts parts;
  parts.m_inputKeys = &inputKeys;
  const std::optional<std::string_view> text = row.textView("draft_json_parts");
  if (text && !text->empty() && text->front() == '[') {
    JsonMap values;
    if (!decodeExtractedJsonArray(*text, values)) {
      values = JsonMap::parse(text->begin(), text->end(), nullptr, false);
    }
    if (values.is_array() && values.size() == inputKeys.size() + kFirstInputValue) {
      if (values[1].is_object()) parts.envelope = std::move(values[1]);
      parts.m_extracted = std::move(values);
      return parts;
    }
  }
  const bool raw = text && !text->empty() && text->front() == kRawDraftMark[0];
  const JsonMap draft = gold_row_values::jsonMap(
      raw ? std::optional(
                QString::fromUtf8(text->data() + 1, static_cast<qsizetype>(text->size() - 1)))
          : row.optionalText("draft_json_parts"));
  parts.m_inputMap = objectEntry(draft, "input");
  parts.envelope = objectEntry(draft, envelopeKey);
  return parts;
}

const JsonMap& DraftParts::input(const char* key) const {
  if (!m_extracted.is_array()) return entry(m_inputMap, key);
  for (std::size_t i = 0; i < m_inputKeys->size(); ++i) {
    if (std::strcmp((*m_inputKeys)[i], key) == 0) return m_extracted[i + kFirstInputValue];
  }
  return entry(m_inputMap, key);
}

const JsonMap& objectEntry(const JsonMap& map, const char* key) {
  static const JsonMap empty = JsonMap::object();
  if (!map.is_object()) return empty;
  const auto it = map.find(key);
  return it != map.end() && it->is_object() ? *it : empty;
}

const JsonMap& entry(const JsonMap& map, const char* key) {
  static const JsonMap null;
  if (!map.is_object()) return null;
  const auto it = map.find(key);
  return it != map.end() ? *it : null;
}

}  // namespace velmorant::gold_reads
