#pragma once

#include "core_domain/sales/sale.h"
#include "design_system/foundation/status_palette.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmorant {

// A short text in a tone's colour, with an icon (none: a dot).
struct SaleStatusText {
  QString text;
  StatusTone tone = StatusTone::neutral;
  QString icon{};

  friend bool operator==(const SaleStatusText&, const SaleStatusText&) = default;
};

// A sale's status as the receipt screens show it: "Draft", "Completed",
// "Voided", or "Reversed" for a refunded sale, each in its tone.
SaleStatusText saleStatusDisplay(const Sale& sale);
// "Pending sync" (warning) until the sale has a sync time, then "Synced".
SaleStatusText saleSyncDisplay(const Sale& sale);
// The label of the first payment's method, or "Unspecified".
QString firstPaymentLabel(const Sale& sale);

// What one receipt row is made from.
struct SaleRowInput {
  Sale sale{};
  bool isBusy = false;
  bool selected = false;
  // The row offers Reverse (the sale is completed).
  bool canRefund = false;
};

// One small action of a row.
struct SaleRowAction {
  QString label;
  QString icon;
  QString tooltip;
  bool enabled = false;

  friend bool operator==(const SaleRowAction&, const SaleRowAction&) = default;
};

// Everything a receipt row shows, in its order, from its input alone. The
// row's painter and its hit tests read only this.
struct SaleRowView {
  QString saleId;
  bool selected = false;

  // Receipt.
  QString receiptLabel;
  QString itemsAndTime;
  std::vector<SaleStatusText> notes;  // "Saved by operator", customer, session

  // Status.
  SaleStatusText status;
  SaleStatusText payment;
  SaleStatusText sync;

  // Amount.
  QString totalText;
  QString amountNote;

  // Actions.
  SaleRowAction open;
  SaleRowAction reprint;
  SaleRowAction refund;

  friend bool operator==(const SaleRowView&, const SaleRowView&) = default;
};

// A receipt's row of the sales list: its component keys and the pure
// presenter that turns a sale and the list's flags into what it shows.
class SaleRow {
 public:
  static QString rowRailKeyFor(const QString& saleId);
  static QString rowStackKeyFor(const QString& saleId);
  static QString metadataWrapKeyFor(const QString& saleId);
  static QString actionWrapKeyFor(const QString& saleId);

  // The four keys of a row, in the order above.
  static QStringList keysFor(const QString& saleId);
  // The sale id a row key names, or none for a text that is no row key.
  static std::optional<QString> saleIdOfKey(const QString& key);

  static SaleRowView present(const SaleRowInput& input);
};

}  // namespace velmorant
