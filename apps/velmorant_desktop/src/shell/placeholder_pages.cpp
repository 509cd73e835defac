#include "shell/placeholder_pages.h"

#include "design_system/components/empty_state_view.h"
#include "design_system/components/page_header.h"
#include "design_system/tokens/app_colors.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>

namespace velmorant {
namespace {

QString toText(std::string_view text) {
  // The length is passed along because a string_view need not end in a null character. Each byte
  // becomes one character, so the text must be Latin-1.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString eyebrowOf(VelmorantShellRoute route) {
  // A route without a group shows the application's name instead.
  return velmorantShellRouteGroup(route).value_or(QStringLiteral("Velmorant"));
}

}  // namespace

PlaceholderRoutePage::PlaceholderRoutePage(VelmorantController& controller,
                                           VelmorantShellRoute route, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_route(route) {
  setObjectName(velmorantShellPageKey(route));
  // A plain QWidget does not paint its palette's Window colour as a child unless this is set.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  const QString title = velmorantShellRouteTitle(route);
  column->addWidget(new PageHeader({.eyebrow = eyebrowOf(route),
                                    .title = title,
                                    .subtitle = QStringLiteral("Velmorant keeps trading, records "
                                                               "and sync running meanwhile."),
                                    .icon = toText(velmorantShellMetadataFor(route).icon)},
                                   this));
  m_body = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(m_body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(16);
  column->addWidget(m_body);
  auto* empty = new EmptyStateView(toText(velmorantShellMetadataFor(route).icon),
                                   title + QStringLiteral(" is on its way"),
                                   QStringLiteral("This page comes with a later update of "
                                                  "Velmorant. Nothing stored here is lost."),
                                   this);
  empty->setObjectName(QStringLiteral("placeholderNotice"));
  // The body was added without stretch, so it takes only the height it needs and the notice gets
  // the rest.
  column->addWidget(empty, 1);
}

void PlaceholderRoutePage::giveBodyTheWholePage() {
  auto* column = qobject_cast<QVBoxLayout*>(layout());
  // Only direct children are searched, so a widget of the same name deeper in the body is left
  // alone. On a second call nothing is found, and just the stretch is set again.
  if (auto* notice =
          findChild<QWidget*>(QStringLiteral("placeholderNotice"), Qt::FindDirectChildrenOnly)) {
    column->removeWidget(notice);
    // Deleted at once, not later, so the notice is already gone when this returns.
    delete notice;
  }
  column->setStretchFactor(m_body, 1);
}

}  // namespace velmorant
