/*
 * Chooses where copied text goes through one static pointer, which is null while no override
 * stands.
 */
#include "features/common/text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmorant {

TextClipboard*& TextClipboard::overrideSlot() {
  static TextClipboard* slot = nullptr;
  return slot;
}

TextClipboard& TextClipboard::current() {
  if (TextClipboard* clipboard = overrideSlot()) return *clipboard;
  static SystemTextClipboard system;
  return system;
}

// Remembers the override it replaces, so overrides can nest as long as they end in reverse order.
TextClipboard::Override::Override(TextClipboard& clipboard) : m_previous(overrideSlot()) {
  overrideSlot() = &clipboard;
}

TextClipboard::Override::~Override() { overrideSlot() = m_previous; }

void SystemTextClipboard::setText(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace velmorant
