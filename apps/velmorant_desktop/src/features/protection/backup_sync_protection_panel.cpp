/*
 * Builds the backup and sync card as plain widgets and redraws them from one value struct. The
 * constructor creates the controls once and ends in refresh(). After that setInputs() stores a
 * changed struct and calls refresh() again, so what the card shows follows from m_inputs. Clicks
 * travel the other way, through the callbacks in m_actions, and change nothing in the panel by
 * themselves. The tiles keep their place and swap only their badge, while the row of count badges
 * is emptied and rebuilt on each refresh. The one thing remembered between refreshes besides the
 * inputs is which button had the focus when a run began.
 */
#include "features/protection/backup_sync_protection_panel.h"

#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace velmorant {
namespace {

// A backup that worked: the controller says "OK", older wording "Ready".
bool isWorkingCopy(const QString& label) {
  // The match is exact and case-sensitive, so an empty label or "ok" does not count as a working
  // copy.
  return label == QStringLiteral("OK") || label == QStringLiteral("Ready");
}

}  // namespace

// ---- The status tile --------------------------------------------------------------

ProtectionMiniCard::ProtectionMiniCard(const QString& title, const QString& icon, QWidget* parent)
    : QWidget(parent), m_title(title) {
  setObjectName(QStringLiteral("protectionMiniCard"));
  // Never squeezed below its own height when the page is short: the page
  // scrolls instead.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  IconTileLook look;
  look.size = 34;
  look.radius = 10;
  look.fill = AppColors::tintGreen;
  look.iconSize = 18;
  look.iconColor = AppColors::deepGreen;
  row->addWidget(new IconTile(icon, look, this), 0, Qt::AlignVCenter);
  auto* text = new QVBoxLayout;
  text->setSpacing(4);
  auto* titleLabel = new ElidedLabel(
      title, AppTypography::style(TypeRole::bodySmall).withWeight(700), this);
  titleLabel->setObjectName(QStringLiteral("protectionMiniCardTitle"));
  text->addWidget(titleLabel);
  // The badge gets a holder of its own so that setValue() can replace it without touching the icon
  // or the title.
  m_badgeSlot = new QWidget(this);
  auto* slot = new QHBoxLayout(m_badgeSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  slot->setSpacing(0);
  // The stretch takes the spare width. The badge goes in before it and so stays at the left at its
  // own size.
  slot->addStretch(1);
  text->addWidget(m_badgeSlot);
  row->addLayout(text, 1);
  // Gives the tile a first badge, because value() and tone() read m_badge without a null check.
  setValue(QString(), StatusTone::neutral);
}

// Replaces the badge rather than editing it, so a pointer got from badge() is valid only until the
// value or the tone next changes.
void ProtectionMiniCard::setValue(const QString& value, StatusTone tone) {
  // An unchanged pair keeps the present badge. On the constructor's call there is no badge yet, so
  // that call goes on and makes one.
  if (m_badge != nullptr && m_badge->label() == value && m_badge->tone() == tone) return;
  auto* slot = qobject_cast<QHBoxLayout*>(m_badgeSlot->layout());
  if (m_badge != nullptr) {
    slot->removeWidget(m_badge);
    delete m_badge;
  }
  m_badge = new StatusBadge(value, tone, {}, m_badgeSlot);
  m_badge->setObjectName(QStringLiteral("protectionMiniCardValue"));
  // Index 0 puts the badge before the stretch; appending it would push it to the right edge.
  slot->insertWidget(0, m_badge);
  setToolTip(m_title + QStringLiteral(": ") + value);
}

QString ProtectionMiniCard::value() const { return m_badge->label(); }

StatusTone ProtectionMiniCard::tone() const { return m_badge->tone(); }

void ProtectionMiniCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line), 1.0);
}

// ---- The panel --------------------------------------------------------------------

