#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/utc_date_time.h"
#include "design_system/foundation/status_palette.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmorant {

// The date of a date-time as DD/MM/YYYY (day and month with two digits, the
// year with four). It formats the value it is given: callers convert to
// local time first.
QString fullDate(const QDateTime& dateTime);

// What one stock row is made from. `today` is the terminal's local day and
// hour written into a time value's fields, the way the controller's stock
// alerts compare days; `imageFile` is the local file the product's image
// path names when that file exists now (none otherwise).
struct StockRowInput {
  Product product{};
  QString categoryLabel{};
  bool canManage = false;
  bool isBusy = false;
  int expiryWarningDays = 30;
  UtcDateTime today{};
  std::optional<QString> imageFile{};
};

// One small action of a row: its label, icon, tooltip, component key and
// whether it may be used now.
struct StockRowAction {
  QString label;
  QString icon;
  QString tooltip;
  QString key;
  bool enabled = false;

  friend bool operator==(const StockRowAction&, const StockRowAction&) = default;
};

// A line of the row in the colour of a tone, with its icon (none: a dot).
struct StockRowStatus {
  QString text;
  StatusTone tone = StatusTone::neutral;
  QString icon;

  friend bool operator==(const StockRowStatus&, const StockRowStatus&) = default;
};

// Everything a stock row shows, in the order it shows it, worked out from
// its input alone. The row's painter and its hit tests read only this.
struct StockRowView {
  QString productId;

  // Item and code.
  QString name;
  QString categoryAndSku;
  QString scanCodeText;
  std::optional<QString> imageFile;  // the thumbnail; none shows the inventory icon

  // Quantity and alert.
  StockRowStatus quantity;  // emphasised, in the stock tone
  StockRowStatus stock;
  QString alertLevelText;

  // Pricing (a clickable cell that selects the row).
  QString sellText;
  QString costText;
  QString profitText;
  QString pricingTooltip;

  // Health and update (a clickable cell that selects the row).
  StockRowStatus availability;
  StockRowStatus image;
  StockRowStatus expiry;
  StockRowStatus update;
  QString healthTooltip;

  QString openDetailsText;

  // Actions: the three buttons for a user who may manage stock, else the
  // manager badge.
  bool showsActions = false;
  StockRowAction view;
  StockRowAction restock;
  StockRowAction edit;
  QString managerBadgeText;
  QString managerBadgeIcon;
  QString managerBadgeTooltip;

  friend bool operator==(const StockRowView&, const StockRowView&) = default;
};

// A product's row of the stock table: its component keys, and the pure
// presenter that turns a product and the table's flags into what the row
// shows.
class StockRow {
 public:
  static QString rowRailKeyFor(const QString& productId);
  static QString rowStackKeyFor(const QString& productId);
  static QString statusWrapKeyFor(const QString& productId);
  static QString actionWrapKeyFor(const QString& productId);
  static QString viewButtonKeyFor(const QString& productId);
  static QString restockButtonKeyFor(const QString& productId);
  static QString editButtonKeyFor(const QString& productId);

  // The keys of a row, in the order above.
  static QStringList keysFor(const QString& productId);
  // The product id a row key names, or none for a text that is no row key.
  static std::optional<QString> productIdOfKey(const QString& key);

  static StockRowView present(const StockRowInput& input);
};

}  // namespace velmorant
