/*
 * Turns a product, or nothing for a new one, into an editable form and turns that form back into a
 * checked draft. The free functions hold the rules: starting values, validation, drop-down choices
 * and the calendar's range. The dialog holds only widgets and state. Text lives in the row fields
 * kept by key in m_rows; category, measure type and the switches live in members, and values()
 * joins both. On Save, checkProductEditor either yields messages, which showErrors spreads over
 * the rows and the summary, or a draft, which closes the dialog. showProductEditorDialog waits for
 * that close and hands the draft to its caller.
 */
#include "features/stock/product_editor_dialog.h"

#include "core_domain/clock.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/date_picker_dialog.h"
#include "features/common/dialog_card.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/file_prompts.h"
#include "features/common/guarded_action.h"
#include "features/common/local_image_file.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/settings_switch_row.h"
#include "features/stock/stock_value_formatters.h"
#include "providers/gold/velmorant_date_text.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

// Stands in the note that replaces the category drop-down while there is nothing to choose. After
// a failed save the category's own message takes its place, see refreshCategory().
const QString kNoCategoriesYet = QStringLiteral(
    "No product categories are saved yet. Add one in the Category view before creating products.");

// Six digits without the "#", for style sheets that write the "#" themselves. The mask drops the
// alpha byte and the zero fill keeps leading zeros: 0xFF0012AB gives "0012ab". Without the fill it
// would be "12ab", which is another colour notation.
QString hexDigits(QRgb color) {
  return QStringLiteral("%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// A number as the form reads it: ASCII digits with an optional sign, point
// and exponent. Anything else (other scripts' digits, "NaN", "Infinity",
// grouping) is not a number here.
std::optional<double> readDecimal(const QString& text) {
  // "5", "5.", ".5" and "1e3" pass; "." alone, "1,5" and "1 000" do not. The text must already be
  // trimmed, as a leading or trailing blank fails the pattern.
  static const QRegularExpression decimal(
      QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  if (!decimal.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  // A text can fit the pattern and still be too large for a double, such as "1e999". It is refused
  // here, so an infinite price never reaches a draft.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value == 0 ? 0.0 : value;  // "-0" is 0
}

// The whole-number counterpart of readDecimal: a sign and ASCII digits only, so "12" and "+12"
// pass while "12.0" and "1e3" do not. Expects trimmed text.
std::optional<std::int64_t> readWhole(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  if (!whole.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  // Digits beyond 64 bits, such as "9223372036854775808", fit the pattern but fail the conversion.
  // They count as not a number rather than being cut to some other value.
  if (!ok) return std::nullopt;
  return value;
}

// Gives the amount, or appends exactly one message under `key` and gives nothing.
// checkProductEditor relies on that pairing: an empty result always comes with an error. The tests
// run from blank to unreadable to negative, so the message names the first thing wrong. Zero is
// accepted.
std::optional<double> validateMoney(ProductEditorErrors& errors, const QString& key,
                                    const QString& label, const QString& raw) {
  const QString text = trimText(raw);
  if (text.isEmpty()) {
    errors.append({key, label + QStringLiteral(" is required and cannot be blank.")});
    return std::nullopt;
  }
  const std::optional<double> value = readDecimal(text);
  if (!value) {
    errors.append({key, label + QStringLiteral(" must be a number.")});
    return std::nullopt;
  }
  if (*value < 0) {
    errors.append({key, label + QStringLiteral(" cannot be negative.")});
    return std::nullopt;
  }
  return value;
}

// Keeps the same contract as validateMoney, one message or a value, for counts. "-3" reads as a
// whole number first and is then refused as negative, so it gets the more exact of the two
// messages.
std::optional<std::int64_t> validateWholeNumber(ProductEditorErrors& errors, const QString& key,
                                                const QString& label, const QString& raw) {
  const QString text = trimText(raw);
  if (text.isEmpty()) {
    errors.append({key, label + QStringLiteral(" is required and cannot be blank.")});
    return std::nullopt;
  }
  const std::optional<std::int64_t> value = readWhole(text);
  if (!value) {
    errors.append({key, label + QStringLiteral(" must be a whole number.")});
    return std::nullopt;
  }
  if (*value < 0) {
    errors.append({key, label + QStringLiteral(" cannot be negative.")});
    return std::nullopt;
  }
  return value;
}

// A date ("2026-05-01", the local day) or a date-time, on a real day.
std::optional<UtcDateTime> readExpiry(const QString& raw) {
  const QString text = trimText(raw);
  // Blank and unreadable text both give nothing. A caller that must tell them apart has to look at
  // the text as well, as checkProductEditor does.
  if (text.isEmpty()) return std::nullopt;
  return UtcDateTime::tryParse(text);
}

// The stored moment is turned to local time first, because the form works in local days.
// Formatting the UTC moment directly could show the day before or after near midnight.
QString expiryText(const UtcDateTime& expiry) {
  return velmorantDateText(expiry.toQDateTime().toLocalTime());
}

// An entry whose id is blank cannot be offered: choosing it would leave the form with an empty
// category or measure type.
bool hasUsableId(const QString& id) { return !trimText(id).isEmpty(); }

QIcon swatch(const QString& color) {
  // 36 device pixels at a ratio of 2 make an 18 by 18 icon that stays sharp on dense screens. The
  // circle covers 1.5 to 16.5, which leaves room for the outline, half of whose width falls
  // outside it.
  QPixmap pixmap(36, 36);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(argb(AppColors::outline), 1));
  painter.setBrush(QColor(color));
  painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
  return QIcon(pixmap);
}

}  // namespace

// ---- Rules

ProductEditorValues productEditorInitialValues(const std::optional<Product>& product,
                                               const std::vector<Category>& categories) {
  // A new item starts in "general" when that category exists or when there are no categories.
  // Otherwise the first of the list is taken: with "drinks" and "food" it is "drinks". With an
  // empty list "general" is only a placeholder, as checkProductEditor refuses to save without
  // categories. Fields not named here keep the defaults of ProductEditorValues.
  if (!product) {
    QString category = QStringLiteral("general");
    const bool hasGeneral =
        std::any_of(categories.begin(), categories.end(),
                    [](const Category& c) { return c.id == QLatin1String("general"); });
    if (!categories.empty() && !hasGeneral) category = categories.front().id;
    return {.category = category,
            .costPrice = QStringLiteral("0"),
            .reorder = QStringLiteral("0"),
            .unitTypeName = QStringLiteral("unit")};
  }
  const Product& p = *product;
  // Optional values that are absent become empty text, since the form has no other way to show
  // them. The designated initializers must stay in the order in which the struct declares its
  // members.
  return {.sku = p.sku,
          .name = p.name,
          .category = p.categoryId,
          .barcode = p.barcode.value_or(QString()),
          .image = p.imageUrl.value_or(QString()),
          .unitPrice = doubleToText(p.unitPrice),
          .costPrice = doubleToText(p.costPrice),
          .stock = QString::number(p.stockOnHand),
          .reorder = QString::number(p.reorderLevel),
          .expiryDate = p.expiryDate ? expiryText(*p.expiryDate) : QString(),
          .posColor = p.posColor.value_or(QString()),
          .isAvailable = p.isAvailable,
          .isFavorite = p.isFavorite,
          .isStockTracked = p.isStockTracked,
          .unitType = p.unitType,
          .unitTypeName = p.unitTypeName()};
}

// Checks the whole form instead of stopping at the first problem, since the dialog shows the
// messages together. The order of the checks is the order of the summary's lines, and it also
// decides which field gets the focus. Each key receives at most one message, which lets
// clearError() remove a single entry.
ProductEditorCheck checkProductEditor(const ProductEditorValues& v,
                                      const std::vector<Category>& categories) {
  ProductEditorErrors errors;
  const QString sku = trimText(v.sku);
  const QString name = trimText(v.name);
  const QString category = trimText(v.category);
  const auto unitPrice =
      validateMoney(errors, QStringLiteral("unitPrice"), QStringLiteral("Sale price"), v.unitPrice);
  const auto costPrice =
      validateMoney(errors, QStringLiteral("costPrice"), QStringLiteral("Cost value"), v.costPrice);
  // A service is not tracked, whatever the switch says. The stock and alert level texts are still
  // checked below, so they must hold whole numbers even for an untracked item.
  const bool tracked = v.unitType == ProductUnitType::service ? false : v.isStockTracked;
  const auto stock = validateWholeNumber(errors, QStringLiteral("stock"),
                                         QStringLiteral("Opening quantity"), v.stock);
  const auto reorder = validateWholeNumber(errors, QStringLiteral("reorder"),
                                           QStringLiteral("Low stock alert level"), v.reorder);
  const std::optional<UtcDateTime> expiry = readExpiry(v.expiryDate);
  // A blank date is allowed and means no expiry; only text that is there but cannot be read is an
  // error. The calendar's range is not applied to typed dates.
  if (!trimText(v.expiryDate).isEmpty() && !expiry) {
    errors.append({QStringLiteral("expiryDate"),
                   QStringLiteral("Expiry date must use YYYY-MM-DD or be blank.")});
  }
  if (!trimText(v.posColor).isEmpty() && !stockIsValidHexColor(v.posColor)) {
    errors.append({QStringLiteral("posColor"),
                   QStringLiteral("Use a safe hex color like #E8F5E9 or leave blank.")});
  }
  if (name.isEmpty()) {
    errors.append({QStringLiteral("name"),
                   QStringLiteral("Product name is required before a product can be saved.")});
  }
  // Only a blank category or an empty list is refused. A category id missing from a list that has
  // other entries passes, which fits productEditorCategoryChoices: it keeps offering such an id,
  // so an old product can be saved without moving it.
  if (category.isEmpty()) {
    errors.append({QStringLiteral("category"),
                   QStringLiteral("Category is required. Add a category before saving products.")});
  } else if (categories.empty()) {
    errors.append({QStringLiteral("category"),
                   QStringLiteral(
                       "No categories are available. Add a category in the Category view first.")});
  }
  // Past this point the four numbers hold values, because their validators append a message
  // whenever they return nothing. This is what allows them to be dereferenced in the draft below
  // without another test.
  if (!errors.isEmpty()) return {.errors = errors};

  // The draft carries the normalized colour rather than the typed text, and an empty result is
  // stored as no colour at all.
  const QString color = stockNormalizeHexColor(v.posColor);
  return {.draft = ProductEditorDraft{
              .sku = sku,
              .name = name,
              .categoryId = category,
              .unitPrice = *unitPrice,
              .stockOnHand = *stock,
              .barcode = trimmedOrAbsent(v.barcode),
              .imageUrl = trimmedOrAbsent(v.image),
              .costPrice = *costPrice,
              .reorderLevel = *reorder,
              .expiryDate = expiry,
              .isAvailable = v.isAvailable,
              .unitType = v.unitType,
              .unitTypeName = v.unitTypeName,
              .isFavorite = v.isFavorite,
              .posColor = color.isEmpty() ? std::nullopt : std::optional<QString>(color),
              .isStockTracked = tracked}};
}

// Picks the first message, in the order of the checks, whose field can take the focus. With both a
// bad selling price and a blank name the price wins, since it is checked earlier. The category is
// left out because its row has no text field, so a lone category error gives an empty key and
// save() moves no focus.
QString productEditorFocusKey(const ProductEditorErrors& errors) {
  static const QStringList focusable{QStringLiteral("name"),      QStringLiteral("unitPrice"),
                                     QStringLiteral("costPrice"), QStringLiteral("stock"),
                                     QStringLiteral("reorder"),   QStringLiteral("expiryDate"),
                                     QStringLiteral("posColor")};
  for (const auto& [key, message] : errors) {
    if (focusable.contains(key)) return key;
  }
  return {};
}

// Gives pairs of id and label for the category drop-down, sorted by name. The comparison goes by
// character code, so "Zinc" comes before "apple"; categories of equal name keep their given order.
std::vector<std::pair<QString, QString>> productEditorCategoryChoices(
    const std::vector<Category>& categories, const QString& current) {
  std::vector<Category> usable;
  for (const Category& category : categories) {
    if (hasUsableId(category.id)) usable.push_back(category);
  }
  std::stable_sort(usable.begin(), usable.end(),
                   [](const Category& a, const Category& b) { return a.name < b.name; });
  std::vector<std::pair<QString, QString>> choices;
  // Returns before the current value is considered. An empty result is the sign for
  // refreshCategory() to show its note instead of the drop-down, even when the form holds a
  // category id.
  if (usable.empty()) return choices;
  const QString value = trimText(current);
  const bool known = std::any_of(usable.begin(), usable.end(),
                                 [&value](const Category& c) { return c.id == value; });
  // A current id that the list does not know goes first, labelled with the id itself. For a
  // product in "old_cat" with only "food" saved, the choices are "old_cat" and "food". Without it
  // the drop-down would show another category than the one the form holds.
  if (!value.isEmpty() && !known) choices.emplace_back(value, value);
  for (const Category& category : usable) choices.emplace_back(category.id, category.name);
  return choices;
}

// Gives the measure types to offer, and is called both to fill the drop-down and to look up the
// tracking default of a choice. Types with a blank id are dropped.
std::vector<UnitType> productEditorUnitTypeOptions(const std::vector<UnitType>& unitTypes,
                                                   const QString& unitTypeName,
                                                   ProductUnitType unitType) {
  std::vector<UnitType> options;
  for (const UnitType& type : unitTypes) {
    if (hasUsableId(type.id)) options.push_back(type);
  }
  // With no usable saved types the built-in ones are offered, each with its name as its id. Of
  // these only the service is untracked by default.
  if (options.empty()) {
    for (const ProductUnitType builtIn : kProductUnitTypes) {
      const QString name = productUnitTypeName(builtIn);
      options.push_back({.id = name,
                         .name = name,
                         .isStockTrackedByDefault = builtIn != ProductUnitType::service});
    }
  }
  const QString current = trimText(unitTypeName);
  const bool known = std::any_of(options.begin(), options.end(),
                                 [&current](const UnitType& t) { return t.id == current; });
  // As with categories, a type the list lacks is added so that the form can show what the product
  // has. Here it is added before sorting, so it takes its place by name instead of coming first.
  if (!current.isEmpty() && !known) {
    options.push_back({.id = current,
                       .name = current,
                       .isStockTrackedByDefault = unitType != ProductUnitType::service});
  }
  std::stable_sort(options.begin(), options.end(),
                   [](const UnitType& a, const UnitType& b) { return a.name < b.name; });
  return options;
}

// The span the calendar offers around the given year: 2026 gives 2021-01-01 to 2036-01-01. The end
// is the first day of its year, so the tenth year ahead is not covered beyond that day.
std::pair<QDate, QDate> productEditorExpiryRange(int year) {
  return {QDate(year - 5, 1, 1), QDate(year + 10, 1, 1)};
}

// ---- The dialog

const QStringList& ProductEditorDialog::presetColors() {
  static const QStringList colors{QStringLiteral("#E8F5E9"), QStringLiteral("#E3F2FD"),
                                  QStringLiteral("#FFF8E1"), QStringLiteral("#FCE4EC"),
                                  QStringLiteral("#EDE7F6"), QStringLiteral("#F1F8E9")};
  return colors;
}

// Builds one labelled text field with its optional help and its error line, and files it in m_rows
// under `key`, the key the rules use in their messages. The caller must put row.box into a layout,
// which also gives the box its owner. The constructor uses each returned reference only before the
// next row is added, so nothing there depends on the map leaving its entries in place.
ProductEditorDialog::TextRow& ProductEditorDialog::addTextRow(const QString& key,
                                                              const QString& label,
                                                              const QString& objectName,
                                                              const QString& help) {
  TextRow row;
  row.field = new AppTextField;
  row.field->setObjectName(objectName);
  row.field->setLabel(label);
  row.field->setAccessibleName(label);
  row.error = makeDialogErrorLine(objectName + QStringLiteral("-error"));
  row.box = new QWidget;
  auto* column = new QVBoxLayout(row.box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(row.field);
  if (!help.isEmpty()) {
    row.help = new ElidedLabel(
        help, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
    row.help->setMaxLines(2);
    // The ignored width keeps a long help text from widening the form, and height-for-width lets
    // its height follow from the width it is given.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    row.help->setSizePolicy(policy);
    column->addWidget(row.help);
  }
  column->addWidget(row.error);
  // textEdited fires for typing but not for setText(). Filling the form therefore clears nothing,
  // and code that writes a checked field, such as the colour chips and the date picker, has to
  // call clearError() itself.
  connect(row.field, &QLineEdit::textEdited, this, [this, key] { clearError(key); });
  // The row is stored before the reference is taken, so callers get the entry in m_rows and not
  // the local copy.
  return m_rows[key] = row;
}

// Reads the starting values, builds the rows from top to bottom, lays out the card, then sets up
// the keys and the tab order. The refresh calls come last because they touch widgets from several
// rows. Within a row, the starting text is set before its textChanged signal is connected, as
// refreshImage() needs preview widgets that are made only afterwards.
ProductEditorDialog::ProductEditorDialog(std::optional<Product> product,
                                         std::vector<Category> categories,
                                         std::vector<UnitType> unitTypes, QWidget* parent)
    : QDialog(parent),
      m_product(std::move(product)),
      m_categories(std::move(categories)),
      m_unitTypes(std::move(unitTypes)) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  const bool creating = !m_product.has_value();
  const QString title =
      creating ? QStringLiteral("Add stock item") : QStringLiteral("Edit stock item");
  setWindowTitle(title);
  setModal(true);
  // Must follow setModal(), which on its own makes the dialog modal to the whole application. This
  // narrows it to the window it belongs to.
  setWindowModality(Qt::WindowModal);

  m_initial = productEditorInitialValues(m_product, m_categories);
  // These members hold what no text field holds. From here on they are the truth, and the
  // drop-downs and switches merely show them.
  m_categoryId = m_initial.category;
  m_isAvailable = m_initial.isAvailable;
  m_isFavorite = m_initial.isFavorite;
  m_isStockTracked = m_initial.isStockTracked;
  m_unitTypeValue = m_initial.unitType;
  m_unitTypeName = m_initial.unitTypeName;

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("product-editor-form"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 6, 6, 6);
  column->setSpacing(14);

  // 1. The approval note.
  auto* guard = new QWidget;
  guard->setObjectName(QStringLiteral("product-editor-permission-guard"));
  guard->setAttribute(Qt::WA_StyledBackground, true);
  // The selector names the widget, so the border and background do not spread to the icon and the
  // text inside it. It has to match the object name set above.
  guard->setStyleSheet(QStringLiteral("QWidget#product-editor-permission-guard { background: #%1;"
                                      " border: 1px solid #%2; border-radius: 12px; }")
                           .arg(hexDigits(StatusPalette::of(StatusTone::neutral).background))
                           .arg(hexDigits(AppColors::line)));
  auto* guardRow = new QHBoxLayout(guard);
  guardRow->setContentsMargins(12, 10, 12, 10);
  guardRow->setSpacing(10);
  auto* lock = new QLabel;
  lock->setPixmap(AppIcons::pixmap(QStringLiteral("lock"), 20,
                                   argb(StatusPalette::of(StatusTone::neutral).foreground)));
  guardRow->addWidget(lock, 0, Qt::AlignTop);
  auto* guardText = new ElidedLabel(
      QStringLiteral("Manager approval is required before stock item changes are saved. Check the "
                     "product details, then save when the item is ready."),
      AppTypography::style(TypeRole::bodySmall)
          .withColor(StatusPalette::of(StatusTone::neutral).foreground));
  guardText->setMaxLines(0);
  guardText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  guardRow->addWidget(guardText, 1);
  column->addWidget(guard);

  // 2.-5. Identity.
  TextRow& sku =
      addTextRow(QStringLiteral("sku"), QStringLiteral("Item code (optional)"),
                 QStringLiteral("product-editor-sku-field"),
                 QStringLiteral("Leave blank to create a safe item code automatically."));
  sku.field->setText(m_initial.sku);
  column->addWidget(sku.box);
  TextRow& name = addTextRow(QStringLiteral("name"), QStringLiteral("Item name"),
                             QStringLiteral("product-editor-name-field"));
  name.field->setText(m_initial.name);
  column->addWidget(name.box);

  m_category = new OutlinedDropDown(QStringLiteral("Stock category"), *name.field);
  m_category->setObjectName(QStringLiteral("product-editor-category-field"));
  // activated comes only from a choice by the user, not from setCurrentIndex(). The id is stored
  // before the error is cleared, because clearing can rebuild the drop-down from m_categoryId and
  // would otherwise bring the previous choice back.
  connect(m_category, &QComboBox::activated, this, [this](int index) {
    m_categoryId = m_category->itemData(index).toString();
    clearError(QStringLiteral("category"));
  });
  // The note for a form without categories. It shares the drop-down's object name, and
  // refreshCategory() shows just one of the two at a time.
  m_emptyCategory = new QWidget;
  m_emptyCategory->setObjectName(QStringLiteral("product-editor-category-field"));
  m_emptyCategory->setAttribute(Qt::WA_StyledBackground, true);
  auto* emptyRow = new QHBoxLayout(m_emptyCategory);
  emptyRow->setContentsMargins(12, 10, 12, 10);
  emptyRow->setSpacing(10);
  m_emptyCategoryIcon = new QLabel;
  emptyRow->addWidget(m_emptyCategoryIcon, 0, Qt::AlignTop);
  m_emptyCategoryText = new ElidedLabel;
  m_emptyCategoryText->setMaxLines(0);
  m_emptyCategoryText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  emptyRow->addWidget(m_emptyCategoryText, 1);
  auto* categoryBox = new QWidget;
  auto* categoryColumn = new QVBoxLayout(categoryBox);
  categoryColumn->setContentsMargins(0, 0, 0, 0);
  categoryColumn->setSpacing(4);
  categoryColumn->addWidget(m_category);
  categoryColumn->addWidget(m_emptyCategory);
  auto* categoryError = makeDialogErrorLine(QStringLiteral("product-editor-category-field-error"));
  categoryColumn->addWidget(categoryError);
  // The category has an error line but no text field, so field("category") is null. Code that
  // walks through m_rows has to allow for that.
  m_rows[QStringLiteral("category")] = TextRow{.error = categoryError, .box = categoryBox};
  column->addWidget(categoryBox);

  TextRow& barcode = addTextRow(QStringLiteral("barcode"), QStringLiteral("Scan code (optional)"),
                                QStringLiteral("product-editor-barcode-field"));
  barcode.field->setText(m_initial.barcode);
  column->addWidget(barcode.box);

  // 6. The image.
  TextRow& image = addTextRow(QStringLiteral("image"), QStringLiteral("Product image (optional)"),
                              QStringLiteral("product-editor-image-field"));
  // The path cannot be typed; it changes only through pickImage() and clearImage(). An unreadable
  // path is no error in checkProductEditor either, so this row gets no messages.
  image.field->setReadOnly(true);
  image.field->setHint(QStringLiteral("Pick a product image for stock and sell views"));
  image.field->setLeadingIcon(QStringLiteral("image"));
  image.field->setText(m_initial.image);
  m_clearImage = new QToolButton;
  m_clearImage->setObjectName(QStringLiteral("product-editor-clear-image-button"));
  m_clearImage->setToolTip(QStringLiteral("Remove product image"));
  m_clearImage->setAccessibleName(QStringLiteral("Remove product image"));
  m_clearImage->setIcon(AppIcons::icon(QStringLiteral("close"), argb(AppColors::mutedText)));
  m_clearImage->setAutoRaise(true);
  m_clearImage->setCursor(Qt::PointingHandCursor);
  connect(m_clearImage, &QToolButton::clicked, this, &ProductEditorDialog::clearImage);
  image.field->setTrailingWidget(m_clearImage);
  // textChanged is used here and not textEdited, because the changes come from setText() and
  // clear(), which do not count as edits.
  connect(image.field, &QLineEdit::textChanged, this, [this] { refreshImage(); });
  m_preview = new QLabel;
  m_preview->setObjectName(QStringLiteral("product-editor-image-preview"));
  m_preview->setFixedSize(56, 56);
  m_preview->setAlignment(Qt::AlignCenter);
  m_preview->setStyleSheet(QStringLiteral("QLabel { background: #%1; border: 1px solid #%2;"
                                          " border-radius: 10px; }")
                               .arg(hexDigits(AppColors::tintGreen))
                               .arg(hexDigits(AppColors::line)));
  m_imageCaption = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  m_imageCaption->setObjectName(QStringLiteral("product-editor-image-caption"));
  m_imageCaption->setMaxLines(2);
  m_imageCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_pickImage =
      makeButton(ButtonVariant::outlined, QStringLiteral("Choose"), QStringLiteral("upload"));
  m_pickImage->setObjectName(QStringLiteral("product-editor-pick-image-button"));
  connect(m_pickImage, &QPushButton::clicked, this, &ProductEditorDialog::pickImage);
  auto* previewRow = new QHBoxLayout;
  previewRow->setSpacing(10);
  previewRow->addWidget(m_preview);
  previewRow->addWidget(m_imageCaption, 1, Qt::AlignVCenter);
  previewRow->addWidget(m_pickImage);
  // addTextRow() gave the box a QVBoxLayout, so the cast finds one. The preview lands below the
  // error line.
  qobject_cast<QVBoxLayout*>(image.box->layout())->addLayout(previewRow);
  column->addWidget(image.box);

  // 7.-9. Prices and measure.
  TextRow& price = addTextRow(QStringLiteral("unitPrice"), QStringLiteral("Selling price"),
                              QStringLiteral("product-editor-unit-price-field"));
  price.field->setText(m_initial.unitPrice);
  price.field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(price.box);
  TextRow& cost = addTextRow(QStringLiteral("costPrice"), QStringLiteral("Buying cost"),
                             QStringLiteral("product-editor-cost-price-field"));
  cost.field->setText(m_initial.costPrice);
  cost.field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(cost.box);
  m_unitType = new OutlinedDropDown(QStringLiteral("Measure type"), *field(QStringLiteral("name")));
  m_unitType->setObjectName(QStringLiteral("product-editor-unit-type-field"));
  connect(m_unitType, &QComboBox::activated, this,
          [this](int index) { chooseUnitType(m_unitType->itemData(index).toString()); });
  column->addWidget(m_unitType);

  // 10.-11. The button colour and its presets.
  TextRow& color = addTextRow(QStringLiteral("posColor"), QStringLiteral("Button color (optional)"),
                              QStringLiteral("product-editor-pos-color-field"));
  color.field->setHint(QStringLiteral("#E8F5E9 or pick below"));
  color.field->setText(m_initial.posColor);
  color.field->installEventFilter(this);
  // Fires for typed colours and for those set by a chip alike, so the chips follow the field
  // whichever way it changes.
  connect(color.field, &QLineEdit::textChanged, this, [this] { refreshColorChips(); });
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("product-editor-color-presets"));
  auto* flow = new FlowLayout(6, 6, chips);
  flow->setContentsMargins(0, 0, 0, 0);
  QStringList chipColors = presetColors();
  // "Clear" travels through the same loop as the colours. It is the one chip that cannot be
  // checked, and refreshColorChips() knows it by that.
  chipColors << QStringLiteral("Clear");
  for (const QString& preset : chipColors) {
    const bool clears = preset == QLatin1String("Clear");
    QPushButton* chip =
        makeButton(ButtonVariant::outlined, preset, clears ? QStringLiteral("close") : QString());
    if (!clears) chip->setIcon(swatch(preset));
    // "#E8F5E9" gives "product-editor-color-chip-e8f5e9": the "#" is cut off, as it would clash
    // with the id selector of style sheets.
    chip->setObjectName(QStringLiteral("product-editor-color-chip-") +
                        (clears ? QStringLiteral("clear") : preset.mid(1).toLower()));
    chip->setAccessibleName(preset);
    chip->setCheckable(!clears);
    // The chip writes the field and keeps no colour of its own, so save() reads the same text
    // whether it was typed or picked. The error is cleared by hand, since setText() does not emit
    // textEdited.
    connect(chip, &QPushButton::clicked, this, [this, preset, clears] {
      field(QStringLiteral("posColor"))->setText(clears ? QString() : preset);
      clearError(QStringLiteral("posColor"));
    });
    flow->addWidget(chip);
    m_colorChips.append(chip);
  }
  qobject_cast<QVBoxLayout*>(color.box->layout())->addWidget(chips);
  column->addWidget(color.box);

  // 12.-13. Favourite and stock tracking.
  m_favorite = new SettingsSwitchRow(QStringLiteral("Favorite on Sell screen"));
  m_favorite->setObjectName(QStringLiteral("product-editor-favorite-switch"));
  m_favorite->setSubtitle(QStringLiteral("Pin this item ahead of normal products."));
  // The member is flipped first and the row is then told what to show, so the two cannot drift
  // apart. The availability switch below works the same way.
  connect(m_favorite, &SettingsSwitchRow::clicked, this, [this] {
    m_isFavorite = !m_isFavorite;
    m_favorite->setOn(m_isFavorite);
  });
  column->addWidget(m_favorite);
  m_stockTracked = new SettingsSwitchRow(QStringLiteral("Track stock"));
  m_stockTracked->setObjectName(QStringLiteral("product-editor-stock-tracked-switch"));
  connect(m_stockTracked, &SettingsSwitchRow::clicked, this, [this] {
    // A service stays untracked, so a click changes nothing. refreshStockTracked() disables the
    // row as well; this test keeps the rule even if a click gets through.
    if (m_unitTypeValue == ProductUnitType::service) return;
    m_isStockTracked = !m_isStockTracked;
    refreshStockTracked();
  });
  column->addWidget(m_stockTracked);

  // 14.-16. Stock, alert level and expiry.
  TextRow& stock = addTextRow(QStringLiteral("stock"), QStringLiteral("Opening stock"),
                              QStringLiteral("product-editor-stock-field"));
  stock.field->setText(m_initial.stock);
  stock.field->setInputMethodHints(Qt::ImhDigitsOnly);
  column->addWidget(stock.box);
  TextRow& reorder = addTextRow(
      QStringLiteral("reorder"), QStringLiteral("Restock alert level"),
      QStringLiteral("product-editor-reorder-field"),
      QStringLiteral("When stock is at or below this number, the item shows as low stock."));
  reorder.field->setText(m_initial.reorder);
  reorder.field->setInputMethodHints(Qt::ImhDigitsOnly);
  column->addWidget(reorder.box);
  TextRow& expiry =
      addTextRow(QStringLiteral("expiryDate"), QStringLiteral("Expiry date (optional)"),
                 QStringLiteral("product-editor-expiry-date-field"),
                 QStringLiteral("Used for login alerts and stock expiring filters."));
  expiry.field->setHint(QStringLiteral("YYYY-MM-DD"));
  expiry.field->setText(m_initial.expiryDate);
  m_pickExpiry = new QToolButton;
  m_pickExpiry->setObjectName(QStringLiteral("product-editor-expiry-picker-button"));
  m_pickExpiry->setToolTip(QStringLiteral("Pick expiry date"));
  m_pickExpiry->setAccessibleName(QStringLiteral("Pick expiry date"));
  m_pickExpiry->setIcon(AppIcons::icon(QStringLiteral("calendar"), argb(AppColors::deepGreen)));
  m_pickExpiry->setAutoRaise(true);
  m_pickExpiry->setCursor(Qt::PointingHandCursor);
  connect(m_pickExpiry, &QToolButton::clicked, this, &ProductEditorDialog::pickExpiryDate);
  expiry.field->setTrailingWidget(m_pickExpiry);
  column->addWidget(expiry.box);

  // 17. Availability.
  m_available = new SettingsSwitchRow(QStringLiteral("Available for sale"));
  m_available->setObjectName(QStringLiteral("product-editor-availability-switch"));
  m_available->setSubtitle(
      QStringLiteral("Turn off to keep this item in stock records but block selling."));
  connect(m_available, &SettingsSwitchRow::clicked, this, [this] {
    m_isAvailable = !m_isAvailable;
    m_available->setOn(m_isAvailable);
  });
  column->addWidget(m_available);

  // 18. The summary of every message.
  m_summary = new QWidget;
  m_summary->setObjectName(QStringLiteral("product-editor-validation-summary"));
  m_summary->setAttribute(Qt::WA_StyledBackground, true);
  const StatusPalette& warning = StatusPalette::of(StatusTone::warning);
  m_summary->setStyleSheet(QStringLiteral("QWidget#product-editor-validation-summary {"
                                          " background: #%1; border: 1px solid #%2;"
                                          " border-radius: 12px; }")
                               .arg(hexDigits(warning.background))
                               .arg(hexDigits(warning.border)));
  auto* summaryRow = new QHBoxLayout(m_summary);
  summaryRow->setContentsMargins(12, 10, 12, 10);
  summaryRow->setSpacing(10);
  auto* warningIcon = new QLabel;
  warningIcon->setPixmap(AppIcons::pixmap(QStringLiteral("warning"), 20, argb(warning.foreground)));
  summaryRow->addWidget(warningIcon, 0, Qt::AlignTop);
  m_summaryText = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(warning.foreground));
  m_summaryText->setMaxLines(0);
  m_summaryText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  summaryRow->addWidget(m_summaryText, 1);
  // Hidden until a save fails. showErrors() fills it and hides it again once the last message is
  // gone.
  m_summary->hide();
  column->addWidget(m_summary);
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 300;
  limits.maxHeight = 520;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("stock_product_editor_compact_dialog"));

  m_cancel = makeButton(ButtonVariant::text, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("product-editor-cancel-button"));
  m_save = makeButton(ButtonVariant::filled, QStringLiteral("Save"), QStringLiteral("save"));
  m_save->setObjectName(QStringLiteral("product-editor-save-button"));
  layOutDialogCard(
      this, title,
      QStringLiteral("Keep the shop stock list accurate while offline work remains safe."),
      creating ? QStringLiteral("add_box") : QStringLiteral("edit"), m_content, {m_cancel, m_save});
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, &ProductEditorDialog::save);
  // Enter clicks a focused button or switch itself (see eventFilter), so no
  // button is picked as the default on the way; anywhere else it saves.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    if (button != m_save) button->installEventFilter(this);
  }
  m_save->setDefault(true);
  // Enter in a field saves, but for the button colour (see eventFilter).
  DialogEnterKeys::of(this)->setEveryFieldRunsMainAction(true);
  DialogEnterKeys::keepOwnEnter(field(QStringLiteral("posColor")));
  // The switch rows get the same filter by hand, so that Enter on a focused one can flip it
  // instead of saving the form.
  for (SettingsSwitchRow* toggle : {m_favorite, m_stockTracked, m_available}) {
    toggle->installEventFilter(this);
  }

  // Tab follows the form from top to bottom.
  QList<QWidget*> order{field(QStringLiteral("sku")),
                        field(QStringLiteral("name")),
                        m_category,
                        field(QStringLiteral("barcode")),
                        field(QStringLiteral("image")),
                        m_clearImage,
                        m_pickImage,
                        field(QStringLiteral("unitPrice")),
                        field(QStringLiteral("costPrice")),
                        m_unitType,
                        field(QStringLiteral("posColor"))};
  for (QPushButton* chip : m_colorChips) order << chip;
  order << m_favorite << m_stockTracked << field(QStringLiteral("stock"))
        << field(QStringLiteral("reorder")) << field(QStringLiteral("expiryDate")) << m_pickExpiry
        << m_available << m_cancel << m_save;
  for (qsizetype index = 1; index < order.size(); ++index) {
    QWidget::setTabOrder(order[index - 1], order[index]);
  }

  // Brings the widgets in line with the members and texts set above. From here on each refresh
  // runs only when something it shows has changed.
  m_favorite->setOn(m_isFavorite);
  m_available->setOn(m_isAvailable);
  refreshCategory();
  refreshUnitType();
  refreshStockTracked();
  refreshImage();
  refreshColorChips();
}

