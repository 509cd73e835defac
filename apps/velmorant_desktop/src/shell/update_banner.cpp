/*
 * Shows the updater's phase as a coloured strip with an icon, a text, one step widget and a close
 * button. Each changed signal runs refresh(), which reads the phase, version, progress and error
 * again. m_shownPhase records which phase the step widget was built for, so it is rebuilt only
 * when the phase changes, while the icon, text and bar value are set on each refresh. Clicks call
 * the updater directly, and size queries go to the flow layout because the pieces wrap.
 */
#include "shell/update_banner.h"

#include "services/app_updater_service.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace velmorant {
namespace {

struct PhaseLook {
  QRgb fill;
  QString icon;
};

// The last three phases share the look of an offer. Leaving out a default case lets the compiler
// warn when a phase is added without a look.
PhaseLook lookOf(UpdaterPhase phase) {
  switch (phase) {
    case UpdaterPhase::downloading:
      return {AppColorScheme::secondaryContainer, QStringLiteral("downloading")};
    case UpdaterPhase::readyToInstall:
      return {AppColorScheme::primaryContainer, QStringLiteral("system_update_alt")};
    case UpdaterPhase::error:
      return {AppColorScheme::errorContainer, QStringLiteral("error")};
    case UpdaterPhase::idle:
    case UpdaterPhase::checking:
    case UpdaterPhase::updateAvailable:
      break;
  }
  return {AppColorScheme::primaryContainer, QStringLiteral("system_update")};
}

// An empty string stands for no manifest; bannerText() tests for it to choose a wording without a
// version.
QString offeredVersion(const AppUpdaterService& updater) {
  return updater.offeredManifest() ? updater.offeredManifest()->version() : QString();
}

QString bannerText(const AppUpdaterService& updater) {
  const QString version = offeredVersion(updater);
  switch (updater.phase()) {
    case UpdaterPhase::downloading:
      // Progress is a fraction here: 0.426 becomes 42.6 and shows as 43%.
      return QStringLiteral("Downloading update... %1%")
          .arg(static_cast<int>(std::lround(updater.progress() * 100)));
    case UpdaterPhase::readyToInstall:
      return version.isEmpty() ? QStringLiteral("Update ready - app will restart to apply")
                               : QStringLiteral("v") + version +
                                     QStringLiteral(" ready - app will restart to apply");
    case UpdaterPhase::error:
      return updater.errorMessage().value_or(QStringLiteral("Update download failed"));
    case UpdaterPhase::idle:
    case UpdaterPhase::checking:
    case UpdaterPhase::updateAvailable:
      break;
  }
  return version.isEmpty()
             ? QStringLiteral("Update available")
             : QStringLiteral("Update available: v") + QString::fromLatin1(kDesktopRunningVersion) +
                   QStringLiteral(" to v") + version;
}

}  // namespace

UpdateBanner::UpdateBanner(AppUpdaterService& updater, QWidget* parent)
    : QWidget(parent), m_updater(updater) {
  setObjectName(QStringLiteral("updateBanner"));
  m_flow = new FlowLayout(12, 6, this);
  m_flow->setContentsMargins(16, 8, 12, 8);
  m_flow->setRowAlignment(Qt::AlignVCenter);
  m_iconLabel = new QLabel(this);
  m_iconLabel->setFixedSize(22, 32);
  m_iconLabel->setAlignment(Qt::AlignCenter);
  m_flow->addWidget(m_iconLabel);
  m_text = new ElidedLabel({}, AppTypography::style(TypeRole::bodySmall).withSize(13), this);
  m_text->setObjectName(QStringLiteral("updateBannerText"));
  m_text->setMaxLines(0);
  m_text->setMaximumWidth(kTextMaxWidth);
  m_flow->addWidget(m_text);
  auto* dismiss = new QToolButton(this);
  dismiss->setObjectName(QStringLiteral("updateBannerDismiss"));
  dismiss->setAutoRaise(true);
  dismiss->setIcon(AppIcons::icon(QStringLiteral("close"), argb(AppColors::ink)));
  dismiss->setIconSize(QSize(18, 18));
  dismiss->setFixedSize(32, 32);
  dismiss->setToolTip(QStringLiteral("Dismiss"));
  dismiss->setAccessibleName(QStringLiteral("Dismiss"));
  dismiss->setCursor(Qt::PointingHandCursor);
  // The banner does not hide itself; the click only tells the updater.
  connect(dismiss, &QToolButton::clicked, this, [this] { m_updater.dismissBanner(); });
  m_dismiss = dismiss;
  m_flow->addWidget(m_dismiss);
  connect(&updater, &AppUpdaterService::changed, this, &UpdateBanner::refresh);
  // The first call also builds the step widget, as m_shownPhase starts at -1 to differ from the
  // phase.
  refresh();
}

