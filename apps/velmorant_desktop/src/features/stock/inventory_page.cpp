/*
 * Builds the stock page's widgets once in the constructor and then refreshes those same widgets on
 * each rebuild. A controller change marks the data stale and queues a rebuild, unless an import is
 * running; search text, filter and selection changes queue one too. The rebuild reads the
 * controller again if the data is stale, narrows the list to a view and hands it to the table,
 * from which the page reads back what is shown and selected, so the table must be refreshed before
 * anything that depends on either. Buttons and shortcuts start the dialogs and file actions, whose
 * saves go through the controller.
 */
#include "features/stock/inventory_page.h"

#include "features/common/compact_filter_controls.h"
#include "features/common/filtered_page_kit.h"
#include "features/common/guarded_action.h"
#include "features/common/list_detail_workspace.h"
#include "features/common/page_scroll_area.h"
#include "features/stock/product_editor_dialog.h"
#include "features/stock/stock_adjust_dialog.h"
#include "features/stock/stock_detail_panel.h"
#include "features/stock/stock_filter_bar.h"
#include "features/stock/stock_summary_strip.h"
#include "features/stock/stock_table.h"

#include "core_domain/catalog/product_unit_type.h"
#include "design_system/components/page_header.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace velmorant {
namespace {

// Height the workspace is asked to keep when the table and the detail panel stand side by side;
// the stacked form gets its own minimum from the two parts' heights.
constexpr int kInventorySplitMinimumHeight = 430;
// Width at which the tools strip puts its label beside the buttons instead of above them.
constexpr int kInventoryToolsRailWidth = 980;
// How long after a read the search tokens wait, so the list paints first.
constexpr int kInventoryIndexDelayMs = 300;

}  // namespace

// ---- Rules --------------------------------------------------------------------

bool matchesStockFilter(const Product& product, const QString& key, const UtcDateTime& now,
                        std::int64_t expiryWarningDays) {
  // A quantity of zero or less is kept out of "low" whatever isLowStock says of it, so such a
  // product is not listed as merely running low. The keys are separate tests, not exclusive
  // groups: one product can pass several of them.
  if (key == QLatin1String("low")) return product.stockOnHand > 0 && product.isLowStock();
  if (key == QLatin1String("out")) return product.isOutOfStock();
  // The comparison is strict: with a reorder level of 5, a stock of 5 is not healthy and 6 is.
  // Availability plays no part, so an unavailable product can still pass.
  if (key == QLatin1String("healthy")) {
    return product.affectsInventory() && product.reorderLevel < product.stockOnHand &&
           !product.isExpired(now);
  }
  if (key == QLatin1String("nonStock")) return !product.affectsInventory();
  if (key == QLatin1String("unavailable")) return !product.isAvailable;
  // An expired product is ruled out first, which keeps "expiring" and "expired" from listing the
  // same product.
  if (key == QLatin1String("expiring")) {
    return !product.isExpired(now) && product.isExpiringWithin(now, expiryWarningDays);
  }
  if (key == QLatin1String("expired")) return product.isExpired(now);
  // A product without an image value and one whose value is blank both count as missing.
  if (key == QLatin1String("missingImage")) {
    return !product.imageUrl || product.imageUrl->trimmed().isEmpty();
  }
  // A key that matches none of the tests hides nothing, so an unknown key shows the full list
  // rather than an empty one.
  return true;
}

// Turns a unit type id from a stock list into the label the import saves for it: the id is split
// at underscores, each piece gets an upper-case first letter, and the pieces are joined by spaces.
// "gas_cylinder" gives "Gas Cylinder". An id that is empty or holds just underscores gives an
// empty label.
QString catalogLabelForCsvUnitType(const QString& unitTypeId) {
  for (const ProductUnitType unit :
       {ProductUnitType::unit, ProductUnitType::kg, ProductUnitType::liter, ProductUnitType::meter,
        ProductUnitType::service}) {
    // The built-in unit names are returned as they stand, because the steps below would change
    // their first letter where it is lower case. The match is exact, including case.
    if (unitTypeId == productUnitTypeName(unit)) return unitTypeId;
  }
  QStringList words;
  for (const QString& piece : unitTypeId.split(QLatin1Char('_'))) {
    // Leading, trailing and doubled underscores give empty pieces; left in, they would put extra
    // spaces in the label. "half__box" becomes "Half Box".
    if (piece.trimmed().isEmpty()) continue;
    // The rest of the piece keeps its case, so an abbreviation inside an id survives.
    words << piece.left(1).toUpper() + piece.mid(1);
  }
  return words.join(QLatin1Char(' '));
}

