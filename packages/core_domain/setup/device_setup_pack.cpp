/*
 * Issues and reads the pack with which a new device joins an existing shop. create() fills a map,
 * adds a checksum and reads it back through fromMap(), where text input also ends:
 * fromJoinSource() decodes JSON directly and hands other text to fromSetupCode(), which first
 * undoes base64url and UTF-8. Reading checks only that the needed fields are present and well
 * formed. Expiry, lengths, private keys and the checksum are left to validateForDeviceJoin(),
 * which must run before a pack is relied on.
 */
#include "core_domain/setup/device_setup_pack.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <QByteArray>
#include <QChar>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// 24 hours, counted from the moment of issue.
constexpr std::int64_t kValiditySeconds = 86400;
constexpr QLatin1StringView kSetupCodePrefix("VELMORANT-SETUP:");

// Required texts of a setup file, in the order they are checked.
constexpr std::array<const char*, 8> kRequiredTextKeys = {
    "setupPackId",  "shopName",      "branchName",     "localTenantId",
    "localStoreId", "localBranchId", "issuerDeviceId", "integrityChecksum"};

const QString kThisFile = QStringLiteral("This file");

// The line (from 1) on which the decoder stopped: `position` is its count
// of bytes read, the byte it stopped at included.
int lineAtByte(const std::string& utf8, std::size_t position) {
  const std::size_t before = std::min(position > 0 ? position - 1 : 0, utf8.size());
  return 1 + static_cast<int>(std::count(utf8.begin(),
                                         utf8.begin() + static_cast<std::ptrdiff_t>(before), '\n'));
}

// The JSON of a setup file's text whose first line is line `firstLine` of
// what the person gave. A text that is no JSON is refused in the system's
// words: the decoder's own quote the text.
JsonMap decodeSetupFileText(const QString& text, int firstLine) {
  const std::string utf8 = text.toStdString();
  try {
    return JsonMap::parse(utf8);
  } catch (const nlohmann::json::parse_error& error) {
    throw SetupFileSyntaxError(kThisFile, QStringLiteral("not valid JSON at line %1")
                                              .arg(firstLine - 1 + lineAtByte(utf8, error.byte)));
  } catch (const nlohmann::json::exception&) {
    // A number beyond the range of a double (1e400).
    throw SetupFileSyntaxError(kThisFile, QStringLiteral("a number in it is out of range"));
  }
}

// Why a name or an id a pack carries cannot be kept, or nothing: longer
// than `limit`, or not on one line of visible text. `what` names the field
// ("shop name", "branch id"); the text itself is never quoted.
std::optional<QString> oneLineFault(const QString& text, qsizetype limit, const QString& what) {
  const std::optional<OneLineTextFault> fault = oneLineTextFault(text, limit);
  if (!fault) return std::nullopt;
  if (*fault == OneLineTextFault::tooLong) {
    return QStringLiteral("Setup file has a %1 longer than %2 characters.").arg(what).arg(limit);
  }
  return QStringLiteral("Setup file has a line break or an invisible control character in its %1.")
      .arg(what);
}

// Shared by every decoding step of a setup code, so a damaged code gives the same message wherever
// it breaks. Being noreturn, it lets callers end on it without returning a value.
[[noreturn]] void failCodeUnreadable() {
  throw StateError(
      QStringLiteral("Setup code could not be read. Generate a new code from the main device."));
}

// Returns the trimmed text, and treats absent and blank alike as missing. create() trims its
// fields in the same way before taking the checksum, so trimming here does not upset the later
// comparison.
QString requiredText(const JsonMap& map, const char* key) {
  const QString text = trimText(json::optionalText(map, key).value_or(QString()));
  if (text.isEmpty())
    throw StateError(QStringLiteral("Setup file is missing %1.").arg(QLatin1String(key)));
  return text;
}

// An absent key, a value that is not text and a text that does not parse all end in the same
// error.
UtcDateTime requiredTime(const JsonMap& map, const char* key) {
  std::optional<UtcDateTime> time;
  if (auto it = map.find(key); it != map.end() && it->is_string())
    time = UtcDateTime::tryParse(json::toQString(*it));
  if (!time)
    throw StateError(QStringLiteral("Setup file has an invalid %1 value.").arg(QLatin1String(key)));
  return *time;
}

