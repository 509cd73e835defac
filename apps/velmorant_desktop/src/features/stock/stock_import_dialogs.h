#pragma once

#include "features/stock/stock_csv_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class ElidedLabel;

// A stock import that cannot go on: a title, its lines one under the other
// in a scrolling body, and one "Close" button (Enter and Escape close it).
// Used for "Stock import needs correction" (the file's first messages) and
// "Stock import stopped" (why a unit type could not be created).
class StockImportNoticeDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kCorrectionKey = "stock-import-correction-dialog";
  static constexpr const char* kStoppedKey = "stock-import-stopped-dialog";

  StockImportNoticeDialog(const QString& identityKey, const QString& title,
                          const QString& subtitle, const QString& icon, QStringList lines,
                          QWidget* parent = nullptr);

  QString title() const { return m_title; }
  const QStringList& lines() const { return m_lines; }
  QPushButton* closeButton() const { return m_close; }
  AppCompactDialogContent* content() const { return m_content; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString m_title;
  QStringList m_lines;
  QPushButton* m_close = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

// "Confirm stock import": what the file would do (items ready, new,
// updated, rows to fix, repeated codes) and the file's path, with
// "Cancel" (the focused default) and "Import stock list".
class StockImportConfirmDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "stock-import-confirm-dialog";

  StockImportConfirmDialog(const StockCsvImportPreview& preview, const QString& path,
                           QWidget* parent = nullptr);

  // The body's lines, top to bottom, the path last.
  QStringList lines() const;
  ElidedLabel* pathLabel() const { return m_path; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* importButton() const { return m_import; }
  AppCompactDialogContent* content() const { return m_content; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QList<ElidedLabel*> m_labels;
  ElidedLabel* m_path = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_import = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

// Opens the correction dialog with `messages` over `parent` until closed.
QCoro::Task<> showStockImportCorrectionDialog(QWidget* parent, QStringList messages);
// Opens "Stock import stopped" with `reason` over `parent` until closed.
QCoro::Task<> showStockImportStoppedDialog(QWidget* parent, QString reason);
// Opens the confirmation: true only when "Import stock list" was pressed.
QCoro::Task<bool> showStockImportConfirmDialog(QWidget* parent, StockCsvImportPreview preview,
                                               QString path);

}  // namespace velmorant
