// What an empty shop starts with. Every step acts only when its rows are
// missing, so it runs at every start and adds nothing the second time. Seeds
// go straight into the store: no sync task, no audit event.

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/clock.h"
#include "core_domain/security/pin_digest.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

namespace {

StoreScopeFilter fullScope(const SyncContext& context) {
  return {.tenantId = context.tenantId,
          .storeId = context.storeId,
          .branchId = context.branchId,
          .deviceId = context.deviceId};
}

}  // namespace

// The four demonstration accounts, once per tenant, store and device, each
// with a digest of its demonstration PIN and its role's permissions.
void VelmorantController::seedUsersIfEmpty() {
  if (!m_state->config.allowsSampleData()) return;
  const SyncContext& context = m_state->syncContext;
  const PosRepository& repository = *m_state->repository;
  if (!repository
           .listUsers({.tenantId = context.tenantId,
                       .storeId = context.storeId,
                       .deviceId = context.deviceId})
           .empty()) {
    return;
  }
  std::vector<UserAccount> users;
  for (const SampleUser& sample : sampleUsers()) {
    users.push_back(UserAccount{
        .id = sample.id,
        .username = sample.username,
        .displayName = sample.displayName,
        .role = sample.role,
        .tenantId = context.tenantId,
        .storeId = context.storeId,
        .deviceId = context.deviceId,
        .pinHash = PinDigest::hash(sample.demoPin),
        .isActive = true,
    });
  }
  repository.runInImmediateTransaction([&] {
    for (const UserAccount& user : users) repository.saveUser(user);
  });
}

void VelmorantController::seedCategoriesIfMissing() {
  const SyncContext& context = m_state->syncContext;
  const PosRepository& repository = *m_state->repository;
  if (!repository.listCategories(fullScope(context)).empty()) return;
  std::vector<Category> categories =
      m_state->config.allowsSampleData() ? sampleCategories() : std::vector{generalCategory()};
  // Owner onboarding and a join seed inside their own transaction: the rows
  // join it.
  m_state->store->runInImmediateTransactionOrJoin([&] {
    for (Category& category : categories) {
      category.tenantId = context.tenantId;
      category.storeId = context.storeId;
      category.branchId = context.branchId;
      category.deviceId = context.deviceId;
      repository.saveCategory(category);
    }
  });
}

void VelmorantController::seedUnitTypesIfMissing() {
  const SyncContext& context = m_state->syncContext;
  const PosRepository& repository = *m_state->repository;
  if (!repository.listUnitTypes(fullScope(context)).empty()) return;
  // A join seeds inside its own transaction: the rows join it.
  m_state->store->runInImmediateTransactionOrJoin([&] {
    for (UnitType unitType : builtInUnitTypes()) {
      unitType.tenantId = context.tenantId;
      unitType.storeId = context.storeId;
      unitType.branchId = context.branchId;
      unitType.deviceId = context.deviceId;
      repository.saveUnitType(unitType);
    }
  });
}

// The demonstration products, only into a database without any product (of
// any scope); the inventory service files them under the stored profiles.
void VelmorantController::seedIfEmpty() {
  if (!m_state->config.allowsSampleData() || m_state->store->hasProducts()) return;
  const SyncContext& context = m_state->syncContext;
  std::vector<Product> products = sampleProducts(Clock::now());
  for (Product& product : products) {
    product.tenantId = context.tenantId;
    product.storeId = context.storeId;
    product.deviceId = context.deviceId;
  }
  m_state->inventory->seed(products);
}

}  // namespace velmorant
