// Receipts: the text of a sale's receipt, printing after a sale or refund
// with the record of every attempt, reprints, the printer test, the printer
// settings and the Windows printer preference file.
//
// A receipt that only went into the local archive is never reported as
// printed: the counter, the status line and the local audit say it was
// archived. The receipt events queued for the backend keep their agreed
// fields and values ("printed"/"reprinted" with status "printed").

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "core_domain/whole_file.h"
#include "hardware/receipt/esc_pos_receipt.h"
#include "hardware/receipt/receipt_transport.h"
#include "providers/receipt_print_texts.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace velmorant {

namespace {

const QString kReceiptEventEntityType = QStringLiteral("receipt_event");
const QString kPreferenceFileName = QStringLiteral("velmorant_receipt_printer.txt");
const QString kArchivedNotice =
    QStringLiteral(" Receipt saved to the local archive; no printer was used.");

std::optional<QString> firstPaymentMethodName(const Sale& sale) {
  if (sale.payments.empty()) return std::nullopt;
  return paymentMethodName(sale.payments.front().method);
}

// The printer options the settings ask for.
EscPosReceiptOptions receiptOptionsFor(const SystemSettings& settings) {
  return {.paperWidth = receiptPaperWidthFromName(settings.receiptPaperWidth),
          .codePage = settings.receiptCodePage,
          .cashDrawerKick = settings.receiptCashDrawerKick};
}

}  // namespace

// ---- Construction

// Construction step 4: an archive copy of every receipt in the receipts
// folder, and the network printer of the configuration when it is switched on.
void VelmorantController::buildReceiptPrinter() {
  const AppConfig& config = m_state->config;
  auto archive = std::make_shared<FileReceiptTransport>(config.resolvedReceiptDirectory());
  if (config.useNetworkPrinter) {
    auto network = std::make_shared<NetworkReceiptTransport>(config.printerHost, config.printerPort,
                                                             m_state->networkPrinterTimeout);
    m_state->receiptPrinter = std::make_shared<ArchivingReceiptPrinter>(
        std::move(archive), std::move(network), EscPosReceiptOptions{});
  } else {
    m_state->receiptPrinter =
        std::make_shared<EscPosReceiptPrinter>(std::move(archive), EscPosReceiptOptions{});
  }
}

// Construction step 21: the printer chosen in the preference file becomes
// the chosen printer, and fills a settings record that names none. Only the
// stored record changes (no audit, no sync): the settings held now stay as
// they are. A file that cannot be read is ignored.
void VelmorantController::restoreReceiptPrinterPreference() {
  std::optional<QString> chosen;
  try {
    QFile file(receiptPrinterPreferencePath());
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
      chosen = trimmedOrAbsent(std::optional<QString>(QString::fromUtf8(file.readAll())));
    }
  } catch (const std::exception&) {
    // The printer can be chosen again on the settings page.
  }
  m_state->chosenReceiptPrinterName = chosen;
  if (!chosen || !isBlank(m_state->systemSettings.receiptPrinterName)) return;
  try {
    m_state->repository->saveSystemSettings(m_state->systemSettings.copyWith(
        {.receiptPrinterName = chosen, .updatedAt = Clock::now()}));
  } catch (const std::exception&) {
    // The chosen printer still serves this session.
  }
}

QString VelmorantController::receiptPrinterPreferencePath() const {
  const AppConfig& config = m_state->config;
  return config.joinPath(config.resolvedReceiptDirectory(), kPreferenceFileName);
}

// ---- Receipt text

SaleReceiptContext VelmorantController::receiptContext() const {
  const std::optional<UserAccount>& signedIn = m_state->currentUser;
  // A receipt prints no invented number: the starter shop's phone is none.
  StoreProfile store = m_state->storeProfile;
  store.phone = realContactNumber(store.phone);
  return SaleReceiptContext{
      .storeProfile = std::move(store),
      .terminalLabel = m_state->terminalProfile.deviceLabel,
      .deviceId = m_state->syncContext.deviceId,
      .settings = m_state->systemSettings,
      .staff = staffUsers(),
      .signedInDisplayName = signedIn ? std::optional(signedIn->displayName) : std::nullopt,
  };
}

QString VelmorantController::renderSaleReceipt(const Sale& sale,
                                               const std::optional<Sale>& originalSale) const {
  return velmorant::renderSaleReceipt(sale, originalSale, receiptContext());
}

// ---- Printing

