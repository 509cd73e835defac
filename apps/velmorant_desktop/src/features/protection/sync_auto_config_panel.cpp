/*
 * Draws the card where the sync and backup schedule is switched on or off and timed, and writes
 * each change through the controller. A click or a choice passes through updateSync or
 * updateBackup into run, which starts the save and then calls refresh to load the controls from
 * the stored settings again. The controls hold no setting of their own: a switch changes its look
 * in setOn, called from refresh, not from the click itself. The rows and the header each put their
 * widgets in a breakpoint box that lays them side by side when wide and stacked when narrow.
 */
#include "features/protection/sync_auto_config_panel.h"

#include "core_domain/settings/system_settings.h"
#include "core_domain/staff/staff_permission.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/guarded_action.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPainter>
#include <QRegularExpression>

namespace velmorant {
namespace {

constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 22;
// Leaves a gap of (22 - 16) / 2 = 3 above and below the knob; the 3 in the painting code is the
// same gap at the ends of the track.
constexpr int kKnob = 16;

}  // namespace

// Lower-cases the title and turns each run of other characters into one underscore, so at most one
// can stand at either end and a single removal there is enough: "Auto-sync" gives "auto_sync". A
// title without ASCII letters or digits gives an empty key. The result becomes part of the row's
// object names, so rewording a title renames them.
QString syncAutoConfigKeyPart(const QString& title) {
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  QString key = title.toLower().replace(others, QStringLiteral("_"));
  if (key.startsWith(QLatin1Char('_'))) key.remove(0, 1);
  if (key.endsWith(QLatin1Char('_'))) key.chop(1);
  return key;
}

// ---- ConfigSwitch -------------------------------------------------------------

ConfigSwitch::ConfigSwitch(QWidget* parent) : QAbstractButton(parent) {
  // Qt must not flip a state of its own on a click: the shown state is m_on, and the click
  // handlers in the panel negate it to find what the user wants.
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Emits no signal, so refresh can call it without starting a save.
void ConfigSwitch::setOn(bool on) {
  if (on == m_on) return;
  m_on = on;
  update();
}

// The 8 extra pixels leave 4 on each side of the track, room for the focus ring drawn 3 outside
// it.
QSize ConfigSwitch::sizeHint() const { return {kTrackWidth + 8, kTrackHeight + 8}; }

void ConfigSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double fade = isEnabled() ? 1.0 : 0.38;
  // Centred in whatever size the widget has; at the size hint of 48 by 30 the track starts at 4,
  // 4.
  const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth,
                     kTrackHeight);
  if (hasFocus()) {
    paintRoundedBox(painter, track.adjusted(-3, -3, 3, 3), (kTrackHeight + 6) / 2.0,
                    Qt::transparent, argb(AppColors::brandGreen), 1.7);
  }
  QColor fill = argb(m_on ? AppColors::brandGreen : AppColors::outline);
  // Multiplies the colour's own alpha instead of replacing it. The fade applies to the track; the
  // knob stays plain white when disabled.
  fill.setAlphaF(fill.alphaF() * fade);
  paintRoundedBox(painter, track, kTrackHeight / 2.0, fill);
  // QRectF::right is the true edge, x plus width. With the track from 4 to 44, the knob starts at
  // 44 - 3 - 16 = 25 when on and at 4 + 3 = 7 when off.
  const double knobX = m_on ? track.right() - 3 - kKnob : track.left() + 3;
  painter.setPen(Qt::NoPen);
  painter.setBrush(argb(AppColors::white));
  painter.drawEllipse(QRectF(knobX, track.top() + (kTrackHeight - kKnob) / 2.0, kKnob, kKnob));
}

// ---- SyncConfigRow ------------------------------------------------------------

SyncConfigRow::SyncConfigRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_title(title) {
  m_switch = new ConfigSwitch;
  m_switch->setObjectName(QStringLiteral("syncAutoConfigSwitch"));
  m_switch->setAccessibleName(title);
  build(subtitle, m_switch);
}