BackupSyncProtectionPanel::BackupSyncProtectionPanel(BackupSyncProtectionInputs inputs,
                                                     BackupSyncProtectionActions actions,
                                                     QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_actions(std::move(actions)) {
  setObjectName(QString::fromLatin1(kIdentityKey));

  // The three actions, wrapping under each other when the card is narrow.
  auto* actionRow = new QWidget;
  actionRow->setObjectName(QStringLiteral("protectionActions"));
  auto* flow = new FlowLayout(8, 8, actionRow);
  flow->setContentsMargins(0, 0, 0, 0);
  m_backUp = makeButton(ButtonVariant::filled, QStringLiteral("Back up now"),
                        QStringLiteral("backup"), actionRow);
  m_backUp->setObjectName(QStringLiteral("protectionBackUpNow"));
  m_sync = makeButton(ButtonVariant::outlined, QStringLiteral("Sync now"), QStringLiteral("sync"),
                      actionRow);
  m_sync->setObjectName(QStringLiteral("protectionSyncNow"));
  m_repair = makeButton(ButtonVariant::outlined, QStringLiteral("Repair cloud link"),
                        QStringLiteral("link"), actionRow);
  m_repair->setObjectName(QStringLiteral("protectionRepairCloudLink"));
  for (QPushButton* button : {m_backUp, m_sync, m_repair}) {
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    flow->addWidget(button);
  }
  // The restore stands under the copies it takes, apart from the daily actions.
  m_restore = makeButton(ButtonVariant::outlined, QStringLiteral("Restore from backup\u2026"),
                         QStringLiteral("history"));
  m_restore->setObjectName(QStringLiteral("protectionRestoreFromBackup"));
  m_restore->setAutoDefault(true);
  // Calling an empty std::function throws, so an action the page left out is skipped here. The
  // lambdas below look the action up in m_actions at each click.
  const auto run = [](const std::function<void()>& action) {
    if (action) action();
  };
  connect(m_backUp, &QPushButton::clicked, this, [this, run] { run(m_actions.backUpNow); });
  connect(m_sync, &QPushButton::clicked, this, [this, run] { run(m_actions.syncNow); });
  connect(m_repair, &QPushButton::clicked, this, [this, run] { run(m_actions.repairCloudLink); });
  connect(m_restore, &QPushButton::clicked, this,
          [this, run] { run(m_actions.restoreFromBackup); });

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // The tiles are made once, before the box, and the builder below only places these same widgets.
  // It must not create tiles, or refresh() would go on updating ones that are no longer shown.
  m_tiles[0] = new ProtectionMiniCard(QStringLiteral("Local backup"), QStringLiteral("save"));
  m_tiles[1] = new ProtectionMiniCard(QStringLiteral("Pendrive"), QStringLiteral("download"));
  m_tiles[2] = new ProtectionMiniCard(QStringLiteral("Online copy"), QStringLiteral("cloud_done"));
  m_tiles[0]->setObjectName(QStringLiteral("protectionLocalBackupTile"));
  m_tiles[1]->setObjectName(QStringLiteral("protectionPendriveTile"));
  m_tiles[2]->setObjectName(QStringLiteral("protectionOnlineCopyTile"));
  m_tileBox = new BreakpointBox(
      kTileRowBreakpoint, QStringLiteral("protection_tiles_row"),
      QStringLiteral("protection_tiles_stack"),
      [this](bool wide) -> QLayout* {
        // Pointers to the two layout classes have no common type for the conditional operator,
        // hence the casts to their shared base.
        QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                  : static_cast<QBoxLayout*>(new QVBoxLayout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // Three equal widths in a row; one under the other, each the full width.
        for (ProtectionMiniCard* tile : m_tiles) layout->addWidget(tile, wide ? 1 : 0);
        return layout;
      },
      body);
  column->addWidget(m_tileBox);

  // Starts empty: refresh() fills it, and badges() reads the badges back from its layout.
  m_badgeRow = new QWidget(body);
  m_badgeRow->setObjectName(QStringLiteral("protectionBadges"));
  auto* badges = new FlowLayout(8, 8, m_badgeRow);
  badges->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_badgeRow);

  // While changes are held: their review, and the sync line that tells of
  // them as a link to it, wrapping under each other when narrow.
  m_heldRow = new QWidget(body);
  m_heldRow->setObjectName(QStringLiteral("protectionHeldRow"));
  auto* heldFlow = new FlowLayout(12, 6, m_heldRow);
  heldFlow->setContentsMargins(0, 0, 0, 0);
  m_reviewHeld = makeButton(ButtonVariant::filled, QStringLiteral("Review held changes"),
                            QStringLiteral("rule_folder"), m_heldRow);
  m_reviewHeld->setObjectName(QStringLiteral("protectionReviewHeldChanges"));
  m_heldLine = makeButton(ButtonVariant::text, {}, {}, m_heldRow);
  m_heldLine->setObjectName(QStringLiteral("protectionHeldLine"));
  m_heldLine->setCursor(Qt::PointingHandCursor);
  // Both controls run the same action, so the link and the button cannot lead to different places.
  for (QPushButton* button : {m_reviewHeld, m_heldLine}) {
    button->setAutoDefault(true);
    heldFlow->addWidget(button);
    connect(button, &QPushButton::clicked, this,
            [this, run] { run(m_actions.reviewHeldChanges); });
  }
  // Hidden until refresh() finds a held count above zero, which may already happen at the end of
  // this constructor.
  m_heldRow->hide();
  column->addWidget(m_heldRow);

  m_message = new ElidedLabel({}, AppTypography::style(TypeRole::bodySmall), body);
  m_message->setObjectName(QStringLiteral("protectionSyncMessage"));
  m_message->setMaxLines(2);
  column->addWidget(m_message);
  m_folder = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), body);
  m_folder->setObjectName(QStringLiteral("protectionBackupFolder"));
  column->addWidget(m_folder);
  m_lastCopy = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), body);
  m_lastCopy->setObjectName(QStringLiteral("protectionLastCopy"));
  m_lastCopy->hide();
  column->addWidget(m_lastCopy);
  m_leftShopCopy = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), body);
  m_leftShopCopy->setObjectName(QStringLiteral("protectionLeftShopCopy"));
  m_leftShopCopy->hide();
  column->addWidget(m_leftShopCopy);
  // The button was made before body existed and had no parent until now; from here body owns it.
  m_restore->setParent(body);
  column->addWidget(m_restore, 0, Qt::AlignLeft);

  auto* card = new SectionCard(
      body, {.title = QStringLiteral("Backup & sync"),
             .subtitle = QStringLiteral("Back up the shop and check online copy status."),
             .trailing = actionRow,
             .padding = 18});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // Has to come last, since refresh() uses the tiles, rows, labels and buttons made above without
  // checking for null.
  refresh();
}

