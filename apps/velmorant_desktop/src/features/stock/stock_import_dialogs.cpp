/*
 * Builds the two modal stock import dialogs and the coroutines that show them. Each constructor
 * prepares the dialog, fills a column of labels, wraps it in a size-limited content widget and
 * hands that and the buttons to the shared card layout; the buttons then end the dialog through
 * accept or reject. The show functions create a dialog, suspend until it has closed and then
 * schedule its deletion. Only the confirmation turns the close result into an answer for its
 * caller.
 */
#include "features/stock/stock_import_dialogs.h"

#include "features/common/dialog_card.h"
#include "features/common/counter_dialog_kit.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QDir>
#include <QPointer>
#include <QPushButton>

namespace velmorant {
namespace {

// The key becomes the object name. A modal dialog would normally block the whole application; the
// explicit window modality narrows that to the parent window and its ancestors, so other top-level
// windows stay usable.
void prepareStockImportDialog(QDialog* dialog, const QString& key, const QString& title) {
  dialog->setObjectName(key);
  dialog->setWindowTitle(title);
  dialog->setModal(true);
  dialog->setWindowModality(Qt::WindowModal);
}

// The layout comes back through the reference so the caller can add lines to it, while the
// returned widget owns it. The widget is created without a parent, so the caller has to pass it
// on, as both constructors do with their content widget.
QWidget* stockImportDialogColumn(QVBoxLayout*& column) {
  auto* body = new QWidget;
  column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  return body;
}

}  // namespace

// Child names grow from the identity key: with kStoppedKey the button is named
// "stock-import-stopped-dialog-close".
StockImportNoticeDialog::StockImportNoticeDialog(const QString& identityKey, const QString& title,
                                                 const QString& subtitle, const QString& icon,
                                                 QStringList lines, QWidget* parent)
    : QDialog(parent), m_title(title), m_lines(std::move(lines)) {
  prepareStockImportDialog(this, identityKey, title);
  QVBoxLayout* column = nullptr;
  QWidget* body = stockImportDialogColumn(column);
  // Reads the member because the `lines` parameter was already moved from in the initializer list.
  // An empty list leaves a body that holds nothing but the stretch.
  for (int i = 0; i < m_lines.size(); ++i) {
    auto* line = new ElidedLabel(m_lines[i], AppTypography::style(TypeRole::bodyMedium), body);
    line->setObjectName(QStringLiteral("stock-import-notice-line-%1").arg(i));
    line->setMaxLines(0);
    column->addWidget(line);
  }
  // The stretch takes the spare height, so a few short lines stay together at the top.
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 80;
  limits.maxHeight = 320;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(identityKey + QStringLiteral("-content"));
  m_close = makeButton(ButtonVariant::filled, QStringLiteral("Close"));
  m_close->setObjectName(identityKey + QStringLiteral("-close"));
  // Enter presses Close and Escape goes through QDialog's reject. The show functions ignore the
  // result, so both ways mean the same.
  m_close->setDefault(true);
  layOutDialogCard(this, title, subtitle, icon, m_content, {m_close});
  connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void StockImportNoticeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_close->setFocus(Qt::OtherFocusReason);
}

StockImportConfirmDialog::StockImportConfirmDialog(const StockCsvImportPreview& preview,
                                                   const QString& path, QWidget* parent)
    : QDialog(parent) {
  prepareStockImportDialog(this, QString::fromLatin1(kIdentityKey),
                           QStringLiteral("Confirm stock import"));
  QVBoxLayout* column = nullptr;
  QWidget* body = stockImportDialogColumn(column);
  // Adds one body line to the layout and to m_labels together, so the order of these calls is the
  // order lines() reports. The label is returned for the one caller that keeps it, the path.
  const auto add = [&](const QString& text, const TypeStyle& style, const QString& key) {
    auto* label = new ElidedLabel(text, style, body);
    label->setObjectName(key);
    label->setMaxLines(2);
    column->addWidget(label);
    m_labels << label;
    return label;
  };
  add(QStringLiteral("Existing item codes update. New codes create items."),
      AppTypography::style(TypeRole::bodyMedium), QStringLiteral("stock-import-confirm-rule"));
  const TypeStyle count = AppTypography::style(TypeRole::titleSmall);
  // The counts are display only: nothing here enables or disables the import button by them.
  add(QStringLiteral("Items ready: ") + QString::number(preview.rowCount), count,
      QStringLiteral("stock-import-confirm-ready"));
  add(QStringLiteral("New items: ") + QString::number(preview.newCount), count,
      QStringLiteral("stock-import-confirm-new"));
  add(QStringLiteral("Existing items updated: ") + QString::number(preview.updatedCount), count,
      QStringLiteral("stock-import-confirm-updated"));
  add(QStringLiteral("Rows to fix: ") + QString::number(preview.errorCount), count,
      QStringLiteral("stock-import-confirm-errors"));
  add(QStringLiteral("Repeated item codes: ") + QString::number(preview.duplicateCount), count,
      QStringLiteral("stock-import-confirm-duplicates"));
  // Changes the separators for display alone, so on Windows C:/lists/stock.csv reads
  // C:\lists\stock.csv. It must stay the last call, as lines() promises the path last.
  m_path = add(QDir::toNativeSeparators(path),
               AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
               QStringLiteral("stock-import-confirm-path"));
  column->addStretch(1);
  CompactDialogLimits limits;
  limits.maxWidth = 480;
  limits.minHeight = 120;
  limits.maxHeight = 320;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("stock-import-confirm-content"));
  m_cancel = makeButton(ButtonVariant::text, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("stock-import-confirm-cancel"));
  m_import = makeButton(ButtonVariant::filled, QStringLiteral("Import stock list"),
                        QStringLiteral("upload"));
  m_import->setObjectName(QStringLiteral("stock-import-confirm-import"));
  // A stray Enter keeps the stock as it is.
  m_cancel->setDefault(true);
  layOutDialogCard(this, QStringLiteral("Confirm stock import"),
                   QStringLiteral("Check what the file changes before the stock list is saved."),
                   QStringLiteral("upload"), m_content, {m_cancel, m_import});
  // Comes after the card layout, because Qt needs both buttons in the same window before it can
  // chain them.
  QWidget::setTabOrder(m_cancel, m_import);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
}

