#pragma once

#include "core_domain/compact_json_object.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

// The payload of a queued task as an exported copy keeps it: without
// "deviceId", and with the device it came from (its "deviceId" when that is
// text, else the row's device id) as "restoredFromDeviceId", unless the
// payload names one already (a new key goes last). The result is written the
// way json::encode writes. A payload that cannot be read as a JSON object
// whose "deviceId" is text or null is unreadable and stays as it is.
//
// A payload already in the encoder's compact form (every payload the program
// queues; see CompactJsonObject) is edited in place: only the two keys
// change, and the rest of the text is kept byte for byte, which is what
// decoding and encoding it again would give. Any other payload is decoded and
// encoded again. One sanitiser serves many payloads and keeps its working
// space between them.
class TaskPayloadSanitizer {
 public:
  enum class Outcome { unchanged, rewritten, unreadable };

  // `rewritten` receives the new text when the outcome says so.
  Outcome sanitize(std::string_view payload, std::optional<std::string_view> rowDeviceId,
                   std::string& rewritten);

 private:
  std::vector<CompactJsonObject::Entry> m_entries;
  std::string m_quotedRowDevice;
};

}  // namespace velmorant