// Null for an unknown key and also for "category", which has no text field. Callers that pass a
// fixed key of a text row use the result without a test.
AppTextField* ProductEditorDialog::field(const QString& key) const {
  const auto row = m_rows.constFind(key);
  return row == m_rows.constEnd() ? nullptr : row->field;
}

QString ProductEditorDialog::fieldError(const QString& key) const {
  const auto row = m_rows.constFind(key);
  // isHidden() asks for the line's own state and not whether it is on screen, so the answer is
  // also right before the dialog is shown. The same holds for the two text getters below that use
  // it.
  if (row == m_rows.constEnd() || row->error == nullptr || row->error->isHidden()) return {};
  return row->error->text();
}

QString ProductEditorDialog::emptyCategoryText() const {
  return m_emptyCategory->isHidden() ? QString() : m_emptyCategoryText->text();
}

// Finds a chip by the exact name it was given, "#E8F5E9" in upper case or "Clear"; another
// spelling gives null.
QPushButton* ProductEditorDialog::colorChip(const QString& color) const {
  for (QPushButton* chip : m_colorChips) {
    if (chip->accessibleName() == color) return chip;
  }
  return nullptr;
}

QString ProductEditorDialog::imageCaption() const { return m_imageCaption->text(); }

QString ProductEditorDialog::validationSummaryText() const {
  return m_summary->isHidden() ? QString() : m_summaryText->text();
}

