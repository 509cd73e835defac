/*
 * Turns the controller's state and operations into what the protection panel needs: a set of
 * values to show and callbacks to run. A callback starts a guarded coroutine, awaits the
 * controller and then reports in the message bar if the page is still there. Two dialogs sit in
 * front of such work: the cloud link repair starts from its dialog's finished signal, and the held
 * changes' review stays open while its adoption runs. Since a page or dialog can be destroyed
 * during an await, both are held in QPointer and tested again afterwards.
 */
#include "features/protection/protection_actions.h"

#include "services/startup_backup_service.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/backup_restore_prompt.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/file_prompts.h"
#include "features/common/guarded_action.h"
#include "features/protection/held_changes_dialog.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace velmorant {
namespace {

// The controller's outcome in the message bar, in place of what it showed,
// while the page that asked is still on screen.
void showOutcome(const QPointer<QWidget>& page, const VelmorantController& controller, int ms) {
  // This runs after an await, so the page may have been destroyed meanwhile (the QPointer is then
  // null) or hidden behind another one; either way the outcome is dropped.
  if (!page || !page->isVisible()) return;
  if (MessageBar* bar = MessageBar::of(page)) {
    bar->dismiss();
    bar->show(controller.statusMessage(), ms);
  }
}

// "Restore from backup…": the backup file, the controller's question and
// the restore. A refusal or a failure is told whole; a restored shop
// replaces the page by the PIN sign-in.
QCoro::Task<> runRestoreFromBackup(QPointer<QWidget> page, VelmorantController* controller) {
  FilePromptRequest request = backupFileRequest(*controller);
  const std::optional<QString> path =
      co_await FilePrompts::current().openPath(page, std::move(request));
  // The page is tested after the await, as it can be destroyed while the file prompt is open. A
  // cancelled prompt gives no path, and a path of blanks counts as cancelled too.
  if (!path || path->trimmed().isEmpty() || !page) co_return;
  co_await restoreBackupTellingWhyNot(page, *controller, *path);
}

}  // namespace

// Reads the status of the Documents copy alone. No run at all and a run with any other status both
// fall through to the last return.
QString localBackupLabel(const std::optional<OperationalBackupResult>& lastRun) {
  if (lastRun) {
    if (lastRun->documents.status == BackupDestinationStatus::created) {
      return QStringLiteral("OK");
    }
    if (lastRun->documents.status == BackupDestinationStatus::failed) {
      return QStringLiteral("Failed");
    }
  }
  return QStringLiteral("Not run today");
}

BackupSyncProtectionInputs backupSyncProtectionInputs(const VelmorantController& controller) {
  const SyncOverview overview = controller.syncOverview();
  // Read once, so that the count and the line below agree: 3 held changes give the overview's sync
  // text, 0 gives an empty line.
  const std::int64_t held = controller.heldSyncChangeCount();
  return {.busy = controller.busy(),
          .localBackupLabel = localBackupLabel(controller.lastBackupResult()),
          .pendriveLabel = controller.pendriveProtectionStatusLabel(),
          .onlineCopyLabel = controller.onlineSyncProtectionStatusLabel(),
          .waiting = overview.queuedCount,
          .review = overview.alertCount,
          .synced = overview.syncedCount,
          .lastCheckLabel = controller.lastProtectionTimeLabel(),
          .backupFolder = controller.documentsBackupDirectory(),
          .lastCopyPath = controller.lastCopyOfHeldShop().value_or(QString()),
          .leftShopCopyPath = controller.copyOfShopThatLeft().value_or(QString()),
          .syncMessage = controller.statusMessage(),
          .heldForAdoption = held,
          .heldLine = held > 0 ? overview.lastSyncText : QString()};
}

