/*
 * Shows categories and unit types as two searchable lists and lets permitted staff add, rename and
 * delete entries. refresh() copies the lists and their product counts from the controller into
 * members, and redraw() filters them by the search text and rebuilds both columns of tiles; a
 * search edit runs only redraw(). A tile's button starts a coroutine through runAction(), which
 * opens a dialog, awaits the controller's save or delete and then shows the controller's status
 * message. The page can be destroyed during such a wait, so the coroutines check it through a
 * QPointer before using it again. Rebuilding replaces the tiles, so the keyboard's place is noted
 * as a row and a button and restored on the new ones.
 */
#include "features/stock/category_management_page.h"

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/product_unit_type.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/page_header.h"
#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/dialog_card.h"
#include "features/common/empty_state.h"
#include "features/common/equal_wrap_layout.h"
#include "features/common/guarded_action.h"
#include "features/common/counter_dialog_kit.h"
#include "providers/velmorant_controller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <map>

namespace velmorant {
namespace {

// Used in two ways: catalogAccent() picks an entry by remainder, and CatalogSummaryStrip takes the
// first three by index, so at least three must remain.
constexpr std::array<QRgb, 6> kCatalogAccentPalette{0xFF2E9F68, 0xFF1F7A8C, 0xFFB7791F,
                                                    0xFFD1495B, 0xFF3B6EA8, 0xFF6C5CE7};
constexpr int kCatalogStripGap = 8;
// Pills per line of the strip: three while each keeps its 190 px.
int catalogPillsPerLine(int width) {
  // N pills have only N - 1 gaps between them, so one gap is added to the width to make the
  // division come out even. Three pills need 3 * 190 + 2 * 8 = 586: (586 + 8) / 198 gives 3, while
  // 585 gives 2.
  const int fit = (width + kCatalogStripGap) / (CatalogSummaryPill::kSplitMinimumWidth +
                                                kCatalogStripGap);
  // A width of 0 would give no pill per line, and a very wide strip more than the three there are.
  return std::clamp(fit, 1, 3);
}

// Replaces the accent's alpha, from 0 for clear to 255 for solid. The 0x24 behind a pill's icon is
// 36, about 14 percent.
QColor catalogTint(QRgb accent, int alpha) {
  QColor color = argb(accent);
  color.setAlpha(alpha);
  return color;
}

// The query has to arrive trimmed and in lower case, since only name and id are lowered here. An
// empty query would match every entry; both callers return before that.
bool catalogQueryMatches(const QString& query, const QString& name, const QString& id) {
  return name.toLower().contains(query) || id.toLower().contains(query);
}

QString catalogAssignedText(std::int64_t count) {
  return QString::number(count) + QStringLiteral(" product(s) assigned");
}

// The button is returned without a parent and gets one from the layout it is added to. It shows
// only an icon, so the tip also serves as its accessible name. The resting border is transparent
// but as wide as the focus ring, which keeps the icon from shifting when the ring appears.
QToolButton* catalogTileButton(const QString& icon, const QString& tip, QRgb color) {
  auto* button = new QToolButton;
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setIcon(AppIcons::icon(icon, argb(color)));
  button->setIconSize(QSize(18, 18));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setFixedSize(34, 34);
  // The button the keys are on is ringed, so Tab through a list is visible.
  button->setStyleSheet(
      QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 9px;"
                     " background: transparent; }"
                     "QToolButton:hover { background: %1; }"
                     "QToolButton:focus { border-color: %2; background: %1; }")
          .arg(argb(AppColors::softGreen).name(), argb(AppColors::brandGreen).name()));
  return button;
}

// Tab stops follow the rows from top to bottom: edit, then delete.
void catalogChainTabOrder(const QList<RegisterTile*>& tiles) {
  // setTabOrder() links two widgets at a time, so each button is tied to the one before it. Two
  // rows take three calls: first edit to first delete, first delete to second edit, second edit to
  // second delete.
  QWidget* previous = nullptr;
  for (RegisterTile* tile : tiles) {
    for (QWidget* button : {static_cast<QWidget*>(tile->editButton()),
                            static_cast<QWidget*>(tile->deleteButton())}) {
      if (previous != nullptr) QWidget::setTabOrder(previous, button);
      previous = button;
    }
  }
}

// Where the keyboard was inside a list before it was drawn again: the row
// and which of its buttons.
struct CatalogFocusSpot {
  // -1 means that no row button had the focus.
  int row = -1;
  bool onDelete = false;
};

// Has to be called while the old tiles are still in the list, because it finds the spot by
// comparing the focused widget with their buttons.
CatalogFocusSpot catalogFocusIn(const QList<RegisterTile*>& tiles) {
  // Without a tile there is no window to ask for its focus widget.
  if (tiles.isEmpty()) return {};
  // The window's own focus, also while a dialog over it is the active one.
  const QWidget* focused = tiles.first()->window()->focusWidget();
  for (int i = 0; i < tiles.size(); ++i) {
    if (focused == tiles[i]->editButton()) return {i, false};
    if (focused == tiles[i]->deleteButton()) return {i, true};
  }
  return {};
}

void catalogRestoreFocus(const QList<RegisterTile*>& tiles, const CatalogFocusSpot& spot,
                         QWidget* fallback) {
  // The focus was elsewhere, for instance in the search field, where each edit redraws the lists;
  // moving it here would interrupt the typing.
  if (spot.row < 0) return;
  if (tiles.isEmpty()) {
    fallback->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The list may have become shorter. If the last of five rows (row 4) is gone, min(4, 3) picks
  // row 3, the new last one.
  RegisterTile* tile = tiles[std::min<int>(spot.row, static_cast<int>(tiles.size()) - 1)];
  QToolButton* wanted = spot.onDelete ? tile->deleteButton() : tile->editButton();
  // The row now at this place may not allow deleting, so its edit button is tried next; if editing
  // is off too, the focus goes to the fallback.
  if (!wanted->isEnabled()) wanted = tile->editButton();
  if (wanted->isEnabled()) {
    wanted->setFocus(Qt::OtherFocusReason);
  } else {
    fallback->setFocus(Qt::OtherFocusReason);
  }
}

// Empties a list's column, keeping its final stretch.
void catalogClearColumn(QWidget* column) {
  QLayout* layout = column->layout();
  // Stops at one item because the last one is the stretch, and rows are always inserted in front
  // of it.
  while (layout->count() > 1) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* widget = item->widget()) {
      // deleteLater() waits for the event loop, and a widget taken out of its layout stays where
      // it was, so it is hidden now to keep it from showing among the new rows.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() passes the layout item to the caller, apart from the widget it stood for.
    delete item;
  }
}

// Returns the scroll area and sets column to the widget inside it, whose layout takes the rows.
// The stretch added here is the one that catalogClearColumn() keeps and that the fill methods
// insert in front of.
QScrollArea* catalogListScroller(QWidget*& column) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the inner column follow the viewport's width, so tiles wrap or stack instead of running
  // past the edge, where no horizontal scroll bar would reach them.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->viewport()->setAutoFillBackground(false);
  column = new QWidget;
  column->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 4, 4, 4);
  layout->setSpacing(6);
  layout->addStretch(1);
  scroll->setWidget(column);
  // The card shows through (setting the widget fills it again).
  column->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// ---- Rules ---------------------------------------------------------------------