// Takes the form as it stands, with the texts untrimmed and unchecked. Trimming and judging are
// left to checkProductEditor(), so this can be called at any time.
ProductEditorValues ProductEditorDialog::values() const {
  const auto text = [this](const char* key) { return field(QString::fromLatin1(key))->text(); };
  return {.sku = text("sku"),
          .name = text("name"),
          .category = m_categoryId,
          .barcode = text("barcode"),
          .image = text("image"),
          .unitPrice = text("unitPrice"),
          .costPrice = text("costPrice"),
          .stock = text("stock"),
          .reorder = text("reorder"),
          .expiryDate = text("expiryDate"),
          .posColor = text("posColor"),
          .isAvailable = m_isAvailable,
          .isFavorite = m_isFavorite,
          .isStockTracked = m_isStockTracked,
          .unitType = m_unitTypeValue,
          .unitTypeName = m_unitTypeName};
}

void ProductEditorDialog::clearError(const QString& key) {
  const auto found = std::find_if(m_errors.begin(), m_errors.end(),
                                  [&key](const auto& error) { return error.first == key; });
  // Leaving early matters while typing: each keystroke in a field without an error ends here, and
  // the rows and the category drop-down are not rebuilt for it.
  if (found == m_errors.end()) return;
  m_errors.erase(found);
  showErrors();
}