// Suggested name for an export. The day is zero-padded with the year first, so the files sort by
// day in a folder, and two exports on one day suggest the same name. The caller passes the local
// day, not the UTC one.
QString stockListExportFileName(const QDate& localDay) {
  return QStringLiteral("velmorant-stock-list-") + localDay.toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(".csv");
}

// ---- Tool button ------------------------------------------------------------------

StockToolButton::StockToolButton(QString label, QString icon, QString enabledTip, QWidget* parent)
    : QPushButton(parent), m_label(std::move(label)), m_enabledTip(std::move(enabledTip)) {
  setText(m_label);
  setButtonVariant(this, ButtonVariant::tonal, icon);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(m_label);
  // Also sets the first tooltip, so it relies on m_label and m_enabledTip having been filled by
  // the initializer list.
  setAvailable(true);
}

// One wording covers each cause of a disabled button, since setAvailable is told just whether the
// button can be used, not why.
QString StockToolButton::unavailableTip(const QString& label) {
  return label + QStringLiteral(" is not available for your role or selected item.");
}

// Draws the normal button first and then a focus ring over it, so the ring is not covered by the
// button's own background.
void StockToolButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(argb(AppColors::brandGreen), 2));
  painter.setBrush(Qt::NoBrush);
  // The pen is 2 wide and centred on the path, so an inset of 1.5 keeps the whole ring inside the
  // button. For a width of 100 the path runs from 1.5 to 98.5 and the stroke from 0.5 to 99.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
}

// Keeps the enabled state and the tooltip in step; calling setEnabled directly would leave a
// tooltip that contradicts the button.
void StockToolButton::setAvailable(bool available) {
  setEnabled(available);
  setToolTip(available ? m_enabledTip : unavailableTip(m_label));
}

// ---- Page ----------------------------------------------------------------------------

InventoryPage::InventoryPage(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("inventory_page"));
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  m_scroll = addPageScrollArea(this, QStringLiteral("inventoryPageScroll"));

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("inventoryPageBody"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(18, 14, 18, 12);
  column->setSpacing(10);

  buildHeader(body);
  column->addWidget(m_header);
  buildOperationsPanel(body);
  column->addWidget(m_operations);

  // Starts with empty inputs, as the table and the summary strip do; the rebuildNow call that ends
  // the constructor gives them their data and callbacks.
  m_filterBar = new StockFilterBar({}, body);
  column->addWidget(m_filterBar);

  buildToolsStrip(body);
  column->addWidget(m_tools);

  m_table = new StockTable({});
  m_detail = new StockDetailPanel();
  m_detail->setObjectName(QString::fromLatin1(StockDetailPanel::kIdentityKey));
  // The table and the detail panel: side by side from 1040 wide (the panel
  // 360 wide from 1160, else 320), else the table over a panel 160 high.
  m_workspaceBox = new ListDetailWorkspace(
      {.listPartName = QStringLiteral("stock_management_table_panel"),
       .detailPartName = QStringLiteral("stock_management_detail_panel"),
       .splitName = QStringLiteral("stock_management_split_workspace"),
       .stackedName = QStringLiteral("stock_management_compact_workspace"),
       .splitWidth = kSplitWidth,
       .wideWidth = kWideDetailWidth,
       .wideDetailWidth = kWideDetailPanelWidth,
       .detailWidth = kDetailPanelWidth,
       .splitMinimumHeight = kInventorySplitMinimumHeight,
       .stackedMinimumHeight = StockTable::kProductsHeight + 10 + kStackedDetailHeight,
       .stackedDetailHeight = [](int) { return kStackedDetailHeight; }},
      m_table, m_detail, body);
  // The stretch of 1 gives the workspace the height left over by the parts above it.
  column->addWidget(m_workspaceBox, 1);
  m_scroll->setWidget(body);

  // The stale mark is set during an import as well: the rebuild in releaseImportHold reads the
  // controller again just when that mark is set, and would otherwise show the list from before the
  // import.
  connect(&m_controller, &VelmorantController::changed, this, [this] {
    m_dataStale = true;
    // An import reads the list once it has ended.
    if (!m_importRunning) scheduleRebuild();
  });
  // Must follow the building of the filter bar, the table and the buttons, because the bindings
  // use the search field at once and the others when a key is pressed.
  installShortcuts();
  // Run directly, not queued, so the widgets have their inputs by the time the constructor
  // returns. The rebuilt signal of this first run comes before a caller can connect to it.
  rebuildNow();
}

