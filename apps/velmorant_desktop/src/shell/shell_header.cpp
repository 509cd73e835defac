/*
 * Creates the header's widgets once and lets a breakpoint box arrange them in a wide or a compact
 * row. The constructor makes the labels, rules and badge, gives the box a function that builds the
 * row, and ends with refresh(). From then on refresh() copies the store's name, the session state
 * and the environment from the controller into the widgets. Nothing here listens to the
 * controller, so the header's user has to call refresh() after a change. The free functions turn
 * an environment label or a build number into the text to show.
 */
#include "shell/shell_header.h"

#include "services/app_updater_service.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#ifndef VELMORANT_BUILD_NUMBER
#define VELMORANT_BUILD_NUMBER ""
#endif

namespace velmorant {
namespace {

TypeStyle boldLine() { return AppTypography::style(TypeRole::labelLarge).withWeight(800); }

// setSizePolicy() replaces the whole policy, so the present one is read first; the vertical policy
// and the stretch factors survive.
void setHorizontalPolicy(QWidget* widget, QSizePolicy::Policy policy) {
  QSizePolicy sizing = widget->sizePolicy();
  sizing.setHorizontalPolicy(policy);
  widget->setSizePolicy(sizing);
}

QLabel* iconLabel(const QString& icon, int size, QRgb color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(AppIcons::pixmap(icon, size, argb(color)));
  // The fixed size keeps a layout from squeezing the icon, so in a narrow row the text gives way
  // instead.
  label->setFixedSize(size, size);
  return label;
}

}  // namespace

// The comparison is exact, case included: "Production" would get the same badge as an unknown
// label.
EnvironmentBadge environmentBadgeFor(const QString& environmentLabel) {
  if (environmentLabel == QLatin1String("PRODUCTION")) {
    return {QStringLiteral("Prod"), StatusTone::danger};
  }
  if (environmentLabel == QLatin1String("DEMO PILOT")) {
    return {QStringLiteral("Pilot"), StatusTone::warning};
  }
  if (environmentLabel == QLatin1String("STAGING")) {
    return {QStringLiteral("Staging"), StatusTone::warning};
  }
  return {QStringLiteral("LOCAL DEV"), StatusTone::info};
}

// Version "1.2.0" with build " 45 " gives "v1.2.0+45"; with build "0" or only blanks it gives
// "v1.2.0".
QString desktopBuildLabel(const QString& version, const QString& buildNumber) {
  const QString build = buildNumber.trimmed();
  QString label = QStringLiteral("v") + version;
  if (!build.isEmpty() && build != QLatin1String("0")) label += QStringLiteral("+") + build;
  return label;
}

QString desktopBuildLabel() {
  // The version the updater compares offers with, not the build system's.
  return desktopBuildLabel(QString::fromLatin1(kDesktopRunningVersion),
                           QStringLiteral(VELMORANT_BUILD_NUMBER));
}

// ---- HeaderMetaItem ------------------------------------------------------------

HeaderMetaItem::HeaderMetaItem(const QString& icon, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(iconLabel(icon, 18, AppColors::deepGreen, this));
  m_label = new ElidedLabel({}, boldLine(), this);
  // Stretch 1 hands the label all the width that the two fixed icons leave.
  row->addWidget(m_label, 1);
  row->addWidget(iconLabel(QStringLiteral("expand_more"), 16, AppColors::mutedText, this));
}

QString HeaderMetaItem::label() const { return m_label->text(); }

void HeaderMetaItem::setLabel(const QString& label) { m_label->setText(label); }

// ---- HeaderDivider ----------------------------------------------------------------

HeaderDivider::HeaderDivider(QWidget* parent) : QWidget(parent) { setFixedSize(25, 22); }

// Paints the single pixel column x = 12 of the 25: columns 0 to 11 and 13 to 24 stay free, 12 on
// each side. The numbers depend on the fixed size set in the constructor.
void HeaderDivider::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(QRect(12, 0, 1, 22), argb(AppColors::line));
}

// ---- ShellHeader ------------------------------------------------------------------