std::shared_ptr<ReceiptPrinter> VelmorantController::receiptPrinterForCurrentSettings() const {
  const SystemSettings& settings = m_state->systemSettings;
  const QString host = trimText(settings.receiptPrinterHost.value_or(QString()));
  if (settings.receiptPrinterMode != QLatin1String("escpos_network") || host.isEmpty()) {
    return m_state->receiptPrinter;
  }
  const EscPosReceiptOptions options = receiptOptionsFor(settings);
  auto network = std::make_shared<NetworkReceiptTransport>(
      host, static_cast<int>(settings.receiptPrinterPort), m_state->networkPrinterTimeout);
  if (!settings.receiptArchiveFallback) {
    return std::make_shared<EscPosReceiptPrinter>(std::move(network), options);
  }
  return std::make_shared<ArchivingReceiptPrinter>(
      std::make_shared<FileReceiptTransport>(m_state->config.resolvedReceiptDirectory()),
      std::move(network), options);
}

QCoro::Task<> VelmorantController::printSaleReceipt(Sale sale, QString successMessage,
                                                    bool isReprint,
                                                    std::optional<Sale> originalSale) {
  const QPointer<VelmorantController> alive(this);
  const std::optional<QString> methodName = firstPaymentMethodName(sale);
  const auto details = [&](const char* status) {
    JsonMap map = JsonMap::object();
    map["status"] = status;
    map["totalAmount"] = sale.totalAmount;
    map["paymentMethod"] = json::text(methodName);
    return map;
  };

  // A first print is recorded before it prints. When the store refuses
  // that record (a full disk), nothing prints and nothing more is recorded:
  // the cashier hears what the disk did, not of a printer that is fine.
  if (!isReprint) {
    try {
      m_state->repository->runInImmediateTransaction([&] {
        recordAuditEvent(details("generated"), sale.id, kSaleEntityType,
                         QStringLiteral("receipt.generated"));
        queueReceiptActivitySync(QStringLiteral("generated"), false, sale,
                                 QStringLiteral("generated"));
      });
    } catch (const std::exception& error) {
      publishSellFlowCue({.type = CashierSellFlowCueType::receiptPrintFailed,
                          .message = receiptRecordFailureMessage(error),
                          .saleId = sale.id,
                          .amount = sale.totalAmount,
                          .paymentMethodName = methodName});
      co_return;
    }
  }

  std::optional<ReceiptDelivery> delivery;
  QString failureReason;
  // The receipt's text reads the staff from the store: a read the disk
  // refuses there is no printer's fault, and is told in the store's words.
  std::optional<QString> text;
  std::optional<QString> notThePrinters;
  try {
    text = renderSaleReceipt(sale, originalSale);
  } catch (const std::exception& error) {
    notThePrinters = operationErrorText(error);
  } catch (...) {
    notThePrinters = QStringLiteral("Unknown error");
  }
  if (notThePrinters) {
    failureReason = sanitizeReceiptFailureReason(*notThePrinters);
  } else {
    try {
      // Held here: the printer must outlive its print.
      const std::shared_ptr<ReceiptPrinter> printer = receiptPrinterForCurrentSettings();
      delivery = co_await printer->printReceipt(sale.id, *text);
    } catch (const std::exception& error) {
      failureReason = sanitizeReceiptFailureReason(error);
    } catch (...) {
      failureReason = sanitizeReceiptFailureReason(QString());
    }
  }
  if (!alive) co_return;

  // Recording the outcome never fails the sale: the receipt can be printed
  // again from the sales history whatever became of this record.
  if (delivery) {
    const bool archivedOnly = *delivery == ReceiptDelivery::archived;
    publishSellFlowCue({.type = isReprint ? CashierSellFlowCueType::receiptReprintSucceeded
                                          : CashierSellFlowCueType::receiptPrintSucceeded,
                        .message = archivedOnly ? successMessage + kArchivedNotice : successMessage,
                        .saleId = sale.id,
                        .amount = sale.totalAmount,
                        .paymentMethodName = methodName});
    try {
      m_state->repository->runInImmediateTransaction([&] {
        if (archivedOnly) {
          JsonMap archived = details("archived");
          archived["isReprint"] = isReprint;
          recordAuditEvent(archived, sale.id, kSaleEntityType, QStringLiteral("receipt.archived"));
        } else {
          recordAuditEvent(
              details("printed"), sale.id, kSaleEntityType,
              isReprint ? QStringLiteral("receipt.reprinted") : QStringLiteral("receipt.printed"));
        }
        queueReceiptActivitySync(
            isReprint ? QStringLiteral("reprinted") : QStringLiteral("printed"), isReprint, sale,
            QStringLiteral("printed"));
      });
    } catch (...) {
      // The receipt is out; a record the store cannot take now changes nothing for the sale.
    }
    co_return;
  }

  publishSellFlowCue({.type = isReprint ? CashierSellFlowCueType::receiptReprintFailed
                                        : CashierSellFlowCueType::receiptPrintFailed,
                      .message = receiptPrintFailureMessage(isReprint, notThePrinters),
                      .saleId = sale.id,
                      .amount = sale.totalAmount,
                      .paymentMethodName = methodName});
  try {
    m_state->repository->runInImmediateTransaction([&] {
      JsonMap failed = details("failed");
      failed["failureReason"] = failureReason.toStdString();
      recordAuditEvent(failed, sale.id, kSaleEntityType,
                       isReprint ? QStringLiteral("receipt.reprint_failed")
                                 : QStringLiteral("receipt.print_failed"));
      queueReceiptActivitySync(
          isReprint ? QStringLiteral("reprint_failed") : QStringLiteral("print_failed"), isReprint,
          sale, QStringLiteral("failed"), failureReason);
    });
  } catch (...) {
    // The status line and the cue already tell the cashier to reprint.
  }
}