// The base class would drop the connection too, but after this class's members are already
// destroyed. Disconnecting here keeps a change signal in between from reaching the lambda that
// uses them.
InventoryPage::~InventoryPage() { disconnect(&m_controller, nullptr, this, nullptr); }

QWidget* InventoryPage::workspace() const { return m_workspaceBox; }

void InventoryPage::buildHeader(QWidget* body) {
  // A lasting holder for the status badge, so that rebuildNow can replace the badge without
  // touching the header around it.
  m_headerBadgeSlot = new QWidget;
  auto* slotLayout = new QHBoxLayout(m_headerBadgeSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  auto* header = new PageHeader(
      {.eyebrow = QStringLiteral("Inventory control"),
       .title = QStringLiteral("Stock"),
       .subtitle = QStringLiteral(
           "Track stock items, quantities, alerts, pricing and movement history."),
       .icon = QStringLiteral("inventory"),
       .trailing = m_headerBadgeSlot},
      body);
  header->setObjectName(QStringLiteral("inventoryPageHeader"));
  m_header = header;
}

// Builds the card with the heading, the count badges, the review banner and the summary. The add
// button and the view-only badge are both created here; rebuildNow then shows one of the two
// according to the user's right to manage products.
void InventoryPage::buildOperationsPanel(QWidget* body) {
  auto* trailing = new QWidget;
  auto* trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  m_add = makeButton(ButtonVariant::filled, QStringLiteral("Add stock item"), QStringLiteral("add"),
                     trailing);
  m_add->setObjectName(QStringLiteral("stock-operations-add-item"));
  m_add->setToolTip(QStringLiteral("Add stock item (Ctrl+N)"));
  trailingRow->addWidget(m_add);
  m_viewOnly = new StatusBadge(QStringLiteral("View only"), StatusTone::info,
                               QStringLiteral("visibility"), trailing);
  m_viewOnly->setObjectName(QStringLiteral("stock-operations-view-only"));
  trailingRow->addWidget(m_viewOnly);
  // Passing no product opens the editor for a new item; the table and the detail panel pass the
  // product to edit.
  connect(m_add, &QPushButton::clicked, this, [this] {
    startAction([this] { return showProductDialog(std::nullopt); },
                QStringLiteral("Product editor"));
  });

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // The card's own heading: the title over the subtitle, the add action or
  // the view-only badge beside them.
  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(0, 0, 0, 0);
  heading->setSpacing(12);
  auto* titles = new QVBoxLayout;
  titles->setContentsMargins(0, 0, 0, 0);
  titles->setSpacing(4);
  auto* title = new ElidedLabel(QStringLiteral("Stock workspace"),
                                AppTypography::style(TypeRole::titleLarge), content);
  title->setObjectName(QStringLiteral("stock-operations-title"));
  titles->addWidget(title);
  auto* subtitle = new ElidedLabel(
      QStringLiteral("Control stock quantities, selling status, expiry checks and item movement "
                     "records in one protected workspace."),
      AppTypography::style(TypeRole::bodySmall), content);
  subtitle->setObjectName(QStringLiteral("stock-operations-subtitle"));
  subtitle->setMaxLines(2);
  titles->addWidget(subtitle);
  heading->addLayout(titles, 1);
  // The holder was made before content and has had no parent until now.
  trailing->setParent(content);
  heading->addWidget(trailing, 0, Qt::AlignTop);
  column->addLayout(heading);
  m_countBox = new QWidget(content);
  m_countBox->setObjectName(QStringLiteral("stock-operations-counts"));
  // The layout is installed on m_countBox through its parent argument; rebuildNow reaches it again
  // with m_countBox->layout().
  new FlowLayout(8, 6, m_countBox);
  column->addWidget(m_countBox);
  auto* banner = new SyncBanner(
      {.title = QStringLiteral("Stock review flow"),
       .message = QStringLiteral("Search or select an item, review its quantity and movement "
                                 "history, then import, export or adjust stock only when the "
                                 "action is allowed."),
       .tone = StatusTone::info,
       .icon = QStringLiteral("inventory"),
       .compact = false},
      content);
  banner->setObjectName(QStringLiteral("stock-operations-review-banner"));
  column->addWidget(banner);
  m_summary = new StockSummaryStrip({}, content);
  column->addWidget(m_summary);

  SectionCardOptions options;
  options.padding = 14;
  auto* card = new SectionCard(content, options, body);
  card->setObjectName(QStringLiteral("stock_operations_panel"));
  m_operations = card;
}

// Builds the strip of file and item actions. The buttons start out available, and rebuildNow then
// sets each one from the user's rights, the busy state and the list.
void InventoryPage::buildToolsStrip(QWidget* body) {
  auto* content = new QWidget;
  auto* labelBox = new QWidget(content);
  auto* labelColumn = new QVBoxLayout(labelBox);
  labelColumn->setContentsMargins(0, 0, 0, 0);
  labelColumn->setSpacing(2);
  auto* title = new ElidedLabel(QStringLiteral("Stock action bar"),
                                AppTypography::style(TypeRole::titleSmall), labelBox);
  title->setObjectName(QStringLiteral("stock-tools-title"));
  labelColumn->addWidget(title);
  m_toolsDetail = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), labelBox);
  m_toolsDetail->setObjectName(QStringLiteral("stock-tools-detail"));
  m_toolsDetail->setMaxLines(2);
  labelColumn->addWidget(m_toolsDetail);

  auto* buttons = new QWidget(content);
  buttons->setObjectName(QStringLiteral("stock-tools-buttons"));
  auto* flow = new FlowLayout(8, 8, buttons);
  // Makes one button and appends it to the flow, so the order of the calls below is the order on
  // screen.
  const auto tool = [&](const QString& label, const QString& icon, const QString& tip,
                        const QString& key) {
    auto* button = new StockToolButton(label, icon, tip, buttons);
    button->setObjectName(key);
    flow->addWidget(button);
    return button;
  };
  m_import = tool(QStringLiteral("Import file"), QStringLiteral("upload"),
                  QStringLiteral("Import stock from a file"), QStringLiteral("stock-tool-import"));
  m_exportAll = tool(QStringLiteral("Export all"), QStringLiteral("download"),
                     QStringLiteral("Export all stock records"),
                     QStringLiteral("stock-tool-export-all"));
  m_exportShown = tool(QStringLiteral("Export shown"), QStringLiteral("filter_list"),
                       QStringLiteral("Export the filtered stock list"),
                       QStringLiteral("stock-tool-export-shown"));
  m_template = tool(QStringLiteral("Import template"), QStringLiteral("description"),
                    QStringLiteral("Save the stock import template"),
                    QStringLiteral("stock-tool-template"));
  m_history = tool(QStringLiteral("Item history"), QStringLiteral("history"),
                   QStringLiteral("Show selected item history"),
                   QStringLiteral("stock-tool-history"));
  m_adjust = tool(QStringLiteral("Adjust quantity"), QStringLiteral("tune"),
                  QStringLiteral("Adjust selected item quantity"),
                  QStringLiteral("stock-tool-adjust"));

  connect(m_import, &QPushButton::clicked, this, [this] {
    startAction([this] { return importStockCsv(); }, QStringLiteral("Stock import"));
  });
  connect(m_exportAll, &QPushButton::clicked, this, [this] {
    startAction([this] { return exportStockCsv(false); }, QStringLiteral("Stock export"));
  });
  connect(m_exportShown, &QPushButton::clicked, this, [this] {
    startAction([this] { return exportStockCsv(true); }, QStringLiteral("Stock export"));
  });
  connect(m_template, &QPushButton::clicked, this, [this] {
    startAction([this] { return exportStockTemplate(); }, QStringLiteral("Stock import template"));
  });
  // Needs no guarded start like the others: it changes the selection and shows a message without
  // waiting for a dialog or a save.
  connect(m_history, &QPushButton::clicked, this, [this] { showItemHistory(); });
  connect(m_adjust, &QPushButton::clicked, this, [this] {
    // Looked up when clicked, not when the strip is built, because the selection and the list
    // change between rebuilds.
    const std::optional<Product> product = effectiveProduct();
    if (!product) return;
    // The action holds its own copy of the product, so it does not depend on the local variable,
    // which is gone once the click handler returns.
    startAction([this, p = *product] { return showRestockDialog(p); },
                QStringLiteral("Stock adjustment"));
  });

  auto* box = new BreakpointBox(
      kInventoryToolsRailWidth, QStringLiteral("stock-tools-rail"),
      QStringLiteral("stock-tools-stack"),
      [labelBox, buttons](bool wide) -> QLayout* {
        // Both branches are cast to the shared base class, since a conditional expression cannot
        // pick a type for two unrelated pointer types.
        QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                  : static_cast<QBoxLayout*>(new QVBoxLayout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(wide ? 16 : 8);
        // setFixedWidth sets the minimum and the maximum width to 250, so the narrow form has to
        // reset both. With one left in place the label would stay limited to, or held at, 250
        // after the strip changes from wide to stacked.
        if (wide) {
          labelBox->setFixedWidth(250);
        } else {
          labelBox->setMinimumWidth(0);
          labelBox->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // Beside the buttons the label is centred on their height; stacked, the empty alignment
        // lets it fill the row's width.
        layout->addWidget(labelBox, 0, wide ? Qt::AlignVCenter : Qt::Alignment());
        layout->addWidget(buttons, 1);
        return layout;
      },
      content);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(box);

  SectionCardOptions options;
  options.padding = 12;
  auto* card = new SectionCard(content, options, body);
  card->setObjectName(QStringLiteral("stock_management_tools_strip"));
  m_tools = card;
}

// Sets up the page's keys once. The action keys press the buttons rather than call the actions, so
// the rules that rebuildNow applies to a button hold for its key too.
void InventoryPage::installShortcuts() {
  const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
    bindPageShortcut(this, keys, std::move(action));
  };
  // The keys are collected in the order of the filter chips, so that the filter shortcuts follow
  // the bar.
  QStringList chipKeys;
  for (const StockFilterChipData& chip : StockFilterBar::chipData()) chipKeys << chip.key;
  bindFilterBarShortcuts(this, m_filterBar->searchField(), chipKeys,
                         [this](const QString& key) { setFilterKey(key); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_L),
       [this] { m_table->listView()->setFocus(Qt::ShortcutFocusReason); });
  // A key runs only what the button beside it would.
  const auto press = [](QPushButton* button) {
    // Visibility has to be checked as well: for a user who may not manage products the add button
    // is hidden but can still be enabled, since its enabled state follows the busy state alone.
    // Without the check Ctrl+N would open the editor for that user.
    if (button->isEnabled() && button->isVisible()) button->click();
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this, press] { press(m_add); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_H), [this, press] { press(m_history); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this, press] { press(m_adjust); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this, press] { press(m_import); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_E), [this, press] { press(m_exportShown); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this, press] { press(m_exportAll); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [this, press] { press(m_template); });
}

