// The copies Backup & sync names once the computer's shop was replaced (a
// restore, or a join of another shop): the copy of this computer's file
// made before a join, for the screens that offer to restore it; the last
// copy of the shop held now; and the copy of the shop that left.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

const std::optional<QString>& VelmorantController::backupBeforeLastJoin() const {
  return m_state->backupBeforeLastJoin;
}

std::optional<QString> VelmorantController::lastCopyOfHeldShop() const {
  if (m_state->lastBackupPath) return m_state->lastBackupPath;
  return m_state->restoredFromCopy;
}

const std::optional<QString>& VelmorantController::copyOfShopThatLeft() const {
  return m_state->copyOfShopThatLeft;
}

void VelmorantController::keepBackupsApartFromShopThatLeft(
    const std::optional<QString>& restoredFrom, const std::optional<QString>& copyOfShopThatLeft) {
  m_state->lastBackupResult.reset();
  m_state->lastBackupPath.reset();
  m_state->restoredFromCopy = restoredFrom;
  m_state->copyOfShopThatLeft = copyOfShopThatLeft;
}

void VelmorantController::keepCopyMadeBeforeJoin(const QString& path) {
  m_state->backupBeforeLastJoin = path;
  m_state->copyOfShopThatLeft = path;
}

}  // namespace velmorant
