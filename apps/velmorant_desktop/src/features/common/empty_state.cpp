#include "features/common/empty_state.h"

namespace velmorant {

EmptyState::EmptyState(QString icon, QString title, QString message, QWidget* parent)
    : EmptyStateView(std::move(icon), std::move(title), std::move(message), parent) {}

}  // namespace velmorant