// "Main Branch" -> "main-branch"; nothing left -> "branch". Cut to at most
// `maxLength` characters, at a letter or digit: a cut never leaves a hyphen
// at the end.
QString packIdSlug(const QString& branchId, qsizetype maxLength) {
  // The hyphen is held back until another kept character arrives, so none can stand at the start
  // or end.
  QString slug;
  bool pendingDash = false;
  for (QChar c : branchId.toLower()) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      const bool dash = pendingDash && !slug.isEmpty();
      // A pending hyphen and its character are added together or not at all. With a limit of 5,
      // "Main Branch" stops at "main", since "-b" would make 6; with a limit of 6 it gives
      // "main-b".
      if (slug.size() + (dash ? 2 : 1) > maxLength) break;
      if (dash) slug.append(QLatin1Char('-'));
      pendingDash = false;
      slug.append(c);
    } else {
      pendingDash = true;
    }
  }
  return slug.isEmpty() ? QStringLiteral("branch").left(maxLength) : slug;
}

QString base36(std::int64_t value) {
  if (value == 0) return QStringLiteral("0");
  const bool negative = value < 0;
  // Work on the magnitude as unsigned so that the smallest value is safe too.
  std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  std::string digits;
  // Digits come out lowest first and are reversed below. For 1000 the remainders are 28 ("s") and
  // 27 ("r"), which gives "rs". Zero returned earlier because this loop would produce no digit for
  // it.
  while (magnitude > 0) {
    const auto digit = static_cast<int>(magnitude % 36);
    digits.push_back(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    magnitude /= 36;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

// The form in which a value enters the checksum: null as empty text, a string without quotes,
// anything else as its JSON encoding.
QString entryText(const JsonMap& value) {
  if (value.is_null()) return QString();
  if (value.is_string()) return json::toQString(value);
  return json::encode(value);
}

// Splits a key into its words: at every character other than a letter or a
// digit, between a lower-case letter (or digit) and an upper-case one, before
// the last capital of an acronym that starts a word ("PINCode" -> PIN, Code),
// and between letters and digits.
QStringList keyWords(const QString& key) {
  QStringList words;
  QString word;
  // Does nothing on an empty word, so neighbouring separators produce no empty entries.
  auto flush = [&] {
    if (!word.isEmpty()) words.append(word.toLower());
    word.clear();
  };
  for (qsizetype i = 0; i < key.size(); ++i) {
    const QChar c = key.at(i);
    if (!c.isLetterOrNumber()) {
      flush();
      continue;
    }
    if (!word.isEmpty()) {
      const QChar previous = word.back();
      const bool nextIsLower = i + 1 < key.size() && key.at(i + 1).isLower();
      // In "ownerPINCode" the first test splits before "P", and the second before "C" because a
      // lower-case "o" follows it, giving owner, pin, code. The third splits "pin2" into pin and
      // 2.
      if ((c.isUpper() && (previous.isLower() || previous.isDigit())) ||
          (c.isUpper() && previous.isUpper() && nextIsLower) ||
          (c.isDigit() != previous.isDigit())) {
        flush();
      }
    }
    word.append(c);
  }
  flush();
  return words;
}

// A key that names something that must never travel in a setup file: one of
// the private names (compared case-insensitively, non-alphanumerics removed),
// or a key with "pin" as one of its words ("ownerPin", "pin_hash").
bool isPrivateKey(const QString& key) {
  static const QStringList privateNames = {
      QStringLiteral("pin"),         QStringLiteral("password"),
      QStringLiteral("accesstoken"), QStringLiteral("refreshtoken"),
      QStringLiteral("authheader"),  QStringLiteral("authorization"),
      QStringLiteral("databaseurl"), QStringLiteral("dburl"),
      QStringLiteral("secret"),      QStringLiteral("privatemetadata")};
  // The first test compares the whole key, so "Access-Token" matches "accesstoken". The second
  // looks at whole words, so "shippingFee" is allowed although it contains the letters "pin".
  if (privateNames.contains(normalizeEnumWord(key))) return true;
  return keyWords(key).contains(QStringLiteral("pin"));
}

// base64url with or without padding; the standard alphabet is accepted too.
QByteArray decodeBase64Url(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Refused before the cast below, which would otherwise cut a wider character down to some
    // unrelated byte.
    if (u >= 0x80) failCodeUnreadable();
    bytes.append(u == u'-' ? '+' : u == u'_' ? '/' : static_cast<char>(u));
  }
  qsizetype padding = 0;
  // Padding is removed so that padded and unpadded codes go through the same length check.
  while (bytes.endsWith('=')) {
    bytes.chop(1);
    ++padding;
  }
  // One character left over after groups of four holds only 6 bits, too few for a byte, so that
  // length cannot come from a complete code.
  if (padding > 2 || bytes.size() % 4 == 1) failCodeUnreadable();
  // Without the abort flag Qt skips characters outside the alphabet, and a damaged code would
  // decode to other bytes instead of failing.
  auto result = QByteArray::fromBase64Encoding(
      bytes, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) failCodeUnreadable();
  // A member of a local object is not moved implicitly on return, so std::move spares a copy.
  return std::move(result.decoded);
}

QString decodeUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end count as an error, rather than being kept for a
  // following call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() returns a lazy result, and the conversion to QString does the work. With `auto` here,
  // hasError() would be asked before anything was decoded.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) failCodeUnreadable();
  return text;
}

}  // namespace

