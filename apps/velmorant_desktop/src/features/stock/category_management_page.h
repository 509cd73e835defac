#pragma once

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/unit_type.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class BreakpointBox;
class ElidedLabel;
class SearchInput;
class StatusBadge;
class VelmorantController;

// The key part of a catalogue component made from a text: the trimmed text
// lower-cased, every run of characters other than a to z and 0 to 9 one
// "_", no "_" at either end; "entry" when nothing is left.
QString catalogKeyPart(const QString& text);

// The accent of a catalogue row: one of six colours, picked by the row's
// position plus every UTF-16 code unit of its id, modulo 6. The same entry
// can change colour when a search moves it.
QRgb catalogAccent(const QString& id, int position);

// The lists after a search: the query is the trimmed, lower-cased text; an
// empty one keeps the list, otherwise the entries whose lower-cased name or
// id contains it, in the given order.
std::vector<Category> visibleCatalogCategories(const std::vector<Category>& categories,
                                               const QString& searchText);
std::vector<UnitType> visibleCatalogUnitTypes(const std::vector<UnitType>& unitTypes,
                                              const QString& searchText);

// A unit type whose id is exactly the name of a built-in product unit type
// ("unit", "kg", "liter", "meter", "service").
bool isBuiltInCatalogUnitType(const UnitType& unitType);

// One figure of the catalogue strip: the icon in a small square tinted with
// the accent, the value in the accent (heavy, one line) and "label - caption"
// (small, at most two lines). From 180 px in one row at least 190 wide,
// narrower the icon beside the value with the text under them.
class CatalogSummaryPill : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 180;
  static constexpr int kSplitMinimumWidth = 190;
  static constexpr int kCompactMinimumWidth = 150;

  // "catalog_summary_pill_" + key part of the label + "_split_row" /
  // "_compact_stack".
  static QString splitRowKeyFor(const QString& label);
  static QString compactStackKeyFor(const QString& label);

  CatalogSummaryPill(QString icon, QString label, QRgb accent, QWidget* parent = nullptr);

  void setFigure(const QString& value, const QString& caption);

  QString label() const { return m_label; }
  QString valueText() const;
  QString captionText() const;
  BreakpointBox* box() const { return m_box; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_label;
  QRgb m_accent;
  ElidedLabel* m_value = nullptr;
  ElidedLabel* m_text = nullptr;
  BreakpointBox* m_box = nullptr;
};

// The five counts of the catalogue strip, whatever the search shows.
struct CatalogSummaryCounts {
  qsizetype categories = 0;
  qsizetype categoriesInUse = 0;
  qsizetype unitTypes = 0;
  qsizetype unitTypesInUse = 0;
  qsizetype products = 0;

  friend bool operator==(const CatalogSummaryCounts&, const CatalogSummaryCounts&) = default;
};

// "Categories", "Unit types" and "Products using lists" as pills in a
// wrapping row ("catalog_summary_strip_wrap"), three to a line while each
// keeps 190 px.
class CatalogSummaryStrip : public QWidget {
  Q_OBJECT

 public:
  explicit CatalogSummaryStrip(QWidget* parent = nullptr);

  void setCounts(const CatalogSummaryCounts& counts);
  const CatalogSummaryCounts& counts() const { return m_counts; }
  QList<CatalogSummaryPill*> pills() const { return m_pills; }

 private:
  CatalogSummaryCounts m_counts;
  QList<CatalogSummaryPill*> m_pills;
};

// What one row of either catalogue list shows and allows.
struct RegisterTileData {
  QString icon{};
  QString title{};
  QString subtitle{};
  QRgb accent = 0;
  bool editEnabled = false;
  bool deleteEnabled = false;
  QString deleteTooltip{};
};

// One row of a catalogue list on a light tint of its accent: a 38 px icon
// box, the title (heavy) over the subtitle, each up to two lines, and the
// "Edit" and delete icon buttons. From 420 px a list row, narrower the
// texts above the buttons, which stand at the right.
class RegisterTile : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 420;

  // "catalog_register_tile_" + key part of the title + "_split_row" /
  // "_compact_stack" / "_actions_wrap".
  static QString splitRowKeyFor(const QString& title);
  static QString compactStackKeyFor(const QString& title);
  static QString actionsKeyFor(const QString& title);

  RegisterTile(const RegisterTileData& data, std::function<void()> edit,
               std::function<void()> remove, QWidget* parent = nullptr);

  const RegisterTileData& data() const { return m_data; }
  QToolButton* editButton() const { return m_edit; }
  QToolButton* deleteButton() const { return m_delete; }
  QWidget* actions() const { return m_actions; }
  BreakpointBox* box() const { return m_box; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RegisterTileData m_data;
  QToolButton* m_edit = nullptr;
  QToolButton* m_delete = nullptr;
  QWidget* m_actions = nullptr;
  BreakpointBox* m_box = nullptr;
};

// What the name dialog asks for.
struct CatalogNameRequest {
  QString title{};
  QString label{};
  QString hint{};
  QString initialText{};
  QString requiredMessage{};
};