BackupSyncProtectionActions backupSyncProtectionActions(QWidget* page,
                                                        VelmorantController& controller) {
  // The callbacks outlive this function. The page is held through a QPointer, so its destruction
  // can be noticed; the controller is held by plain pointer and must outlive the callbacks.
  const QPointer<QWidget> host(page);
  VelmorantController* owner = &controller;
  BackupSyncProtectionActions actions;
  actions.backUpNow = [host, owner] {
    // The inner lambda is itself a coroutine, so host and owner live in its closure, not in the
    // coroutine's frame. The closure has to stay alive until the coroutine ends.
    startGuardedAction(
        host,
        [host, owner]() -> QCoro::Task<> {
          co_await owner->runOperationalProtectionBackupNow();
          showOutcome(host, *owner, kProtectionBackupMessageMs);
        },
        QStringLiteral("Back up now"));
  };
  actions.syncNow = [host, owner] {
    startGuardedAction(
        host,
        [host, owner]() -> QCoro::Task<> {
          co_await owner->retrySyncProtectionNow();
          showOutcome(host, *owner, kProtectionSyncMessageMs);
        },
        QStringLiteral("Sync now"));
  };
  actions.repairCloudLink = [host, owner] {
    if (!host) return;
    auto* dialog = new RepairCloudLinkDialog(host->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() below returns at once, so the repair starts from this signal. With the page as the
    // connection's context, destroying the page also drops the handler.
    QObject::connect(dialog, &QDialog::finished, host, [host, owner](int result) {
      // Only "Repair" goes on; Cancel, Escape or closing the window does not.
      if (result != QDialog::Accepted) return;
      startGuardedAction(
          host,
          [host, owner]() -> QCoro::Task<> {
            co_await owner->repairCloudLinkFromBackupSync();
            showOutcome(host, *owner, kProtectionRepairMessageMs);
          },
          QStringLiteral("Repair cloud link"));
    });
    dialog->open();
  };
  actions.restoreFromBackup = [host, owner] {
    // Busy is checked before the file prompt appears, so nobody picks a file for a restore that
    // cannot start.
    if (!host || owner->busy()) return;
    // This lambda is no coroutine: it passes both pointers by value to one, whose frame keeps its
    // own copies.
    startGuardedAction(
        host, [host, owner] { return runRestoreFromBackup(host, owner); },
        QStringLiteral("Restore from backup"));
  };
  return actions;
}

HeldChangesDialog* openHeldChangesReview(QWidget* page, VelmorantController& controller) {
  if (page == nullptr || controller.busy()) return nullptr;
  if (controller.heldSyncChangeCount() == 0) return nullptr;
  const QPointer<QWidget> host(page);
  VelmorantController* owner = &controller;
  auto* dialog = new HeldChangesDialog(controller.heldSyncChangeList(), page->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Escape can close the review during the adoption, and WA_DeleteOnClose then deletes it; the
  // coroutine therefore asks this pointer before touching the dialog.
  const QPointer<HeldChangesDialog> review(dialog);
  QObject::connect(dialog, &HeldChangesDialog::adoptRequested, page, [host, owner, review] {
    // Set before the action starts, so that a second click cannot request the adoption again.
    if (review) review->setWaiting(true);
    startGuardedAction(
        host,
        [host, owner, review]() -> QCoro::Task<> {
          const bool adopted = co_await owner->adoptHeldSyncChanges();
          if (review) {
            review->setWaiting(false);
            if (adopted) {
              review->accept();
            } else {
              review->showRefusal(owner->statusMessage());
            }
          }
          // Outside the test of the dialog: an adoption that succeeds after the review was closed
          // is still reported on the page.
          if (adopted) showOutcome(host, *owner, kProtectionSyncMessageMs);
        },
        QStringLiteral("Adopt held changes"));
  });
  dialog->open();
  // The dialog deletes itself on closing, so a caller that keeps the result needs a QPointer.
  return dialog;
}

RepairCloudLinkDialog::RepairCloudLinkDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Repair cloud link"));
  setModal(true);
  setWindowModality(Qt::WindowModal);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);
  auto* text = new ElidedLabel(
      QStringLiteral("The app will create a backup before refreshing this terminal online. "
                     "Sales, buying, payment, and expense records will not be deleted."),
      AppTypography::style(TypeRole::bodyMedium), inner);
  text->setObjectName(QStringLiteral("repairCloudLinkText"));
  text->setMaxLines(0);
  text->setMinimumWidth(360);
  column->addWidget(text);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, inner);
  m_cancel->setObjectName(QStringLiteral("repairCloudLinkCancel"));
  m_repair =
      makeButton(ButtonVariant::filled, QStringLiteral("Repair"), QStringLiteral("link"), inner);
  m_repair->setObjectName(QStringLiteral("repairCloudLinkConfirm"));
  actions->addWidget(m_cancel);
  actions->addWidget(m_repair);
  column->addLayout(actions);

  auto* frame =
      new AppDialogFrame(QStringLiteral("Repair cloud link"), {}, QStringLiteral("link"), inner);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Ties the dialog to its layout's size hint, so it follows its content and cannot be resized by
  // hand.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(frame);
  // The mask drops the top eight bits and the padding keeps six digits: 0xFF00A1B2 becomes
  // #00a1b2. Without the padding, leading zeros would be lost and the colour misread.
  setStyleSheet(QStringLiteral("QDialog#%1 { background: #%2; }")
                    .arg(QString::fromLatin1(kIdentityKey))
                    .arg(AppColors::pageBackground & 0xFFFFFFu, 6, 16, QLatin1Char('0')));

  // Enter repairs only once the person has moved to "Repair"; the dialog
  // opens on "Cancel", so a stray Enter changes nothing.
  m_cancel->setAutoDefault(true);
  m_repair->setAutoDefault(true);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_repair, &QPushButton::clicked, this, &QDialog::accept);
  DialogEnterKeys::of(this);
  // The dialog is not shown yet; Qt remembers this as its focus widget and gives it the keyboard
  // when the window becomes active.
  m_cancel->setFocus();
}

}  // namespace velmorant