// The message places the reason in brackets after the subject, and the reason is also kept by
// itself in m_detail.
SetupFileSyntaxError::SetupFileSyntaxError(const QString& subject, const QString& detail)
    : FormatError(subject + QStringLiteral(" is not a shop link file (") + detail +
                  QStringLiteral(").")),
      m_detail(detail) {}

DeviceSetupPack DeviceSetupPack::create(const CreateArguments& arguments) {
  // One clock reading serves the id, the issue time and the expiry, so the three agree.
  const UtcDateTime issuedAt = Clock::now();
  const QString time = base36(issuedAt.microsecondsSinceEpoch());
  // The slug of a long branch id is cut so that the pack's id stays within
  // the limit every join holds it to.
  const qsizetype room = kIdLengthLimit - QStringLiteral("setup--").size() - time.size();
  const QString slug = packIdSlug(arguments.localBranchId, room);
  const QString packId = QStringLiteral("setup-%1-%2").arg(slug, time);
  JsonMap map = JsonMap::object();
  map["setupPackId"] = json::text(packId);
  map["shopName"] = json::text(trimText(arguments.shopName));
  map["branchName"] = json::text(trimText(arguments.branchName));
  map["localTenantId"] = json::text(trimText(arguments.localTenantId));
  map["localStoreId"] = json::text(trimText(arguments.localStoreId));
  map["localBranchId"] = json::text(trimText(arguments.localBranchId));
  map["allowedDeviceRole"] = json::text(QStringLiteral("cashier"));
  map["issuedAt"] = json::time(issuedAt);
  map["expiresAt"] = json::time(issuedAt.addSeconds(kValiditySeconds));
  map["issuerDeviceId"] = json::text(trimText(arguments.issuerDeviceId));
  map["setupMode"] = json::text(name(DeviceSetupMode::joinExistingShop));
  // The right side of an assignment is evaluated first, so the checksum is taken while the map has
  // no "integrityChecksum" key yet. That matches toMap(false), from which validateForDeviceJoin()
  // computes it again.
  map["integrityChecksum"] = json::text(integrityChecksumOf(map));
  // Reading the map back applies the same checks as to a received file: a blank shop name fails
  // here, at issue, and not on the joining device.
  return fromMap(map);
}

// Its keys and value forms feed the checksum, so they must stay in step with the map built in
// create(). Otherwise newly issued packs would fail validateForDeviceJoin().
JsonMap DeviceSetupPack::toMap(bool includeChecksum) const {
  JsonMap map = JsonMap::object();
  map["setupPackId"] = json::text(setupPackId);
  map["shopName"] = json::text(shopName);
  map["branchName"] = json::text(branchName);
  map["localTenantId"] = json::text(localTenantId);
  map["localStoreId"] = json::text(localStoreId);
  map["localBranchId"] = json::text(localBranchId);
  map["allowedDeviceRole"] = json::text(allowedDeviceRole);
  map["issuedAt"] = json::time(issuedAt);
  map["expiresAt"] = json::time(expiresAt);
  map["issuerDeviceId"] = json::text(issuerDeviceId);
  map["setupMode"] = json::text(name(setupMode));
  if (includeChecksum) map["integrityChecksum"] = json::text(integrityChecksum);
  return map;
}

QString DeviceSetupPack::toJson() const { return json::encode(toMap()); }