// Gives seven texts: the rule, the five counts and the path.
QStringList StockImportConfirmDialog::lines() const {
  QStringList texts;
  for (const ElidedLabel* label : m_labels) texts << label->text();
  return texts;
}

// Focus has to agree with the default button: a focused push button in a dialog takes over Enter,
// so focus on the import button would undo the protection set in the constructor.
void StockImportConfirmDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_cancel->setFocus(Qt::OtherFocusReason);
}

// The messages are taken by value because the coroutine outlives the call that started it; a
// reference could dangle after the first suspension.
QCoro::Task<> showStockImportCorrectionDialog(QWidget* parent, QStringList messages) {
  // The parent owns the dialog and may be destroyed while this coroutine is suspended. The
  // QPointer then turns null and the deletion below is skipped instead of touching a dead object.
  QPointer<StockImportNoticeDialog> dialog = new StockImportNoticeDialog(
      QString::fromLatin1(StockImportNoticeDialog::kCorrectionKey),
      QStringLiteral("Stock import needs correction"),
      QStringLiteral("Nothing was imported. Fix these lines in the file and import it again."),
      QStringLiteral("rule_folder"), std::move(messages), parent);
  co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
}

// Same course as the correction dialog, with the single reason wrapped into a list of one line.
QCoro::Task<> showStockImportStoppedDialog(QWidget* parent, QString reason) {
  QPointer<StockImportNoticeDialog> dialog = new StockImportNoticeDialog(
      QString::fromLatin1(StockImportNoticeDialog::kStoppedKey),
      QStringLiteral("Stock import stopped"),
      QStringLiteral("No product of the file was saved."), QStringLiteral("warning"),
      {std::move(reason)}, parent);
  co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
}

QCoro::Task<bool> showStockImportConfirmDialog(QWidget* parent, StockCsvImportPreview preview,
                                               QString path) {
  QPointer<StockImportConfirmDialog> dialog = new StockImportConfirmDialog(preview, path, parent);
  // The result is kept from the await rather than asked of the dialog, which may no longer exist
  // at this point.
  const int result = co_await awaitDialogClosed(dialog);
  if (dialog) dialog->deleteLater();
  // Cancel, Escape and the window's close button end in a rejection and so give false.
  co_return result == QDialog::Accepted;
}

}  // namespace velmorant
