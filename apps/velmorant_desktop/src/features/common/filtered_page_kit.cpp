/*
 * Creates keyboard shortcuts as children of a page, so that they go when it does.
 */
#include "features/common/filtered_page_kit.h"

#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

namespace velmorant {

void bindPageShortcut(QWidget* page, const QKeySequence& keys, std::function<void()> action) {
  auto* shortcut = new QShortcut(keys, page);
  // The default context is the whole window, where two pages with the same keys would make them
  // ambiguous.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(shortcut, &QShortcut::activated, page, std::move(action));
}

void bindFilterBarShortcuts(QWidget* page, QLineEdit* search, const QStringList& chipKeys,
                            std::function<void(const QString&)> choose) {
  bindPageShortcut(page, QKeySequence(Qt::CTRL | Qt::Key_F), [search] {
    search->setFocus(Qt::ShortcutFocusReason);
    search->selectAll();
  });
  // Qt's digit keys are consecutive, so index 2 gets Alt+3; chips after the ninth get no shortcut.
  for (int i = 0; i < chipKeys.size() && i < 9; ++i) {
    bindPageShortcut(page, QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)),
                     [choose, key = chipKeys[i]] { choose(key); });
  }
}

}  // namespace velmorant