void VelmorantController::queueReceiptActivitySync(const QString& eventType, bool isReprint,
                                                   const Sale& sale, const QString& status,
                                                   const std::optional<QString>& failureReason) {
  const SyncContext& context = m_state->syncContext;
  const UtcDateTime now = Clock::now();
  const QString id = ScopedIdFactory::create(kReceiptEventEntityType, {sale.id, eventType},
                                             {.tenantId = context.tenantId,
                                              .storeId = context.storeId,
                                              .deviceId = context.deviceId,
                                              .now = now});
  const QString receiptNumber = receiptNumberFor(sale);
  JsonMap payload = JsonMap::object();
  payload["id"] = id.toStdString();
  payload["eventType"] = eventType.toStdString();
  payload["saleId"] = sale.id.toStdString();
  payload["receiptId"] = receiptNumber.toStdString();
  payload["receiptNumber"] = receiptNumber.toStdString();
  payload["status"] = status.toStdString();
  payload["isReprint"] = isReprint;
  payload["tenantId"] = context.tenantId.toStdString();
  payload["storeId"] = context.storeId.toStdString();
  payload["branchId"] = context.branchId.toStdString();
  payload["deviceId"] = context.deviceId.toStdString();
  payload["operatorId"] = sale.operatorId.toStdString();
  payload["paymentMethod"] = json::text(firstPaymentMethodName(sale));
  payload["totalAmount"] = sale.totalAmount;
  if (failureReason) payload["failureReason"] = failureReason->toStdString();
  payload["occurredAt"] = json::time(now);
  m_state->store->enqueue(m_state->syncCoordinator->preparePendingTask(
      id, kReceiptEventEntityType, SyncOperation::create, payload));
}

// ---- Reprints

QCoro::Task<> VelmorantController::reprintSaleReceipt(QString saleId) {
  BusyOperationBody body = [this, saleId]() -> QCoro::Task<QString> {
    std::optional<Sale> sale;
    std::optional<Sale> original;
    std::optional<QString> unread;
    try {
      sale = saleById(saleId);
      if (sale && sale->originalSaleId) original = saleById(*sale->originalSaleId);
    } catch (const std::exception& error) {
      // A sale the store could not read is no printer's fault.
      unread = operationErrorText(error);
    }
    if (!sale || unread) {
      publishSellFlowCue({.type = CashierSellFlowCueType::receiptReprintFailed,
                          .message = receiptPrintFailureMessage(true, unread),
                          .saleId = saleId});
      co_return m_state->statusMessage;
    }
    const QPointer<VelmorantController> alive(this);
    const QString printedMessage = QStringLiteral("Receipt reprinted for ") + saleId;
    co_await printSaleReceipt(*sale, printedMessage, true, original);
    if (!alive) co_return QString();
    co_return m_state->statusMessage;
  };
  co_await runBusyOperation(QStringLiteral("Receipt reprint"), std::move(body));
}

QCoro::Task<> VelmorantController::reprintLatestSaleReceipt() {
  if (m_state->busy) co_return;
  const std::optional<Sale> latest = latestSale();
  if (!latest) co_return;
  co_await reprintSaleReceipt(latest->id);
}

// ---- Printer test

