#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// Size above which the crash log is moved aside to "<path>.old" before the
// next entry is written.
inline constexpr qint64 kCrashLogRotationBytes = 524288;

// Appends one sanitised entry to the crash log at `path`:
//   "--- crash <UTC time> ---", the trimmed message, the trimmed stack trace
//   (when given and not empty) and an empty line, each ended by "\n".
// Creates the log's folder when missing, moves a log larger than 512 KiB
// aside to "<path>.old" (replacing an older one) first, and flushes the entry
// to disk. A blank path writes nothing. Never fails: any failure only loses
// the entry.
void writeSanitizedCrashEntry(const QString& path, const QString& message,
                              const std::optional<QString>& stackTrace = std::nullopt) noexcept;

// The text with credentials replaced: database connection URLs, the user
// and password of any URL, tokens in query strings, bearer tokens, whole
// authorization and cookie header values, bare JSON web tokens, passwords,
// secrets, API keys, private keys, tokens of any name (access, refresh,
// sync, id...), PINs and PIN digests (also after a mere blank, and a digest
// standing alone, Argon2 or the legacy SHA-256) and the provisioning key,
// also under suffixed keys ("secret_key", "secretKey"), written as
// key=value, key: value (also with the separator or the value on the next
// line, and a quoted value whole, blanks and all) or as quoted JSON keys.
QString sanitizeCrashMessage(const QString& text);

}  // namespace velmorant