// ---- State ------------------------------------------------------------------

void InventoryPage::setSearchText(const QString& text) {
  // The rebuild is queued because this is called from the filter bar's own callback, and the
  // rebuild refreshes that bar.
  m_searchText = text;
  scheduleRebuild();
}

void InventoryPage::clearSearch() {
  m_searchText.clear();
  scheduleRebuild();
}

void InventoryPage::setFilterKey(const QString& key) {
  // The selection is left alone; if the new filter hides the selected product, effectiveProduct
  // falls back to the first row shown.
  m_filterKey = key;
  scheduleRebuild();
}

void InventoryPage::selectProduct(const Product& product) {
  // The id is kept, not the row, so the selection survives a new read that moves or replaces the
  // products.
  m_selectedId = product.id;
  scheduleRebuild();
}

// The table's model holds the one view of what is shown, so the page and the table cannot
// disagree. The reference follows the model: after a refresh it stands for the new view.
const SharedProductView& InventoryPage::visibleProducts() const {
  return m_table->model().products();
}

// The product the tool buttons act on: the selected one if it is shown, else the first row, else
// none. If the list shows A and B while the selected C is filtered out, this gives A; m_selectedId
// still names C, so C comes back once the filter lets it through.
std::optional<Product> InventoryPage::effectiveProduct() const {
  const SharedProductView& visible = visibleProducts();
  if (visible.empty()) return std::nullopt;
  if (m_selectedId) {
    const int row = m_table->model().rowOfProduct(*m_selectedId);
    if (row >= 0) return m_table->model().productAt(row);
  }
  return visible.front();
}

