#pragma once

#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;

// One line of a settings summary: a label, its value and the value's tone.
struct CompactSettingRowData {
  QString label;
  QString value;
  StatusTone tone = StatusTone::neutral;

  friend bool operator==(const CompactSettingRowData&, const CompactSettingRowData&) = default;
};

// One summary line: a small dot in the tone's colour, the label in small
// type in 128 px on one line, and the value filling the rest, right-aligned,
// bold, in the tone's colour, on up to two lines; each cut with an ellipsis
// when it needs more.
class CompactSettingRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLabelWidth = 128;

  explicit CompactSettingRow(const CompactSettingRowData& data, QWidget* parent = nullptr);

  const CompactSettingRowData& data() const { return m_data; }
  ElidedLabel* labelText() const { return m_label; }
  ElidedLabel* valueText() const { return m_value; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CompactSettingRowData m_data;
  ElidedLabel* m_label = nullptr;
  ElidedLabel* m_value = nullptr;
};

// A titled summary in a white box: the header (the title alone, or with
// its action at the right from 520 px and under the title below that), the
// rows with a thin divider between two, and, when a details heading and
// details are given, a section under that heading, closed at first, of the
// details rows (no dividers). Rows and details are handed over again on
// every drawing of the page (setRows); the action and the section's
// open state stay.
class CompactSettingsPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderBreakpoint = 520;

  CompactSettingsPanel(const QString& title, QWidget* action = nullptr,
                       const QString& detailsHeading = {}, QWidget* parent = nullptr);

  void setRows(const QList<CompactSettingRowData>& rows,
               const QList<CompactSettingRowData>& details = {});

  QString title() const { return m_title; }
  QList<CompactSettingRow*> rows() const { return m_rows; }
  QList<CompactSettingRow*> detailRows() const { return m_detailRows; }
  // The row of that label, or null.
  CompactSettingRow* row(const QString& label) const;
  // Null without an action.
  BreakpointBox* header() const { return m_header; }
  // The heading that opens and closes the details; null while none shows.
  QToolButton* detailsToggle() const { return m_toggle; }
  bool detailsOpen() const;
  int dividerCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  QString m_detailsHeading;
  BreakpointBox* m_header = nullptr;
  QWidget* m_rowBox = nullptr;
  QWidget* m_detailsBox = nullptr;
  QWidget* m_detailsBody = nullptr;
  QToolButton* m_toggle = nullptr;
  QList<CompactSettingRow*> m_rows;
  QList<CompactSettingRow*> m_detailRows;
};

}  // namespace velmorant
