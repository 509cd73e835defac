#pragma once

#include "providers/gold/gold_summary_figures.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace velmorant {

class GoldSellingTransactionDraft;

// The outcome of checking one sale against stock and capital: the reasons it
// may not be saved, in a fixed order. Unchangeable once made.
class VelmorantSellingConstraintCheck {
 public:
  explicit VelmorantSellingConstraintCheck(QStringList messages)
      : m_messages(std::move(messages)) {}

  const QStringList& messages() const { return m_messages; }
  bool blocked() const { return !m_messages.isEmpty(); }
  // The messages joined by one blank, or the all-clear sentence when there
  // are none.
  QString operatorMessage() const;

  friend bool operator==(const VelmorantSellingConstraintCheck&,
                         const VelmorantSellingConstraintCheck&) = default;

 private:
  QStringList m_messages;
};

// What limits selling: the gold the shop has actually bought and not yet
// sold, and its capital. A sale may not take out more gross grams than the
// stock holds, may not happen before the first buy or before capital is set,
// and may not happen while capital is, or would stay, negative.
class VelmorantSellingConstraintSnapshot {
 public:
  struct Fields {
    std::int64_t buyingRowCount = 0;         // buys that are not reversed
    double availableObservedGrams = 0;       // gross grams bought minus gross grams sold
    std::optional<double> currentCapital{};  // after the latest capital state
    std::int64_t capitalStateCount = 0;      // capital states that are not reversed

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantSellingConstraintSnapshot(const Fields& fields) : m_fields(fields) {}

  static VelmorantSellingConstraintSnapshot fromLocalReadModels(
      const GoldCapitalSummaryFigures& capitalSummary, const GoldStockSummaryFigures& stockSummary);

  std::int64_t buyingRowCount() const { return m_fields.buyingRowCount; }
  double availableObservedGrams() const { return m_fields.availableObservedGrams; }
  const std::optional<double>& currentCapital() const { return m_fields.currentCapital; }
  std::int64_t capitalStateCount() const { return m_fields.capitalStateCount; }

  // Every reason the sale may not be saved, in this order: no buy yet; more
  // grams asked than observed in stock, both exact at the three decimals the
  // message shows (asking exactly the stock passes);
  // capital not set; capital already negative; capital negative even after
  // the sale's payment comes in. A figure that is not a number raises no
  // message of its own.
  VelmorantSellingConstraintCheck evaluateDraft(const GoldSellingTransactionDraft& draft) const;

  // Returns when the sale may be saved; otherwise a StateError
  // "Velmorant selling stock/capital validation failed: " and the messages.
  void requireDraftAllowed(const GoldSellingTransactionDraft& draft) const;

  friend bool operator==(const VelmorantSellingConstraintSnapshot&,
                         const VelmorantSellingConstraintSnapshot&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