// Differs from effectiveProduct when nothing has been selected yet: the detail panel then stays
// empty although the buttons already act on the first row. Once there is a selection, the two
// agree, including the fallback to the first row.
std::optional<Product> InventoryPage::detailProduct() const {
  if (!m_selectedId) return std::nullopt;
  return effectiveProduct();
}

QString InventoryPage::categoryLabel(const QString& categoryId) const {
  // A product whose category is not in the list shows the category id instead of a blank.
  const auto found = m_categoryNames.constFind(categoryId);
  return found == m_categoryNames.constEnd() ? categoryId : *found;
}

// The import's own flag is needed besides the controller's, because the controller can be idle
// between two of the import's saves and the buttons must stay off there too.
bool InventoryPage::pageBusy() const { return m_controller.busy() || m_importRunning; }

// ---- Actions ----------------------------------------------------------------

void InventoryPage::startAction(std::function<QCoro::Task<>()> action, const QString& context) {
  startGuardedAction(this, std::move(action), context);
}

// Takes the product by value because the coroutine outlives its caller: while the dialog is open a
// rebuild may replace the list the product came from.
QCoro::Task<> InventoryPage::showRestockDialog(Product product) {
  const QPointer<InventoryPage> self(this);
  VelmorantController* controller = &m_controller;
  const std::optional<StockAdjustmentDraft> draft = co_await showStockAdjustDialog(this, product);
  // A cancelled dialog gives no draft, and the page may have closed while it was open; in either
  // case nothing is adjusted.
  if (!draft || !self) co_return;
  // The controller's status message tells the outcome.
  co_await controller->adjustProductStock(product.id, draft->quantityDelta, draft->reason,
                                          draft->note);
}