DeviceSetupPack DeviceSetupPack::fromMap(const JsonMap& map) {
  if (!map.is_object())
    throw StateError(QStringLiteral("Setup file is not a valid device setup pack."));
  std::array<QString, kRequiredTextKeys.size()> required;
  for (std::size_t i = 0; i < kRequiredTextKeys.size(); ++i)
    required[i] = requiredText(map, kRequiredTextKeys[i]);
  DeviceSetupPack pack;
  // The indexes follow the order of kRequiredTextKeys; reordering that list means changing these
  // lines with it.
  pack.setupPackId = required[0];
  pack.shopName = required[1];
  pack.branchName = required[2];
  pack.localTenantId = required[3];
  pack.localStoreId = required[4];
  pack.localBranchId = required[5];
  pack.issuerDeviceId = required[6];
  pack.integrityChecksum = required[7];
  pack.allowedDeviceRole =
      trimText(json::optionalText(map, "allowedDeviceRole").value_or(QStringLiteral("cashier")));
  pack.issuedAt = requiredTime(map, "issuedAt");
  pack.expiresAt = requiredTime(map, "expiresAt");
  pack.setupMode = deviceSetupModeFromName(json::optionalText(map, "setupMode"));
  // Records every top-level key, unknown ones included. toMap() writes only the known fields, so
  // this list is how validateNoSecrets() learns of an extra key.
  for (auto it = map.begin(); it != map.end(); ++it)
    pack.sourceKeys.append(QString::fromStdString(it.key()));
  return pack;
}

DeviceSetupPack DeviceSetupPack::fromJson(const QString& text) {
  const JsonMap value = decodeSetupFileText(text, 1);
  if (!value.is_object())
    throw StateError(QStringLiteral("Setup file is not a valid device setup pack."));
  return fromMap(value);
}

bool DeviceSetupPack::startsAsSetupCode(const QString& text) {
  return trimText(text).startsWith(kSetupCodePrefix, Qt::CaseInsensitive);
}

DeviceSetupPack DeviceSetupPack::fromSetupCode(const QString& code) {
  const QString trimmed = trimText(code);
  if (!startsAsSetupCode(trimmed)) {
    throw StateError(
        QStringLiteral("Setup code is not valid. Use a setup file, QR payload, or a code generated "
                       "from the main device."));
  }
  // Trimmed once more, so a space or line break between the prefix and the payload does no harm.
  const QString payload = trimText(trimmed.mid(kSetupCodePrefix.size()));
  // Whatever goes wrong inside, a missing field included, is reported as an unreadable code; the
  // more exact messages are kept for JSON input.
  try {
    return fromJson(decodeUtf8(decodeBase64Url(payload)));
  } catch (const std::exception&) {
    failCodeUnreadable();
  }
}

DeviceSetupPack DeviceSetupPack::fromJoinSource(const QString& text) {
  const QString trimmed = trimText(text);
  // The opening brace alone decides the form, so a JSON array is treated as a setup code and
  // refused there.
  if (!trimmed.startsWith(QLatin1Char('{'))) return fromSetupCode(trimmed);
  // Lines are counted in the text as given, blank lines before it included.
  const qsizetype start = text.indexOf(QLatin1Char('{'));
  const JsonMap value =
      decodeSetupFileText(trimmed, 1 + static_cast<int>(text.left(start).count(QLatin1Char('\n'))));
  if (!value.is_object())
    throw StateError(QStringLiteral("Setup file is not a valid device setup pack."));
  return fromMap(value);
}

// A pack is still good at the exact moment of `expiresAt`.
bool DeviceSetupPack::isExpired() const { return Clock::now() > expiresAt; }

void DeviceSetupPack::validateNoSecrets() const {
  const JsonMap map = toMap();
  QStringList keys = sourceKeys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.append(QString::fromStdString(it.key()));
  if (std::any_of(keys.cbegin(), keys.cend(), isPrivateKey)) {
    throw StateError(QStringLiteral("Setup file contains private fields and cannot be used."));
  }
}

// The pairs hold pointers, so the names are not copied. The shop name is tested first, and the
// first fault found is the one reported.
void DeviceSetupPack::validateNames() const {
  for (const auto& [text, what] : {std::pair{&shopName, QStringLiteral("shop name")},
                                   std::pair{&branchName, QStringLiteral("branch name")}}) {
    if (std::optional<QString> fault = oneLineFault(*text, kNameLengthLimit, what)) {
      throw StateError(*fault);
    }
  }
}

