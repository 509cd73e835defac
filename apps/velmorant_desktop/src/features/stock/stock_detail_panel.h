#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/layout/breakpoint_box.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;

// What the stock page gives the detail panel on every rebuild.
struct StockDetailInputs {
  std::optional<Product> product{};  // none while no row is selected
  std::function<QString(const Product&)> categoryLabelFor{};
  std::vector<StockMovement> movements{};  // every movement of the scope, newest first
  bool canManage = false;                  // may edit products or adjust stock
  std::function<QCoro::Task<>(Product)> onEdit{};
  std::function<QCoro::Task<>(Product)> onAdjust{};
  std::int64_t expiryWarningDays = 30;
};

// The product's latest movements with a filter by kind. The chosen kind is
// this list's own state: it stays while other products are shown and goes
// only with the list.
class StockMovementHistory : public QWidget {
  Q_OBJECT

 public:
  explicit StockMovementHistory(QWidget* parent = nullptr);

  // Shows `movements` (already the product's own, newest first) under the
  // chosen kind.
  void setMovements(std::vector<StockMovement> movements);

  std::optional<StockMovementType> chosenKind() const { return m_chosen; }
  // Chooses a kind (none: "All reasons"), as the drop-down does.
  void chooseKind(std::optional<StockMovementType> kind);

  // The kinds offered, in the drop-down's order, and the movements shown.
  const std::vector<StockMovementType>& offeredKinds() const { return m_offered; }
  std::vector<StockMovement> shownMovements() const;

  BreakpointBox* header() const { return m_header; }
  QComboBox* kindFilter() const { return m_filter; }
  QWidget* emptyNote() const { return m_empty; }
  const QList<BreakpointBox*>& rows() const { return m_rows; }
  // The two lines of a shown row.
  QStringList rowTexts(int index) const;

  // It asks for no more than its minimum height and fills what is left.
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 private:
  void rebuild();

  std::vector<StockMovement> m_movements;
  std::vector<StockMovementType> m_offered;
  std::optional<StockMovementType> m_chosen;
  ElidedLabel* m_title = nullptr;
  QComboBox* m_filter = nullptr;
  BreakpointBox* m_header = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_list = nullptr;
  QVBoxLayout* m_listColumn = nullptr;
  QWidget* m_empty = nullptr;
  QList<BreakpointBox*> m_rows;
  QList<QStringList> m_rowTexts;
};

// The side panel of the stock page: the selected product's picture and
// identity, five status badges, prices and dates, "Adjust stock" and "Edit
// product" for managers, and the product's four latest movements. Without
// a product it shows a hint. A pure view of its inputs apart from the
// history's chosen kind.
class StockDetailPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "stock-detail-panel";
  // The header and the actions stand side by side from this width.
  static constexpr int kRailBreakpoint = 340;
  // A movement's icon stands beside its lines from this width.
  static constexpr int kMovementRailBreakpoint = 300;
  static constexpr int kShownMovements = 4;

  explicit StockDetailPanel(QWidget* parent = nullptr);

  void setInputs(StockDetailInputs inputs);

  static QString headerRailKeyFor(const QString& productId);
  static QString headerStackKeyFor(const QString& productId);
  static QString actionRailKeyFor(const QString& productId);
  static QString actionStackKeyFor(const QString& productId);
  static QString movementRailKeyFor(const QString& movementId);
  static QString movementStackKeyFor(const QString& movementId);

  // The label of a movement kind ("Return/refund" for refund).
  static QString movementTypeLabel(StockMovementType type);
  // DD/MM HH:MM of the value as given (no year).
  static QString formatDate(const QDateTime& dateTime);
  // The readable text of a movement's reference.
  static QString movementReferenceLabel(const std::optional<QString>& reference);
  // Whether a lower-cased reference is an internal code.
  static bool isInternalMovementReference(const QString& lowerReference);
  // The expiry badge for a warning window of `warningDays`, against today's
  // local day on the process clock.
  static QString expiryStatusLabel(const std::optional<UtcDateTime>& expiry,
                                   std::int64_t warningDays);
  static StatusTone expiryStatusTone(const std::optional<UtcDateTime>& expiry,
                                     std::int64_t warningDays);

  // What is shown now, for the page and its tests.
  QWidget* noSelection() const { return m_noSelection; }
  QScrollArea* scrollArea() const { return m_scroll; }
  QWidget* detail() const { return m_detail; }
  BreakpointBox* headerBox() const { return m_header; }
  BreakpointBox* actionBox() const { return m_actions; }
  QPushButton* adjustButton() const { return m_adjust; }
  QPushButton* editButton() const { return m_edit; }
  QList<StatusBadge*> badges() const;
  // (label, value) of each tile of the grid.
  const QList<std::pair<QString, QString>>& gridTexts() const { return m_grid; }
  const QStringList& headerTexts() const { return m_headerTexts; }
  bool showsImage() const { return m_imageFound; }
  StockMovementHistory* history() const { return m_history; }

 private:
  void clearDetail();
  QWidget* buildDetail(const Product& product);

  struct Shown {
    Product product;
    QString categoryLabel;
    std::vector<StockMovement> movements;
    bool canManage = false;
    QString expiryLabel;
    std::optional<QString> imageFile;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  StockDetailInputs m_inputs;
  std::optional<Shown> m_shown;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_noSelection = nullptr;
  QPointer<QWidget> m_detail;
  QPointer<BreakpointBox> m_header;
  QPointer<BreakpointBox> m_actions;
  QPointer<QPushButton> m_adjust;
  QPointer<QPushButton> m_edit;
  QPointer<QWidget> m_badgeBox;
  QStringList m_headerTexts;
  QList<std::pair<QString, QString>> m_grid;
  bool m_imageFound = false;
  StockMovementHistory* m_history = nullptr;
};

}  // namespace velmorant
