// Categories and unit types, the stock alerts and their saved settings.
// Every list and count reads the store again; the writes are busy-guarded,
// stored with their sync task in one batch, audited, and pushed at once.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "core_domain/whole_file.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "providers/catalog_rules.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmorant {

namespace {

// Lists categories and unit types, saves and deletes them, sorts products into stock alerts and
// keeps the alert settings in a JSON file. The lists come from the repository, or from a fallback
// built on the spot while it holds none for the scope. A save or delete runs as a busy operation
// body: permission, checks, sync mutation, audit event, one commit, and a push only after success.
// The alert lists and the counts share the same four predicates and a local-time "today", so they
// agree on what an alert is. The settings file is written before the settings in memory change,
// and restoring reads it back within the same limits.
const QString kCategoryEntityType = QStringLiteral("category");
const QString kUnitTypeEntityType = QStringLiteral("unit_type");
const QString kStockAlertSettingsFileName = QStringLiteral("velmorant_stock_alert_settings.json");

// Used when restoring the settings fails; it has to lie within the minimum and maximum below,
// because that path assigns it without clamping.
constexpr std::int64_t kDefaultExpiryWarningDays = 30;
constexpr std::int64_t kMinExpiryWarningDays = 1;
constexpr std::int64_t kMaxExpiryWarningDays = 365;

// Clamps while the value is still 64 bits wide, so the cast to int cannot overflow. 0 becomes 1,
// 45 stays 45 and 400 becomes 365.
int clampedExpiryWarningDays(std::int64_t days) {
  return static_cast<int>(std::clamp(days, kMinExpiryWarningDays, kMaxExpiryWarningDays));
}

// The calendar day and hour of the terminal's own clock, written into a time
// value's fields: the product rules compare days as each time holds them, and
// a shopkeeper's "today" is the local one.
UtcDateTime localWallClockNow() {
  // The result is a local reading held in a UTC-typed value, not a real instant. On a terminal
  // five hours ahead of UTC, 21:00 UTC on the 9th gives 02:00 on the 10th. Use it for day
  // comparisons only, never as a stored timestamp. Fractions of a second are dropped.
  const QDateTime local = Clock::now().toQDateTime().toLocalTime();
  const QDate day = local.date();
  const QTime time = local.time();
  return UtcDateTime::fromUtcFields(day.year(), day.month(), day.day(), time.hour(), time.minute(),
                                    time.second());
}

// Shared refusal for both kinds of delete; with a count of 3 and the name Snacks it reads "Move 3
// product(s) out of Snacks before deleting it."
QString productsInUseText(std::int64_t count, const QString& name) {
  return QStringLiteral("Move ") + QString::number(count) + QStringLiteral(" product(s) out of ") +
         name + QStringLiteral(" before deleting it.");
}

// Starts the audit details of the category and unit type events; the save operations add their
// product count to the object it returns.
JsonMap namedDetails(const QString& name) {
  JsonMap details = JsonMap::object();
  details["name"] = name.toStdString();
  return details;
}

}  // namespace

// ---- Categories and unit types

StoreScopeFilter VelmorantController::catalogScope() const {
  // Read from the sync context on each call, so a change of shop or device takes effect at the
  // next list without anything here to refresh.
  const SyncContext& context = m_state->syncContext;
  return {.tenantId = context.tenantId,
          .storeId = context.storeId,
          .branchId = context.branchId,
          .deviceId = context.deviceId};
}

