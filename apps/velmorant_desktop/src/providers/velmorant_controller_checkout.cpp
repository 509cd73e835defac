// Checkout and refunds: the counter's totals from the cart and the current
// settings, the stock check before a sale, the sale and its refund stored
// through the checkout service, then the receipt and one forced push.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"
#include "sales/cart_counter_rules.h"

#include <QPointer>

namespace velmorant {

namespace {

// The method's own name on the counter ("Other/custom" for other, whatever
// custom label the shop gave it).
QString fixedPaymentMethodLabel(PaymentMethod method) {
  SystemSettings unlabelled;
  unlabelled.customPaymentMethodLabel.clear();
  return unlabelled.labelForPaymentMethod(method);
}

}  // namespace

// Part of every runtime scope rebuild.
void VelmorantController::rebuildCheckoutService() {
  m_state->checkoutService =
      std::make_unique<CheckoutService>(*m_state->repository, m_state->syncCoordinator);
}

// ---- Amounts

SaleAmountRules VelmorantController::saleAmountRules() const {
  return SaleAmountRules::from(m_state->systemSettings, m_state->storeProfile);
}

SaleAmounts VelmorantController::currentSaleAmounts() const {
  return saleAmountsForSubtotal(m_state->cart.subtotal(), saleAmountRules());
}

double VelmorantController::currentSaleSubtotal() const { return m_state->cart.subtotal(); }

double VelmorantController::currentSaleDiscountAmount() const {
  return discountForSubtotal(currentSaleSubtotal(), saleAmountRules());
}

double VelmorantController::currentSaleTaxAmount() const {
  const SaleAmountRules rules = saleAmountRules();
  const double subtotal = currentSaleSubtotal();
  return taxForSubtotal(subtotal - discountForSubtotal(subtotal, rules), rules);
}

double VelmorantController::currentSaleTotalDue() const { return currentSaleAmounts().totalDue; }

// ---- Checkout

// Judged on the product copies the cart holds, as every earlier counter
// check was; the store has the last word when the sale is stored.
bool VelmorantController::clampCartToAvailableStock() {
  const UtcDateTime now = Clock::now();
  bool changed = false;
  for (const CartLine& line : m_state->cart.lines()) {
    const std::int64_t available = CartCounterRules::availableQuantity(line.product, now);
    if (line.quantity <= available) continue;
    m_state->cart.updateQuantity(line.product.id, available);
    publishSellFlowCue(CartCounterRules::stockLimitCue(line.product, now));
    changed = true;
  }
  return changed;
}

QCoro::Task<> VelmorantController::completeCashSale(PaymentMethod method,
                                                    std::optional<QString> paymentReference) {
  if (m_state->cart.isEmpty() || m_state->busy) co_return;
  const QString methodName = paymentMethodName(method);

  // A sale that may already be in the file is not sold again before the
  // restart shows whether it is (the store saves nothing more until then).
  if (m_state->saleOutcomeUnknown) {
    publishSellFlowCue(*m_state->saleOutcomeUnknown);
    notifyListeners();
    co_return;
  }

  if (!m_state->systemSettings.isPaymentMethodEnabled(method)) {
    const QString message =
        fixedPaymentMethodLabel(method) + QStringLiteral(" is disabled in System Settings");
    publishSellFlowCue({.type = CashierSellFlowCueType::scanIgnored,
                        .message = message,
                        .amount = m_state->cart.subtotal(),
                        .paymentMethodName = methodName});
    notifyListeners();
    co_return;
  }
  // A line cut back waits for the cashier to confirm the smaller sale.
  if (clampCartToAvailableStock()) {
    notifyListeners();
    co_return;
  }

  publishSellFlowCue({.type = CashierSellFlowCueType::checkoutStarted,
                      .message = QStringLiteral("Checkout started"),
                      .amount = m_state->cart.subtotal(),
                      .paymentMethodName = methodName});

  bool completed = false;
  BusyOperationBody body = [this, method, methodName, paymentReference,
                            &completed]() -> QCoro::Task<QString> {
    std::optional<Sale> stored;
    bool saving = false;
    bool outcomeUnknown = false;
    try {
      const SessionRecord session = ensureSession();
      if (!m_state->currentUser) throw StateError(QStringLiteral("No authenticated operator"));
      const UserAccount& cashier = *m_state->currentUser;
      const SyncContext& context = m_state->syncContext;
      const UtcDateTime now = Clock::now();
      const SaleAmounts amounts = currentSaleAmounts();
      const std::optional<Customer> customer = selectedCustomer();
      const QString saleId = ScopedIdFactory::create(QStringLiteral("sale"), {cashier.id},
                                                     {.tenantId = context.tenantId,
                                                      .storeId = context.storeId,
                                                      .deviceId = context.deviceId,
                                                      .now = now});
      saving = true;
      stored = m_state->checkoutService->completeSale(
          m_state->cart, {.saleId = saleId,
                          .tenantId = context.tenantId,
                          .storeId = m_state->storeProfile.id,
                          .deviceId = context.deviceId,
                          .operatorId = cashier.id,
                          .sessionId = session.id,
                          .customerId = customer ? std::optional(customer->id) : std::nullopt,
                          .customerName = customer ? std::optional(customer->name) : std::nullopt,
                          .subtotalAmount = amounts.subtotal,
                          .discountAmount = amounts.discount,
                          .taxAmount = amounts.tax,
                          .taxLines = amounts.taxLines,
                          .totalAmount = amounts.totalDue,
                          .paymentMethod = method,
                          .paymentReference = paymentReference,
                          .notes = amounts.notes});
    } catch (const CommitOutcomeUnknownError&) {
      // Unknown for the sale only when the disk failed its own commit.
      outcomeUnknown = saving;
    } catch (...) {
    }
    if (!stored && outcomeUnknown) {
      // The sale may be in the file the restart finds: the cart stays, and
      // nothing offers to sell it again.
      m_state->saleOutcomeUnknown = CashierSellFlowCue{
          .type = CashierSellFlowCueType::checkoutOutcomeUnknown,
          .message = QStringLiteral(
              "The disk failed while this sale was being saved. It may have been saved: "
              "restart Velmorant and look it up in Sales before selling it again."),
          .amount = m_state->cart.subtotal(),
          .paymentMethodName = methodName};
      publishSellFlowCue(*m_state->saleOutcomeUnknown);
      co_return m_state->statusMessage;
    }
    if (!stored) {
      // Nothing was stored: the cart stays for another try.
      publishSellFlowCue({.type = CashierSellFlowCueType::checkoutFailed,
                          .message = QStringLiteral("Sale not completed. Retry or ask a manager."),
                          .amount = m_state->cart.subtotal(),
                          .paymentMethodName = methodName});
      co_return m_state->statusMessage;
    }

    // The sale is stored: from here on nothing may report it as not sold.
    const Sale sale = std::move(*stored);
    completed = true;
    publishSellFlowCue({.type = CashierSellFlowCueType::checkoutCompleted,
                        .message = QStringLiteral("Checkout completed for ") + sale.id,
                        .saleId = sale.id,
                        .amount = sale.totalAmount,
                        .paymentMethodName = methodName});
    const QPointer<VelmorantController> alive(this);
    const QString printedMessage = QStringLiteral("Sale completed: ") + sale.id;
    co_await printSaleReceipt(sale, printedMessage, false, std::nullopt);
    if (!alive) co_return QString();
    m_state->selectedCustomerId.reset();
    co_return m_state->statusMessage;
  };
  const QPointer<VelmorantController> alive(this);
  co_await runBusyOperation(QStringLiteral("Checkout"), std::move(body));
  if (alive && completed) co_await syncAfterWrite();
}

// ---- Refunds

QCoro::Task<> VelmorantController::refundSale(QString saleId) {
  bool refunded = false;
  BusyOperationBody body = [this, saleId, &refunded]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::refund, QStringLiteral("Refund"));
    const std::optional<Sale> original = saleById(saleId);
    if (!original || !CheckoutService::canBeRefunded(*original)) {
      co_return QStringLiteral("Refund skipped");
    }
    if (!m_state->currentUser) throw StateError(QStringLiteral("No authenticated operator"));
    // The cash goes out of the drawer the refunding operator stands at.
    const SessionRecord session = ensureSession();
    const QString operatorId = m_state->currentUser->id;
    const SyncContext& context = m_state->syncContext;
    const QString refundId =
        ScopedIdFactory::create(QStringLiteral("refund"), {original->id, operatorId},
                                {.tenantId = context.tenantId,
                                 .storeId = context.storeId,
                                 .deviceId = context.deviceId,
                                 .now = Clock::now()});
    // The refund's audit event is written in its batch.
    const auto refundedEvent = [&](const Sale& stored) {
      JsonMap details = JsonMap::object();
      details["refundSaleId"] = stored.id.toStdString();
      details["amount"] = stored.totalAmount;
      return std::vector<AuditEvent>{buildAuditEvent(details, original->id, QStringLiteral("sale"),
                                                     QStringLiteral("sale.refunded"))};
    };
    const Sale refund = m_state->checkoutService->refundSale(operatorId, *original, refundId,
                                                             session.id, refundedEvent);
    refunded = true;

    const QPointer<VelmorantController> alive(this);
    const QString printedMessage = QStringLiteral("Refund recorded for ") + original->id;
    co_await printSaleReceipt(refund, printedMessage, false, original);
    if (!alive) co_return QString();
    co_return m_state->statusMessage;
  };
  const QPointer<VelmorantController> alive(this);
  co_await runBusyOperation(QStringLiteral("Refund"), std::move(body));
  if (alive && refunded) co_await syncAfterWrite();
}

}  // namespace velmorant