// Redraws the messages from m_errors alone. Rows without an entry get an empty message, which
// clears what they showed before, so the caller only has to change m_errors first.
void ProductEditorDialog::showErrors() {
  for (auto row = m_rows.begin(); row != m_rows.end(); ++row) {
    QString message;
    for (const auto& [key, text] : m_errors) {
      if (key == row.key()) message = text;
    }
    showDialogError(row->error, row->field, message);
    // The help gives way to the error, so the row shows one hint at a time, and it returns when
    // the error is cleared.
    if (row->help != nullptr) row->help->setVisible(message.isEmpty());
  }
  QStringList messages;
  for (const auto& [key, text] : m_errors) messages << text;
  m_summaryText->setText(messages.join(QLatin1Char('\n')));
  m_summary->setVisible(!messages.isEmpty());
  // Has to come after the loop. The loop may have put the category's message on its own error
  // line, and with no choices to show refreshCategory() takes it off there and writes it into the
  // note.
  refreshCategory();
}

// Shows either the drop-down, refilled from the choices, or the note when there are none. It runs
// at the start and after each change of the messages, since the note's colours, icon and text
// depend on whether the category has one.
void ProductEditorDialog::refreshCategory() {
  const auto choices = productEditorCategoryChoices(m_categories, m_categoryId);
  const bool empty = choices.empty();
  m_category->setVisible(!empty);
  m_emptyCategory->setVisible(empty);
  // The field's own message line stays for the drop-down; the empty note
  // carries the message itself.
  if (empty) {
    QString message;
    for (const auto& [key, text] : m_errors) {
      if (key == QLatin1String("category")) message = text;
    }
    const StatusPalette& palette =
        StatusPalette::of(message.isEmpty() ? StatusTone::neutral : StatusTone::warning);
    m_emptyCategory->setStyleSheet(
        QStringLiteral("QWidget#product-editor-category-field { background: #%1;"
                       " border: 1px solid #%2; border-radius: 12px; }")
            .arg(hexDigits(palette.background))
            .arg(hexDigits(message.isEmpty() ? AppColors::line : palette.border)));
    m_emptyCategoryIcon->setPixmap(
        AppIcons::pixmap(message.isEmpty() ? QStringLiteral("category") : QStringLiteral("warning"),
                         20, argb(palette.foreground)));
    m_emptyCategoryText->setText(message.isEmpty() ? kNoCategoriesYet : message);
    m_emptyCategoryText->setColor(palette.foreground);
    // Clears the message line below the note, as the note already carries the text; otherwise the
    // same sentence would stand there twice.
    showDialogError(m_rows[QStringLiteral("category")].error, nullptr, QString());
    return;
  }
  // Clearing and refilling moves the current index several times. The blocker keeps those steps
  // from being signalled as if the selection had changed.
  const QSignalBlocker quiet(m_category);
  m_category->clear();
  int current = -1;
  const QString value = trimText(m_categoryId);
  for (const auto& [id, label] : choices) {
    m_category->addItem(label, id);
    if (id == value) current = m_category->count() - 1;
  }
  m_category->setCurrentIndex(current >= 0 ? current : 0);
}