QString catalogKeyPart(const QString& text) {
  // Keeps a to z and 0 to 9 and joins the pieces with single underscores. "Fish & Chips!" becomes
  // "fish_chips": the blank, the ampersand and the second blank count as one gap, and the
  // exclamation mark at the end leaves none.
  QString part;
  bool pendingGap = false;
  for (const QChar c : trimText(text).toLower()) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      // A gap is written only when a kept character follows it and something stands before it, so
      // the result neither starts nor ends with an underscore.
      if (pendingGap && !part.isEmpty()) part += u'_';
      pendingGap = false;
      part += c;
    } else {
      pendingGap = true;
    }
  }
  // A text with no kept character, such as one wholly in another script, gives "entry". Several
  // titles can therefore share one key, and the key cannot serve to tell entries apart.
  return part.isEmpty() ? QStringLiteral("entry") : part;
}

// Adds the position to the character codes of the id and takes the remainder by the palette's
// size. For the id "ab" at position 1 that is 1 + 97 + 98 = 196, and 196 % 6 = 4, the fifth
// colour. The fill methods pass the position among the visible rows, so a search can change an
// entry's colour.
QRgb catalogAccent(const QString& id, int position) {
  std::int64_t sum = position;
  for (const QChar c : id) sum += c.unicode();
  const auto size = static_cast<std::int64_t>(kCatalogAccentPalette.size());
  // In C++ the remainder of a negative number is negative or zero. Adding the size and taking the
  // remainder again keeps the index in range: a sum of -1 gives -1, then 5.
  return kCatalogAccentPalette[static_cast<std::size_t>(((sum % size) + size) % size)];
}

// Finds the text anywhere in the name or the id and keeps the order of the list. A search of
// blanks alone trims to nothing and returns the whole list.
std::vector<Category> visibleCatalogCategories(const std::vector<Category>& categories,
                                               const QString& searchText) {
  const QString query = trimText(searchText).toLower();
  if (query.isEmpty()) return categories;
  std::vector<Category> visible;
  for (const Category& category : categories) {
    if (catalogQueryMatches(query, category.name, category.id)) visible.push_back(category);
  }
  return visible;
}

// Follows the same matching as visibleCatalogCategories(), so one search text filters both tabs
// alike.
std::vector<UnitType> visibleCatalogUnitTypes(const std::vector<UnitType>& unitTypes,
                                              const QString& searchText) {
  const QString query = trimText(searchText).toLower();
  if (query.isEmpty()) return unitTypes;
  std::vector<UnitType> visible;
  for (const UnitType& unitType : unitTypes) {
    if (catalogQueryMatches(query, unitType.name, unitType.id)) visible.push_back(unitType);
  }
  return visible;
}

// Goes by the id and not by the name, so a built-in unit type stays built in after it is renamed.
bool isBuiltInCatalogUnitType(const UnitType& unitType) {
  return productUnitTypeFromExactName(unitType.id).has_value();
}

// ---- CatalogSummaryPill --------------------------------------------------------

QString CatalogSummaryPill::splitRowKeyFor(const QString& label) {
  // The label "Unit types" gives "catalog_summary_pill_unit_types_split_row".
  return QStringLiteral("catalog_summary_pill_") + catalogKeyPart(label) +
         QStringLiteral("_split_row");
}

QString CatalogSummaryPill::compactStackKeyFor(const QString& label) {
  return QStringLiteral("catalog_summary_pill_") + catalogKeyPart(label) +
         QStringLiteral("_compact_stack");
}

CatalogSummaryPill::CatalogSummaryPill(QString icon, QString label, QRgb accent, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_accent(accent) {
  setObjectName(QStringLiteral("catalogSummaryPill"));
  IconTileLook look;
  look.size = 34;
  look.radius = 10;
  look.fill = catalogTint(accent, 0x24).rgba();
  look.iconSize = 18;
  look.iconColor = accent;
  auto* iconTile = new IconTile(std::move(icon), look);
  m_value = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::titleLarge).withSize(20).withWeight(800));
  m_value->setColor(accent);
  m_value->setObjectName(QStringLiteral("catalogSummaryValue"));
  m_text = new ElidedLabel(
      QString(),
      AppTypography::style(TypeRole::bodySmall).withSize(12).withColor(AppColors::mutedText));
  m_text->setObjectName(QStringLiteral("catalogSummaryText"));
  m_text->setMaxLines(2);
  // The caption's own length is ignored across, so a long one cannot force the pill wider; height
  // for width then lets it take a second line.
  QSizePolicy textPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  textPolicy.setHeightForWidth(true);
  m_text->setSizePolicy(textPolicy);
  m_value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  ElidedLabel* value = m_value;
  ElidedLabel* text = m_text;
  // The keys are made from m_label, because the label argument was moved into it and may no longer
  // hold its text.
  m_box = new BreakpointBox(
      kSplitWidth, splitRowKeyFor(m_label), compactStackKeyFor(m_label),
      [iconTile, value, text](bool wide) -> QLayout* {
        // Both arrangements place the same three widgets and create none, so the texts set by
        // setFigure() outlast a switch between them.
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(12, 10, 12, 10);
          row->setSpacing(10);
          row->addWidget(iconTile, 0, Qt::AlignVCenter);
          row->addWidget(value, 0, Qt::AlignVCenter);
          row->addWidget(text, 1, Qt::AlignVCenter);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(4);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(iconTile, 0, Qt::AlignVCenter);
        top->addWidget(value, 1, Qt::AlignVCenter);
        column->addLayout(top);
        column->addWidget(text);
        return column;
      });
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(m_box);
}