std::vector<Category> VelmorantController::categories() const {
  std::vector<Category> stored = m_state->repository->listCategories(catalogScope());
  // A single stored category is enough to end the fallback below: from then on the list holds
  // stored rows only.
  if (!stored.empty()) return stored;

  const SyncContext& context = m_state->syncContext;
  std::vector<Category> derived;
  QSet<QString> seen;
  // Builds one category per distinct product category id. These rows are not written to the store;
  // they are made anew on each call and take their scope from the sync context, so they have the
  // same shape as stored ones.
  for (const Product& product : m_state->inventory->listProducts()) {
    if (seen.contains(product.categoryId)) continue;
    seen.insert(product.categoryId);
    derived.push_back(Category{.id = product.categoryId,
                               .name = prettyCategoryName(product.categoryId),
                               .tenantId = context.tenantId,
                               .storeId = context.storeId,
                               .branchId = context.branchId,
                               .deviceId = context.deviceId});
  }
  // Two ids can lead to the same display name; the stable sort then keeps them in the order the
  // products were listed. QString's less-than compares character codes, so capitals sort before
  // small letters.
  std::stable_sort(derived.begin(), derived.end(),
                   [](const Category& a, const Category& b) { return a.name < b.name; });
  return derived;
}

std::vector<UnitType> VelmorantController::unitTypes() const {
  std::vector<UnitType> stored = m_state->repository->listUnitTypes(catalogScope());
  // As with categories, the built-in list stands in only while no unit type is stored for this
  // scope.
  if (!stored.empty()) return stored;

  const SyncContext& context = m_state->syncContext;
  std::vector<UnitType> builtIn = builtInUnitTypes();
  // The built-in definitions are given the current scope here, so callers can treat them like
  // stored rows.
  for (UnitType& unitType : builtIn) {
    unitType.tenantId = context.tenantId;
    unitType.storeId = context.storeId;
    unitType.branchId = context.branchId;
    unitType.deviceId = context.deviceId;
  }
  return builtIn;
}

// Counts over the inventory's full product list on each call. Deleting a category relies on this
// number being current, so it is not cached.
std::int64_t VelmorantController::productCountForCategory(const QString& categoryId) const {
  const std::vector<Product> all = m_state->inventory->listProducts();
  return std::count_if(all.begin(), all.end(),
                       [&](const Product& product) { return product.categoryId == categoryId; });
}