// Equal inputs end here, so repeated notifications do not tear down and rebuild the badges. The
// comparison is the struct's defaulted one, so a field added there is taken into account without a
// change here.
void BackupSyncProtectionPanel::setInputs(const BackupSyncProtectionInputs& inputs) {
  if (inputs == m_inputs) return;
  m_inputs = inputs;
  refresh();
}

// Review is tested first and outranks the rest: review 2 with waiting 0 is a warning, review 0
// with waiting 0 a success, and review 0 with waiting 3 information. Changes held for adoption do
// not enter into it.
StatusTone BackupSyncProtectionPanel::onlineTone(std::int64_t review, std::int64_t waiting) {
  if (review > 0) return StatusTone::warning;
  if (waiting <= 0) return StatusTone::success;
  return StatusTone::info;
}

StatusTone BackupSyncProtectionPanel::localBackupTone(const QString& label) {
  return isWorkingCopy(label) ? StatusTone::success : StatusTone::warning;
}

// No label warns here: "Failed" gives the information tone just as "No drive" does, whereas
// localBackupTone() would warn.
StatusTone BackupSyncProtectionPanel::pendriveTone(const QString& label) {
  return isWorkingCopy(label) ? StatusTone::success : StatusTone::info;
}

// The fallback is for the visible text only; refresh() gives the tooltip the raw message, so an
// empty one leaves no tooltip.
QString BackupSyncProtectionPanel::shownSyncMessage(const QString& message) {
  return message.isEmpty() ? QStringLiteral("Recent sync work is ready.") : message;
}

// Reads the layout in the order refresh() added the badges. The next refresh() deletes them, so
// callers should not keep the pointers.
QList<StatusBadge*> BackupSyncProtectionPanel::badges() const {
  QList<StatusBadge*> found;
  QLayout* layout = m_badgeRow->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* badge = qobject_cast<StatusBadge*>(layout->itemAt(i)->widget())) found << badge;
  }
  return found;
}

