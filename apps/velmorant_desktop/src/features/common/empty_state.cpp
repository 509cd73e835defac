/*
 * Hands its texts to the design system's view and adds one ready-made state for locked report
 * pages, which belongs to `parent`, or to the caller when that is null.
 */
#include "features/common/empty_state.h"

namespace velmorant {

EmptyState::EmptyState(QString icon, QString title, QString message, QWidget* parent)
    : EmptyStateView(std::move(icon), std::move(title), std::move(message), parent) {}

EmptyState* makeReportsLockedState(QWidget* parent) {
  auto* locked = new EmptyState(
      QStringLiteral("lock"), QStringLiteral("Reports locked"),
      QStringLiteral("Your account does not include \"View reports\". Ask an owner or manager "
                     "to add it on the Staff page."),
      parent);
  locked->setObjectName(QStringLiteral("reportsLockedState"));
  return locked;
}

}  // namespace velmorant
