#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/utc_date_time.h"

#include <QColor>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace velmorant {

// A product's counter colour: "#" (optional, once) and six hexadecimal
// digits, blanks around allowed; anything else gives none.
std::optional<QColor> parsePosColor(const std::optional<QString>& text);
// The colour picked for a product without a usable colour: one of six by
// the sum of the name's UTF-16 code units.
QColor fallbackProductAccent(const QString& name);
// The way from opaque white toward `color` by `amount`, channel by channel.
QColor soften(const QColor& color, double amount);

// The named parts of a card, each with its key.
enum class ProductCardPart {
  image,         // "product-card-image-"
  contentRow,    // "product-card-content-row-": image and details side by side
  contentStack,  // "product-card-content-stack-": image above the details
  metadata,      // "product-card-metadata-": the tappable category and metadata block
  priceRow,      // "product-card-price-row-"
  priceStack,    // "product-card-price-stack-"
  priceActions,  // "product-card-price-actions-": the box of the add button
  addButton,     // "product-card-add-button-"
};

// The model roles a card is painted from (ProductGridModel gives them).
struct ProductCardRole {
  enum : int {
    productId = Qt::UserRole + 1,  // the row's key
    name,
    categoryId,
    categoryLabel,
    metadata,
    statusLabel,
    statusColor,     // QRgb as unsigned int
    price,
    addLabel,
    addTooltip,
    blockingMessage,
    barcodeTooltip,
    blocked,
    addEnabled,      // not blocked and the controller not busy
    favorite,
    accent,          // QColor
    imagePath,
    partKeys,        // QStringList: the keys of the card's parts
  };
};

// What a product's card shows, worked out from the product, its category
// label, the expiry warning window and the current time: the status, its
// tone, whether the product is blocked from sale, the texts and the accent.
class ProductCard {
 public:
  static constexpr int kHeight = 136;
  static constexpr QRgb kDangerRed = 0xFFC74432;
  static constexpr QRgb kWarningAmber = 0xFFAC6B08;
  static constexpr QRgb kMutedGrey = 0xFF667067;

  ProductCard(Product product, QString categoryLabel, int expiryWarningDays,
              const UtcDateTime& now);

  static QString imageKeyFor(const QString& id);
  static QString contentRowKeyFor(const QString& id);
  static QString contentStackKeyFor(const QString& id);
  static QString metadataKeyFor(const QString& id);
  static QString priceRowKeyFor(const QString& id);
  static QString priceStackKeyFor(const QString& id);
  static QString priceActionsKeyFor(const QString& id);
  static QString addButtonKeyFor(const QString& id);
  static QString keyFor(ProductCardPart part, const QString& id);

  const Product& product() const { return m_product; }
  const QString& categoryLabel() const { return m_categoryLabel; }

  bool isOutOfStock() const { return m_outOfStock; }
  bool isExpired() const { return m_expired; }
  bool isExpiringSoon() const { return m_expiringSoon; }
  bool isBlocked() const { return m_outOfStock || m_expired || !m_product.isAvailable; }
  bool isNonStock() const { return !m_product.affectsInventory(); }

  QColor accent() const { return m_accent; }
  // "Unavailable", "Expired", "Out of stock", "Non-stock", "Expiring soon",
  // "Low stock" or "Ready".
  QString statusLabel() const;
  QRgb statusColor() const;
  // Why a blocked product cannot be added (empty when it can).
  QString blockingMessage() const;
  // "kg • Stock 12 • Ready", or "service • Non-stock".
  QString metadataLine() const;
  QString priceText() const;
  // "+ Add", or "Blocked".
  QString addLabel() const;
  // The blocking message, or "Add <name> to sale".
  QString addTooltip() const;
  // "Barcode: <code>" when the product has a barcode that is not blank.
  QString barcodeTooltip() const;
  // The stored image path (not yet tested against the disk).
  QString imagePath() const;

  friend bool operator==(const ProductCard&, const ProductCard&) = default;

 private:
  Product m_product;
  QString m_categoryLabel;
  bool m_outOfStock = false;
  bool m_expired = false;
  bool m_expiringSoon = false;
  QColor m_accent;
};

// Paints the product cards of the grid from the model's roles (see
// ProductGridModel) and knows where each part of a card lies, so clicks and
// tests find the add button and the category block by key. From a content
// width of 190 the image stands beside the details, else above them; from
// a price row of 170 the price and the button share a row, else the price
// stands above the button. The image tile shows the product's local image
// file when one exists at the time of painting, else an inventory icon.
class ProductCardDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kContentBreakpoint = 190;
  static constexpr int kPriceBreakpoint = 170;
  static constexpr int kImageSize = 82;

  explicit ProductCardDelegate(QObject* parent = nullptr);

  // The card's size in a cell of the grid (set by the view).
  void setCardSize(const QSize& size) { m_cardSize = size; }
  QSize cardSize() const { return m_cardSize; }
  // The height a card needs at `width`: 136, more when its parts stack.
  static int cardHeightFor(int width);

  // Where `part` lies in a card occupying `card`.
  static QRect partRect(const QRect& card, ProductCardPart part);
  // Which part `point` is in: the add button, the category block, or the
  // card itself (none).
  static std::optional<ProductCardPart> clickedPart(const QRect& card, const QPoint& point);

  // What was drawn in the image tile at the last paint of a card (its
  // product id): the image file, or none for the inventory icon.
  std::optional<QString> paintedImageFor(const QString& productId) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 Q_SIGNALS:
  // A click on the card or its add button, or on its category block.
  void cardClicked(const QModelIndex& index);
  void categoryClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  QSize m_cardSize{200, ProductCard::kHeight};
  QPersistentModelIndex m_pressed;
  mutable QHash<QString, std::optional<QString>> m_paintedImages;
};

}  // namespace velmorant