// With the value "12" and the caption "5 in use", the Categories pill reads "Categories - 5 in
// use" and its tool tip "Categories: 12 (5 in use)". The tip gives the full wording where the
// caption is cut off after two lines, and doubles as the accessible name.
void CatalogSummaryPill::setFigure(const QString& value, const QString& caption) {
  m_value->setText(value);
  m_text->setText(m_label + QStringLiteral(" - ") + caption);
  setToolTip(m_label + QStringLiteral(": ") + value + QStringLiteral(" (") + caption +
             QLatin1Char(')'));
  setAccessibleName(toolTip());
}

QString CatalogSummaryPill::valueText() const { return m_value->text(); }
QString CatalogSummaryPill::captionText() const { return m_text->text(); }

void CatalogSummaryPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white),
                  catalogTint(m_accent, 0x55), 1.0);
}

// ---- CatalogSummaryStrip -------------------------------------------------------

CatalogSummaryStrip::CatalogSummaryStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("catalog_summary_strip_wrap"));
  auto* wrap = new EqualWrapLayout(&catalogPillsPerLine, kCatalogStripGap, this);
  // The order is fixed, as setCounts() addresses the pills by index 0, 1 and 2.
  const std::array<std::pair<QString, QString>, 3> figures{
      std::pair{QStringLiteral("category"), QStringLiteral("Categories")},
      std::pair{QStringLiteral("straighten"), QStringLiteral("Unit types")},
      std::pair{QStringLiteral("inventory"), QStringLiteral("Products using lists")}};
  for (std::size_t i = 0; i < figures.size(); ++i) {
    auto* pill = new CatalogSummaryPill(figures[i].first, figures[i].second,
                                        kCatalogAccentPalette[i], this);
    m_pills.append(pill);
    wrap->addWidget(pill);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The strip gets taller when its pills wrap to further lines, so its height has to be asked for
  // by width. The flag is set on a copy of the policy, which then has to be written back.
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Gives the pills their first texts; it has to follow the loop, since setCounts() uses m_pills
  // without checking its size.
  setCounts({});
}

void CatalogSummaryStrip::setCounts(const CatalogSummaryCounts& counts) {
  m_counts = counts;
  m_pills[0]->setFigure(QString::number(counts.categories),
                        QString::number(counts.categoriesInUse) + QStringLiteral(" in use"));
  m_pills[1]->setFigure(QString::number(counts.unitTypes),
                        QString::number(counts.unitTypesInUse) + QStringLiteral(" in use"));
  m_pills[2]->setFigure(QString::number(counts.products), QStringLiteral("edit rows below"));
}

// ---- RegisterTile --------------------------------------------------------------

QString RegisterTile::splitRowKeyFor(const QString& title) {
  return QStringLiteral("catalog_register_tile_") + catalogKeyPart(title) +
         QStringLiteral("_split_row");
}

QString RegisterTile::compactStackKeyFor(const QString& title) {
  return QStringLiteral("catalog_register_tile_") + catalogKeyPart(title) +
         QStringLiteral("_compact_stack");
}

QString RegisterTile::actionsKeyFor(const QString& title) {
  return QStringLiteral("catalog_register_tile_") + catalogKeyPart(title) +
         QStringLiteral("_actions_wrap");
}

// A tile is drawn from its data once and has no way to change it afterwards. A new name, count or
// permission shows only because the page builds new tiles.
RegisterTile::RegisterTile(const RegisterTileData& data, std::function<void()> edit,
                           std::function<void()> remove, QWidget* parent)
    : QWidget(parent), m_data(data) {
  setObjectName(QStringLiteral("catalogRegisterTile"));
  IconTileLook look;
  look.size = 38;
  look.radius = 10;
  look.fill = catalogTint(data.accent, 0x2E).rgba();
  look.iconSize = 20;
  look.iconColor = data.accent;
  auto* iconTile = new IconTile(data.icon, look);
  auto* title = new ElidedLabel(
      data.title, AppTypography::style(TypeRole::titleSmall).withSize(14).withWeight(800));
  title->setObjectName(QStringLiteral("catalogRegisterTitle"));
  auto* subtitle = new ElidedLabel(
      data.subtitle,
      AppTypography::style(TypeRole::bodySmall).withSize(12).withColor(AppColors::mutedText));
  subtitle->setObjectName(QStringLiteral("catalogRegisterSubtitle"));
  QSizePolicy textPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  textPolicy.setHeightForWidth(true);
  // As in the summary pill, long texts wrap to a second line instead of widening the tile.
  for (ElidedLabel* text : {title, subtitle}) {
    text->setMaxLines(2);
    text->setSizePolicy(textPolicy);
  }

  // The two buttons sit in a widget of their own, so the layouts below can move them as one piece.
  m_actions = new QWidget;
  m_actions->setObjectName(actionsKeyFor(data.title));
  auto* actionRow = new QHBoxLayout(m_actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(4);
  m_edit = catalogTileButton(QStringLiteral("edit"), QStringLiteral("Edit"), AppColors::deepGreen);
  m_edit->setObjectName(QStringLiteral("catalogRegisterEdit"));
  m_delete = catalogTileButton(QStringLiteral("delete"), data.deleteTooltip, AppColors::dangerRed);
  m_delete->setObjectName(QStringLiteral("catalogRegisterDelete"));
  m_edit->setEnabled(data.editEnabled);
  m_delete->setEnabled(data.deleteEnabled);
  actionRow->addWidget(m_edit);
  actionRow->addWidget(m_delete);
  // Both callbacks must hold a function, since a click calls them without asking.
  connect(m_edit, &QToolButton::clicked, this, [edit = std::move(edit)] { edit(); });
  connect(m_delete, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });

  QWidget* actions = m_actions;
  m_box = new BreakpointBox(
      kSplitWidth, splitRowKeyFor(data.title), compactStackKeyFor(data.title),
      [iconTile, title, subtitle, actions](bool wide) -> QLayout* {
        // The icon and the two texts form one line in either arrangement; only the place of the
        // buttons differs, at the end of that line or in a row under it.
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(iconTile, 0, Qt::AlignTop);
        line->addLayout(texts, 1);
        if (wide) {
          line->setContentsMargins(12, 10, 8, 10);
          line->addWidget(actions, 0, Qt::AlignVCenter);
          return line;
        }
        // Here the outer column carries the margins; a margin on the inner line as well would
        // indent it twice.
        line->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 10, 8, 8);
        column->setSpacing(6);
        column->addLayout(line);
        column->addWidget(actions, 0, Qt::AlignRight);
        return column;
      });
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(m_box);
  setAccessibleName(data.title);
}

void RegisterTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Each channel is mixed in whole numbers from 92 parts white and 8 parts accent. An accent red
  // of 46 gives (255 * 92 + 46 * 8) / 100 = 238.
  QColor fill = argb(AppColors::white);
  const QColor accent = argb(m_data.accent);
  // A light tint of the accent over white.
  fill.setRed((fill.red() * 92 + accent.red() * 8) / 100);
  fill.setGreen((fill.green() * 92 + accent.green() * 8) / 100);
  fill.setBlue((fill.blue() * 92 + accent.blue() * 8) / 100);
  paintRoundedBox(painter, QRectF(rect()), 12, fill, catalogTint(m_data.accent, 0x40), 1.0);
}

// ---- CatalogNameDialog ---------------------------------------------------------

CatalogNameDialog::CatalogNameDialog(const CatalogNameRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(request.title);
  setModal(true);
  // Limits the block to the window the dialog belongs to; setModal() alone would block the whole
  // application.
  setWindowModality(Qt::WindowModal);

  m_field = new AppTextField;
  m_field->setObjectName(QStringLiteral("category-management-name-field"));
  m_field->setLabel(request.label);
  m_field->setHint(request.hint);
  m_field->setText(request.initialText);
  m_error = makeDialogErrorLine(QStringLiteral("category-management-name-error"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  column->addWidget(withErrorLine(m_field, m_error));
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 440;
  limits.minHeight = 220;
  limits.maxHeight = 360;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("category-management-name-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::text, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("category-management-name-cancel"));
  // Push buttons in a dialog are auto-default, and a focused one then takes over as the default
  // button. With that turned off on both buttons, Save stays the default wherever the focus is.
  m_cancel->setAutoDefault(false);
  m_save = makeButton(ButtonVariant::filled, QStringLiteral("Save"), QStringLiteral("save"));
  m_save->setObjectName(QStringLiteral("category-management-name-save"));
  m_save->setAutoDefault(false);
  // Enter in the one field saves (DialogEnterKeys).
  m_save->setDefault(true);
  // The icon is chosen by how the label begins: "Unit type name" gets the ruler icon and other
  // labels the category one. Rewording the label in showUnitTypeDialog() can therefore change the
  // icon.
  layOutDialogCard(this, request.title,
                   QStringLiteral("Products show this name in stock lists and at the counter."),
                   request.label.startsWith(QLatin1String("Unit")) ? QStringLiteral("straighten")
                                                                   : QStringLiteral("category"),
                   m_content, {m_cancel, m_save});
  // Set after the card is laid out, because setTabOrder() needs both widgets in the same window.
  QWidget::setTabOrder(m_field, m_cancel);
  QWidget::setTabOrder(m_cancel, m_save);

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Goes through trySave() and not straight to accept(), so a blank name keeps the dialog open.
  connect(m_save, &QPushButton::clicked, this, &CatalogNameDialog::trySave);
}

// The old name is selected as the dialog appears, so typing replaces it at once.
void CatalogNameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_field->setFocus(Qt::OtherFocusReason);
  m_field->selectAll();
}

// Blanks around the name are dropped, and a name of blanks alone counts as missing: the error is
// shown and the dialog stays open. m_name is set only on the path that accepts, and before
// accept() ends the caller's wait.
void CatalogNameDialog::trySave() {
  const QString name = trimText(m_field->text());
  if (name.isEmpty()) {
    showDialogError(m_error, m_field, m_request.requiredMessage);
    m_field->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Takes away an error left from an earlier try.
  showDialogError(m_error, m_field, {});
  m_name = name;
  accept();
}

// ---- CatalogDeleteDialog -------------------------------------------------------

CatalogDeleteDialog::CatalogDeleteDialog(const QString& title, const QString& message,
                                         QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(title);
  setModal(true);
  setWindowModality(Qt::WindowModal);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  m_message = new ElidedLabel(message, AppTypography::style(TypeRole::bodyLarge));
  m_message->setObjectName(QStringLiteral("category-management-delete-message"));
  m_message->setMaxLines(0);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  m_message->setSizePolicy(policy);
  column->addWidget(m_message);
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 440;
  limits.minHeight = 120;
  limits.maxHeight = 260;
  limits.verticalReserve = 220;
  auto* content = new AppCompactDialogContent(body, limits);
  content->setObjectName(QStringLiteral("category-management-delete-compact-dialog"));
  m_cancel = makeButton(ButtonVariant::text, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("category-management-delete-cancel"));
  m_confirm = makeButton(ButtonVariant::filled, QStringLiteral("Delete"), QStringLiteral("delete"));
  m_confirm->setObjectName(QStringLiteral("category-management-delete-confirm"));
  // Enter on the dialog keeps the entry: only a deliberate "Delete" removes it.
  m_cancel->setDefault(true);
  layOutDialogCard(this, title, QStringLiteral("Nothing is deleted until you confirm."),
                   QStringLiteral("delete"), content, {m_cancel, m_confirm});
  QWidget::setTabOrder(m_cancel, m_confirm);
  // The dialog deletes nothing itself; it only reports its result, on which confirmDelete() and
  // its callers act.
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

// The focus goes to Cancel in addition to its being the default button, so Space, which presses
// the focused button, also keeps the entry.
void CatalogDeleteDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_cancel->setFocus(Qt::OtherFocusReason);
}

// ---- CategoryManagementPage ----------------------------------------------------

CategoryManagementPage::CategoryManagementPage(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 14, 18, 12);
  column->setSpacing(10);

  auto* trailing = new QWidget;
  trailing->setObjectName(QStringLiteral("categoriesHeaderAction"));
  auto* trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  // Button and badge are both created here, and refreshAddButton() shows exactly one of them.
  m_addButton = makeButton(ButtonVariant::filled, QStringLiteral("Add category"),
                           QStringLiteral("add"));
  m_addButton->setObjectName(QStringLiteral("categoriesAddButton"));
  // Names the key bound in installShortcuts(); the two have to be changed together, as do the tab
  // tips further down.
  m_addButton->setToolTip(QStringLiteral("Ctrl+N"));
  m_readOnlyBadge = new StatusBadge(QStringLiteral("Read only"), StatusTone::info,
                                    QStringLiteral("visibility"));
  m_readOnlyBadge->setObjectName(QStringLiteral("categoriesReadOnlyBadge"));
  trailingRow->addWidget(m_addButton);
  trailingRow->addWidget(m_readOnlyBadge);
  column->addWidget(new PageHeader({.eyebrow = QStringLiteral("Setup lists"),
                                    .title = QStringLiteral("Catalog setup"),
                                    .subtitle = QStringLiteral("Categories and units."),
                                    .icon = QStringLiteral("category"),
                                    .trailing = trailing},
                                   this));

  m_strip = new CatalogSummaryStrip(this);
  column->addWidget(m_strip);

  m_search = new SearchInput(QStringLiteral("Name or id"));
  m_search->setObjectName(QStringLiteral("categoriesSearchField"));
  m_search->setLabel(QStringLiteral("Search lists"));
  m_search->setMaximumWidth(320);
  m_search->setMinimumWidth(200);
  connect(m_search, &SearchInput::edited, this, &CategoryManagementPage::setSearchText);
  // The empty search is applied here directly, so the lists come back without counting on clear()
  // to report an edit.
  connect(m_search, &SearchInput::clearRequested, this, [this] {
    m_search->clear();
    setSearchText({});
  });

  auto* listBody = new QWidget;
  auto* listColumn = new QVBoxLayout(listBody);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(8);
  m_tabs = new QTabBar;
  m_tabs->setObjectName(QStringLiteral("categoriesTabBar"));
  m_tabs->setExpanding(false);
  m_tabs->setDrawBase(false);
  m_tabs->setFocusPolicy(Qt::StrongFocus);
  m_tabs->addTab(QStringLiteral("Categories"));
  m_tabs->addTab(QStringLiteral("Unit types"));
  m_tabs->setTabToolTip(0, QStringLiteral("Alt+1"));
  m_tabs->setTabToolTip(1, QStringLiteral("Alt+2"));
  // Underlined tabs; the selected one lit while the bar has the keys.
  m_tabs->setStyleSheet(
      QStringLiteral(
          "QTabBar::tab { background: transparent; color: %1; padding: 7px 12px;"
          " font-size: 13px; font-weight: 600; border: none;"
          " border-bottom: 2px solid transparent; }"
          "QTabBar::tab:hover { color: %2; }"
          "QTabBar::tab:selected { color: %2; font-weight: 800; border-bottom: 2px solid %2; }"
          "QTabBar::tab:selected:focus { background: %3; border-radius: 6px; }")
          .arg(argb(AppColors::strongSecondaryText).name(), argb(AppColors::brandGreen).name(),
               argb(AppColors::softGreen).name()));
  m_pages = new QStackedWidget;
  m_pages->setObjectName(QStringLiteral("categoriesTabPages"));
  QScrollArea* categoryScroll = catalogListScroller(m_categoryColumn);
  categoryScroll->setObjectName(QStringLiteral("categoriesCategoryList"));
  QScrollArea* unitScroll = catalogListScroller(m_unitTypeColumn);
  unitScroll->setObjectName(QStringLiteral("categoriesUnitTypeList"));
  // The pages must follow the order of the tabs, because the bar's index selects the page and
  // selectedTab() reads index 1 as the unit types.
  m_pages->addWidget(categoryScroll);
  m_pages->addWidget(unitScroll);
  listColumn->addWidget(m_tabs);
  listColumn->addWidget(m_pages, 1);
  // Connected only now, since adding the first tab already changes the current index and m_pages
  // did not exist then. The button is refreshed because its text names the kind of entry on the
  // selected tab.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    m_pages->setCurrentIndex(index);
    refreshAddButton();
  });

  auto* card = new SectionCard(listBody, {.title = QStringLiteral("Catalog setup lists"),
                                          .subtitle = QStringLiteral("Edit product lists."),
                                          .trailing = m_search,
                                          .padding = 12,
                                          .denseHeader = true,
                                          .expandChild = true});
  card->setObjectName(QStringLiteral("categoriesListsCard"));
  column->addWidget(card, 1);

  // Goes to scheduleRefresh() and not to refresh(), so a burst of signals costs one reading of the
  // lists.
  connect(&m_controller, &VelmorantController::changed, this,
          &CategoryManagementPage::scheduleRefresh);
  installShortcuts();
  // Comes last because it fills the strip, the button and both columns, which all have to exist.
  refresh();
}