std::int64_t VelmorantController::productCountForUnitType(const QString& unitTypeId) const {
  // Both sides go through the same normalization, so a difference in spelling that it removes does
  // not hide a product from the count, and with it from the check before a delete.
  const QString id = normalizeCategoryId(unitTypeId);
  const std::vector<Product> all = m_state->inventory->listProducts();
  return std::count_if(all.begin(), all.end(), [&](const Product& product) {
    return normalizeCategoryId(product.unitTypeName()) == id;
  });
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments once it
// suspends. Returns true only when the batch was committed; a refusal, a failed check or a failed
// commit gives false.
QCoro::Task<bool> VelmorantController::saveOrUpdateCategory(std::optional<QString> categoryId,
                                                            QString name) {
  BusyOperationBody body = [this, categoryId, name]() -> QCoro::Task<QString> {
    // Checked before anything is read or built, so an operator without the permission learns
    // nothing about the name or the id.
    requirePermission(StaffPermission::productEdit, QStringLiteral("Category save"));
    const QString trimmedName = trimText(name);
    if (trimmedName.isEmpty()) throw StateError(QStringLiteral("Category name is required."));
    // A given id is kept, so a category can be renamed without its products losing it. Without
    // one, or with a blank one, the id comes from the name, and a new name that normalizes to a
    // known id updates that category instead of adding a second.
    const QString id = normalizeCategoryId(isBlank(categoryId) ? trimmedName : *categoryId);
    if (id.isEmpty()) {
      throw StateError(QStringLiteral("Category name must include a letter or number."));
    }
    const std::vector<Category> existing = categories();
    // The list may be the fallback one, so the first save of a category known only from products
    // counts as an update. The commit is an upsert and stores the row either way.
    const bool exists = std::any_of(existing.begin(), existing.end(),
                                    [&](const Category& category) { return category.id == id; });

    const SyncContext& context = m_state->syncContext;
    // The scope comes from the terminal's sync context, not from the caller, so a save lands in
    // the shop now open.
    const Category category{.id = id,
                            .name = trimmedName,
                            .tenantId = context.tenantId,
                            .storeId = context.storeId,
                            .branchId = context.branchId,
                            .deviceId = context.deviceId};
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        id, kCategoryEntityType, exists ? SyncOperation::update : SyncOperation::create,
        category.toMap());
    JsonMap details = namedDetails(trimmedName);
    // Counted by the final id: a new category can already have products when they carried that id
    // before it was stored.
    details["productCount"] = productCountForCategory(id);
    const AuditEvent saved = buildAuditEvent(
        details, id, kCategoryEntityType,
        exists ? QStringLiteral("category.updated") : QStringLiteral("category.created"));
    // The row, its sync task, the records of the tasks it supersedes and the audit event go in
    // together. Splitting them could leave a category that is never pushed, or a change with no
    // audit trail.
    m_state->repository->commitScopedMutationBatch(
        {mutation.task}, {.categoriesToUpsert = {category},
                          .resolvedSyncTaskRecords = mutation.supersededRecords,
                          .auditEvents = {saved}});
    co_return (exists ? QStringLiteral("Category updated: ") : QStringLiteral("Category added: ")) +
        trimmedName;
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Category save"), std::move(body));
  // A body that did not succeed has nothing new to push, so the sync is skipped.
  if (outcome != BusyOperationOutcome::succeeded) co_return false;
  // Awaited after the busy operation has ended, so the push is not part of the body. The category
  // is already stored by then and the result stays true.
  co_await syncAfterWrite();
  co_return true;
}

QCoro::Task<bool> VelmorantController::deleteCategory(Category category) {
  BusyOperationBody body = [this, category]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::productEdit, QStringLiteral("Category delete"));
    // Products refer to a category by id, so one still in use may not go. The count is taken
    // inside the body, at the moment of the delete, not when the page was drawn.
    const std::int64_t inUse = productCountForCategory(category.id);
    if (inUse > 0) throw StateError(productsInUseText(inUse, category.name));

    const SyncContext& context = m_state->syncContext;
    // Rebuilt from the id and name with the current scope; the scope fields of the passed category
    // are not used, so a row from an earlier scope cannot direct the delete elsewhere.
    const Category removed{.id = category.id,
                           .name = category.name,
                           .tenantId = context.tenantId,
                           .storeId = context.storeId,
                           .branchId = context.branchId,
                           .deviceId = context.deviceId};
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        removed.id, kCategoryEntityType, SyncOperation::delete_, removed.toMap());
    const AuditEvent deleted =
        buildAuditEvent(namedDetails(removed.name), removed.id, kCategoryEntityType,
                        QStringLiteral("category.deleted"));
    m_state->repository->commitScopedMutationBatch(
        {mutation.task}, {.categoriesToDelete = {removed},
                          .resolvedSyncTaskRecords = mutation.supersededRecords,
                          .auditEvents = {deleted}});
    co_return QStringLiteral("Category deleted: ") + removed.name;
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Category delete"), std::move(body));
  if (outcome != BusyOperationOutcome::succeeded) co_return false;
  co_await syncAfterWrite();
  co_return true;
}

