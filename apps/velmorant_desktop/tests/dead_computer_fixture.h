#pragma once

// A computer that dies holding changes it never sent to the cloud, and the
// copy of its shop that "Back up now" made before: what another computer
// restores, with the changes it then holds for a manager to adopt.

#include "controller_onboarding_fixture.h"
#include "shop_records_fixture.h"

#include "core_domain/sync/sync_task.h"

#include "support/test_backend.h"

#include <QSet>

#include <algorithm>
#include <cstddef>
#include <functional>

namespace velmorant::testing {

// What the dead computer left: its device, its cloud device, the keys of
// the changes it never sent, and its copy.
struct DeadComputer {
  QString deviceId{};
  QString cloudDeviceId{};
  QSet<QString> unsentKeys{};
  QString backup{};
};

// On `shop`, linked to the test backend's cloud: a sync sends what it has
// so far; then, with the cloud out of reach (each push dropped before the
// backend reads it, so the cloud never applies it), a sale, a customer and
// a gold purchase whose changes wait in the queue when "Back up now" copies
// the shop, and whatever `alsoOffline` does to the shop after them. The
// cloud is in reach again afterwards.
inline DeadComputer leaveUnsentChanges(
    VelmorantController& shop, TestBackend& backend,
    const std::function<void(VelmorantController&)>& alsoOffline = {}) {
  waitForTask(shop.runPeriodicSyncProtection(true));
  backend.setFault(TestBackend::kPushPath,
                   BackendFault::dropConnection().beforeHandling().times(1000));
  shop.addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(shop.completeCashSale(PaymentMethod::cash));
  shop.upsertGoldCustomerMaster(
      {.legacyCustomerCode = QStringLiteral("C-001"), .displayName = QStringLiteral("Efua Owusu")});
  recordYaasPurchaseAndTheCapital(shop, 1000);
  if (alsoOffline) alsoOffline(shop);
  DeadComputer dead{.deviceId = shop.syncContext().deviceId,
                    .cloudDeviceId = shop.terminalProfile().cloudDeviceId.value_or(QString())};
  EXPECT_FALSE(dead.cloudDeviceId.isEmpty()) << shop.statusMessage().toStdString();
  for (const SyncTask& task : shop.syncTasks()) dead.unsentKeys.insert(*task.idempotencyKey());
  EXPECT_GE(dead.unsentKeys.size(), 2);
  dead.backup = backUpNow(shop);
  backend.clearFaults();
  return dead;
}

// How often the test backend applied a change under `key`.
inline std::size_t appliedUnder(const TestBackend& backend, const QString& key) {
  const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
  return static_cast<std::size_t>(std::count_if(
      applied.begin(), applied.end(),
      [&](const JsonMap& mutation) { return mutation["mutationId"] == key.toStdString(); }));
}

}  // namespace velmorant::testing
