/*
 * Shows the updater's state as a card that redraws itself on the updater's changed signal. The
 * constructor lays out the fixed parts and calls refresh once, so the first state is there without
 * waiting for a signal. refresh rebuilds the badges outright, but makes or deletes the backup line
 * and the staged banner only when their condition flips.
 */
#include "features/setup/desktop_version_update_panel.h"

#include "services/app_updater_service.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>

namespace velmorant {

DesktopVersionUpdatePanel::DesktopVersionUpdatePanel(AppUpdaterService& updater, QWidget* parent)
    : QWidget(parent), m_updater(updater) {
  setObjectName(QStringLiteral("desktop_version_update_panel"));
  m_body = new QWidget;
  auto* column = new QVBoxLayout(m_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  m_badgeRow = new QWidget(m_body);
  m_badgeRow->setObjectName(QStringLiteral("desktopVersionBadges"));
  auto* flow = new FlowLayout(8, 6, m_badgeRow);
  flow->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_badgeRow);
  auto* card = new SectionCard(
      m_body, {.title = QStringLiteral("Desktop version and updates"),
               .subtitle = QStringLiteral(
                   "Operator-safe build details and updater state for this terminal.")});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  connect(&updater, &AppUpdaterService::changed, this, &DesktopVersionUpdatePanel::refresh);
  refresh();
}

StatusTone DesktopVersionUpdatePanel::statusTone(UpdaterPhase phase) {
  switch (phase) {
    case UpdaterPhase::error:
      return StatusTone::warning;
    case UpdaterPhase::updateAvailable:
    case UpdaterPhase::readyToInstall:
      return StatusTone::info;
    // Phases not named above, including ones added later, fall through to neutral.
    default:
      return StatusTone::neutral;
  }
}

QList<StatusBadge*> DesktopVersionUpdatePanel::badges() const {
  return m_badgeRow->findChildren<StatusBadge*>(Qt::FindDirectChildrenOnly);
}

void DesktopVersionUpdatePanel::refresh() {
  // Deleted at once rather than later: badges() searches the children of the row, so an old badge
  // still waiting for deletion would be returned next to the new ones. Deleting a widget also
  // takes it out of its layout.
  for (StatusBadge* old : badges()) delete old;
  const UpdaterPhase phase = m_updater.phase();
  for (auto* badge :
       {new StatusBadge(QStringLiteral("Version ") + QString::fromLatin1(kDesktopRunningVersion),
                        StatusTone::info, QStringLiteral("info"), m_badgeRow),
        new StatusBadge(m_updater.currentChannelLabel(), StatusTone::neutral,
                        QStringLiteral("swap_horiz"), m_badgeRow),
        new StatusBadge(m_updater.updateStatusLabel(), statusTone(phase),
                        QStringLiteral("system_update"), m_badgeRow)}) {
    m_badgeRow->layout()->addWidget(badge);
    // A child made after its parent is already on screen starts hidden, so it is shown explicitly.
    badge->show();
  }

  // The cast relies on the constructor having given m_body a QVBoxLayout; insertWidget is not part
  // of plain QLayout.
  auto* column = static_cast<QVBoxLayout*>(m_body->layout());
  const std::optional<QString>& backup = m_updater.preUpdateBackupPath();
  if (backup && m_backupLine == nullptr) {
    m_backupLine = new ElidedLabel({}, AppTypography::style(TypeRole::bodySmall)
                                           .withColor(AppColors::strongSecondaryText),
                                   m_body);
    m_backupLine->setObjectName(QStringLiteral("desktopVersionBackupLine"));
    // Index 0 is the badge row, so the line lands right below it, and above the staged banner even
    // when that was added first.
    column->insertWidget(1, m_backupLine);
  }
  if (!backup && m_backupLine != nullptr) {
    delete m_backupLine;
    m_backupLine = nullptr;
  }
  if (m_backupLine != nullptr) {
    // A line that exists here means backup holds a value, because the two steps above create it
    // only with one and delete it without. The text is set at each refresh, so a newer path
    // replaces the old.
    m_backupLine->setText(QStringLiteral("Last pre-update backup: ") + *backup);
  }

  const bool staged = phase == UpdaterPhase::readyToInstall;
  // The pointer doubles as the record of whether the banner shows, so repeated signals in the same
  // phase leave it as it is.
  if (staged && m_staged == nullptr) {
    m_staged = new SyncBanner({.title = QStringLiteral("Update package staged"),
                               .message = QStringLiteral("A local backup is created before install."),
                               .tone = StatusTone::info,
                               .icon = QStringLiteral("backup")},
                              m_body);
    m_staged->setObjectName(QStringLiteral("desktopVersionStagedBanner"));
    column->addWidget(m_staged);
  }
  if (!staged && m_staged != nullptr) {
    delete m_staged;
    m_staged = nullptr;
  }
}

}  // namespace velmorant