void DeviceSetupPack::validateIds() const {
  // In the order of the setup file.
  for (const auto& [text, what] : {std::pair{&setupPackId, QStringLiteral("setup file id")},
                                   std::pair{&localTenantId, QStringLiteral("shop id")},
                                   std::pair{&localStoreId, QStringLiteral("store id")},
                                   std::pair{&localBranchId, QStringLiteral("branch id")},
                                   std::pair{&issuerDeviceId, QStringLiteral("device id")}}) {
    if (std::optional<QString> fault = oneLineFault(*text, kIdLengthLimit, what)) {
      throw StateError(*fault);
    }
  }
}

// The first failing check decides the message, so the order matters to the person joining: an
// expired pack is reported as expired even if its checksum is wrong too.
void DeviceSetupPack::validateForDeviceJoin() const {
  if (setupMode != DeviceSetupMode::joinExistingShop) {
    throw StateError(QStringLiteral("Setup file is not for joining an existing shop."));
  }
  if (isExpired()) {
    throw StateError(
        QStringLiteral("Setup file has expired. Generate a new setup file from the main device."));
  }
  if (isBlank(shopName) || isBlank(branchName))
    throw StateError(QStringLiteral("Setup file is missing shop or branch details."));
  validateNames();
  if (isBlank(localTenantId) || isBlank(localStoreId) || isBlank(localBranchId) ||
      isBlank(issuerDeviceId)) {
    throw StateError(QStringLiteral("Setup file is missing shop identity details."));
  }
  validateIds();
  validateNoSecrets();
  // The stored checksum was not part of its own input, so it is left out here as well. Fields
  // changed after reading make the two differ.
  if (integrityChecksumOf(toMap(false)) != integrityChecksum) {
    throw StateError(QStringLiteral(
        "Setup file integrity check failed. Generate a new setup file from the main device."));
  }
}

// Copies without checking anything; validateForDeviceJoin() is what establishes that the values
// can be used.
OnboardingJoinPayload DeviceSetupPack::toJoinPayload() const {
  return OnboardingJoinPayload{
      .setupPackId = setupPackId,
      .shopName = shopName,
      .branchName = branchName,
      .localTenantId = localTenantId,
      .localStoreId = localStoreId,
      .localBranchId = localBranchId,
      .deviceRole = allowedDeviceRole,
      .expiresAt = expiresAt,
  };
}

QString DeviceSetupPack::integrityChecksumOf(const JsonMap& map) {
  std::vector<std::pair<QString, QString>> entries;
  for (auto it = map.begin(); it != map.end(); ++it) {
    entries.emplace_back(QString::fromStdString(it.key()), entryText(it.value()));
  }
  // Sorting by UTF-16 code unit makes the result independent of the order in which the map holds
  // its keys. The keys b = "2" and a = null give the text "a=|b=2".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const QStringView left = a.first;
    const QStringView right = b.first;
    return std::lexicographical_compare(left.utf16(), left.utf16() + left.size(), right.utf16(),
                                        right.utf16() + right.size());
  });
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(entries.size()));
  for (const auto& [key, value] : entries) parts.append(key + QLatin1Char('=') + value);
  // Changing the separators, the sorting or the hash makes packs issued before the change fail
  // their check.
  return integrityHash(parts.join(QLatin1Char('|')));
}

QString DeviceSetupPack::integrityHash(QStringView text) {
  // The type must stay 32-bit unsigned: the multiplication relies on wrapping around, and a wider
  // type would give other results.
  std::uint32_t hash = 2166136261u;
  for (QChar unit : text) {
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  // Zero-padded to 8 hexadecimal digits, so a hash of 0xab reads "000000ab". The comparison with
  // the stored checksum is by text, so the padding and the lower case count.
  return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

// `sourceKeys` is left out: a pack read from a map with an extra key equals one read without it.
bool operator==(const DeviceSetupPack& a, const DeviceSetupPack& b) {
  return a.setupPackId == b.setupPackId && a.shopName == b.shopName &&
         a.branchName == b.branchName && a.localTenantId == b.localTenantId &&
         a.localStoreId == b.localStoreId && a.localBranchId == b.localBranchId &&
         a.allowedDeviceRole == b.allowedDeviceRole && a.issuedAt == b.issuedAt &&
         a.expiresAt == b.expiresAt && a.issuerDeviceId == b.issuerDeviceId &&
         a.setupMode == b.setupMode && a.integrityChecksum == b.integrityChecksum;
}

}  // namespace velmorant