// Cuts the connection before the members are destroyed. The base class would cut it only
// afterwards, when a signal could already have reached a page without its lists.
CategoryManagementPage::~CategoryManagementPage() {
  disconnect(&m_controller, nullptr, this, nullptr);
}

void CategoryManagementPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The shortcuts work only while the focus is inside the page, so the tab bar takes it on showing
  // unless something in the page already has it.
  if (QApplication::focusWidget() == nullptr || !isAncestorOf(QApplication::focusWidget())) {
    m_tabs->setFocus(Qt::OtherFocusReason);
  }
}

void CategoryManagementPage::installShortcuts() {
  const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys act only while the focus is on the page or one of its children, which leaves the
    // same keys free elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { addToSelectedList(); });
  // One pass per tab: i = 0 binds Alt+1 to Categories and i = 1 binds Alt+2 to Unit types. A
  // further tab needs a higher limit here.
  for (int i = 0; i < 2; ++i) {
    bind(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)), [this, i] {
      m_tabs->setCurrentIndex(i);
      m_tabs->setFocus(Qt::ShortcutFocusReason);
    });
  }
  bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
  });
}

void CategoryManagementPage::showTab(Tab tab) { m_tabs->setCurrentIndex(static_cast<int>(tab)); }

// Any index but 1 counts as the categories, including the -1 of a bar without a selection.
CategoryManagementPage::Tab CategoryManagementPage::selectedTab() const {
  return m_tabs->currentIndex() == 1 ? Tab::unitTypes : Tab::categories;
}