// Refills the measure types and selects the form's own. The options include the current type even
// when it is not a saved one, so it is normally found; a blank name stands for "unit", and the
// first entry is the last resort.
void ProductEditorDialog::refreshUnitType() {
  const auto options = productEditorUnitTypeOptions(m_unitTypes, m_unitTypeName, m_unitTypeValue);
  const QSignalBlocker quiet(m_unitType);
  m_unitType->clear();
  const QString shown =
      trimText(m_unitTypeName).isEmpty() ? QStringLiteral("unit") : trimText(m_unitTypeName);
  int current = -1;
  for (const UnitType& option : options) {
    m_unitType->addItem(option.name, option.id);
    if (option.id == shown) current = m_unitType->count() - 1;
  }
  m_unitType->setCurrentIndex(current >= 0 ? current : 0);
}

// Applies a choice from the drop-down: name, kind and tracking default change together. The
// tracking switch is overwritten each time, so a setting made by hand is lost when a type is
// picked, even when the same type is picked again.
void ProductEditorDialog::chooseUnitType(const QString& id) {
  // Taken before the members change, so these are the options the user chose from, including a
  // current type that is not among the saved ones.
  const auto options = productEditorUnitTypeOptions(m_unitTypes, m_unitTypeName, m_unitTypeValue);
  m_unitTypeName = id;
  m_unitTypeValue = productUnitTypeFromName(id);
  bool trackedByDefault = true;
  for (const UnitType& option : options) {
    if (option.id == id) trackedByDefault = option.isStockTrackedByDefault;
  }
  // A service overrides the default of its type: even a saved type marked as tracked ends up
  // untracked when its id stands for a service.
  m_isStockTracked = m_unitTypeValue == ProductUnitType::service ? false : trackedByDefault;
  refreshUnitType();
  refreshStockTracked();
}