QString UpdateBanner::text() const { return m_text->text(); }

void UpdateBanner::refresh() {
  const UpdaterPhase phase = m_updater.phase();
  const PhaseLook look = lookOf(phase);
  m_icon = look.icon;
  m_fill = look.fill;
  m_iconLabel->setPixmap(AppIcons::pixmap(m_icon, 22, argb(AppColors::ink)));
  m_text->setText(bannerText(m_updater));

  // A download can signal many times within one phase. Rebuilding each time would replace the bar
  // or button over and over, so it is done on a change only.
  if (static_cast<int>(phase) != m_shownPhase) {
    m_shownPhase = static_cast<int>(phase);
    // The phase's action sits between the text and the close button.
    delete m_action;
    // Both pointers are cleared because only one of them gets a new widget below, and the
    // accessors return null for the other. Qt takes a deleted child out of its parent's layout by
    // itself.
    m_action = nullptr;
    delete m_progress;
    m_progress = nullptr;
    QWidget* step = nullptr;
    if (phase == UpdaterPhase::downloading) {
      m_progress = new QProgressBar(this);
      m_progress->setObjectName(QStringLiteral("updateBannerProgress"));
      m_progress->setFixedSize(kProgressWidth, 6);
      m_progress->setTextVisible(false);
      step = m_progress;
    } else {
      // The actions capture the updater, not the banner, so they use no banner member.
      AppUpdaterService* updater = &m_updater;
      std::function<void()> act;
      if (phase == UpdaterPhase::readyToInstall) {
        // "&&" shows one ampersand; a single one would mark a shortcut.
        m_action = makeButton(ButtonVariant::filled, QStringLiteral("Install && Restart"),
                              QStringLiteral("restart"), this);
        // QCoro starts the coroutine at the call and lets it run on after its Task is destroyed,
        // so the local may end with the click. The download action below relies on the same.
        act = [updater] { QCoro::Task<> run = updater->applyUpdate(); };
      } else if (phase == UpdaterPhase::error) {
        m_action = makeButton(ButtonVariant::text, QStringLiteral("Retry"), {}, this);
        act = [updater] { updater->retryAfterError(); };
      } else {
        // Idle and checking land here too, matching the offer's look and text.
        m_action = makeButton(ButtonVariant::text, QStringLiteral("Download"),
                              QStringLiteral("download"), this);
        act = [updater] { QCoro::Task<> run = updater->downloadAndStage(); };
      }
      m_action->setObjectName(QStringLiteral("updateBannerAction"));
      connect(m_action, &QPushButton::clicked, this, act);
      step = m_action;
    }
    // Re-add the close button after the step, so the order stays.
    m_flow->removeWidget(m_dismiss);
    m_flow->addWidget(step);
    m_flow->addWidget(m_dismiss);
    // A child made after its parent was shown starts out invisible, so it has to be shown
    // explicitly.
    step->show();
  }
  if (m_progress != nullptr) {
    // A running bar until the download's length is known.
    const double progress = m_updater.progress();
    // Zero counts as not known yet. The bar works in thousandths, finer than the text: 0.426 sets
    // 426 of 1000.
    if (progress > 0) {
      m_progress->setRange(0, 1000);
      m_progress->setValue(static_cast<int>(std::lround(progress * 1000)));
    } else {
      // An empty range is how QProgressBar is told to show a busy animation.
      m_progress->setRange(0, 0);
    }
  }
  // A new text or step can change how the pieces wrap, so the parent layout has to ask for the
  // height again.
  updateGeometry();
  // The fill is painted by hand, so a changed m_fill needs a repaint.
  update();
}

int UpdateBanner::heightForWidth(int width) const { return m_flow->heightForWidth(width); }

QSize UpdateBanner::sizeHint() const { return m_flow->sizeHint(); }

QSize UpdateBanner::minimumSizeHint() const { return m_flow->minimumSize(); }

void UpdateBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), argb(m_fill));
  // The one-pixel bottom line comes after the fill, which would otherwise cover it.
  painter.fillRect(QRect(0, height() - 1, width(), 1), argb(AppColors::faintLine));
}

}  // namespace velmorant