// Serves both typing and calls from code. When the user types, the field already holds the text
// and is left alone; otherwise it is brought into line first. The text is kept as given, since the
// filters trim it themselves.
void CategoryManagementPage::setSearchText(const QString& text) {
  if (m_search->text() != text) m_search->setText(text);
  m_searchText = text;
  // Filtering needs no new data: redraw() works on the lists and counts that refresh() stored.
  redraw();
}

// Returns null while the list has rows, because each fill resets the pointer and sets it again
// only when nothing is visible.
QWidget* CategoryManagementPage::emptyStateOf(Tab tab) const {
  return tab == Tab::categories ? m_categoryEmpty.data() : m_unitTypeEmpty.data();
}

// Joins change signals into one refresh: if three arrive before the event loop runs again, the
// first queues the call and the other two return here. The call is queued with the page as its
// context, so Qt drops it if the page is destroyed first.
void CategoryManagementPage::scheduleRefresh() {
  if (m_refreshQueued) return;
  m_refreshQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work starts, so a change signalled from then on queues another
        // refresh instead of being lost.
        m_refreshQueued = false;
        refresh();
      },
      Qt::QueuedConnection);
}

// Without the right to manage products the badge stands in place of the button. While the
// controller is busy the button stays visible but disabled. addToSelectedList() relies on both
// states.
void CategoryManagementPage::refreshAddButton() {
  const bool canManage = m_controller.canManageProducts();
  m_addButton->setVisible(canManage);
  m_readOnlyBadge->setVisible(!canManage);
  m_addButton->setEnabled(canManage && !m_controller.busy());
  m_addButton->setText(selectedTab() == Tab::unitTypes ? QStringLiteral("Add unit type")
                                                       : QStringLiteral("Add category"));
}

void CategoryManagementPage::refresh() {
  m_refreshQueued = false;
  // Each controller list once per reading; the strip counts the whole lists.
  m_categories = m_controller.categories();
  m_unitTypes = m_controller.unitTypes();
  CatalogSummaryCounts counts{.categories = static_cast<qsizetype>(m_categories.size()),
                              .unitTypes = static_cast<qsizetype>(m_unitTypes.size()),
                              .products = static_cast<qsizetype>(m_controller.products().size())};
  m_categoryCounts.clear();
  // The counts are kept by id so that redraw() can find them for a filtered list. An entry with at
  // least one product counts as in use: counts of 4, 0 and 2 make two in use.
  for (const Category& category : m_categories) {
    const std::int64_t n = m_controller.productCountForCategory(category.id);
    m_categoryCounts[category.id] = n;
    if (n > 0) ++counts.categoriesInUse;
  }
  m_unitTypeCounts.clear();
  for (const UnitType& unitType : m_unitTypes) {
    const std::int64_t n = m_controller.productCountForUnitType(unitType.id);
    m_unitTypeCounts[unitType.id] = n;
    if (n > 0) ++counts.unitTypesInUse;
  }
  m_strip->setCounts(counts);
  redraw();
}

// Fills both lists, also the one on the hidden tab, so switching tabs needs no drawing. A search
// likewise applies to both.
void CategoryManagementPage::redraw() {
  refreshAddButton();
  // One value for all rows of both lists: while the controller is busy, no entry can be edited or
  // deleted.
  const bool editable =
      m_controller.hasPermission(StaffPermission::productEdit) && !m_controller.busy();
  const std::vector<Category> visibleCategories =
      visibleCatalogCategories(m_categories, m_searchText);
  // Runs parallel to the visible categories: the count at an index belongs to the category at that
  // index. The fill method reads both with one index, so they must have the same length.
  std::vector<std::int64_t> shownCategoryCounts;
  for (const Category& category : visibleCategories) {
    shownCategoryCounts.push_back(m_categoryCounts[category.id]);
  }
  fillCategoryList(visibleCategories, shownCategoryCounts, editable);
  const std::vector<UnitType> visibleUnitTypes =
      visibleCatalogUnitTypes(m_unitTypes, m_searchText);
  std::vector<std::int64_t> shownUnitTypeCounts;
  for (const UnitType& unitType : visibleUnitTypes) {
    shownUnitTypeCounts.push_back(m_unitTypeCounts[unitType.id]);
  }
  fillUnitTypeList(visibleUnitTypes, shownUnitTypeCounts, editable);
}

void CategoryManagementPage::fillCategoryList(const std::vector<Category>& visible,
                                              const std::vector<std::int64_t>& counts,
                                              bool editable) {
  // Noted before the column is cleared, because afterwards the old buttons are hidden and have
  // lost the focus.
  const CatalogFocusSpot focus = catalogFocusIn(m_categoryTiles);
  catalogClearColumn(m_categoryColumn);
  // The old tiles are only waiting for deletion, so their pointers are dropped together with the
  // column's content.
  m_categoryTiles.clear();
  m_categoryEmpty = nullptr;
  auto* layout = qobject_cast<QVBoxLayout*>(m_categoryColumn->layout());
  // Stands for an empty catalog as well as for a search without a match. It goes in at index 0,
  // above the stretch.
  if (visible.empty()) {
    auto* empty = new EmptyState(
        QStringLiteral("category"), QStringLiteral("No categories found"),
        QStringLiteral("Add categories for faster product setup and cleaner stock lists."));
    empty->setObjectName(QStringLiteral("categoriesEmptyCategories"));
    m_categoryEmpty = empty;
    layout->insertWidget(0, empty);
  }
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const Category& category = visible[i];
    const std::int64_t n = counts[i];
    // Deleting needs the right to edit and a count of 0. With 3 products the row reads "3
    // product(s) assigned", and the disabled button's tip says to move them first.
    RegisterTileData data{
        .icon = QStringLiteral("category"),
        .title = category.name,
        .subtitle = catalogAssignedText(n),
        .accent = catalogAccent(category.id, static_cast<int>(i)),
        .editEnabled = editable,
        .deleteEnabled = editable && n == 0,
        .deleteTooltip = n > 0 ? QStringLiteral("Move products before deleting")
                               : QStringLiteral("Delete category")};
    // The lambdas take a copy of the category. The loop's reference points into a vector local to
    // redraw(), which is gone by the time a button is clicked.
    auto* tile = new RegisterTile(
        data,
        [this, category] {
          // The inner lambda is not a coroutine itself. It calls one that takes its category by
          // value, so the copy lives in the coroutine's frame and not in the lambda.
          runAction([this, category]() { return showCategoryDialog(category); },
                    QStringLiteral("Category edit"));
        },
        [this, category] {
          runAction([this, category]() { return confirmDeleteCategory(category); },
                    QStringLiteral("Category delete"));
        });
    // Inserting at count() - 1 keeps the stretch last. Three entries give tile, divider, tile,
    // divider, tile, stretch.
    if (i > 0) layout->insertWidget(layout->count() - 1, new Divider);
    layout->insertWidget(layout->count() - 1, tile);
    m_categoryTiles.append(tile);
  }
  // Done once all tiles are in the column, since the tab order can be set only between widgets of
  // one window. The focus then returns to its old row, or to the tab bar if the list is empty.
  catalogChainTabOrder(m_categoryTiles);
  catalogRestoreFocus(m_categoryTiles, focus, m_tabs);
}

