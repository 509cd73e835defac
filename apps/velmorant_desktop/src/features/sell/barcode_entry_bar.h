#pragma once

#include "features/sell/sell_panel.h"

#include <QString>

#include <functional>

namespace velmorant {

class BarcodeInput;
class BreakpointBox;
class CounterScanField;
class ElidedLabel;
class SearchInput;

// The top of the counter's left column: the scan field, into which the
// cashier or a keyboard-wedge scanner types a barcode or SKU ended by Enter,
// and the product search that filters the grid. Its header names the two
// cashier keys ("F2 Scan", "Ctrl+F Search") and counts the products the
// grid shows ("0 results", "1 result", "12 results").
//
// The scan field's text lives in the shell's CounterScanField, to which the
// bar attaches its BarcodeInput; the search text belongs to the page. On
// Enter the bar hands the text as typed to `scanSubmitted`, empties the
// scan field and, while scanning is enabled, puts the focus back on it.
// Every edit of the search goes to `searchChanged`; its clear button runs
// `searchCleared` (the page empties the field through setSearchText).
//
// Header: one row from 620 wide, else a wrapping group. Fields: side by
// side from 520 wide (six tenths and four tenths), else stacked.
class BarcodeEntryBar : public SellPanel {
  Q_OBJECT

 public:
  static constexpr int kHeaderBreakpoint = 620;
  static constexpr int kInputBreakpoint = 520;
  static constexpr int kRowInputHeight = 88;
  static constexpr int kStackInputHeight = 148;

  static constexpr const char* kPanelKey = "barcode-entry-bar-panel";
  static constexpr const char* kHeaderRowKey = "barcode-entry-header-row";
  static constexpr const char* kHeaderWrapKey = "barcode-entry-header-wrap";
  static constexpr const char* kInputRowKey = "barcode-entry-input-row";
  static constexpr const char* kInputStackKey = "barcode-entry-input-stack";
  static constexpr const char* kScanFieldKey = "barcode-entry-scan-field";
  static constexpr const char* kSearchFieldKey = "barcode-entry-search-field";

  struct Actions {
    std::function<void(const QString& text)> scanSubmitted;
    std::function<void(const QString& text)> searchChanged;
    std::function<void()> searchCleared;
  };

  BarcodeEntryBar(CounterScanField& scanField, const QString& searchText, bool scanEnabled,
                  int resultCount, Actions actions, QWidget* parent = nullptr);
  ~BarcodeEntryBar() override;

  // The page's values after a change.
  void setScanEnabled(bool enabled);
  void setResultCount(int count);
  // Shows the page's search text (the field keeps its cursor when the text
  // is what it already holds).
  void setSearchText(const QString& text);

  bool scanEnabled() const { return m_scanEnabled; }
  int resultCount() const { return m_resultCount; }

  // "0 results", "1 result", "2 results".
  static QString resultText(int count);

  BarcodeInput* scanInput() const { return m_scanInput; }
  SearchInput* searchInput() const { return m_searchInput; }
  ElidedLabel* resultLabel() const { return m_result; }
  BreakpointBox* header() const { return m_header; }
  BreakpointBox* inputs() const { return m_inputs; }

 private:
  void submitScan(const QString& text);

  CounterScanField& m_scanField;
  Actions m_actions;
  bool m_scanEnabled = true;
  int m_resultCount = 0;
  BarcodeInput* m_scanInput = nullptr;
  SearchInput* m_searchInput = nullptr;
  ElidedLabel* m_result = nullptr;
  BreakpointBox* m_header = nullptr;
  BreakpointBox* m_inputs = nullptr;
};

}  // namespace velmorant
