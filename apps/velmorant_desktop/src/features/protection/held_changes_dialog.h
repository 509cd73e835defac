#pragma once

#include "design_system/components/app_compact_dialog_content.h"
#include "providers/held_sync_change_list.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <memory>

class QPushButton;

namespace velmorant {

class ElidedLabel;

// The held changes as the review's table shows them: one row for each
// thing the shop did, in the columns "Kind", "Record", "Amount" and "Date".
// A row that "Adopt and send" leaves held says so under its record, in the
// danger colour. The held tasks are read into rows in steps while the
// review is open (readMore); a row's names are read when the view first
// asks for them, so a list of tens of thousands opens at once.
class HeldChangesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kind, record, amount, date, columnTotal };
  // The reason a row stays held (a text), or none.
  static constexpr int kStaysHeldRole = Qt::UserRole;

  explicit HeldChangesModel(std::unique_ptr<HeldSyncChangeList> list, QObject* parent = nullptr);
  ~HeldChangesModel() override;

  const HeldSyncChangeList& list() const { return *m_list; }
  // Reads up to `tasks` more held tasks into their rows; false once every
  // one is read.
  bool readMore(std::size_t tasks);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 Q_SIGNALS:
  // Every held task is read.
  void completed();

 private:
  std::unique_ptr<HeldSyncChangeList> m_list;
  // The rows the view has been told of.
  int m_shown = 0;
};

// The review of the changes held for a manager's adoption: what each one
// is, in a table that scrolls inside the window, with "Cancel" and "Adopt
// and send". It opens on "Cancel", so a stray Enter changes nothing; Tab
// moves on to "Adopt and send", Enter presses the button that has the
// keyboard and Escape cancels. "Adopt and send" asks for the adoption
// (adoptRequested) and waits, its buttons off, until its page says how it
// went: a refusal or failure is shown in the dialog, which stays open;
// an adoption closes it. Window-modal; it never runs a loop of its own.
class HeldChangesDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "held_changes_dialog";
  // Held tasks read into rows at once (a window's worth of rows, mostly),
  // and then, once the table has been painted, at each turn of the event
  // loop until all are: a step takes a few milliseconds.
  static constexpr std::size_t kFirstRead = 150;
  static constexpr std::size_t kReadStep = 500;

  explicit HeldChangesDialog(std::unique_ptr<HeldSyncChangeList> list, QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* adoptButton() const { return m_adopt; }
  AppCompactDialogContent* content() const { return m_content; }
  ElidedLabel* introLabel() const { return m_intro; }
  QTableView* table() const { return m_table; }
  HeldChangesModel* model() const { return m_model; }
  // The refusal or failure of the last try; hidden before.
  ElidedLabel* refusalLabel() const { return m_refusal; }
  // Whether every held task has been read into the rows.
  bool complete() const;
  // Each row as "kind | record | amount | date" (every row's names read).
  QStringList rows() const;

  // While the adoption runs: both buttons off (Escape still closes).
  void setWaiting(bool waiting);
  // Says why the adoption did not happen; the dialog stays open.
  void showRefusal(const QString& text);

 Q_SIGNALS:
  void adoptRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void readNextStep();
  void startReading();
  void updateIntro();
  void fitHeldBackRows();
  // The table no taller than the room the window leaves it under the
  // intro: the table scrolls its rows, the body never scrolls the table.
  void fitTableHeight();

  QPushButton* m_cancel = nullptr;
  QPushButton* m_adopt = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  ElidedLabel* m_intro = nullptr;
  ElidedLabel* m_refusal = nullptr;
  QTableView* m_table = nullptr;
  HeldChangesModel* m_model = nullptr;
  CompactDialogLimits m_limits;
  QPointer<QWidget> m_reference;
  bool m_reading = false;
};

}  // namespace velmorant