// Shows m_isStockTracked and locks the row for services. It does not change the flag itself;
// chooseUnitType() and save() do that.
void ProductEditorDialog::refreshStockTracked() {
  const bool service = m_unitTypeValue == ProductUnitType::service;
  m_stockTracked->setSubtitle(
      service ? QStringLiteral("Services are sold without stock deduction.")
              : QStringLiteral("Disable for non-stock fees or custom services."));
  m_stockTracked->setEnabled(!service);
  m_stockTracked->setOn(m_isStockTracked);
}

void ProductEditorDialog::refreshImage() {
  const QString text = field(QStringLiteral("image"))->text();
  // The button depends on the text and not on the file, so a path whose file has gone can still be
  // removed.
  m_clearImage->setVisible(!trimText(text).isEmpty());
  // The preview reads only a local file that exists, tested anew each time.
  const std::optional<QString> file = localImageFile(text);
  QPixmap picture;
  if (file) {
    const QPixmap loaded(*file);
    if (!loaded.isNull()) {
      const qreal ratio = devicePixelRatioF();
      // Scaled to device pixels and then marked with the ratio, so it stays sharp. At a ratio of
      // 2, a 1000 by 500 photo becomes 104 by 52 pixels and is drawn 52 by 26, inside the 56 wide
      // preview.
      picture = loaded.scaled(QSize(52, 52) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      picture.setDevicePixelRatio(ratio);
    }
  }
  m_previewImage = file.has_value();
  // A file that exists but cannot be decoded leaves the picture null, and the stock icon is drawn
  // as it is when no image is set.
  m_preview->setPixmap(picture.isNull() ? AppIcons::pixmap(QStringLiteral("inventory"), 28,
                                                           argb(AppColors::deepGreen))
                                        : picture);
  m_imageCaption->setText(
      m_previewImage ? QStringLiteral("Photo will appear on item cards and stock rows.")
                     : QStringLiteral("No image selected. You can save without an image."));
}

void ProductEditorDialog::refreshColorChips() {
  // "#e8f5e9" typed with blanks around it still marks its chip, while a colour that is not a
  // preset leaves them all unmarked.
  const QString current = trimText(field(QStringLiteral("posColor"))->text()).toUpper();
  for (QPushButton* chip : m_colorChips) {
    if (!chip->isCheckable()) continue;
    const bool selected = chip->accessibleName() == current;
    chip->setChecked(selected);
    setButtonVariant(chip, selected ? ButtonVariant::tonal : ButtonVariant::outlined);
    chip->setIcon(swatch(chip->accessibleName()));
  }
}

void ProductEditorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a new item gets the focus in its name. An existing one opens without it being moved
  // there.
  if (m_product) return;
  // A new item starts in its name, after the first frame too.
  field(QStringLiteral("name"))->setFocus(Qt::OtherFocusReason);
  QTimer::singleShot(0, this, [this] {
    // The second try runs once the event loop is back and only if nothing in the dialog has the
    // focus, so it does not take the focus from a field the user has already reached.
    if (isVisible() && focusWidget() == nullptr) {
      field(QStringLiteral("name"))->setFocus(Qt::OtherFocusReason);
    }
  });
}

