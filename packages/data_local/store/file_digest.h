#pragma once

#include <QString>

namespace velmorant {

// The SHA-256 of a file's bytes as 64 lower-case hex digits, read once in
// large blocks (the file is never held whole in memory) through OpenSSL's
// libcrypto, which uses the processor's SHA instructions where it has them.
// A file that cannot be read fails with the StateError
// "Could not read the file <path>: <reason>".
QString sha256HexOfFile(const QString& path);

}  // namespace velmorant