// Serves both adding and editing: without a product the input below carries no id, with one it
// carries the stored id. Like showRestockDialog it owns its product across the waits.
QCoro::Task<> InventoryPage::showProductDialog(std::optional<Product> product) {
  const QPointer<InventoryPage> self(this);
  VelmorantController* controller = &m_controller;
  const std::optional<ProductEditorDraft> draft = co_await showProductEditorDialog(
      this, product, controller->categories(), controller->unitTypes());
  if (!draft || !self) co_return;
  // Built in a statement of its own: inside a statement that awaits, GCC 12
  // destroys an aggregate twice and frees the product's strings under the
  // page's list.
  VelmorantController::ProductInput input{
      .productId = product ? std::optional(product->id) : std::nullopt,
      .name = draft->name,
      .sku = draft->sku,
      .category = draft->categoryId,
      .unitType = draft->unitType,
      .unitTypeText = draft->unitTypeName,
      .unitPrice = draft->unitPrice,
      .costPrice = draft->costPrice,
      .stockOnHand = draft->stockOnHand,
      .restockAlertLevel = draft->reorderLevel,
      .barcode = draft->barcode,
      .imageUrl = draft->imageUrl,
      .posColor = draft->posColor,
      .expiryDate = draft->expiryDate,
      .isAvailable = draft->isAvailable,
      .isFavorite = draft->isFavorite,
      .isStockTracked = draft->isStockTracked};
  co_await controller->saveOrUpdateProduct(std::move(input));
  // The page is checked a second time because it can close during the save. The save itself does
  // not depend on the page, just the message does.
  if (self) MessageBar::of(self)->show(controller->statusMessage());
}

// Selects the effective product outright. When that was merely the first row with nothing
// selected, the detail panel was empty, and this is what fills it.
void InventoryPage::showItemHistory() {
  const std::optional<Product> product = effectiveProduct();
  if (!product) return;
  selectProduct(*product);
  MessageBar::of(this)->show(QStringLiteral("Showing details for ") + product->name +
                             QLatin1Char('.'));
}

// ---- Builds -----------------------------------------------------------------

void InventoryPage::scheduleRebuild() {
  // Calls made while a rebuild is already queued share that one, so a burst of controller signals
  // costs a single rebuild.
  runOnceQueued(this, m_rebuildQueued, [this] { rebuildNow(); });
}

// Takes a fresh copy of the controller's products, categories and movements, so that filtering,
// indexing and labels within a rebuild all work on the same state.
void InventoryPage::readController() {
  // A new shared list is made instead of changing the old one in place, because the view the table
  // still holds refers to positions in the old list until its next refresh.
  m_products = std::make_shared<const std::vector<Product>>(m_controller.products());
  m_categoryNames.clear();
  for (const Category& category : m_controller.categories()) {
    // The first category with an id wins; a plain insert would let a later duplicate replace its
    // name.
    if (!m_categoryNames.contains(category.id)) m_categoryNames.insert(category.id, category.name);
  }
  m_movements = m_controller.recentStockMovements();
  m_dataStale = false;
  // The search tokens are built a moment after the page is on screen (a
  // search before that builds them on the spot).
  m_indexStale = true;
  // The page is the timer's context object, so the call is dropped if the page is destroyed first.
  QTimer::singleShot(kInventoryIndexDelayMs, this, [this] {
    // If the data has changed again, tokens built now would soon be thrown away; the next read
    // starts a timer of its own. A timer that finds the index already built by a search does
    // nothing.
    if (!m_dataStale) ensureSearchIndex();
  });
}

// Builds the search tokens at most once per read, for whichever comes first, the timer or a
// search. The index must match m_products, since the rows it returns are positions in that list.
void InventoryPage::ensureSearchIndex() {
  if (!m_indexStale) return;
  m_searchIndex.update(m_products, m_categoryNames);
  m_indexStale = false;
}

