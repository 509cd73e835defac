/*
 * Rewrites a queued task's JSON payload so that its device id moves from one key to another. The
 * sanitizer first asks for the payload's entries as offsets into the text and splices a new text
 * from those slices; only when the entries cannot be read does it parse and encode the whole. Both
 * paths follow the same rules for choosing the source device. The output argument is written only
 * when the outcome is rewritten, and it must not be the buffer the payload views, as it is cleared
 * while slices are still to be copied.
 */
#include "data_local/backup/task_payload_sanitizer.h"

#include "core_domain/json_map.h"

#include <algorithm>

namespace velmorant {

namespace {

using Entry = CompactJsonObject::Entry;

constexpr std::string_view kDeviceKey = "deviceId";
constexpr std::string_view kRestoredKey = "restoredFromDeviceId";

// The pointer leads into the vector, so it holds only while the entries stay unchanged; the splice
// loop compares entries by this address.
const Entry* entryNamed(const std::vector<Entry>& entries, std::string_view key) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return entry.key == key; });
  return found == entries.end() ? nullptr : &*found;
}

// The payload decoded whole, changed and encoded again.
TaskPayloadSanitizer::Outcome sanitizedByDecoding(std::string_view payload,
                                                  std::optional<std::string_view> rowDeviceId,
                                                  std::string& rewritten) {
  using Outcome = TaskPayloadSanitizer::Outcome;
  JsonMap object;
  try {
    object = JsonMap::parse(payload.begin(), payload.end());
  } catch (const nlohmann::json::exception&) {
    return Outcome::unreadable;
  }
  if (!object.is_object()) return Outcome::unreadable;
  std::optional<std::string> sourceDevice;
  if (rowDeviceId) sourceDevice.emplace(*rowDeviceId);
  // A null counts as absent and leaves the row's device in force, while an empty text replaces it
  // and so names no device at all.
  if (const auto found = object.find(kDeviceKey); found != object.end() && !found->is_null()) {
    if (!found->is_string()) return Outcome::unreadable;
    sourceDevice = found->get<std::string>();
  }
  if (sourceDevice && !sourceDevice->empty()) {
    const auto restored = object.find(kRestoredKey);
    if (restored == object.end() || restored->is_null()) {
      object[std::string(kRestoredKey)] = *sourceDevice;
    }
  }
  object.erase(std::string(kDeviceKey));
  // The row's device id has not been through the parser; with the replace handler, invalid UTF-8
  // in it is substituted where the default handler would throw.
  rewritten = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Outcome::rewritten;
}

}  // namespace

TaskPayloadSanitizer::Outcome TaskPayloadSanitizer::sanitize(
    std::string_view payload, std::optional<std::string_view> rowDeviceId, std::string& rewritten) {
  if (!CompactJsonObject::readEntries(payload, m_entries)) {
    return sanitizedByDecoding(payload, rowDeviceId, rewritten);
  }
  const Entry* device = entryNamed(m_entries, kDeviceKey);
  const Entry* restored = entryNamed(m_entries, kRestoredKey);
  const auto valueOf = [&](const Entry& entry) {
    return payload.substr(entry.valueBegin, entry.end - entry.valueBegin);
  };
  // The device it came from, quoted as the encoder writes it: a text in the
  // encoder's form is written again as it stands.
  std::string_view quotedSource;
  // With a row device of d7, {"a":1,"deviceId":null} becomes {"a":1,"restoredFromDeviceId":"d7"}.
  if (device && valueOf(*device) != "null") {
    if (!valueOf(*device).starts_with('"')) return Outcome::unreadable;
    quotedSource = valueOf(*device);
  } else if (rowDeviceId) {
    m_quotedRowDevice.clear();
    CompactJsonObject::appendString(m_quotedRowDevice, *rowDeviceId);
    quotedSource = m_quotedRowDevice;
  }
  // An empty text ("") names no device.
  const bool restore =
      quotedSource.size() > 2 && (restored == nullptr || valueOf(*restored) == "null");
  if (device == nullptr && !restore) return Outcome::unchanged;

  rewritten.clear();
  // The 4 covers the new key's two quotes, its colon and a comma.
  rewritten.reserve(payload.size() + kRestoredKey.size() + quotedSource.size() + 4);
  rewritten.push_back('{');
  bool first = true;
  const auto separate = [&] {
    if (!first) rewritten.push_back(',');
    first = false;
  };
  for (const Entry& entry : m_entries) {
    if (&entry == device) continue;
    separate();
    // A key that is present but null keeps its place: its name and colon are copied, and only the
    // value changes.
    if (&entry == restored && restore) {
      rewritten.append(payload.substr(entry.begin, entry.valueBegin - entry.begin));
      rewritten.append(quotedSource);
    } else {
      rewritten.append(payload.substr(entry.begin, entry.end - entry.begin));
    }
  }
  if (restore && restored == nullptr) {
    separate();
    rewritten.push_back('"');
    rewritten.append(kRestoredKey);
    rewritten.append("\":");
    rewritten.append(quotedSource);
  }
  rewritten.push_back('}');
  return Outcome::rewritten;
}

}  // namespace velmorant