// Follows the same path as the category save, with one more field and its rule for the service
// unit.
QCoro::Task<bool> VelmorantController::saveOrUpdateUnitType(bool isStockTrackedByDefault,
                                                            QString name,
                                                            std::optional<QString> unitTypeId) {
  BusyOperationBody body = [this, isStockTrackedByDefault, name,
                            unitTypeId]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::productEdit, QStringLiteral("Unit type save"));
    const QString trimmedName = trimText(name);
    if (trimmedName.isEmpty()) throw StateError(QStringLiteral("Unit type name is required."));
    // Unit type ids use the category normalization as well, which is what lets
    // productCountForUnitType match them against the names products carry.
    const QString id = normalizeCategoryId(isBlank(unitTypeId) ? trimmedName : *unitTypeId);
    if (id.isEmpty()) {
      throw StateError(QStringLiteral("Unit type name must include a letter or number."));
    }
    const std::vector<UnitType> existing = unitTypes();
    const bool exists = std::any_of(existing.begin(), existing.end(),
                                    [&](const UnitType& unitType) { return unitType.id == id; });

    const SyncContext& context = m_state->syncContext;
    // The service unit is never stock-tracked by default: with the id of the service type, a
    // requested true is stored as false.
    const UnitType unitType{
        .id = id,
        .name = trimmedName,
        .tenantId = context.tenantId,
        .storeId = context.storeId,
        .branchId = context.branchId,
        .deviceId = context.deviceId,
        .isStockTrackedByDefault =
            isStockTrackedByDefault && id != productUnitTypeName(ProductUnitType::service),
    };
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        id, kUnitTypeEntityType, exists ? SyncOperation::update : SyncOperation::create,
        unitType.toMap());
    JsonMap details = namedDetails(trimmedName);
    details["productCount"] = productCountForUnitType(id);
    // Takes the value from the built row, not the parameter, so the audit shows what was stored
    // after the service rule.
    details["isStockTrackedByDefault"] = unitType.isStockTrackedByDefault;
    const AuditEvent saved = buildAuditEvent(
        details, id, kUnitTypeEntityType,
        exists ? QStringLiteral("unit_type.updated") : QStringLiteral("unit_type.created"));
    m_state->repository->commitScopedMutationBatch(
        {mutation.task}, {.unitTypesToUpsert = {unitType},
                          .resolvedSyncTaskRecords = mutation.supersededRecords,
                          .auditEvents = {saved}});
    co_return (exists ? QStringLiteral("Unit type updated: ")
                      : QStringLiteral("Unit type added: ")) +
        trimmedName;
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Unit type save"), std::move(body));
  if (outcome != BusyOperationOutcome::succeeded) co_return false;
  co_await syncAfterWrite();
  co_return true;
}

QCoro::Task<bool> VelmorantController::deleteUnitType(UnitType unitType) {
  BusyOperationBody body = [this, unitType]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::productEdit, QStringLiteral("Unit type delete"));
    // Checked before the built-in rule, so for a built-in unit still in use the operator is told
    // about the products first.
    const std::int64_t inUse = productCountForUnitType(unitType.id);
    if (inUse > 0) throw StateError(productsInUseText(inUse, unitType.name));
    // An id that exactly matches a built-in type's name is refused even when no product uses it
    // and even when a stored row carries it.
    if (productUnitTypeFromExactName(unitType.id)) {
      throw StateError(QStringLiteral("Built-in unit types cannot be deleted."));
    }

    const SyncContext& context = m_state->syncContext;
    // The tracking flag is copied along so that the sync payload made from this row describes the
    // unit type in full.
    const UnitType removed{.id = unitType.id,
                           .name = unitType.name,
                           .tenantId = context.tenantId,
                           .storeId = context.storeId,
                           .branchId = context.branchId,
                           .deviceId = context.deviceId,
                           .isStockTrackedByDefault = unitType.isStockTrackedByDefault};
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        removed.id, kUnitTypeEntityType, SyncOperation::delete_, removed.toMap());
    const AuditEvent deleted =
        buildAuditEvent(namedDetails(removed.name), removed.id, kUnitTypeEntityType,
                        QStringLiteral("unit_type.deleted"));
    m_state->repository->commitScopedMutationBatch(
        {mutation.task}, {.unitTypesToDelete = {removed},
                          .resolvedSyncTaskRecords = mutation.supersededRecords,
                          .auditEvents = {deleted}});
    co_return QStringLiteral("Unit type deleted: ") + removed.name;
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Unit type delete"), std::move(body));
  if (outcome != BusyOperationOutcome::succeeded) co_return false;
  co_await syncAfterWrite();
  co_return true;
}