// Sees the keys of the colour field, the push buttons other than Save, and the switch rows.
// Returning true ends the event there, so the dialog does not go on to press its default button;
// anything else passes on unchanged.
bool ProductEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter in the button colour field stays there.
    if (enter && watched == field(QStringLiteral("posColor"))) return true;
    // A focused button or switch takes Enter as its own click.
    if (enter && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        // The key is used up even when the button is disabled, so Enter on it does not turn into a
        // save.
        if (button->isEnabled()) button->click();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Checks the form and either closes with a draft or stays open with the messages shown. Each
// failed attempt replaces the earlier messages as a whole.
void ProductEditorDialog::save() {
  // A product can be opened as a service with tracking still on. The flag is cleared here so that
  // the switch shows what will be saved, also when the check then fails for another reason.
  if (m_unitTypeValue == ProductUnitType::service) {
    m_isStockTracked = false;
    refreshStockTracked();
  }
  const ProductEditorCheck check = checkProductEditor(values(), m_categories);
  if (!check.draft) {
    m_errors = check.errors;
    showErrors();
    const QString key = productEditorFocusKey(m_errors);
    // The key is empty when the category is the only problem. The focus and the scroll position
    // then stay as they are, and the messages alone tell the user.
    if (AppTextField* first = key.isEmpty() ? nullptr : field(key)) {
      first->setFocus(Qt::OtherFocusReason);
      // Once the messages have taken their place, the field and its message
      // come into view.
      QPointer<QWidget> box = m_rows[key].box;
      QTimer::singleShot(0, this, [this, box] {
        if (box) m_content->scrollArea()->ensureWidgetVisible(box, 8, 24);
      });
    }
    return;
  }
  // The draft must be in place before accept(), since closing wakes showProductEditorDialog(),
  // which then reads it.
  m_draft = check.draft;
  accept();
}

// Asks for an image file and writes its path into the field; the preview follows through
// textChanged. The file is not copied or opened here.
void ProductEditorDialog::pickImage() {
  QPointer<ProductEditorDialog> self(this);
  startGuardedAction(
      this,
      [self]() -> QCoro::Task<> {
        FilePromptRequest request;
        request.title = QStringLiteral("Choose product image");
        request.extensions =
            QStringList{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
        const std::optional<QString> path =
            co_await FilePrompts::current().openPath(self, std::move(request));
        // The editor can be gone by the time the prompt ends, so it is tested before being used.
        // Without a path, or with a blank one, the field keeps what it had.
        if (!self || !path || trimText(*path).isEmpty()) co_return;
        self->field(QStringLiteral("image"))->setText(trimText(*path));
      },
      QStringLiteral("Product image"));
}

void ProductEditorDialog::clearImage() { field(QStringLiteral("image"))->clear(); }

// Opens the calendar on the date typed so far, or on today when the field is blank or unreadable,
// and writes the chosen day back as text. Both dates are local days, to match readExpiry() and
// expiryText().
void ProductEditorDialog::pickExpiryDate() {
  QPointer<ProductEditorDialog> self(this);
  startGuardedAction(
      this,
      [self]() -> QCoro::Task<> {
        const std::optional<UtcDateTime> typed =
            readExpiry(self->field(QStringLiteral("expiryDate"))->text());
        const QDate today = Clock::now().toQDateTime().toLocalTime().date();
        const QDate initial = typed ? typed->toQDateTime().toLocalTime().date() : today;
        const auto [first, last] = productEditorExpiryRange(today.year());
        const std::optional<QDate> chosen = co_await DatePickerDialog::ask(
            self, initial, first, last, QStringLiteral("Pick expiry date"));
        // Nothing is written into an editor that closed meanwhile.
        if (!self || !self->isVisible() || !chosen) co_return;
        self->field(QStringLiteral("expiryDate"))->setText(velmorantDateText(chosen->startOfDay()));
        // Needed because setText() does not emit textEdited: without it an old message about the
        // date would stay beside a valid one.
        self->clearError(QStringLiteral("expiryDate"));
      },
      QStringLiteral("Expiry date"));
}

// Shows the editor and gives the draft of a successful save, or nothing when it is cancelled or
// closed. It saves nothing itself; storing the draft is up to the caller.
QCoro::Task<std::optional<ProductEditorDraft>> showProductEditorDialog(
    QWidget* parent, std::optional<Product> product, std::vector<Category> categories,
    std::vector<UnitType> unitTypes) {
  QPointer<ProductEditorDialog> dialog = new ProductEditorDialog(
      std::move(product), std::move(categories), std::move(unitTypes), parent);
  const int result = co_await awaitDialogClosed(dialog);
  // The dialog belongs to `parent` and goes with it if that is destroyed during the wait. The
  // guarded pointer is then null, and this counts as a cancel.
  if (!dialog) co_return std::nullopt;
  // The draft is copied before the dialog is given up. Deleting is put off to the event loop, so
  // calls of the dialog still in progress can finish first.
  const std::optional<ProductEditorDraft> draft =
      result == QDialog::Accepted ? dialog->draft() : std::nullopt;
  dialog->deleteLater();
  co_return draft;
}

}  // namespace velmorant