QCoro::Task<> VelmorantController::testReceiptPrinter() {
  if (m_state->busy) co_return;
  requirePermission(StaffPermission::settings, QStringLiteral("Receipt printer test"));
  BusyOperationBody body = [this]() -> QCoro::Task<QString> {
    const SystemSettings settings = m_state->systemSettings;
    const QPointer<VelmorantController> alive(this);
    try {
      // The archive only: a test never sends anything to a printer.
      const QByteArray bytes = buildEscPosReceiptBytes(
          sampleReceiptPrinterTestText(m_state->storeProfile.name, settings),
          receiptOptionsFor(settings));
      const auto archive =
          std::make_shared<FileReceiptTransport>(m_state->config.resolvedReceiptDirectory());
      const QString jobName = QStringLiteral("receipt_printer_test_") +
                              QString::number(Clock::now().millisecondsSinceEpoch());
      co_await archive->send(bytes, jobName);
      if (!alive) co_return QString();
    } catch (const std::exception& error) {
      co_return QStringLiteral("Receipt printer test failed: ") +
          sanitizeReceiptFailureReason(error);
    }
    JsonMap details = JsonMap::object();
    details["mode"] = settings.receiptPrinterMode.toStdString();
    details["dryRun"] = true;
    details["paperWidth"] = settings.receiptPaperWidth.toStdString();
    details["archiveFallback"] = settings.receiptArchiveFallback;
    co_return recordAuditEventAlone(
        QStringLiteral("Receipt printer test generated in the local receipt archive."), details,
        settings.id, QStringLiteral("systemSettings"),
        QStringLiteral("settings.receiptPrinter.tested"));
  };
  co_await runBusyOperation(QStringLiteral("Receipt printer test"), std::move(body));
}

// ---- Printer settings and preference

void VelmorantController::updateReceiptPrinterSettings(const ReceiptPrinterSettingsInput& input) {
  const std::optional<QString> host = trimmedOrAbsent(input.networkHost);
  const std::optional<QString> printerName = trimmedOrAbsent(input.windowsPrinterName);
  const SystemSettings changed = m_state->systemSettings.copyWith({
      .receiptPrinterName = printerName,
      .receiptPrinterConnectionType = input.connectionType,
      .receiptPrinterMode = trimText(input.printerMode).toLower(),
      .receiptPrinterHost = host,
      .receiptPrinterPort = input.networkPort,
      .receiptPaperWidth = input.paperWidth,
      .receiptCodePage = input.codePage,
      .receiptCashDrawerKick = input.cashDrawerKick,
      .receiptArchiveFallback = input.archiveFallback,
  });
  JsonMap details = JsonMap::object();
  details["mode"] = changed.receiptPrinterMode.toStdString();
  details["connectionType"] = changed.receiptPrinterConnectionType.toStdString();
  details["printerConfigured"] = printerName.has_value();
  details["networkConfigured"] = host.has_value();
  details["paperWidth"] = changed.receiptPaperWidth.toStdString();
  details["archiveFallback"] = changed.receiptArchiveFallback;
  details["physicallyValidated"] = false;
  updateSystemSettings(
      QStringLiteral("Receipt printer settings"),
      [&changed](const SystemSettings&) { return changed; }, details,
      QStringLiteral("settings.receiptPrinter.updated"));
}

void VelmorantController::setReceiptPrinterName(const QString& name) {
  const std::optional<QString> chosen = trimmedOrAbsent(std::optional<QString>(name));
  // The choice is taken once the file keeps it: a failure leaves both the
  // file and the printer in use as they were.
  std::optional<QString> failure;
  try {
    const QString path = receiptPrinterPreferencePath();
    if (chosen) {
      failure = saveWholeFile(path, chosen->toUtf8(), {.createFolder = true});
    } else if (QFile file(path); file.exists() && !file.remove()) {
      failure = QDir::toNativeSeparators(path) + QStringLiteral(" could not be removed: ") +
                file.errorString();
    }
  } catch (const std::exception& error) {
    failure = errorPlainText(error);
  }
  if (failure) {
    m_state->statusMessage = QStringLiteral("Receipt printer preference was not saved: ") +
                             sanitizeReceiptFailureReason(*failure);
    notifyListeners();
    return;
  }
  m_state->chosenReceiptPrinterName = chosen;
  if (chosen) {
    m_state->statusMessage = QStringLiteral("Receipt printer selected: ") + *chosen;
  } else {
    m_state->statusMessage = QStringLiteral("Receipt printer reset to Windows default");
  }
  notifyListeners();
}

// ---- Printer read-outs

VelmorantPrinterSettingsMapDocument VelmorantController::velmorantPrinterSettingsMap() const {
  return VelmorantPrinterSettingsMapDocument::fromSystemSettings(m_state->systemSettings);
}

QString VelmorantController::receiptPrinterLabel() const {
  if (m_state->chosenReceiptPrinterName) return *m_state->chosenReceiptPrinterName;
  return velmorantPrinterSettingsMap().displayLabel();
}

std::optional<QString> VelmorantController::receiptPrinterName() const {
  if (m_state->chosenReceiptPrinterName) return m_state->chosenReceiptPrinterName;
  return velmorantPrinterSettingsMap().windowsPrinterNameForDirectPrint();
}

QString VelmorantController::printerSummary() const {
  return velmorantPrinterSettingsMap().statusSummary();
}

}  // namespace velmorant
