#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// A path that names another computer's file (or a device): "\\host\share\...",
// "//host/share/...", "\\?\..." or "\\.\...". Opening one connects to that
// computer (and on Windows sends it the person's sign-in answer).
bool namesAnotherComputer(const QString& path);

// What a typed or pasted text names as a file: the blanks, and the quotes a
// file manager's "copy as path" puts around it, dropped; a file: address as
// its local path ("localhost" is this computer). Nothing when it names a
// file of another computer (a file: address with another computer's name,
// or a network path), which is never opened from a typed text; a file
// chosen with a file prompt is the person's own act and needs no such look.
std::optional<QString> typedLocalFilePath(const QString& text);

}  // namespace velmorant
