#pragma once

#include "core_domain/json_map.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>

namespace velmorant {

// A JSON value that may be absent, used the way std::optional<JsonMap> is
// (has_value(), a test in a condition, * and ->, ==), that can be kept as the
// JSON text it was read from until something looks at it: a list of stored
// records then never decodes the side-effect maps nothing shows.
//
// Copies share the text and its decoded value; changing a copy through the
// non-const access gives that copy a value of its own. The text is decoded
// once, at the first look, also when several threads look at once. A text
// that does not decode fails each look with a FormatError carrying the
// decoder's message (json::decodeUtf8).
class DeferredJsonMap {
 public:
  DeferredJsonMap() = default;
  DeferredJsonMap(std::nullopt_t) {}
  DeferredJsonMap(JsonMap value) : m_value(std::move(value)) {}
  DeferredJsonMap(std::optional<JsonMap> value) : m_value(std::move(value)) {}

  // A present value kept as `utf8`, the JSON text it is decoded from.
  static DeferredJsonMap ofText(std::string_view utf8);

  bool has_value() const { return m_value.has_value() || m_text != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Whether the value is at hand without decoding (false only for a text not
  // looked at yet).
  bool decoded() const;

  // The value, which must be present (as with std::optional).
  const JsonMap& operator*() const;
  JsonMap& operator*();
  const JsonMap* operator->() const { return &**this; }
  JsonMap* operator->() { return &**this; }

  friend bool operator==(const DeferredJsonMap& a, const DeferredJsonMap& b);
  friend bool operator==(const DeferredJsonMap& a, const JsonMap& b) {
    return a.has_value() && *a == b;
  }
  // The value's compact JSON, or "(none)".
  friend std::ostream& operator<<(std::ostream& out, const DeferredJsonMap& value);

 private:
  struct Text;
  std::optional<JsonMap> m_value;
  // Set while the value is kept as text, shared by the copies.
  std::shared_ptr<Text> m_text;
};

}  // namespace velmorant