void BackupSyncProtectionPanel::refresh() {
  const BackupSyncProtectionInputs& in = m_inputs;
  // The two held-changes controls are in this list too, so they are disabled along with the four
  // actions during a run.
  const QList<QPushButton*> actions{m_reviewHeld, m_backUp,  m_sync,
                                    m_repair,     m_restore, m_heldLine};
  // Held changes are not failed work: they have a count and words of their own.
  const bool held = in.heldForAdoption > 0;
  m_heldLine->setText(in.heldLine);
  m_heldLine->setToolTip(held ? QStringLiteral("Review held changes") : QString());
  // The window's own focus, kept for it while a dialog in front (the held
  // changes' review, say) has the keyboard.
  QWidget* windowFocus = window()->focusWidget();
  // Must run before the buttons are disabled. Say "Sync now" has the focus: it is remembered and
  // the panel takes the focus. Further refreshes during the run find the panel focused, match no
  // button and leave the remembered one alone.
  if (in.busy) {
    // A focused button that goes to wait would hand the focus on to the
    // next control, which may lie a screen further down: the page would
    // scroll after it. The panel holds the focus meanwhile, where it is.
    for (QPushButton* button : actions) {
      if (button != windowFocus) continue;
      m_focusWhileBusy = button;
      setFocus(Qt::OtherFocusReason);
    }
  }
  // Stands between the two focus steps on purpose: the focus has left a button before it is
  // disabled, and a button is enabled again before it gets the focus back, which a disabled widget
  // cannot take.
  for (QPushButton* button : actions) button->setEnabled(!in.busy);
  if (!in.busy && m_focusWhileBusy) {
    // Back to the button, unless the person has gone on elsewhere.
    QWidget* now = windowFocus;
    // (The held changes' controls go once none are held.)
    const bool stays = held || (m_focusWhileBusy != m_reviewHeld && m_focusWhileBusy != m_heldLine);
    if ((now == this || now == nullptr) && stays) m_focusWhileBusy->setFocus(Qt::OtherFocusReason);
    // Forgotten even when the focus was not given back, so that a later refresh cannot pull it
    // away from where the person is working.
    m_focusWhileBusy.clear();
  }
  m_tiles[0]->setValue(in.localBackupLabel, localBackupTone(in.localBackupLabel));
  m_tiles[1]->setValue(in.pendriveLabel, pendriveTone(in.pendriveLabel));
  // Label and tone come from different inputs here: the tone follows the counts, not the words.
  m_tiles[2]->setValue(in.onlineCopyLabel, onlineTone(in.review, in.waiting));

  QLayout* layout = m_badgeRow->layout();
  // takeAt() only detaches an item, so both the widget and its item are deleted by hand. It
  // returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const bool reviewFlag = in.review > 0;
  const struct {
    QString text;
    StatusTone tone;
  } badgeTexts[] = {
      {QString::number(in.waiting) + QStringLiteral(" waiting"), StatusTone::info},
      {QString::number(in.review) + QStringLiteral(" review"),
       reviewFlag ? StatusTone::warning : StatusTone::success},
      {QString::number(in.synced) + QStringLiteral(" synced"), StatusTone::success},
      {QStringLiteral("Last check ") + in.lastCheckLabel, StatusTone::neutral},
  };
  // The array's order is the order on screen and the one badges() returns. With review at 0 the
  // second badge reads "0 review" in the success tone, and at 3 it reads "3 review" as a warning.
  for (const auto& badge : badgeTexts) {
    auto* shown = new StatusBadge(badge.text, badge.tone, {}, m_badgeRow);
    layout->addWidget(shown);
    // Qt does not at once show a child added to a parent that is already visible, so each new
    // badge is shown explicitly.
    shown->show();
  }
  if (held) {
    auto* shown = new StatusBadge(
        QString::number(in.heldForAdoption) + QStringLiteral(" held for adoption"),
        StatusTone::warning, QStringLiteral("rule_folder"), m_badgeRow);
    shown->setObjectName(QStringLiteral("protectionHeldBadge"));
    layout->addWidget(shown);
    shown->show();
  }
  // The link also needs a text of its own; when nothing is held, hiding the row below hides it
  // whatever the text.
  m_heldLine->setVisible(!in.heldLine.isEmpty());
  m_heldRow->setVisible(held);

  m_message->setText(shownSyncMessage(in.syncMessage));
  m_message->setToolTip(in.syncMessage);
  m_folder->setText(QStringLiteral("Backup folder: ") + in.backupFolder);
  m_folder->setToolTip(in.backupFolder);
  // fileName() takes the part after the last slash, so "D:/copies/shop.bak" reads "Last copy:
  // shop.bak" and the tooltip keeps the full path. An empty path would leave a bare prefix, which
  // is why the label is then hidden.
  m_lastCopy->setText(QStringLiteral("Last copy: ") + QFileInfo(in.lastCopyPath).fileName());
  m_lastCopy->setToolTip(in.lastCopyPath);
  m_lastCopy->setVisible(!in.lastCopyPath.isEmpty());
  m_leftShopCopy->setText(QStringLiteral("Copy of the shop that left: ") +
                          QFileInfo(in.leftShopCopyPath).fileName());
  m_leftShopCopy->setToolTip(in.leftShopCopyPath);
  m_leftShopCopy->setVisible(!in.leftShopCopyPath.isEmpty());
}

}  // namespace velmorant
