#pragma once

// The dialogs a saved gold record opens from the transaction history: its
// detail, the preview of its receipt, a reprint request and the plan of a
// correction or reversal. None changes a saved transaction: the reprint
// request writes one audit event at most, and a correction or reversal is
// only planned and shown.
//
// The detail dialog is hosted by the gold page; the other three open over
// it, which stays open underneath, and each "Close" closes only its own.
// A controller failure while asking for a reprint or planning a correction
// (a failed audit write, a scope the store refuses) keeps the detail dialog
// open, opens nothing else and says what went wrong in the message bar.
//
// The label/value rows of these dialogs and of the report dialogs are one
// lazy read-only view (GoldDetailRowsView): only the rows in view are
// painted, however many the report holds, and a value is selected by the
// keyboard or the mouse and copied with Ctrl+C (double-click or F2 opens it
// as selectable text).

#include "features/gold/gold_form_kit.h"

#include "core_domain/utc_date_time.h"
#include "data_local/gold/gold_correction_reversal_read_model.h"
#include "data_local/gold/gold_history_read_models.h"
#include "data_local/gold/gold_transaction_history.h"

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace velmorant {

class VelmorantNavigationPage;

// ---- The correction/reversal command ------------------------------------------------

inline constexpr const char* kGoldLocalOperator = "local-velmorant-operator";

// The command of a correction or reversal asked for from the history
// detail at `now`: the reason "Audited <path name> from transaction history
// detail", the signed-in user as operator ("local-velmorant-operator" when
// nobody is signed in), the operator followed by ":history-approval" as
// approver, and the UTC date (YYYY-MM-DD) and time (ISO-8601) of `now`.
GoldTransactionCorrectionReversalCommand goldCorrectionReversalCommand(
    GoldTransactionCorrectionReversalPath path, const std::optional<QString>& signedInUserId,
    const UtcDateTime& now);

// ---- Label/value rows --------------------------------------------------------------

// One line of a rows view: a small heading over the rows that follow it, or
// a label with its value.
struct GoldDetailLine {
  enum class Kind { heading, row };
  Kind kind = Kind::row;
  QString label;
  QString value;

  friend bool operator==(const GoldDetailLine&, const GoldDetailLine&) = default;
};
using GoldDetailLines = std::vector<GoldDetailLine>;

// The rows of a report as lines (headings left out).
GoldDetailLines goldDetailLines(const GoldReportRows& rows);

class GoldDetailRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Whether a line is a heading (Qt::UserRole).
  static constexpr int kHeadingRole = Qt::UserRole;

  explicit GoldDetailRowsModel(std::shared_ptr<const GoldDetailLines> lines,
                               QObject* parent = nullptr);

  const GoldDetailLines& lines() const { return *m_lines; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  std::shared_ptr<const GoldDetailLines> m_lines;
};

// The label in small muted type in a column at least 170 wide and as wide
// as the widest label that fits in two fifths of the view (a longer one, a
// long party name or a saved row's id, is cut with an ellipsis and leaves
// the rest to the value), the value beside it, wrapped over as many lines
// as it needs: a value of figures joined by " | " breaks between its
// figures, never inside one; a heading across both. Read only: a value
// cell opens as selectable text, never as an edit; Ctrl+C copies the
// selected cells (a tab between the two of a row, a line break between
// rows).
class GoldDetailRowsView : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kLabelWidth = 170;
  static constexpr int kRowHeight = 30;
  static constexpr int kHeadingHeight = 40;

  explicit GoldDetailRowsView(GoldDetailLines lines, QWidget* parent = nullptr);

  GoldDetailRowsModel* rowsModel() const { return m_model; }
  // The height of every line together in a view `width` wide.
  int contentHeightAt(int width) const;
  // The text Ctrl+C copies now.
  QString selectedText() const;
  // The label column's width now.
  int labelColumnWidth() const;
  // A cell's text as drawn at the view's width now: whole, or cut with an
  // ellipsis where its cell is too small for it.
  QString shownText(int row, int column) const;
  // Shows every line without scrolling of its own (short lists inside a
  // scrolling dialog body).
  void fitToContent();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitRows(int width);
  // The label column's width in a view `width` wide.
  int labelWidthAt(int width) const;
  // Each line's height in a view `width` wide (kept for the last width
  // asked).
  const std::vector<int>& rowHeightsAt(int width) const;

  GoldDetailRowsModel* m_model;
  // The widths the labels need with their cells' padding, widest first.
  std::vector<int> m_labelNeeds;
  // Each value's width on one line (0 for a heading).
  std::vector<int> m_valueWidths;
  mutable int m_heightsWidth = -1;
  mutable std::vector<int> m_heights;
  bool m_fitsContent = false;
};

