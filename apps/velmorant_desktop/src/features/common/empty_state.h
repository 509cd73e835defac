#pragma once

#include "design_system/components/empty_state_view.h"

namespace velmorant {

// The empty state of the back-office pages: the design system's
// EmptyStateView with the given icon, title and message.
class EmptyState : public EmptyStateView {
  Q_OBJECT

 public:
  EmptyState(QString icon, QString title, QString message, QWidget* parent = nullptr);
};

// The locked state of a report page, for an account without "View reports"
// (object name "reportsLockedState"): the lock, "Reports locked" and who can
// give that access.
EmptyState* makeReportsLockedState(QWidget* parent = nullptr);

}  // namespace velmorant
