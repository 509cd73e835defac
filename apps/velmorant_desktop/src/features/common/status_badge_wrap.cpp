/*
 * Rebuilds the badges of a wrap from scratch rather than comparing old with new. Both functions
 * need the wrap to have a layout already.
 */
#include "features/common/status_badge_wrap.h"

#include <QLayout>
#include <QWidget>

namespace velmorant {

void replaceStatusBadges(QWidget* wrap, const std::vector<ShownBadge>& wanted, QWidget* kept) {
  QLayout* flow = wrap->layout();
  while (QLayoutItem* item = flow->takeAt(0)) {
    // takeAt hands over the layout item but leaves its widget alive, so each is deleted
    // separately; the kept widget loses just its item.
    if (item->widget() != kept) delete item->widget();
    delete item;
  }
  for (const ShownBadge& badge : wanted) {
    auto* shown = new StatusBadge(badge.label, badge.tone, badge.icon, wrap);
    flow->addWidget(shown);
    shown->show();
  }
  if (kept == nullptr) return;
  kept->setParent(wrap);
  flow->addWidget(kept);
  kept->show();
}

QList<StatusBadge*> statusBadgesIn(const QWidget* wrap) {
  QList<StatusBadge*> found;
  QLayout* flow = wrap->layout();
  for (int i = 0; i < flow->count(); ++i) {
    if (auto* badge = qobject_cast<StatusBadge*>(flow->itemAt(i)->widget())) found << badge;
  }
  return found;
}

}  // namespace velmorant