SyncConfigRow::SyncConfigRow(const QString& title, const QList<std::int64_t>& choices,
                             const QString& unit, QWidget* parent)
    : QWidget(parent), m_title(title), m_choices(choices) {
  // Must be set before build, which copies this pointer into the arrangement function and takes a
  // null one to mean a switch row.
  m_dropDown = new QComboBox;
  m_dropDown->setObjectName(QStringLiteral("syncAutoConfigDropDown"));
  m_dropDown->setAccessibleName(title);
  for (const std::int64_t minutes : choices) {
    // The text is for reading; the minutes travel as item data, which shownMinutes and the panel's
    // handlers read back with toLongLong.
    m_dropDown->addItem(QString::number(minutes) + QLatin1Char(' ') + unit,
                        QVariant::fromValue<qlonglong>(minutes));
  }
  build({}, m_dropDown);
}

void SyncConfigRow::build(const QString& subtitle, QWidget* control) {
  // The label block: the title, and a switch row's subtitle under it.
  auto* text = new QWidget;
  text->setObjectName(QStringLiteral("syncAutoConfigLabel"));
  auto* textColumn = new QVBoxLayout(text);
  textColumn->setContentsMargins(0, 0, 0, 0);
  textColumn->setSpacing(2);
  textColumn->addWidget(
      new ElidedLabel(m_title, AppTypography::style(TypeRole::bodySmall).withWeight(600), text));
  if (!subtitle.isEmpty()) {
    auto* sub = new ElidedLabel(
        subtitle, AppTypography::style(TypeRole::labelSmall).withColor(AppColors::mutedText),
        text);
    sub->setObjectName(QStringLiteral("syncAutoConfigSubtitle"));
    sub->setMaxLines(2);
    textColumn->addWidget(sub);
  }
  // For the title "Sync every" the two arrangement names start with "sync_auto_config_sync_every".
  const QString stem = QStringLiteral("sync_auto_config_") + syncAutoConfigKeyPart(m_title);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_box = new BreakpointBox(
      kBreakpoint, stem + QStringLiteral("_split_row"), stem + QStringLiteral("_compact_stack"),
      [text, control, dropDown = m_dropDown](bool wide) -> QLayout* {
        if (wide) {
          // A fixed width sets both the minimum and the maximum, so each branch has to undo both
          // limits the other one may have left: here the drop-down's, in the narrow branch the
          // label's.
          text->setFixedWidth(kLabelWidth);
          if (dropDown != nullptr) {
            dropDown->setMinimumWidth(0);
            dropDown->setMaximumWidth(QWIDGETSIZE_MAX);
          }
          auto* row = new QHBoxLayout;
          row->setContentsMargins(12, 8, 12, 8);
          row->setSpacing(8);
          row->addWidget(text, 0, Qt::AlignVCenter);
          row->addStretch(1);
          row->addWidget(control, 0, Qt::AlignVCenter);
          return row;
        }
        text->setMinimumWidth(0);
        text->setMaximumWidth(QWIDGETSIZE_MAX);
        if (dropDown != nullptr) dropDown->setFixedWidth(kLabelWidth);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(6);
        column->addWidget(text);
        column->addWidget(control, 0, Qt::AlignRight);
        return column;
      },
      this);
  outer->addWidget(m_box);
}

// Shows the stored interval without saving it. A value outside the choices falls back to the first
// entry: with choices 5, 15 and 30, a stored 15 selects index 1 and a stored 20 selects index 0.
// The stored value stays as it is until the user picks an entry. Does nothing on a switch row.
void SyncConfigRow::setMinutes(std::int64_t minutes) {
  if (m_dropDown == nullptr || m_choices.isEmpty()) return;
  const qsizetype at = m_choices.indexOf(minutes);
  const int index = at < 0 ? 0 : static_cast<int>(at);
  if (m_dropDown->currentIndex() != index) m_dropDown->setCurrentIndex(index);
}

