#include "core_domain/deferred_json_map.h"

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>

namespace velmorant {

struct DeferredJsonMap::Text {
  std::string utf8;
  std::once_flag once;
  JsonMap value;
  std::atomic<bool> decoded = false;
};

DeferredJsonMap DeferredJsonMap::ofText(std::string_view utf8) {
  DeferredJsonMap map;
  map.m_text = std::make_shared<Text>();
  map.m_text->utf8.assign(utf8);
  return map;
}

bool DeferredJsonMap::decoded() const {
  return !m_text || m_text->decoded.load(std::memory_order_acquire);
}

const JsonMap& DeferredJsonMap::operator*() const {
  if (!m_text) return *m_value;
  // A decoding that throws leaves the flag unset: the next look tries again
  // and fails the same way.
  std::call_once(m_text->once, [text = m_text.get()] {
    text->value = json::decodeUtf8(text->utf8);
    std::string().swap(text->utf8);
    text->decoded.store(true, std::memory_order_release);
  });
  return m_text->value;
}

JsonMap& DeferredJsonMap::operator*() {
  if (m_text) {
    const JsonMap& value = std::as_const(*this).operator*();
    // The last holder of the text takes its decoded value; others copy it.
    if (m_text.use_count() == 1) {
      m_value = std::move(m_text->value);
    } else {
      m_value = value;
    }
    m_text.reset();
  }
  return *m_value;
}

bool operator==(const DeferredJsonMap& a, const DeferredJsonMap& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a.has_value() || (a.m_text != nullptr && a.m_text == b.m_text)) return true;
  return *a == *b;
}

std::ostream& operator<<(std::ostream& out, const DeferredJsonMap& value) {
  return value ? out << value->dump() : out << "(none)";
}

}  // namespace velmorant
