#pragma once

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/product_unit_type.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/utc_date_time.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;
class SettingsSwitchRow;

// The product fields the editor hands to the controller, each named after
// the Product field it fills.
struct ProductEditorDraft {
  QString sku{};                      // trimmed; may be empty (the controller makes one)
  QString name{};                     // trimmed, never empty
  QString categoryId{};               // trimmed, never empty
  double unitPrice = 0;               // not negative
  std::int64_t stockOnHand = 0;       // not negative
  std::optional<QString> barcode{};   // trimmed; none when blank
  std::optional<QString> imageUrl{};  // trimmed path; none when blank
  double costPrice = 0;               // not negative
  std::int64_t reorderLevel = 0;      // not negative
  std::optional<UtcDateTime> expiryDate{};
  bool isAvailable = true;
  ProductUnitType unitType = ProductUnitType::unit;  // custom unit types give unit
  QString unitTypeName{};                            // id of the chosen unit type
  bool isFavorite = false;
  std::optional<QString> posColor{};  // "#" and six upper-case hex digits; none when blank
  bool isStockTracked = true;         // always false for a service

  friend bool operator==(const ProductEditorDraft&, const ProductEditorDraft&) = default;
};

// What the editor's fields hold: the texts as typed, the flags and the
// chosen unit type.
struct ProductEditorValues {
  QString sku{};
  QString name{};
  QString category{};  // the chosen category id
  QString barcode{};
  QString image{};
  QString unitPrice{};
  QString costPrice{};
  QString stock{};
  QString reorder{};
  QString expiryDate{};
  QString posColor{};
  bool isAvailable = true;
  bool isFavorite = false;
  bool isStockTracked = true;
  ProductUnitType unitType = ProductUnitType::unit;
  QString unitTypeName{};
};

// The values a new item (none) or an existing product opens with, given
// the category list in the caller's order.
ProductEditorValues productEditorInitialValues(const std::optional<Product>& product,
                                               const std::vector<Category>& categories);

// The field errors in the order they were recorded: (key, message).
using ProductEditorErrors = QList<std::pair<QString, QString>>;

// What "Save" makes of the values: a draft, or every error.
struct ProductEditorCheck {
  std::optional<ProductEditorDraft> draft{};
  ProductEditorErrors errors{};
};
ProductEditorCheck checkProductEditor(const ProductEditorValues& values,
                                      const std::vector<Category>& categories);

// The key of the first error whose field takes the focus ("category" has
// none); empty when none does.
QString productEditorFocusKey(const ProductEditorErrors& errors);

// The category drop-down's entries (id, name): usable categories by name,
// and a current id that is none of them first. Empty when no usable
// category exists.
std::vector<std::pair<QString, QString>> productEditorCategoryChoices(
    const std::vector<Category>& categories, const QString& current);

// The measure type drop-down's entries, by name: the usable unit types (or
// the five built-in ones), and the current id when it is none of them.
std::vector<UnitType> productEditorUnitTypeOptions(const std::vector<UnitType>& unitTypes,
                                                   const QString& unitTypeName,
                                                   ProductUnitType unitType);

// The first and last day the expiry picker offers for a year: 1 January of
// year - 5 and 1 January of year + 10.
std::pair<QDate, QDate> productEditorExpiryRange(int year);

// "Add stock item" or "Edit stock item": the product's fields, checked on
// "Save" (Enter in most fields; a scanner's Enter after a scan code saves),
// never in the button colour field. "Cancel" and Escape close with nothing.
// Refused values keep it open, with each message under its field, all of
// them in a summary, and the focus in the first field in error. It writes
// nothing; the caller hands the draft to the controller.
class ProductEditorDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "product-editor-dialog";
  static const QStringList& presetColors();

  ProductEditorDialog(std::optional<Product> product, std::vector<Category> categories,
                      std::vector<UnitType> unitTypes, QWidget* parent = nullptr);

  std::optional<ProductEditorDraft> draft() const { return m_draft; }
  ProductEditorValues values() const;
  const ProductEditorErrors& errors() const { return m_errors; }

  // The text field of an error key ("name", "unitPrice", ...) or "sku",
  // "barcode", "image".
  AppTextField* field(const QString& key) const;
  // The message shown under a field's key (empty when none).
  QString fieldError(const QString& key) const;
  QComboBox* categoryField() const { return m_category; }
  QWidget* emptyCategoryNote() const { return m_emptyCategory; }
  QString emptyCategoryText() const;
  QComboBox* unitTypeField() const { return m_unitType; }
  SettingsSwitchRow* favoriteSwitch() const { return m_favorite; }
  SettingsSwitchRow* stockTrackedSwitch() const { return m_stockTracked; }
  SettingsSwitchRow* availabilitySwitch() const { return m_available; }
  QPushButton* colorChip(const QString& color) const;  // "Clear" for the clear chip
  QToolButton* clearImageButton() const { return m_clearImage; }
  QPushButton* pickImageButton() const { return m_pickImage; }
  QToolButton* expiryPickerButton() const { return m_pickExpiry; }
  bool previewShowsImage() const { return m_previewImage; }
  QString imageCaption() const;
  QWidget* validationSummary() const { return m_summary; }
  QString validationSummaryText() const;
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_save; }
  AppCompactDialogContent* content() const { return m_content; }

  void save();
  void pickImage();
  void clearImage();
  void pickExpiryDate();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TextRow {
    AppTextField* field = nullptr;
    ElidedLabel* help = nullptr;
    ElidedLabel* error = nullptr;
    QWidget* box = nullptr;
  };
  TextRow& addTextRow(const QString& key, const QString& label, const QString& objectName,
                      const QString& help = {});
  void clearError(const QString& key);
  void showErrors();
  void refreshCategory();
  void refreshUnitType();
  void refreshImage();
  void refreshColorChips();
  void refreshStockTracked();
  void chooseUnitType(const QString& id);

  std::optional<Product> m_product;
  std::vector<Category> m_categories;
  std::vector<UnitType> m_unitTypes;
  ProductEditorValues m_initial;

  QMap<QString, TextRow> m_rows;
  QString m_categoryId;
  bool m_isAvailable = true;
  bool m_isFavorite = false;
  bool m_isStockTracked = true;
  ProductUnitType m_unitTypeValue = ProductUnitType::unit;
  QString m_unitTypeName;
  ProductEditorErrors m_errors;

  QComboBox* m_category = nullptr;
  QWidget* m_emptyCategory = nullptr;
  QLabel* m_emptyCategoryIcon = nullptr;
  ElidedLabel* m_emptyCategoryText = nullptr;
  QComboBox* m_unitType = nullptr;
  QList<QPushButton*> m_colorChips;
  SettingsSwitchRow* m_favorite = nullptr;
  SettingsSwitchRow* m_stockTracked = nullptr;
  SettingsSwitchRow* m_available = nullptr;
  QToolButton* m_clearImage = nullptr;
  QPushButton* m_pickImage = nullptr;
  QLabel* m_preview = nullptr;
  ElidedLabel* m_imageCaption = nullptr;
  bool m_previewImage = false;
  QToolButton* m_pickExpiry = nullptr;
  QWidget* m_summary = nullptr;
  ElidedLabel* m_summaryText = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  std::optional<ProductEditorDraft> m_draft;
};

// Opens the editor for `product` (none for a new item) over `parent` and
// gives the draft, or none when it was cancelled.
QCoro::Task<std::optional<ProductEditorDraft>> showProductEditorDialog(
    QWidget* parent, std::optional<Product> product, std::vector<Category> categories,
    std::vector<UnitType> unitTypes);

}  // namespace velmorant
