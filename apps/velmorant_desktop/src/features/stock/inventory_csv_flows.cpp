// The stock workspace's four file actions: the import template, the export
// of every product or of the products shown, and the import of a stock list.
#include "features/stock/inventory_page.h"

#include "features/common/file_prompts.h"
#include "features/stock/stock_import_dialogs.h"

#include "common/capped_file_read.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/whole_file.h"
#include "design_system/widgets/message_bar.h"
#include "providers/velmorant_controller.h"

#include <QCoroSignal>
#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

namespace velmorant {
namespace {

constexpr int kStockImportReportMs = 8000;

QDate stockFlowsLocalToday() { return Clock::now().toQDateTime().toLocalTime().date(); }

// Every file dialog of the stock list offers csv files only.
FilePromptRequest stockFlowsRequest(const QString& title, const QString& suggestedName) {
  return {.title = title, .suggestedName = suggestedName, .extensions = {QStringLiteral("csv")}};
}

QString stockFlowsKeyOf(const QString& sku) { return sku.trimmed().toUpper(); }

// Writes the text whole as UTF-8 (a failed write leaves no file behind).
void writeStockCsvFile(const QString& path, const QString& text) {
  if (const std::optional<QString> failure = saveWholeFile(path, text.toUtf8())) {
    throw PlainError(*failure);
  }
}

// Writes the file and gives the failure message, or none when it is written.
std::optional<QString> stockCsvWriteFailure(const QString& path, const QString& text) {
  try {
    writeStockCsvFile(path, text);
  } catch (const std::exception& error) {
    return QStringLiteral("Export failed: ") + safeErrorMessage(error);
  }
  return std::nullopt;
}

// The chosen file checked as a stock list; a file that cannot be read, or
// is larger than an import reads, gives that one message.
StockCsvImportResult readStockImportFile(const QString& path) {
  const CappedFileRead file = readFileCapped(path, kCsvImportSizeLimit);
  switch (file.outcome) {
    case CappedFileRead::Outcome::unreadable:
      return {.errors = {QStringLiteral("Could not read ") + QDir::toNativeSeparators(path) +
                         QStringLiteral(": ") + file.reason + QLatin1Char('.')}};
    case CappedFileRead::Outcome::tooLarge:
      return {.errors = {QStringLiteral("The file is ") + fileSizeText(file.size) +
                         QStringLiteral(". A stock list to import can be at most 64 MiB.")}};
    case CappedFileRead::Outcome::read:
      break;
  }
  return StockCsvService::parseProductsFile(file.bytes);
}

// The product save for one accepted row. A row that updates a stored
// product keeps that product's value for every column the file does not
// have; a column the file has, even with an empty cell, gives the row's.
VelmorantController::ProductInput stockImportProductInput(const StockCsvRowDraft& row,
                                                          const StockCsvImportResult& file,
                                                          const Product* stored) {
  const auto fromFile = [&](StockCsvColumn column) {
    return stored == nullptr || file.hasColumn(column);
  };
  const bool unitFromFile = fromFile(StockCsvColumn::unitType);
  return {.productId = stored ? std::optional(stored->id) : std::nullopt,
          .name = row.name,
          .sku = row.sku,
          .category = fromFile(StockCsvColumn::categoryId) ? row.categoryId : stored->categoryId,
          .unitType = unitFromFile ? row.unitType : stored->unitType,
          .unitTypeText = unitFromFile ? row.unitTypeName : stored->unitTypeName(),
          .unitPrice = row.unitPrice,
          .costPrice = fromFile(StockCsvColumn::costPrice) ? row.costPrice : stored->costPrice,
          .stockOnHand = row.stockOnHand,
          .restockAlertLevel =
              fromFile(StockCsvColumn::reorderLevel) ? row.reorderLevel : stored->reorderLevel,
          .barcode = fromFile(StockCsvColumn::barcode) ? row.barcode : stored->barcode,
          .imageUrl = fromFile(StockCsvColumn::imageUrl) ? row.imageUrl : stored->imageUrl,
          .posColor = fromFile(StockCsvColumn::posColor) ? row.posColor : stored->posColor,
          .expiryDate = fromFile(StockCsvColumn::expiryDate) ? row.expiryDate : stored->expiryDate,
          .isAvailable =
              fromFile(StockCsvColumn::isAvailable) ? row.isAvailable : stored->isAvailable,
          .isFavorite = fromFile(StockCsvColumn::isFavorite) ? row.isFavorite : stored->isFavorite,
          .isStockTracked = fromFile(StockCsvColumn::isStockTracked) ? row.isStockTracked
                                                                     : stored->isStockTracked};
}

QSet<QString> stockImportUnitTypeIds(const VelmorantController& controller) {
  QSet<QString> ids;
  for (const UnitType& unitType : controller.unitTypes()) ids.insert(unitType.id);
  return ids;
}

// Resumes once no long operation of the controller runs (a timer's sync
// run, say), so the next save is not turned away; false when the
// controller went away meanwhile.
QCoro::Task<bool> stockImportWaitWhileBusy(QPointer<VelmorantController> controller) {
  while (controller && controller->busy()) {
    co_await qCoro(controller.data(), &VelmorantController::changed);
  }
  co_return !controller.isNull();
}

}  // namespace

QCoro::Task<> InventoryPage::exportStockTemplate() {
  if (!m_controller.canManageProducts() || pageBusy()) co_return;
  const QPointer<InventoryPage> self(this);
  const std::optional<QString> path = co_await FilePrompts::current().savePath(
      this, stockFlowsRequest(QStringLiteral("Save stock import template"),
                              QStringLiteral("velmorant-stock-import-template.csv")));
  if (!path || !self) co_return;
  if (const std::optional<QString> failure =
          stockCsvWriteFailure(*path, StockCsvService::stockTemplateCsv())) {
    MessageBar::of(self)->show(*failure, MessageBar::kDefaultDurationMs, StatusTone::danger);
    co_return;
  }
  MessageBar::of(self)->show(QStringLiteral("Stock import template saved to ") +
                             QDir::toNativeSeparators(*path));
}

QCoro::Task<> InventoryPage::exportStockCsv(bool filteredOnly) {
  if (!m_controller.canManageProducts() || pageBusy()) co_return;
  const std::vector<Product> products =
      filteredOnly ? visibleProducts().toVector() : m_controller.products();
  if (products.empty()) co_return;
  const QPointer<InventoryPage> self(this);
  const QString csv = StockCsvService::exportProducts(products);
  const QString title = filteredOnly ? QStringLiteral("Save visible stock list")
                                     : QStringLiteral("Save full stock list");
  const std::optional<QString> path = co_await FilePrompts::current().savePath(
      this, stockFlowsRequest(title, stockListExportFileName(stockFlowsLocalToday())));
  if (!path || !self) co_return;
  if (const std::optional<QString> failure = stockCsvWriteFailure(*path, csv)) {
    MessageBar::of(self)->show(*failure, MessageBar::kDefaultDurationMs, StatusTone::danger);
    co_return;
  }
  MessageBar::of(self)->show(QStringLiteral("Saved ") + QString::number(products.size()) +
                             QStringLiteral(" stock item(s) to: ") +
                             QDir::toNativeSeparators(*path));
}

QCoro::Task<bool> InventoryPage::confirmStockCsvImport(StockCsvImportPreview preview,
                                                       QString path) {
  co_return co_await showStockImportConfirmDialog(this, preview, std::move(path));
}

void InventoryPage::holdForImport() {
  m_importRunning = true;
  // The file actions show the import as running.
  rebuildNow();
}

void InventoryPage::releaseImportHold() {
  m_importRunning = false;
  rebuildNow();
}

QCoro::Task<> InventoryPage::importStockCsv() {
  if (!m_controller.canManageProducts() || pageBusy()) co_return;
  const QPointer<InventoryPage> self(this);
  const QPointer<VelmorantController> controller(&m_controller);

  const std::optional<QString> path = co_await FilePrompts::current().openPath(
      this, stockFlowsRequest(QStringLiteral("Import stock list"), QString()));
  if (!path || !self || !controller) co_return;

  const StockCsvImportResult file = readStockImportFile(*path);
  if (file.hasErrors()) {
    co_await showStockImportCorrectionDialog(this, file.errors.mid(0, kShownImportMessages));
    co_return;
  }

  // The stored products by their upper-cased SKU (a later one wins).
  QHash<QString, Product> storedBySku;
  for (const Product& product : controller->products()) {
    storedBySku.insert(stockFlowsKeyOf(product.sku), product);
  }
  const StockCsvImportPreview preview =
      StockCsvService::previewImport(file, QStringList(storedBySku.keyBegin(), storedBySku.keyEnd()));
  const bool confirmed = co_await confirmStockCsvImport(preview, *path);
  if (!confirmed || !self || !controller) co_return;

  // One rebuild at the end instead of one per saved row.
  holdForImport();
  const auto release = qScopeGuard([self] {
    if (self) self->releaseImportHold();
  });

  struct PlannedRow {
    qsizetype lineNumber = 0;
    bool updates = false;
    VelmorantController::ProductInput input;
  };
  std::vector<PlannedRow> plan;
  plan.reserve(file.rows.size());
  for (const StockCsvRowDraft& row : file.rows) {
    const auto found = storedBySku.constFind(stockFlowsKeyOf(row.sku));
    const Product* stored = found == storedBySku.constEnd() ? nullptr : &*found;
    plan.push_back({.lineNumber = row.lineNumber,
                    .updates = stored != nullptr,
                    .input = stockImportProductInput(row, file, stored)});
  }

  // Unit types first: one that cannot be created stops the import before
  // any product is saved.
  QSet<QString> knownUnitTypes = stockImportUnitTypeIds(*controller);
  QSet<QString> addedUnitTypes;
  for (const PlannedRow& row : plan) {
    const QString id = row.input.unitTypeText.trimmed();
    if (knownUnitTypes.contains(id)) continue;
    if (!co_await stockImportWaitWhileBusy(controller)) co_return;
    const bool tracks = row.input.unitType != ProductUnitType::service && row.input.isStockTracked;
    co_await controller->saveOrUpdateUnitType(tracks, catalogLabelForCsvUnitType(id), id);
    if (!self || !controller) co_return;
    knownUnitTypes = stockImportUnitTypeIds(*controller);
    if (knownUnitTypes.contains(id)) {
      addedUnitTypes.insert(id);
      continue;
    }
    const QString reason = QStringLiteral("Line ") + QString::number(row.lineNumber) +
                           QStringLiteral(": could not create unit type \"") + id +
                           QStringLiteral("\". ") + controller->statusMessage();
    co_await showStockImportStoppedDialog(this, reason);
    co_return;
  }

  // Products in file order; a row that is not saved does not stop the rest,
  // and the saves go on to the last row even when the page closes.
  qsizetype newCount = 0;
  qsizetype updatedCount = 0;
  qsizetype failedCount = 0;
  qsizetype firstFailedLine = 0;
  QString firstFailure;
  for (const PlannedRow& row : plan) {
    if (!co_await stockImportWaitWhileBusy(controller)) co_return;
    const bool saved = co_await controller->saveOrUpdateProduct(row.input);
    if (!controller) co_return;
    if (saved) {
      ++(row.updates ? updatedCount : newCount);
      continue;
    }
    if (failedCount++ == 0) {
      firstFailedLine = row.lineNumber;
      firstFailure = controller->statusMessage();
    }
  }
  if (!self) co_return;

  if (!file.rows.empty()) {
    const QString firstSku = stockFlowsKeyOf(file.rows.front().sku);
    for (const Product& product : controller->products()) {
      if (stockFlowsKeyOf(product.sku) == firstSku) {
        m_selectedId = product.id;
        break;
      }
    }
  }

  QString message = QStringLiteral("Imported ") + QString::number(newCount + updatedCount) +
                    QStringLiteral(" product(s): ") + QString::number(newCount) +
                    QStringLiteral(" new, ") + QString::number(updatedCount) +
                    QStringLiteral(" updated");
  if (!addedUnitTypes.isEmpty()) {
    message += QStringLiteral(", ") + QString::number(addedUnitTypes.size()) +
               QStringLiteral(" unit type(s) added");
  }
  if (failedCount > 0) {
    message += QStringLiteral("; ") + QString::number(failedCount) +
               QStringLiteral(" row(s) not saved, first at line ") +
               QString::number(firstFailedLine) + QStringLiteral(": ") + firstFailure;
    MessageBar::of(self)->show(message, kStockImportReportMs, StatusTone::warning);
  } else {
    MessageBar::of(self)->show(message + QLatin1Char('.'), kStockImportReportMs,
                               StatusTone::success);
  }
}

}  // namespace velmorant