// Works like fillCategoryList(), with one more rule: a built-in unit type can be renamed but its
// delete button stays disabled whatever its count.
void CategoryManagementPage::fillUnitTypeList(const std::vector<UnitType>& visible,
                                              const std::vector<std::int64_t>& counts,
                                              bool editable) {
  const CatalogFocusSpot focus = catalogFocusIn(m_unitTypeTiles);
  catalogClearColumn(m_unitTypeColumn);
  m_unitTypeTiles.clear();
  m_unitTypeEmpty = nullptr;
  auto* layout = qobject_cast<QVBoxLayout*>(m_unitTypeColumn->layout());
  if (visible.empty()) {
    auto* empty =
        new EmptyState(QStringLiteral("straighten"), QStringLiteral("No unit types found"),
                       QStringLiteral("Add units such as box, crate, pack, bottle, or sachet."));
    empty->setObjectName(QStringLiteral("categoriesEmptyUnitTypes"));
    m_unitTypeEmpty = empty;
    layout->insertWidget(0, empty);
  }
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const UnitType& unitType = visible[i];
    const std::int64_t n = counts[i];
    const bool builtIn = isBuiltInCatalogUnitType(unitType);
    QString deleteTooltip = QStringLiteral("Delete unit type");
    // Checked before the count, because moving the products away would not make a built-in entry
    // deletable, and the tip should not suggest it.
    if (builtIn) {
      deleteTooltip = QStringLiteral("Built-in unit types cannot be deleted");
    } else if (n > 0) {
      deleteTooltip = QStringLiteral("Move products before deleting");
    }
    RegisterTileData data{
        .icon = unitType.isStockTrackedByDefault ? QStringLiteral("straighten")
                                                 : QStringLiteral("room_service"),
        .title = unitType.name,
        .subtitle = catalogAssignedText(n) + (builtIn ? QStringLiteral(" - built in") : QString()),
        .accent = catalogAccent(unitType.id, static_cast<int>(i)),
        .editEnabled = editable,
        .deleteEnabled = editable && n == 0 && !builtIn,
        .deleteTooltip = deleteTooltip};
    auto* tile = new RegisterTile(
        data,
        [this, unitType] {
          runAction([this, unitType]() { return showUnitTypeDialog(unitType); },
                    QStringLiteral("Unit type edit"));
        },
        [this, unitType] {
          runAction([this, unitType]() { return confirmDeleteUnitType(unitType); },
                    QStringLiteral("Unit type delete"));
        });
    // The same order as in the category list, with the divider before each tile but the first.
    if (i > 0) layout->insertWidget(layout->count() - 1, new Divider);
    layout->insertWidget(layout->count() - 1, tile);
    m_unitTypeTiles.append(tile);
  }
  catalogChainTabOrder(m_unitTypeTiles);
  catalogRestoreFocus(m_unitTypeTiles, focus, m_tabs);
}

// The common way into the add, edit and delete coroutines; the context names the operation to the
// guard.
void CategoryManagementPage::runAction(std::function<QCoro::Task<>()> action,
                                       const QString& context) {
  startGuardedAction(this, std::move(action), context);
}

void CategoryManagementPage::addToSelectedList() {
  // Ctrl+N arrives here whatever state the button is in, so the button's visibility and enabling
  // stand in for the permission and busy checks.
  if (!m_addButton->isVisible() || !m_addButton->isEnabled()) return;
  if (selectedTab() == Tab::unitTypes) {
    runAction([this]() { return showUnitTypeDialog(std::nullopt); },
              QStringLiteral("Unit type add"));
  } else {
    runAction([this]() { return showCategoryDialog(std::nullopt); },
              QStringLiteral("Category add"));
  }
}

// ---- Operations ----------------------------------------------------------------

QCoro::Task<> CategoryManagementPage::showCategoryDialog(std::optional<Category> category) {
  // Turns null if the page is destroyed during a wait. After an await, it has to be tested before
  // any member is used.
  QPointer<CategoryManagementPage> self = this;
  VelmorantController* controller = &m_controller;
  // Built before the await: conditional temporaries inside an awaited
  // expression are not safe with every compiler's coroutines.
  CatalogNameRequest request{.title = QStringLiteral("Add category"),
                             .label = QStringLiteral("Category name"),
                             .hint = QStringLiteral("Groceries, Drinks, Services"),
                             .initialText = {},
                             .requiredMessage = QStringLiteral("Category name is required.")};
  // Stays empty for a new category and carries the entry's id for an edit; this is how the
  // controller is told which of the two is meant.
  std::optional<QString> id;
  if (category) {
    request.title = QStringLiteral("Edit category");
    request.initialText = category->name;
    id = category->id;
  }
  const std::optional<QString> name = co_await showNameDialog(std::move(request));
  // No name means that the dialog was closed without saving, so nothing is sent to the controller.
  if (!self || !name) co_return;
  co_await controller->saveOrUpdateCategory(id, *name);
  // The save is a second wait, during which the page can go away just as it can behind the dialog.
  if (!self) co_return;
  self->showLastMessage();
}

