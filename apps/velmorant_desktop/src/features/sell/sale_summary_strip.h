#pragma once

#include "design_system/foundation/status_palette.h"
#include "sales/cashier_sell_flow_cue.h"

#include <QWidget>

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class SellGlyph;

// The strip across the top of the counter: the title "Sell", the counter's
// last event in one chip, and the label "Cashier cockpit". The chip shows
// the cue's message in the danger tone with an error icon when the cue
// needs the cashier's attention (a scan ignored or not found, a failed
// checkout or print), else in the neutral tone with a till icon.
//
// From 460 wide one row (title, chip no wider than the free space, the
// label at the far end; the message in at most 2 lines); narrower the title
// and label on top and the chip below across the width (at most 4 lines).
// The strip holds nothing of its own: the page hands it each new cue.
class SaleSummaryStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 460;
  static constexpr const char* kRowKey = "sale-summary-strip-row";
  static constexpr const char* kStackKey = "sale-summary-strip-stack";
  static constexpr const char* kCueChipKey = "sale-summary-strip-cue-chip";

  explicit SaleSummaryStrip(const CashierSellFlowCue& cue, QWidget* parent = nullptr);

  void setCue(const CashierSellFlowCue& cue);

  bool needsAttention() const { return m_attention; }
  StatusTone tone() const { return m_attention ? StatusTone::danger : StatusTone::neutral; }
  QString iconName() const;
  QString message() const { return m_message; }

  BreakpointBox* arrangement() const { return m_box; }
  QWidget* cueChip() const { return m_chip; }
  ElidedLabel* messageLabel() const { return m_messageLabel; }

 private:
  void applyCue();

  bool m_attention = false;
  QString m_message;
  BreakpointBox* m_box = nullptr;
  QWidget* m_chip = nullptr;
  SellGlyph* m_icon = nullptr;
  ElidedLabel* m_messageLabel = nullptr;
};

}  // namespace velmorant
