#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// The file a stored image path names, when it is one this computer may
// read without reaching out: an absolute path on a local drive to a file
// that exists. Relative paths, network paths ("\\host\share", "//host/x")
// and URLs ("file:", "http:" ...) give none, and nothing is touched for
// them. A blank path gives none.
std::optional<QString> localImageFile(const QString& path);

// The same test on the text alone, without looking at the disk.
bool isLocalAbsoluteImagePath(const QString& path);

}  // namespace velmorant