// ---- The dialogs -------------------------------------------------------------------

class GoldTransactionHistoryDetailDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_transaction_history_detail_compact_dialog";
  static constexpr int kMaxWidth = 780;

  explicit GoldTransactionHistoryDetailDialog(const GoldTransactionHistoryDetailReadModel& detail,
                                              QWidget* parent = nullptr);

  GoldDetailRowsView* rowsView() const { return m_rows; }
  QPushButton* previewReceiptButton() const { return m_preview; }
  QPushButton* printAgainButton() const { return m_printAgain; }
  QPushButton* correctButton() const { return m_correct; }
  QPushButton* reverseButton() const { return m_reverse; }
  QPushButton* closeButton() const { return m_close; }

 private:
  GoldDetailRowsView* m_rows;
  QPushButton* m_preview;
  QPushButton* m_printAgain;
  QPushButton* m_correct;
  QPushButton* m_reverse;
  QPushButton* m_close;
};

class GoldPostTransactionReceiptDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_post_transaction_receipt_compact_dialog";
  static constexpr int kMaxWidth = 820;

  explicit GoldPostTransactionReceiptDialog(const GoldPostTransactionReceiptReadModel& receipt,
                                            QWidget* parent = nullptr);

  // The receipt text: fixed-width, selectable, read only.
  QWidget* receiptText() const { return m_text; }
  QPushButton* closeButton() const { return m_close; }

 private:
  QWidget* m_text;
  QPushButton* m_close;
};

class GoldReceiptReprintFromHistoryDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_receipt_reprint_history_compact_dialog";
  static constexpr int kMaxWidth = 720;

  explicit GoldReceiptReprintFromHistoryDialog(
      const GoldReceiptReprintFromHistoryReadModel& reprint, QWidget* parent = nullptr);

  QPushButton* closeButton() const { return m_close; }

 private:
  QPushButton* m_close;
};

class GoldTransactionCorrectionReversalDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey =
      "gold_transaction_correction_reversal_compact_dialog";
  static constexpr int kMaxWidth = 760;

  explicit GoldTransactionCorrectionReversalDialog(
      const GoldTransactionCorrectionReversalReadModel& plan, QWidget* parent = nullptr);

  // The plan's rows; null when the path is blocked or has none.
  GoldDetailRowsView* planView() const { return m_plan; }
  QPushButton* closeButton() const { return m_close; }

 private:
  GoldDetailRowsView* m_plan = nullptr;
  QPushButton* m_close;
};

// ---- Openers ------------------------------------------------------------------------
// Each reads what its dialog shows from the page's controller, then opens
// the dialog; null when the controller failed (its message is shown).

// The detail dialog, hosted by the page; its four actions open the dialogs
// below over it.
GoldTransactionHistoryDetailDialog* openGoldTransactionHistoryDetail(
    VelmorantNavigationPage& page, const GoldTransactionHistoryEntry& entry);
// Over `over` (the detail dialog), which stays open.
GoldPostTransactionReceiptDialog* openGoldPostTransactionReceiptDisplay(
    VelmorantNavigationPage& page, QDialog* over, const GoldTransactionHistoryEntry& entry);
GoldReceiptReprintFromHistoryDialog* requestGoldReceiptReprintFromHistory(
    VelmorantNavigationPage& page, QDialog* over, const GoldTransactionHistoryEntry& entry);
GoldTransactionCorrectionReversalDialog* prepareGoldTransactionCorrectionReversal(
    VelmorantNavigationPage& page, QDialog* over, const GoldTransactionHistoryEntry& entry,
    GoldTransactionCorrectionReversalPath path);

// Makes `dialog` a window-modal child of `over` and opens it without a loop
// of its own; it is deleted when it closes (or with `over`).
void hostGoldDialogOver(QDialog* over, QDialog* dialog);

}  // namespace velmorant