// Empty for a switch row and for a drop-down with nothing selected. After a fallback in setMinutes
// this is the entry on screen, not the stored interval.
std::optional<std::int64_t> SyncConfigRow::shownMinutes() const {
  if (m_dropDown == nullptr || m_dropDown->currentIndex() < 0) return std::nullopt;
  return m_dropDown->currentData().toLongLong();
}

// ---- SyncAutoConfigPanel ---------------------------------------------------------

SyncAutoConfigPanel::SyncAutoConfigPanel(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("sync_auto_config_panel"));
  auto* column = new QVBoxLayout(this);
  // Keeps the rows and dividers off the outline that paintEvent draws along the edge.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* title = new ElidedLabel(QStringLiteral("Auto-sync & backup config"),
                                AppTypography::style(TypeRole::titleSmall));
  m_badge = new StatusBadge(QStringLiteral("Manager only"), StatusTone::neutral,
                            QStringLiteral("lock"));
  m_badge->setObjectName(QStringLiteral("syncAutoConfigManagerOnly"));
  const QString stackedKey = QStringLiteral("sync_auto_config_header_compact_stack");
  const QString rowKey = QStringLiteral("sync_auto_config_header_split_row");
  m_header = new BreakpointBox(
      kHeaderBreakpoint, rowKey, stackedKey,
      [this, title](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(12, 10, 12, 10);
          row->setSpacing(8);
          row->addWidget(title, 1, Qt::AlignVCenter);
          row->addWidget(m_badge, 0, Qt::AlignVCenter);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(12, 10, 12, 10);
        stack->setSpacing(6);
        stack->addWidget(title);
        stack->addWidget(m_badge, 0, Qt::AlignLeft);
        return stack;
      },
      this);
  connect(m_header, &BreakpointBox::arrangementChanged, this,
          [this, rowKey](bool wide) {
            // Covers a resize between two refreshes: a narrow header with a hidden badge keeps the
            // one-line name. isHidden tells whether the badge itself was hidden, while isVisible
            // would also be false whenever the panel is not on screen.
            if (!wide && m_badge->isHidden()) m_header->setObjectName(rowKey);
          });
  column->addWidget(m_header);
  column->addWidget(new Divider(this));

  m_rows[0] = new SyncConfigRow(QStringLiteral("Auto-sync"),
                                QStringLiteral("Push pending changes on schedule"), this);
  m_rows[1] = new SyncConfigRow(QStringLiteral("Sync every"), kSyncChoices,
                                QStringLiteral("min"), this);
  m_rows[2] = new SyncConfigRow(QStringLiteral("Auto-backup"),
                                QStringLiteral("Silent local backup on schedule"), this);
  m_rows[3] = new SyncConfigRow(QStringLiteral("Backup every"), kBackupChoices,
                                QStringLiteral("min"), this);
  m_rows[4] = new SyncConfigRow(
      QStringLiteral("Cloud backup"),
      QStringLiteral("On - waiting for cloud/storage, will retry automatically"), this);
  for (int i = 0; i < 5; ++i) {
    if (i > 0) column->addWidget(new Divider(this));
    column->addWidget(m_rows[i]);
  }

  // The switch still shows the old state when clicked arrives, so its negation is the wanted one.
  // The empty second argument leaves the interval as stored.
  connect(autoSyncRow()->toggle(), &QAbstractButton::clicked, this,
          [this] { updateSync(!autoSyncRow()->toggle()->isOn(), std::nullopt); });
  connect(autoBackupRow()->toggle(), &QAbstractButton::clicked, this,
          [this] { updateBackup(!autoBackupRow()->toggle()->isOn(), std::nullopt); });
  // activated comes from a user's choice and not from setCurrentIndex, so setMinutes during a
  // refresh cannot trigger another save. With currentIndexChanged it would.
  connect(syncEveryRow()->dropDown(), &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    updateSync(std::nullopt, syncEveryRow()->dropDown()->itemData(index).toLongLong());
  });
  connect(backupEveryRow()->dropDown(), &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    updateBackup(std::nullopt, backupEveryRow()->dropDown()->itemData(index).toLongLong());
  });
  // Comes last because it touches the badge, the header and all five rows.
  refresh();
}