// Applies the search first and then the filter. With neither, the view covers the whole list and
// no row positions are collected.
SharedProductView InventoryPage::filteredView() {
  // The view holds positions in the list read last, never copies of it.
  const bool searching = !m_searchText.trimmed().isEmpty();
  const bool filtering = m_filterKey != QLatin1String("all");
  if (!searching && !filtering) return SharedProductView(m_products);
  std::vector<std::uint32_t> rows;
  if (searching) {
    ensureSearchIndex();
    rows = m_searchIndex.matchingRows(m_products, m_searchText);
  }
  if (filtering) {
    // The time is taken once for the whole pass, so all products are judged against the same
    // moment.
    const UtcDateTime now = VelmorantController::stockRulesNow();
    const std::int64_t warningDays = m_controller.expiryWarningDays();
    const auto passes = [&](std::size_t row) {
      return matchesStockFilter((*m_products)[row], m_filterKey, now, warningDays);
    };
    if (searching) {
      // Removes the rows that fail and keeps the order of the rest: if the search gave 1, 4 and 7
      // and product 4 fails the filter, 1 and 7 remain.
      std::erase_if(rows, [&](std::uint32_t row) { return !passes(row); });
    } else {
      // Without a search the whole list is walked, which keeps the shown products in list order.
      for (std::size_t row = 0; row < m_products->size(); ++row) {
        if (passes(row)) rows.push_back(static_cast<std::uint32_t>(row));
      }
    }
  }
  return SharedProductView(m_products, std::move(rows));
}