QCoro::Task<> CategoryManagementPage::showUnitTypeDialog(std::optional<UnitType> unitType) {
  QPointer<CategoryManagementPage> self = this;
  VelmorantController* controller = &m_controller;
  CatalogNameRequest request{.title = QStringLiteral("Add unit type"),
                             .label = QStringLiteral("Unit type name"),
                             .hint = QStringLiteral("box, crate, pack, bottle, sachet"),
                             .initialText = {},
                             .requiredMessage = QStringLiteral("Unit type name is required.")};
  std::optional<QString> id;
  // Whether it tracks stock by default stays as it is; a new one does.
  bool tracked = true;
  if (unitType) {
    request.title = QStringLiteral("Edit unit type");
    request.initialText = unitType->name;
    id = unitType->id;
    // Carried over from the entry; otherwise renaming a unit type that does not track stock would
    // pass true for it.
    tracked = unitType->isStockTrackedByDefault;
  }
  const std::optional<QString> name = co_await showNameDialog(std::move(request));
  if (!self || !name) co_return;
  co_await controller->saveOrUpdateUnitType(tracked, *name, id);
  if (!self) co_return;
  self->showLastMessage();
}

// The category is taken by value because the coroutine needs it after its waits, when the tile
// that started it may have been replaced.
QCoro::Task<> CategoryManagementPage::confirmDeleteCategory(Category category) {
  QPointer<CategoryManagementPage> self = this;
  VelmorantController* controller = &m_controller;
  // Asked again instead of trusting the tile, whose count dates from the last drawing. A product
  // may have been assigned since, and then a message takes the place of the dialog.
  const std::int64_t n = controller->productCountForCategory(category.id);
  if (n >= 1) {
    showMessage(QStringLiteral("Move ") + QString::number(n) +
                QStringLiteral(" product(s) out of ") + category.name +
                QStringLiteral(" before deleting it."));
    co_return;
  }
  QString message = QStringLiteral("Delete ") + category.name +
                    QStringLiteral("? This category has no assigned products.");
  const bool yes = co_await confirmDelete(std::move(message), QStringLiteral("Delete category"));
  if (!self || !yes) co_return;
  co_await controller->deleteCategory(category);
  if (!self) co_return;
  self->showLastMessage();
}

// Takes the same steps as confirmDeleteCategory(): a fresh count first, then the question, then
// the delete if the page still stands.
QCoro::Task<> CategoryManagementPage::confirmDeleteUnitType(UnitType unitType) {
  QPointer<CategoryManagementPage> self = this;
  VelmorantController* controller = &m_controller;
  const std::int64_t n = controller->productCountForUnitType(unitType.id);
  if (n >= 1) {
    showMessage(QStringLiteral("Move ") + QString::number(n) +
                QStringLiteral(" product(s) out of ") + unitType.name +
                QStringLiteral(" before deleting it."));
    co_return;
  }
  QString message = QStringLiteral("Delete ") + unitType.name +
                    QStringLiteral("? This unit type has no assigned products.");
  const bool yes = co_await confirmDelete(std::move(message), QStringLiteral("Delete unit type"));
  if (!self || !yes) co_return;
  co_await controller->deleteUnitType(unitType);
  if (!self) co_return;
  self->showLastMessage();
}

QCoro::Task<std::optional<QString>> CategoryManagementPage::showNameDialog(
    CatalogNameRequest request) {
  QPointer<CategoryManagementPage> self = this;
  // Noted before the dialog opens, as the list may be drawn again behind it. A row and a button
  // can still be found afterwards, while a pointer to the old tile could not.
  const CatalogFocusSpot spot = catalogFocusIn(shownTiles());
  // The dialog is a child of the page and is destroyed with it, so it is watched through a
  // QPointer as well and tested before its name is read.
  QPointer<CatalogNameDialog> dialog = new CatalogNameDialog(request, this);
  const int result = co_await awaitDialogClosed(dialog);
  std::optional<QString> name;
  if (dialog) {
    // Read before the dialog is handed over for deletion; any result but Accepted leaves the name
    // empty.
    if (result == QDialog::Accepted) name = dialog->name();
    dialog->deleteLater();
  }
  if (self) self->keepKeyboardInPage(spot.row, spot.onDelete);
  co_return name;
}

// Runs like showNameDialog() but answers with yes or no. Cancel and Escape both reject the dialog
// and so give false.
QCoro::Task<bool> CategoryManagementPage::confirmDelete(QString message, QString title) {
  QPointer<CategoryManagementPage> self = this;
  const CatalogFocusSpot spot = catalogFocusIn(shownTiles());
  QPointer<CatalogDeleteDialog> dialog = new CatalogDeleteDialog(title, message, this);
  const int result = co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
  if (self) self->keepKeyboardInPage(spot.row, spot.onDelete);
  co_return result == QDialog::Accepted;
}

// Only the selected tab's rows matter for the keyboard, since the other list is on a hidden page.
QList<RegisterTile*> CategoryManagementPage::shownTiles() const {
  return selectedTab() == Tab::unitTypes ? m_unitTypeTiles : m_categoryTiles;
}

void CategoryManagementPage::keepKeyboardInPage(int row, bool onDelete) {
  // The row a dialog was opened from may have been drawn again meanwhile:
  // the keys go back to the same place of the list, or to the tabs.
  const QWidget* focused = window()->focusWidget();
  // The focus is already on something visible in the page, so it is not moved.
  if (focused != nullptr && isAncestorOf(focused) && focused->isVisible()) return;
  // The dialog was not opened from a row button, as with Ctrl+N while the tab bar had the focus.
  if (row < 0) {
    m_tabs->setFocus(Qt::OtherFocusReason);
    return;
  }
  catalogRestoreFocus(shownTiles(), {row, onDelete}, m_tabs);
}

void CategoryManagementPage::showMessage(const QString& text) {
  // Without a message bar to be found for this page, the text is dropped.
  if (MessageBar* bar = MessageBar::of(this)) bar->show(text);
}

void CategoryManagementPage::showLastMessage() {
  // The user may have gone to another page during the save or delete, and the message is not shown
  // there.
  if (isVisible()) showMessage(m_controller.statusMessage());
}

}  // namespace velmorant
