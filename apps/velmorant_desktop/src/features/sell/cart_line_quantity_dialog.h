#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;

// What "Apply" makes of the quantity field's text: the quantity, or the
// message to show under the field.
struct CartLineQuantityCheck {
  std::optional<std::int64_t> quantity{};
  QString error{};
};

// The text trimmed: empty gives "Enter a quantity."; anything that is not a
// whole number of at least 1 (0, "000", digits too many for a whole number)
// gives "Quantity must be at least 1.".
CartLineQuantityCheck checkCartLineQuantity(const QString& text);

// "Set quantity" for one cart line: the product's name under the title and
// one field, "Quantity", that takes digits only (whatever else is typed or
// pasted is dropped). It opens with the current quantity selected and the
// field focused, so typing replaces it. Enter anywhere (the field's submit
// too) and "Apply" apply; "Cancel" and Escape close with nothing. A refused
// quantity leaves the dialog open with its message and the focus back in
// the field; typing clears the message. Window-modal; it never calls the
// controller.
class CartLineQuantityDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "cart-line-quantity-dialog";

  CartLineQuantityDialog(const QString& productName, std::int64_t currentQuantity,
                         QWidget* parent = nullptr);

  // Opens the dialog over `parent` and gives the applied quantity, or
  // nothing when it was cancelled.
  static QCoro::Task<std::optional<std::int64_t>> ask(QWidget* parent, QString productName,
                                                      std::int64_t currentQuantity);

  // The quantity it closed with (nothing before an apply).
  std::optional<std::int64_t> quantity() const { return m_quantity; }
  QString errorText() const;

  AppTextField* quantityField() const { return m_field; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* applyButton() const { return m_apply; }
  AppCompactDialogContent* content() const { return m_content; }

  // Runs "Apply".
  void apply();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppTextField* m_field = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_apply = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  std::optional<std::int64_t> m_quantity;
};

}  // namespace velmorant
