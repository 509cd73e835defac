#pragma once

// The controller's catalogue, stock and report work on a real shop database
// whose terminal is linked to the test backend, so that the sync run forced
// after every write can be counted.
//
//   class Products : public testing::CatalogControllerTest {};
//   TEST_F(Products, ...) {
//     auto controller = startLinked(UserRole::owner);
//     const std::size_t before = pushes();
//     EXPECT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "Snacks")));
//     EXPECT_EQ(pushes(), before + 1);
//   }

#include "controller_test_fixture.h"

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"

#include <map>
#include <memory>
#include <string>

namespace velmorant::testing {

class CatalogControllerTest : public ControllerTest {
 protected:
  // A shop in its own data folder, linked to the test backend with a sync
  // token, with an operator of `role` signed in.
  std::unique_ptr<VelmorantController> startLinked(UserRole role = UserRole::owner,
                                                   const QString& folder = QStringLiteral("shop")) {
    auto controller = start({}, folder);
    VelmorantControllerState& state = Access::state(*controller);
    state.terminalProfile =
        state.terminalProfile.copyWith({.cloudProvisioningStatus = CloudProvisioningStatus::linked,
                                        .deviceSyncToken = TestBackend::kDefaultToken});
    Access::repository(*controller).saveTerminalProfile(state.terminalProfile);
    Access::rebuildRuntimeScope(*controller, controller->syncContext());
    signIn(*controller, role);
    return controller;
  }

  std::size_t pushes() const { return backend.requestsTo(TestBackend::kPushPath).size(); }

  // A product of the running scope stored directly, as a sync from another
  // terminal would leave it.
  static Product storeProduct(VelmorantController& controller, const QString& id,
                              const QString& categoryId = QStringLiteral("general"),
                              std::int64_t stock = 10, std::int64_t restockLevel = 0) {
    const SyncContext& scope = controller.syncContext();
    const Product product{.id = id,
                          .sku = id.toUpper(),
                          .name = QStringLiteral("Product ") + id,
                          .categoryId = categoryId,
                          .tenantId = scope.tenantId,
                          .storeId = scope.storeId,
                          .branchId = scope.branchId,
                          .deviceId = scope.deviceId,
                          .unitPrice = 10,
                          .stockOnHand = stock,
                          .costPrice = 6,
                          .reorderLevel = restockLevel,
                          .customUnitTypeName = QStringLiteral("unit"),
                          .updatedAt = Clock::now()};
    Access::repository(controller).upsertProduct(product);
    return product;
  }

  // The rows of every table but the audit log: what a refused write must
  // leave as it was.
  static std::map<std::string, std::int64_t> businessRowCounts(VelmorantController& controller) {
    std::map<std::string, std::int64_t> counts = rowCounts(controller);
    counts.erase("audit_events");
    return counts;
  }
};

}  // namespace velmorant::testing