ShellHeader::ShellHeader(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("shellHeader"));
  // Parented here until the box's layout takes them.
  m_product = new ElidedLabel(QStringLiteral("Velmorant"),
                              AppTypography::style(TypeRole::titleMedium).withWeight(900), this);
  m_product->setObjectName(QStringLiteral("shellHeaderProduct"));
  m_store = new HeaderMetaItem(QStringLiteral("storefront"), this);
  m_store->setObjectName(QStringLiteral("shellHeaderStore"));
  m_storeDivider = new HeaderDivider(this);
  m_local = new HeaderMetaItem(QStringLiteral("computer"), this);
  m_local->setObjectName(QStringLiteral("shellHeaderLocal"));
  // Set once here; refresh() changes the label of the store item but not this one.
  m_local->setLabel(QStringLiteral("Local"));
  m_localDivider = new HeaderDivider(this);
  m_session = new ElidedLabel({}, boldLine().withColor(AppColors::strongSecondaryText), this);
  m_session->setObjectName(QStringLiteral("shellHeaderSession"));
  // The badge has to exist before the box and refresh() are reached, because both the row function
  // and refresh() use m_environment without a null check.
  const EnvironmentBadge badge = environmentBadgeFor(m_controller.environmentLabel());
  m_environment = new StatusBadge(badge.text, badge.tone, QStringLiteral("verified"), this);
  m_environment->setObjectName(QStringLiteral("shellHeaderEnvironment"));

  // The function reads the members when it runs, not when it is created. A row built after
  // refresh() has swapped the badge therefore gets the new one.
  m_box = new BreakpointBox(
      kWideBreakpoint, QStringLiteral("shell_header_wide"), QStringLiteral("shell_header_compact"),
      [this](bool wide) -> QLayout* {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kRowSpacing);
        // Short of room, the store's name gives way first (cut with an
        // ellipsis); the product name, "Local", the session and the badge
        // stay whole. The compact row cuts the product name and the session
        // only when even they do not fit.
        const QSizePolicy::Policy keep = wide ? QSizePolicy::Minimum : QSizePolicy::Preferred;
        // Minimum makes the size hint the smallest width the layout may give; Preferred lets it go
        // below the hint. The policy of m_store is left alone, which is why its name can be cut in
        // the wide row.
        setHorizontalPolicy(m_product, keep);
        setHorizontalPolicy(m_session, keep);
        setHorizontalPolicy(m_local, QSizePolicy::Minimum);
        setHorizontalPolicy(m_environment, QSizePolicy::Minimum);
        row->addWidget(m_product, 0);
        // The store's name and "Local" only where there is room for them.
        for (QWidget* item :
             {static_cast<QWidget*>(m_store), static_cast<QWidget*>(m_storeDivider),
              static_cast<QWidget*>(m_local), static_cast<QWidget*>(m_localDivider)}) {
          // In the compact row the four items are hidden and left out of the layout but go on
          // existing, so refresh() can still set the store's name and wideWidth() can still
          // measure them.
          if (wide) row->addWidget(item, 0);
          item->setVisible(wide);
        }
        row->addWidget(m_session, 0);
        row->addWidget(m_environment, 0);
        // The stretch takes the surplus width, which keeps the items together at the left.
        row->addStretch(1);
        return row;
      },
      this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_box);
  // Fills the store and session labels, which were created empty. It comes last because it uses
  // the widgets made above and may need the box's layout.
  refresh();
}

bool ShellHeader::isWide() const { return m_box->isWide(); }

// Measures the items themselves rather than the box, so the result is the wide row's width even
// while the compact row is shown.
int ShellHeader::wideWidth() const {
  const QList<const QWidget*> items{m_product,      m_store,   m_storeDivider, m_local,
                                    m_localDivider, m_session, m_environment};
  // Seven items have six gaps: 6 * 10 = 60 before their own widths are added.
  int width = kRowSpacing * static_cast<int>(items.size() - 1);
  for (const QWidget* item : items) {
    // A divider has no layout and so no valid size hint; its fixed size is also its minimum size,
    // which makes it count as 25.
    width += item->sizeHint().expandedTo(item->minimumSize()).width();
  }
  return width;
}

QString ShellHeader::sessionText() const { return m_session->text(); }

QSize ShellHeader::sizeHint() const { return m_box->sizeHint(); }

// Width 0 lets the surrounding bar make the header narrower than its contents, down to where the
// compact row and the ellipses take over. The height is still claimed.
QSize ShellHeader::minimumSizeHint() const { return {0, m_box->minimumSizeHint().height()}; }

void ShellHeader::refresh() {
  if (m_store->label() != m_controller.storeProfile().name) {
    m_store->setLabel(m_controller.storeProfile().name);
    // The wide row asks for another width, also while it is not shown.
    updateGeometry();
  }
  const QString session =
      m_controller.activeSession() ? QStringLiteral("Active") : QStringLiteral("Closed");
  m_session->setText(session + QStringLiteral(" - ") + desktopBuildLabel());

  const EnvironmentBadge badge = environmentBadgeFor(m_controller.environmentLabel());
  // An unchanged badge ends the call here, so a step added below would run only when the badge
  // changes.
  if (m_environment->label() == badge.text && m_environment->tone() == badge.tone) return;
  auto* fresh = new StatusBadge(badge.text, badge.tone, QStringLiteral("verified"), m_box);
  fresh->setObjectName(QStringLiteral("shellHeaderEnvironment"));
  // The row function is not run again for the swap, so the new badge takes over the policy that
  // function gave the old one.
  fresh->setSizePolicy(m_environment->sizePolicy());
  // replaceWidget() hands back the old layout item, which the caller must delete. The old widget
  // is not part of it and is deleted separately.
  delete m_box->layout()->replaceWidget(m_environment, fresh);
  // A pointer obtained earlier from environmentBadge() is invalid from here on; callers have to
  // ask again after a refresh().
  delete m_environment;
  m_environment = fresh;
  m_environment->show();
}

}  // namespace velmorant
