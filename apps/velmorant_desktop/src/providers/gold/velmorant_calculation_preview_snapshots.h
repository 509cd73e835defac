#pragma once

#include <QString>

#include <utility>

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;

// What the Buy Gold and Sell Gold dialogs show of a prepared draft before it
// is saved: the kernel's display texts, labelled. Nothing is computed here.
struct VelmorantCalculationPreviewTexts {
  QString workflowLabel{};
  QString weightPoundsText{};
  QString karatText{};
  QString pureGoldText{};
  QString effectiveRateText{};
  QString amountText{};
  // The amount paid (buys) or received (sales) as its shortest decimal text,
  // always with a fractional part: 500 shows "500.0", 12.25 "12.25".
  QString amountPaidText{};
  QString cashBalanceText{};
  // The customer's (buys) or supplier's (sales) balance after the trade.
  QString partyBalanceAfterText{};

  friend bool operator==(const VelmorantCalculationPreviewTexts&,
                         const VelmorantCalculationPreviewTexts&) = default;
};

// What a buying or selling preview shows, read by the gold forms.
class VelmorantCalculationPreviewSnapshot {
 public:
  explicit VelmorantCalculationPreviewSnapshot(VelmorantCalculationPreviewTexts texts)
      : m_texts(std::move(texts)) {}

  const VelmorantCalculationPreviewTexts& texts() const { return m_texts; }
  const QString& workflowLabel() const { return m_texts.workflowLabel; }
  const QString& weightPoundsText() const { return m_texts.weightPoundsText; }
  const QString& karatText() const { return m_texts.karatText; }
  const QString& pureGoldText() const { return m_texts.pureGoldText; }
  const QString& effectiveRateText() const { return m_texts.effectiveRateText; }
  const QString& amountText() const { return m_texts.amountText; }
  const QString& amountPaidText() const { return m_texts.amountPaidText; }
  const QString& cashBalanceText() const { return m_texts.cashBalanceText; }
  const QString& partyBalanceAfterText() const { return m_texts.partyBalanceAfterText; }

  friend bool operator==(const VelmorantCalculationPreviewSnapshot&,
                         const VelmorantCalculationPreviewSnapshot&) = default;

 private:
  VelmorantCalculationPreviewTexts m_texts;
};

// The preview of a purchase: "Customer gold purchase" or "Ordinary customer
// gold purchase".
class VelmorantBuyingCalculationPreviewSnapshot : public VelmorantCalculationPreviewSnapshot {
 public:
  using VelmorantCalculationPreviewSnapshot::VelmorantCalculationPreviewSnapshot;
  static VelmorantBuyingCalculationPreviewSnapshot fromDraft(
      const GoldBuyingTransactionDraft& draft);

  friend bool operator==(const VelmorantBuyingCalculationPreviewSnapshot&,
                         const VelmorantBuyingCalculationPreviewSnapshot&) = default;
};

// The preview of a sale: "Supplier gold sale" or "Ordinary supplier gold
// sale".
class VelmorantSellingCalculationPreviewSnapshot : public VelmorantCalculationPreviewSnapshot {
 public:
  using VelmorantCalculationPreviewSnapshot::VelmorantCalculationPreviewSnapshot;
  static VelmorantSellingCalculationPreviewSnapshot fromDraft(
      const GoldSellingTransactionDraft& draft);

  friend bool operator==(const VelmorantSellingCalculationPreviewSnapshot&,
                         const VelmorantSellingCalculationPreviewSnapshot&) = default;
};

}  // namespace velmorant
