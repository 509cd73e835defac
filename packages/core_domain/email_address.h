#pragma once

#include <QString>

namespace velmorant {

// The shape every owner/admin e-mail must have: text without "@" or blanks,
// "@", text, ".", text (anything more exact is the mail server's business).
// The text is taken as given: trim it first.
bool isWellFormedEmailAddress(const QString& text);

}  // namespace velmorant
