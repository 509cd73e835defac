#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class BreakpointBox;
class ElidedLabel;

// An item or service sold without a catalogue product.
struct QuickSaleInput {
  QString name{};                 // trimmed, not empty
  double price = 0;               // finite, above 0
  std::int64_t quantity = 1;      // 1 to 999
  std::optional<QString> note{};  // trimmed; none when blank

  friend bool operator==(const QuickSaleInput&, const QuickSaleInput&) = default;
};

// What "Add to cart" makes of the four fields, checked in this order:
// - the trimmed name is empty: "Enter the item or service name.";
// - the trimmed price is not a decimal number, not finite ("NaN", "inf")
//   or not above 0: "Enter a valid price greater than zero.";
// - the trimmed quantity, when not blank, is not a whole number from 1 to
//   999: "Quantity must be between 1 and 999." (blank gives 1).
// `field` names the first field refused ("name", "price" or "quantity").
struct QuickSaleCheck {
  std::optional<QuickSaleInput> input{};
  QString error{};
  QString field{};
};
QuickSaleCheck checkQuickSale(const QString& name, const QString& price, const QString& quantity,
                              const QString& note);

// "Quick sale / service": a name, a price in GHS, a quantity ("1" at
// start) and an optional note. The name is focused when it opens and its
// Enter moves on to the price. "Add to cart" submits and "Cancel" closes
// with nothing; neither is a default button, so an Enter (a scanner's, say)
// never adds an item. Escape closes with nothing. A refused entry leaves
// the dialog open with its message under the fields and the focus in the
// field at fault. Window-modal; it never calls the controller.
class QuickSaleDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "quick-sale-dialog";
  // The body switches the price and quantity from side by side to stacked
  // below this width.
  static constexpr int kPriceQuantityBreakpoint = 360;

  explicit QuickSaleDialog(QWidget* parent = nullptr);

  // Opens the dialog over `parent` and gives what was entered, or nothing
  // when it was cancelled.
  static QCoro::Task<std::optional<QuickSaleInput>> ask(QWidget* parent);

  std::optional<QuickSaleInput> input() const { return m_input; }
  QString errorText() const;

  AppTextField* nameField() const { return m_name; }
  AppTextField* priceField() const { return m_price; }
  AppTextField* quantityField() const { return m_quantity; }
  QPlainTextEdit* noteField() const { return m_note; }
  BreakpointBox* priceQuantityRow() const { return m_priceQuantity; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* addButton() const { return m_add; }
  AppCompactDialogContent* content() const { return m_content; }

  // Runs "Add to cart".
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void clearError();

  AppTextField* m_name = nullptr;
  AppTextField* m_price = nullptr;
  AppTextField* m_quantity = nullptr;
  QPlainTextEdit* m_note = nullptr;
  BreakpointBox* m_priceQuantity = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_add = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  std::optional<QuickSaleInput> m_input;
};

}  // namespace velmorant