QList<SyncConfigRow*> SyncAutoConfigPanel::rows() const {
  return {m_rows[0], m_rows[1], m_rows[2], m_rows[3], m_rows[4]};
}

// Can be called at any time to bring the controls in line with the settings and the current
// permission; it saves nothing.
void SyncAutoConfigPanel::refresh() {
  const SystemSettings& settings = m_controller.systemSettings();
  m_canEdit = m_controller.hasPermission(StaffPermission::settings);
  m_badge->setVisible(!m_canEdit);
  // Without the badge the title stands alone, on one line at any width.
  if (!m_header->isWide()) {
    m_header->setObjectName(m_canEdit ? QStringLiteral("sync_auto_config_header_split_row")
                                      : QStringLiteral("sync_auto_config_header_compact_stack"));
  }
  autoSyncRow()->toggle()->setOn(settings.autoSyncEnabled);
  autoSyncRow()->toggle()->setEnabled(m_canEdit);
  syncEveryRow()->setMinutes(settings.syncIntervalMinutes);
  // An interval can be edited only while its own switch is stored as on; the drop-down still shows
  // the value when locked.
  syncEveryRow()->dropDown()->setEnabled(m_canEdit && settings.autoSyncEnabled);
  autoBackupRow()->toggle()->setOn(settings.autoBackupEnabled);
  autoBackupRow()->toggle()->setEnabled(m_canEdit);
  backupEveryRow()->setMinutes(settings.autoBackupIntervalMinutes);
  backupEveryRow()->dropDown()->setEnabled(m_canEdit && settings.autoBackupEnabled);
  // Not read from the settings: this row is a fixed display, and being disabled it sends no
  // clicks.
  cloudBackupRow()->toggle()->setOn(true);
  cloudBackupRow()->toggle()->setEnabled(false);
}

// An empty argument means "keep what is stored". updateSyncSettings takes all three values at
// once, so the gaps are filled from the settings as they stand when the save runs, and the backup
// interval is handed back unchanged.
void SyncAutoConfigPanel::updateSync(std::optional<bool> enabled,
                                     std::optional<std::int64_t> minutes) {
  // The save holds the controller and not the panel, so it does not depend on the panel's
  // lifetime.
  VelmorantController* shop = &m_controller;
  run(
      [shop, enabled, minutes] {
        const SystemSettings& now = shop->systemSettings();
        shop->updateSyncSettings(enabled.value_or(now.autoSyncEnabled),
                                 minutes.value_or(now.syncIntervalMinutes),
                                 now.autoBackupIntervalMinutes);
      },
      QStringLiteral("Sync settings"));
}

void SyncAutoConfigPanel::updateBackup(std::optional<bool> enabled,
                                       std::optional<std::int64_t> minutes) {
  VelmorantController* shop = &m_controller;
  run(
      [shop, enabled, minutes] {
        // The switch and the interval go through different controller calls: the backup interval
        // is the third value of updateSyncSettings. The settings are read after the first call, so
        // with both arguments given the second call works from the updated values.
        if (enabled) shop->updateBackupSettings(*enabled);
        if (minutes) {
          const SystemSettings& now = shop->systemSettings();
          shop->updateSyncSettings(now.autoSyncEnabled, now.syncIntervalMinutes, *minutes);
        }
      },
      QStringLiteral("Backup settings"));
}

void SyncAutoConfigPanel::run(std::function<void()> save, const QString& context) {
  // An error of the save reaches the crash log and, in safe words, the
  // message bar; afterwards the panel shows what is stored.
  std::function<QCoro::Task<>()> action = [save = std::move(save)]() -> QCoro::Task<> {
    save();
    co_return;
  };
  startGuardedAction(this, std::move(action), context);
  // A drop-down has already moved to the user's choice by now; if that was not stored, this sets
  // it back.
  refresh();
}

void SyncAutoConfigPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the centre of a one-pixel outline in the middle of the edge pixels,
  // so it is drawn sharp and not cut off.
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                  argb(AppColors::white), argb(AppColors::line));
}

}  // namespace velmorant
