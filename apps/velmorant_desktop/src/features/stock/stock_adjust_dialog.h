#pragma once

#include "core_domain/catalog/product.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;

// One reason a quantity changes, and whether it adds to the stock (+1) or
// takes from it (-1).
struct StockAdjustmentReason {
  QString label;
  int sign = 1;
};

// The ten reasons in the order the dialog offers them.
const std::vector<StockAdjustmentReason>& stockAdjustmentReasons();

// A stock change the stock page hands to the controller.
struct StockAdjustmentDraft {
  std::int64_t quantityDelta = 0;  // the quantity times the reason's sign; never 0
  QString reason{};                // exactly as in stockAdjustmentReasons()
  QString note{};                  // "<reason>: <note>", or the reason alone

  friend bool operator==(const StockAdjustmentDraft&, const StockAdjustmentDraft&) = default;
};

// What "Save change" makes of the dialog's values for a product holding
// `stockOnHand`: a draft, or the message that keeps the dialog open.
struct StockAdjustmentCheck {
  std::optional<StockAdjustmentDraft> draft{};
  QString error{};
};
StockAdjustmentCheck checkStockAdjustment(std::int64_t stockOnHand, const QString& reason,
                                          const QString& quantityText, const QString& noteText);

// "Change quantity for <name>": a reason picked from ten chips, a positive
// whole quantity and a note. "Save change" (Enter anywhere) closes with the
// draft; "Cancel" and Escape close with nothing. A refused entry keeps the
// dialog open with its message under the quantity, which takes the focus.
// It writes nothing; the caller hands the draft to the controller.
class StockAdjustDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "stock-adjust-dialog";
  static constexpr const char* kDefaultNote = "Stock quantity changed";

  explicit StockAdjustDialog(Product product, QWidget* parent = nullptr);

  std::optional<StockAdjustmentDraft> draft() const { return m_draft; }

  QString chosenReason() const { return m_reason; }
  QString currentStockText() const;
  QString validationText() const;
  QPushButton* reasonChip(const QString& reason) const;
  const QList<QPushButton*>& reasonChips() const { return m_chips; }
  AppTextField* quantityField() const { return m_quantity; }
  AppTextField* noteField() const { return m_note; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_save; }
  AppCompactDialogContent* content() const { return m_content; }

  // Picks a reason, as a click on its chip does.
  void pickReason(const QString& reason);
  // Runs "Save change".
  void apply();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showValidation(const QString& message);
  void refreshReason();

  Product m_product;
  QString m_reason;
  QList<QPushButton*> m_chips;
  ElidedLabel* m_currentStock = nullptr;
  AppTextField* m_quantity = nullptr;
  ElidedLabel* m_validation = nullptr;
  AppTextField* m_note = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  std::optional<StockAdjustmentDraft> m_draft;
};

// Opens the dialog for `product` over `parent` and gives the draft, or none
// when it was cancelled.
QCoro::Task<std::optional<StockAdjustmentDraft>> showStockAdjustDialog(QWidget* parent,
                                                                       Product product);

}  // namespace velmorant
