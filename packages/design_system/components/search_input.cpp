/*
 * Adds a clear button to a text field and reports what the user does. Typing arrives through
 * textEdited, which Qt does not emit for setText, while the button's visibility follows
 * textChanged, which it does emit. The owner can therefore set or empty the text without getting
 * its own change back as an edit.
 */
#include "design_system/components/search_input.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/tokens/app_colors.h"

#include <QToolButton>

namespace velmorant {

SearchInput::SearchInput(const QString& hintText, QWidget* parent) : AppTextField(parent) {
  setObjectName(QStringLiteral("searchInput"));
  setHint(hintText);
  setLeadingIcon(QStringLiteral("search"));
  m_clear = new QToolButton(this);
  m_clear->setObjectName(QStringLiteral("clearSearchButton"));
  m_clear->setToolTip(QStringLiteral("Clear search"));
  m_clear->setAccessibleName(QStringLiteral("Clear search"));
  m_clear->setIcon(AppIcons::icon(QStringLiteral("close"), argb(AppColors::mutedText)));
  m_clear->setIconSize(QSize(18, 18));
  m_clear->setAutoRaise(true);
  m_clear->setCursor(Qt::PointingHandCursor);
  // Without a focus policy a click on the button leaves the cursor in the field.
  m_clear->setFocusPolicy(Qt::NoFocus);
  m_clear->setFixedSize(30, 30);
  m_clear->setVisible(false);
  setTrailingWidget(m_clear);
  connect(m_clear, &QToolButton::clicked, this, &SearchInput::clearRequested);
  connect(this, &QLineEdit::textEdited, this, &SearchInput::edited);
  connect(this, &QLineEdit::textChanged, this,
          [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
}

}  // namespace velmorant