// ---- Stock alerts

namespace {

// These four predicates are the single definition of each alert; the lists and stockAlertCountsOf
// both use them, so change a rule here and not at a caller.
bool isExpiredStockAlert(const Product& product, const UtcDateTime& today) {
  return product.isExpired(today);
}

bool isExpiringStockAlert(const Product& product, const UtcDateTime& today, std::int64_t days) {
  // The first test keeps expired and expiring apart: a product past its date counts as expired
  // only, whatever isExpiringWithin answers for it.
  return !product.isExpired(today) && product.isExpiringWithin(today, days);
}

bool isOutOfStockAlert(const Product& product) { return product.isOutOfStock(); }

bool isLowStockAlert(const Product& product) {
  // At least one piece must be on hand, so a product with 0 left is not reported as low, whatever
  // its low-stock rule says.
  return product.stockOnHand >= 1 && product.isLowStock();
}

}  // namespace

// Gives callers outside these methods the same local clock, so their day comparisons match the
// alert lists.
UtcDateTime VelmorantController::stockRulesNow() { return localWallClockNow(); }

std::vector<Product> VelmorantController::expiredProducts() const {
  // Taken once before the filter, so all products are judged against the same day even if midnight
  // passes meanwhile.
  const UtcDateTime today = localWallClockNow();
  std::vector<Product> expired = products();
  std::erase_if(expired,
                [&](const Product& product) { return !isExpiredStockAlert(product, today); });
  return expired;
}

std::vector<Product> VelmorantController::expiringProducts() const {
  const UtcDateTime today = localWallClockNow();
  const std::int64_t days = m_state->expiryWarningDays;
  std::vector<Product> expiring = products();
  std::erase_if(expiring, [&](const Product& product) {
    return !isExpiringStockAlert(product, today, days);
  });
  return expiring;
}

std::vector<Product> VelmorantController::outOfStockProducts() const {
  std::vector<Product> out = products();
  std::erase_if(out, [](const Product& product) { return !isOutOfStockAlert(product); });
  return out;
}

std::vector<Product> VelmorantController::lowStockProducts() const {
  std::vector<Product> low = products();
  std::erase_if(low, [](const Product& product) { return !isLowStockAlert(product); });
  return low;
}

VelmorantController::StockAlertCounts VelmorantController::stockAlertCountsOf(
    const std::vector<Product>& products) const {
  // One pass over a list the caller already has, with one reading of the clock. The tests are
  // separate ifs because alerts can overlap: a low-stock product that has also expired adds one to
  // lowStock and one to expired.
  const UtcDateTime today = localWallClockNow();
  const std::int64_t days = m_state->expiryWarningDays;
  StockAlertCounts counts;
  for (const Product& product : products) {
    if (isLowStockAlert(product)) ++counts.lowStock;
    if (isOutOfStockAlert(product)) ++counts.outOfStock;
    if (isExpiringStockAlert(product, today, days)) ++counts.expiring;
    if (isExpiredStockAlert(product, today)) ++counts.expired;
  }
  return counts;
}

QString VelmorantController::stockLoginAlertSummary() const {
  QStringList parts;
  const auto add = [&](std::size_t count, const char* what) {
    // A count of zero adds no part. With 3 low and 1 expired the text is "3 low stock • 1
    // expired"; a product in both groups is counted in each.
    if (count > 0) parts.append(QString::number(count) + QLatin1String(what));
  };
  add(lowStockProducts().size(), " low stock");
  add(outOfStockProducts().size(), " out of stock");
  add(expiringProducts().size(), " expiring soon");
  add(expiredProducts().size(), " expired");
  if (parts.isEmpty()) return QStringLiteral("No stock alerts");
  return parts.join(QStringLiteral(" \u2022 "));
}

// ---- Stock alert settings