// Asks for one name. Save (or Enter in the field) checks it: a blank name
// shows the required message under the field and the dialog stays open;
// otherwise the dialog closes with the trimmed name. Cancel and Escape close
// it with nothing.
class CatalogNameDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "category-management-name-dialog";

  CatalogNameDialog(const CatalogNameRequest& request, QWidget* parent = nullptr);

  // The trimmed name once saved.
  std::optional<QString> name() const { return m_name; }
  AppTextField* field() const { return m_field; }
  ElidedLabel* errorLine() const { return m_error; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_save; }
  AppCompactDialogContent* content() const { return m_content; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void trySave();

  CatalogNameRequest m_request;
  std::optional<QString> m_name;
  AppTextField* m_field = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

// Asks yes or no before a delete; only "Delete" answers yes.
class CatalogDeleteDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "category-management-delete-dialog";

  CatalogDeleteDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

  ElidedLabel* message() const { return m_message; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* confirmButton() const { return m_confirm; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ElidedLabel* m_message = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_confirm = nullptr;
};

// The categories and unit types page ("Catalog setup"): the header with the
// add button (or "Read only"), the strip of counts, and a card with the
// search field and the two tabs "Categories" and "Unit types". It keeps only
// the selected tab, the search text and its last reading of the controller:
// every controller notification reads the lists and counts again (each list
// once) and draws them; a keystroke in the search draws that reading again
// for the new query.
// Keys: Ctrl+N adds to the selected list, Ctrl+F goes to the search, Alt+1
// and Alt+2 choose the tab; Tab walks the rows' edit and delete buttons.
class CategoryManagementPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "categories_page";
  enum class Tab { categories = 0, unitTypes = 1 };

  explicit CategoryManagementPage(VelmorantController& controller, QWidget* parent = nullptr);
  ~CategoryManagementPage() override;

  void showTab(Tab tab);
  Tab selectedTab() const;
  // Types into the search as a keystroke does.
  void setSearchText(const QString& text);
  QString searchQuery() const { return m_searchText; }

  QPushButton* addButton() const { return m_addButton; }
  StatusBadge* readOnlyBadge() const { return m_readOnlyBadge; }
  SearchInput* searchField() const { return m_search; }
  QTabBar* tabBar() const { return m_tabs; }
  CatalogSummaryStrip* summaryStrip() const { return m_strip; }
  QList<RegisterTile*> categoryTiles() const { return m_categoryTiles; }
  QList<RegisterTile*> unitTypeTiles() const { return m_unitTypeTiles; }
  // The empty state of a list, or null while it has entries.
  QWidget* emptyStateOf(Tab tab) const;

  // The page's operations, as its buttons run them. Add or rename through
  // the name dialog (none: a new entry); delete after the checks: an entry
  // that products still use is not deleted and says so without asking.
  QCoro::Task<> showCategoryDialog(std::optional<Category> category);
  QCoro::Task<> showUnitTypeDialog(std::optional<UnitType> unitType);
  QCoro::Task<> confirmDeleteCategory(Category category);
  QCoro::Task<> confirmDeleteUnitType(UnitType unitType);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleRefresh();
  // Reads the controller's lists and counts, then draws them.
  void refresh();
  // Draws the last reading for the search: a keystroke reads nothing.
  void redraw();
  void refreshAddButton();
  void fillCategoryList(const std::vector<Category>& visible,
                        const std::vector<std::int64_t>& counts, bool editable);
  void fillUnitTypeList(const std::vector<UnitType>& visible,
                        const std::vector<std::int64_t>& counts, bool editable);
  void installShortcuts();
  void runAction(std::function<QCoro::Task<>()> action, const QString& context);
  void addToSelectedList();

  QCoro::Task<std::optional<QString>> showNameDialog(CatalogNameRequest request);
  QCoro::Task<bool> confirmDelete(QString message, QString title);
  void showMessage(const QString& text);
  void showLastMessage();
  QList<RegisterTile*> shownTiles() const;
  void keepKeyboardInPage(int row, bool onDelete);

  VelmorantController& m_controller;
  QString m_searchText;
  bool m_refreshQueued = false;
  // The last reading; every controller notification reads again.
  std::vector<Category> m_categories;
  std::vector<UnitType> m_unitTypes;
  std::map<QString, std::int64_t> m_categoryCounts;
  std::map<QString, std::int64_t> m_unitTypeCounts;
  QPushButton* m_addButton = nullptr;
  StatusBadge* m_readOnlyBadge = nullptr;
  SearchInput* m_search = nullptr;
  CatalogSummaryStrip* m_strip = nullptr;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_pages = nullptr;
  QWidget* m_categoryColumn = nullptr;
  QWidget* m_unitTypeColumn = nullptr;
  QList<RegisterTile*> m_categoryTiles;
  QList<RegisterTile*> m_unitTypeTiles;
  QPointer<QWidget> m_categoryEmpty;
  QPointer<QWidget> m_unitTypeEmpty;
};

}  // namespace velmorant