// Brings every part of the page up to date in a fixed order: data, table, selection, figures,
// filter bar, buttons, detail panel. It can be called directly or through scheduleRebuild.
void InventoryPage::rebuildNow() {
  // Cleared at the start, so that a change arriving during the rebuild can queue another one.
  m_rebuildQueued = false;
  // Remembered here because readController clears the stale mark, and the header and summary
  // further down need to know whether a read took place.
  const bool readAnew = m_dataStale;
  if (readAnew) readController();

  const bool busy = pageBusy();
  const bool canManageProducts = m_controller.canManageProducts();
  const bool canAdjust = m_controller.canAdjustStock();
  // Either right is enough for the table and the detail panel; the buttons below test the
  // particular right they need.
  const bool canManage = canManageProducts || canAdjust;
  const std::int64_t warningDays = m_controller.expiryWarningDays();
  const auto categoryLabelFor = [this](const Product& product) {
    return categoryLabel(product.categoryId);
  };
  // The table keeps the view; the page reads it back from there.
  m_table->refresh({.products = filteredView(),
                    .categoryLabelFor = categoryLabelFor,
                    .canManage = canManage,
                    .isBusy = busy,
                    .onRestock = [this](Product product) { return showRestockDialog(product); },
                    .onEdit = [this](Product product) {
                      return showProductDialog(std::optional<Product>(std::move(product)));
                    },
                    .onSelect = [this](const Product& product) { selectProduct(product); },
                    .expiryWarningDays = static_cast<int>(warningDays)});

  // Read after the table's refresh; before it these would still describe the previous view.
  const std::optional<Product> effective = effectiveProduct();
  const std::optional<Product> detail = detailProduct();
  // The this-> is needed because the new local variable already hides the method of the same name
  // within its own initializer.
  const auto productCount = static_cast<std::int64_t>(this->productCount());
  const auto shownCount = static_cast<std::int64_t>(visibleProducts().size());

  // Header and operations panel: only a new read changes the figures.
  if (readAnew) {
    // Counted over the whole list, so a search or filter does not change the alert figures.
    const VelmorantController::StockAlertCounts alerts =
        m_controller.stockAlertCountsOf(*m_products);
    // Deleting the old badge also takes it out of the slot's layout, leaving room for the new one.
    delete m_headerBadge;
    m_headerBadge =
        alerts.outOfStock > 0
            ? new StatusBadge(QString::number(alerts.outOfStock) + QStringLiteral(" out of stock"),
                              StatusTone::warning, QStringLiteral("warning"), m_headerBadgeSlot)
            : new StatusBadge(QStringLiteral("Ready for stock work"), StatusTone::success,
                              QStringLiteral("check_circle"), m_headerBadgeSlot);
    m_headerBadge->setObjectName(QStringLiteral("inventoryPageStatusBadge"));
    m_headerBadgeSlot->layout()->addWidget(m_headerBadge);
    m_summary->refresh({.productCount = productCount,
                        .lowStockCount = alerts.lowStock,
                        .outOfStockCount = alerts.outOfStock,
                        .movementCount = static_cast<std::int64_t>(m_movements.size()),
                        .expiringCount = alerts.expiring,
                        .expiredCount = alerts.expired});
  }
  // A missing right hides the button, while a busy page just disables it, so it does not jump in
  // and out during a save.
  m_add->setVisible(canManageProducts);
  m_add->setEnabled(!busy);
  m_viewOnly->setVisible(!canManageProducts);

  const QStringList countTexts = {
      QString::number(productCount) + QStringLiteral(" stock item") +
          (productCount == 1 ? QString() : QStringLiteral("s")),
      QString::number(shownCount) + QStringLiteral(" shown"), QStringLiteral("Local records"),
      QStringLiteral("Manager protected")};
  // The badges are compared by text and kept if nothing differs, which spares recreating them on
  // rebuilds such as a plain selection change. With no badges yet the sizes differ, so the first
  // run builds them.
  bool sameCounts = m_countBadges.size() == countTexts.size();
  for (int i = 0; sameCounts && i < countTexts.size(); ++i) {
    sameCounts = m_countBadges[i]->label() == countTexts[i];
  }
  if (!sameCounts) {
    // The list is cleared straight after the deletion, as its pointers no longer refer to
    // anything.
    qDeleteAll(m_countBadges);
    m_countBadges.clear();
    // The tones and icons are matched to countTexts by position, so a text added there needs an
    // entry in both arrays.
    const StatusTone tones[] = {StatusTone::info, StatusTone::neutral, StatusTone::success,
                                StatusTone::neutral};
    const QString icons[] = {QStringLiteral("inventory"), QStringLiteral("filter_list"),
                             QStringLiteral("storefront"), QStringLiteral("shield")};
    for (int i = 0; i < countTexts.size(); ++i) {
      auto* badge = new StatusBadge(countTexts[i], tones[i], icons[i], m_countBox);
      badge->setObjectName(QStringLiteral("stock-operations-count-%1").arg(i));
      m_countBox->layout()->addWidget(badge);
      // A child created under a parent that is already on screen starts hidden, so it is shown
      // explicitly.
      badge->show();
      m_countBadges << badge;
    }
  }

  // The page keeps the search text and the filter key and hands them back to the bar, so a change
  // made elsewhere, such as by a shortcut, reaches the bar too.
  m_filterBar->refresh({.searchText = m_searchText,
                        .visibleCount = static_cast<int>(shownCount),
                        .selectedFilter = m_filterKey,
                        .onSearchChanged = [this](const QString& text) { setSearchText(text); },
                        .onClearSearch = [this] { clearSearch(); },
                        .onFilterSelected = [this](const QString& key) { setFilterKey(key); }});

  // With 3 of 12 products shown this reads "3 / 12 - Selected: " and the name. The name is the
  // effective product's, so the user sees what the buttons act on even before selecting a row.
  m_toolsDetail->setText(QString::number(shownCount) + QStringLiteral(" / ") +
                         QString::number(productCount) + QStringLiteral(" - ") +
                         (effective ? QStringLiteral("Selected: ") + effective->name
                                    : QStringLiteral("No row selected")));
  // Import and template need just the right and an idle page; the exports also need something to
  // write, the full list for one and the shown rows for the other.
  m_import->setAvailable(canManageProducts && !busy);
  m_exportAll->setAvailable(canManageProducts && productCount > 0 && !busy);
  m_exportShown->setAvailable(canManageProducts && shownCount > 0 && !busy);
  m_template->setAvailable(canManageProducts && !busy);
  // Stays available while the page is busy and for users without rights, because it changes
  // nothing but the selection.
  m_history->setAvailable(effective.has_value());
  m_adjust->setAvailable(canAdjust && effective.has_value() && !busy);

  // Without a product to show, the panel gets no movements either, so the list is not copied for
  // an empty panel.
  m_detail->setInputs({.product = detail,
                       .categoryLabelFor = categoryLabelFor,
                       .movements = detail ? m_movements : std::vector<StockMovement>{},
                       .canManage = canManage,
                       .onEdit = [this](Product product) {
                         return showProductDialog(std::optional<Product>(std::move(product)));
                       },
                       .onAdjust = [this](Product product) { return showRestockDialog(product); },
                       .expiryWarningDays = warningDays});
  // Emitted last, so a listener finds the table, the buttons and the detail panel already in their
  // new state.
  Q_EMIT rebuilt();
}

}  // namespace velmorant
