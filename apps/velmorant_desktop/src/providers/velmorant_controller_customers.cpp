// Retail customers: the list and search of the counter, the customer
// attached to the current sale, new customers (queued for sync), and a
// customer's purchase history.

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

namespace {

// Caps the list that findCustomers gives for a blank query; a typed query is not cut to this
// number here.
constexpr std::size_t kFirstCustomersShown = 10;

// Gives each repository read in this file the same four ids of the running sync context, so the
// list, the search and the selected customer are looked up in one scope.
StoreScopeFilter customerScope(const SyncContext& context) {
  return {.tenantId = context.tenantId,
          .storeId = context.storeId,
          .branchId = context.branchId,
          .deviceId = context.deviceId};
}

// An absent name becomes empty text, so it can be compared like any other. " Gold Shop " and "gold
// shop" both give "gold shop".
QString comparableName(const std::optional<QString>& name) {
  return trimText(name.value_or(QString())).toLower();
}

}  // namespace

std::vector<Customer> VelmorantController::customers() const {
  return m_state->repository->listCustomers(customerScope(m_state->syncContext));
}

// A query of spaces alone counts as blank and gives the first customers in the repository's order.
std::vector<Customer> VelmorantController::findCustomers(const QString& query) const {
  const QString trimmed = trimText(query);
  if (!trimmed.isEmpty()) {
    return m_state->repository->findCustomersByQuery(trimmed, customerScope(m_state->syncContext));
  }
  std::vector<Customer> first = customers();
  // The size check matters because resize also grows a vector: with 4 customers it would otherwise
  // add 6 empty ones.
  if (first.size() > kFirstCustomersShown) first.resize(kFirstCustomersShown);
  return first;
}

// Keeps just the id on the sale; selectedCustomer reads the record again when it is asked for.
void VelmorantController::selectCustomer(const std::optional<Customer>& customer) {
  if (customer) {
    m_state->selectedCustomerId = customer->id;
    finishPlainOperation(QStringLiteral("Customer selected: ") + customer->name);
  } else {
    m_state->selectedCustomerId.reset();
    finishPlainOperation(QStringLiteral("Customer cleared from sale"));
  }
}

// Gives nothing both when no customer is attached and when the repository finds none for the kept
// id in the current scope, so callers must handle an absent result even after a selection.
std::optional<Customer> VelmorantController::selectedCustomer() const {
  if (!m_state->selectedCustomerId) return std::nullopt;
  return m_state->repository->getCustomerById(*m_state->selectedCustomerId,
                                              customerScope(m_state->syncContext));
}

// Builds a new record with a new id on each call and queues it as a create; it does not look for a
// customer of the same name first.
Customer VelmorantController::upsertCustomer(const QString& name,
                                             const std::optional<QString>& phone,
                                             const std::optional<QString>& email,
                                             const std::optional<QString>& address,
                                             const std::optional<QString>& notes) {
  const QString customerName = trimText(name);
  if (customerName.isEmpty()) throw StateError(QStringLiteral("Customer name is required"));

  const SyncContext& context = m_state->syncContext;
  // One clock reading serves the id, createdAt and updatedAt, so a new record starts with equal
  // times.
  const UtcDateTime now = Clock::now();
  const Customer customer{
      .id = ScopedIdFactory::create(QStringLiteral("cust"), {customerName},
                                    {.tenantId = context.tenantId,
                                     .storeId = context.storeId,
                                     .deviceId = context.deviceId,
                                     .now = now}),
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .name = customerName,
      .phone = trimmedOrAbsent(phone),
      .email = trimmedOrAbsent(email),
      .address = trimmedOrAbsent(address),
      .notes = trimmedOrAbsent(notes),
      .createdAt = now,
      .updatedAt = now,
  };
  const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
      customer.id, QStringLiteral("customer"), SyncOperation::create, customer.toMap());
  JsonMap details = JsonMap::object();
  details["name"] = customerName.toStdString();
  // The record and its audit event are written in the one callback that goes with the queued
  // mutation; a write moved out of it would no longer belong to that commit.
  commitMutableRecordChange(mutation, [&] {
    m_state->repository->upsertCustomer(customer);
    recordAuditEvent(details, customer.id, QStringLiteral("customer"),
                     QStringLiteral("customer.created"));
  });
  finishPlainOperation(QStringLiteral("Customer created: ") + customerName);
  return customer;
}

// Filters the sales ledger and keeps its order.
std::vector<Sale> VelmorantController::purchaseHistoryForCustomer(const Customer& customer) const {
  const QString name = comparableName(customer.name);
  std::vector<Sale> history = salesHistoryLedger();
  std::erase_if(history, [&](const Sale& sale) {
    // A sale with a customer id is judged by that id alone, even if the names agree; the blank
    // check also guards the dereference. The name decides just for sales without an id.
    if (!isBlank(sale.customerId)) return *sale.customerId != customer.id;
    return comparableName(sale.customerName) != name;
  });
  return history;
}

}  // namespace velmorant