QString VelmorantController::stockAlertSettingsPath() const {
  const AppConfig& config = m_state->config;
  // The file sits in the resolved receipt directory, so the settings follow that directory:
  // pointing it elsewhere means another settings file is read and written.
  return config.joinPath(config.resolvedReceiptDirectory(), kStockAlertSettingsFileName);
}

// The settings change only once their file holds them: a file that cannot
// be written leaves both the file and the screen as they were.
void VelmorantController::updateStockAlertSettings(bool enabled, std::int64_t expiryWarningDays) {
  const int days = clampedExpiryWarningDays(expiryWarningDays);
  // A value here is the reason the write failed; an empty optional means the file was stored. The
  // clamped days are what is written, kept and shown, so the three cannot differ.
  if (const std::optional<QString> failure = persistStockAlertSettings(enabled, days)) {
    finishPlainOperation(QStringLiteral("Stock login alerts were not saved: ") + *failure);
    return;
  }
  m_state->stockAlertsEnabled = enabled;
  m_state->expiryWarningDays = days;
  finishPlainOperation(enabled ? QStringLiteral("Stock login alerts enabled (") +
                                     QString::number(days) + QStringLiteral(" day expiry window)")
                               : QStringLiteral("Stock login alerts disabled"));
}

std::optional<QString> VelmorantController::persistStockAlertSettings(bool enabled,
                                                                      int expiryWarningDays) const {
  JsonMap content = JsonMap::object();
  content["enabled"] = enabled;
  content["expiryWarningDays"] = expiryWarningDays;
  try {
    // Turns both kinds of failure into one: saveWholeFile returns its reason, and what it or the
    // path lookup throws is caught below and returned as text. Callers need no try of their own.
    return saveWholeFile(stockAlertSettingsPath(), json::encode(content).toUtf8(),
                         {.createFolder = true});
  } catch (const std::exception& error) {
    // The receipts folder's own checks (a link, another owner) refuse it.
    return errorPlainText(error);
  }
}

// Construction step 21. A file that cannot be read as JSON puts the
// defaults back; one that is not an object, or a value of another type,
// leaves the settings as they are.
void VelmorantController::restoreStockAlertSettings() {
  try {
    QFile file(stockAlertSettingsPath());
    // A missing file, like an empty one further down, is not an error: the settings keep the
    // values they had.
    if (!file.exists()) return;
    // Thrown to reach the catch below, so a file that exists but cannot be opened ends with the
    // defaults, as broken JSON does.
    if (!file.open(QIODevice::ReadOnly)) throw StateError(file.errorString());
    const QString text = trimText(QString::fromUtf8(file.readAll()));
    if (text.isEmpty()) return;
    const JsonMap decoded = json::decode(text);
    if (!decoded.is_object()) return;
    // Each value is checked on its own: with "enabled" given as text and "expiryWarningDays" as
    // 45, the flag is left alone and the 45 is still taken.
    if (const auto enabled = decoded.find("enabled");
        enabled != decoded.end() && enabled->is_boolean()) {
      m_state->stockAlertsEnabled = enabled->get<bool>();
    }
    if (const auto days = decoded.find("expiryWarningDays");
        days != decoded.end() && days->is_number()) {
      // Cut to a whole number and clamped while still a double, so a huge number in the file
      // cannot overflow the int. 45.9 gives 45, 0.5 gives 1 and 1000 gives 365.
      const double whole = std::trunc(days->get<double>());
      m_state->expiryWarningDays = static_cast<int>(
          std::clamp(whole, double(kMinExpiryWarningDays), double(kMaxExpiryWarningDays)));
    }
  } catch (const std::exception&) {
    // Both settings are reset together, and the exception stops here so that a damaged settings
    // file does not break the construction of the controller. The file itself is not touched; the
    // next successful save replaces it.
    m_state->stockAlertsEnabled = true;
    m_state->expiryWarningDays = kDefaultExpiryWarningDays;
  }
}

}  // namespace velmorant
