#pragma once

#include "core_domain/sales/sale.h"

#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace velmorant {

class SectionCard;

// The component keys of the detail panel's repeated rows.
struct SaleDetailPanelKeys {
  static inline const QString content = QStringLiteral("sale-detail-panel-content");

  static QString lineItemSplitKeyFor(const QString& lineId);
  static QString lineItemStackKeyFor(const QString& lineId);
  static QString lineItemAmountsKeyFor(const QString& lineId);
  static QString paymentSplitKeyFor(const QString& paymentId);
  static QString paymentStackKeyFor(const QString& paymentId);
  static QString paymentAmountKeyFor(const QString& paymentId);
};

// The label of a tax row of the detail: the line's label, and " (<rate>%)"
// when the rate is above 0, the rate without decimals when whole, else with
// up to two ("VAT (12.5%)", "NHIL (7.25%)", "VAT (13%)" for 12.999).
QString saleDetailTaxLabel(const SaleTaxLine& line);

// One receipt in full: a section card "Receipt detail" with the receipt's
// badges, its amounts and tax rows, its line items and payments, or the
// empty state while no receipt is selected. It only shows what it is given.
class SaleDetailPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLineItemSplitWidth = 360;
  static constexpr int kPaymentSplitWidth = 320;

  explicit SaleDetailPanel(std::optional<Sale> sale = std::nullopt, QWidget* parent = nullptr);

  // Shows another receipt; the same receipt as stored now keeps the panel
  // (and its scroll position) as it is.
  void setSale(std::optional<Sale> sale);
  const std::optional<Sale>& sale() const { return m_sale; }

  SectionCard* card() const { return m_card; }
  // The scrolling body while a receipt is shown, else null.
  QScrollArea* content() const { return m_content; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  void rebuild();
  QWidget* buildBody();

  std::optional<Sale> m_sale;
  SectionCard* m_card = nullptr;
  QScrollArea* m_content = nullptr;
};

}  // namespace velmorant
