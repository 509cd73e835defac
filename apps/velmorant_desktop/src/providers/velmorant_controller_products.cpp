// Products and stock: the product save with its checks and SKU rules, and
// stock adjustments with their movements. Both are busy-guarded, store the
// record with its sync tasks in one batch, are audited, and push at once.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "providers/catalog_rules.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <algorithm>
#include <cmath>

namespace velmorant {

namespace {

// Used for the sync tasks and the audit events of both operations below, so a product's trail is
// found under one type.
const QString kProductEntityType = QStringLiteral("product");

// The reason and reference of the stock movement a product save writes
// when it changes the stock on hand.
const QString kSaveStockReason = QStringLiteral("Correction");
const QString kSaveStockReference = QStringLiteral("Product save");

// A SKU already taken is followed by the next microsecond's, up to this many.
constexpr int kSkuRetries = 20;

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

// ---- Reads

std::vector<Product> VelmorantController::products() const {
  return m_state->inventory->listProducts();
}

bool VelmorantController::canManageProducts() const {
  return hasPermission(StaffPermission::productEdit);
}

// The same permission decides inside a product save whether an edited stock figure is taken or the
// stored one kept.
bool VelmorantController::canAdjustStock() const {
  return hasPermission(StaffPermission::stockAdjust);
}

std::vector<StockMovement> VelmorantController::recentStockMovements() const {
  return m_state->inventory->recentMovements();
}

// A product outside the catalog scope comes back as absent, which both operations below report as
// not found.
std::optional<Product> VelmorantController::scopedProduct(const QString& productId) const {
  return m_state->repository->getProductById(productId, catalogScope());
}

// Finds another product holding the SKU. The excepted id lets an edited product keep its own SKU
// without clashing with itself.
std::optional<Product> VelmorantController::productWithSku(
    const QString& sku, const std::optional<QString>& exceptProductId) const {
  // Trimmed and upper-cased as sanitizeScopedProduct stores it, so " ab-1 " is looked up as
  // "AB-1". A blank SKU has no holder.
  const QString key = trimText(sku).toUpper();
  if (key.isEmpty()) return std::nullopt;
  for (Product& product :
       m_state->repository->listProductsWithSkuKey(key, m_state->inventory->scope())) {
    // The loop variable refers to an element of the list returned for this call, which nobody else
    // holds, so the product can be moved out.
    if (!exceptProductId || product.id != *exceptProductId) return std::move(product);
  }
  return std::nullopt;
}

// ---- Product save

Product VelmorantController::sanitizeScopedProduct(const Product& product) const {
  // Scope ids are taken from the sync context, whatever the given product carries, so a save
  // cannot land in another shop or branch.
  const SyncContext& context = m_state->syncContext;
  Product sanitized = product;
  sanitized.tenantId = context.tenantId;
  sanitized.storeId = context.storeId;
  sanitized.branchId = context.branchId;
  sanitized.deviceId = context.deviceId;
  sanitized.sku = trimText(product.sku).toUpper();
  sanitized.name = trimText(product.name);
  sanitized.categoryId = trimText(product.categoryId);
  // A product must have a category. saveOrUpdateProduct refuses an empty one earlier, so this
  // fallback serves a caller that does not.
  if (sanitized.categoryId.isEmpty()) sanitized.categoryId = QStringLiteral("general");
  sanitized.barcode = trimmedOrAbsent(product.barcode);
  // Negative numbers become zero here, -3 to 0 for instance. saveOrUpdateProduct has refused them
  // with a message by then, so for its products this changes nothing.
  sanitized.reorderLevel = std::max<std::int64_t>(product.reorderLevel, 0);
  sanitized.stockOnHand = std::max<std::int64_t>(product.stockOnHand, 0);
  // A price that is not a number compares false with zero and would pass through, so callers must
  // check for it first, as the save does.
  if (product.unitPrice < 0) sanitized.unitPrice = 0;
  if (product.costPrice < 0) sanitized.costPrice = 0;
  // A fresh reading of the clock that replaces the time the caller set. Whatever must share the
  // product's time has to read it from the result.
  sanitized.updatedAt = Clock::now();
  return sanitized;
}

// Checks the input, settles SKU and stock, then prepares the sync tasks and audit events, and
// commits them in one batch. Until that batch nothing is stored, so a throw at an earlier step
// leaves the product as it was.
QCoro::Task<bool> VelmorantController::saveOrUpdateProduct(ProductInput input) {
  // Whether categories() (unitTypes()) has the id: the store answers for the
  // entries it keeps; only a scope that keeps none reads the derived list.
  const auto knownCategory = [this](const QString& id) {
    if (const std::optional<bool> stored =
            m_state->repository->scopeCategoriesInclude(id, catalogScope())) {
      return *stored;
    }
    const std::vector<Category> known = categories();
    return std::any_of(known.begin(), known.end(),
                       [&](const Category& category) { return category.id == id; });
  };
  const auto knownUnitType = [this](const QString& id) {
    if (const std::optional<bool> stored =
            m_state->repository->scopeUnitTypesInclude(id, catalogScope())) {
      return *stored;
    }
    const std::vector<UnitType> known = unitTypes();
    return std::any_of(known.begin(), known.end(),
                       [&](const UnitType& unitType) { return unitType.id == id; });
  };
  // The input and both lookups are captured by value, so the body owns what it uses once it has
  // been moved into runBusyOperation.
  BusyOperationBody body = [this, input, knownCategory, knownUnitType]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::productEdit, QStringLiteral("Product save"));
    std::optional<Product> existing;
    if (input.productId) {
      existing = scopedProduct(*input.productId);
      // An id that finds no product stops the save. Going on would create a new product when the
      // user meant to edit one that is gone.
      if (!existing) {
        throw StateError(QStringLiteral("Product was not found. Refresh stock and try again."));
      }
    }

    // Normalized before the lookup so that it is compared in the form of an id; the messages below
    // quote the text as the user gave it.
    const QString categoryId = normalizeCategoryId(input.category);
    const QString name = trimText(input.name);
    if (name.isEmpty()) throw StateError(QStringLiteral("Product name is required."));
    if (categoryId.isEmpty()) {
      throw StateError(QStringLiteral("Choose a category before saving the product."));
    }
    if (!knownCategory(categoryId)) {
      throw StateError(QStringLiteral("Category ") + quoted(input.category) +
                       QStringLiteral(" does not exist. Add it in the Category view before "
                                      "saving products."));
    }
    // A price that is no number would reach the database as nothing at all.
    if (!std::isfinite(input.unitPrice)) {
      throw StateError(QStringLiteral("Unit price must be a number."));
    }
    // Depends on the finite check before it: a NaN is not less than zero and would pass here.
    if (input.unitPrice < 0) throw StateError(QStringLiteral("Unit price cannot be negative."));

    // The typed text wins over the enum value, which is used when the text is blank. Both then go
    // through the same normalizing and lookup.
    const QString unitTypeText =
        isBlank(input.unitTypeText) ? productUnitTypeName(input.unitType) : input.unitTypeText;
    const QString unitTypeId = normalizeCategoryId(unitTypeText);
    if (unitTypeId.isEmpty()) {
      throw StateError(QStringLiteral("Choose a unit type before saving the product."));
    }
    if (!knownUnitType(unitTypeId)) {
      throw StateError(QStringLiteral("Unit type ") + quoted(unitTypeText) +
                       QStringLiteral(" does not exist. Add it in Catalog setup before saving "
                                      "products."));
    }
    // The enum is derived from the id, and the id itself is also stored as customUnitTypeName, so
    // the unit the shop chose is kept alongside the enum.
    const ProductUnitType unitType = productUnitTypeFromName(unitTypeId);

    if (!std::isfinite(input.costPrice)) {
      throw StateError(QStringLiteral("Cost price must be a number."));
    }
    if (input.costPrice < 0) throw StateError(QStringLiteral("Cost price cannot be negative."));
    if (input.stockOnHand < 0) {
      throw StateError(QStringLiteral("Stock on hand cannot be negative."));
    }
    if (input.restockAlertLevel < 0) {
      throw StateError(QStringLiteral("Restock alert level cannot be negative."));
    }

    // One time feeds both the generated SKU and a new product's id. The record's own time is read
    // again in sanitizeScopedProduct.
    const UtcDateTime savedAt = Clock::now();
    QString sku = normalizeProductSku(categoryId, savedAt, input.sku);
    // Checked for typed and generated SKUs alike; the product being edited does not count as a
    // holder.
    if (const std::optional<Product> holder = productWithSku(sku, input.productId)) {
      // A SKU the user typed is not replaced by another: the save stops and names the product that
      // has it. The retries below are for a blank SKU.
      if (!isBlank(input.sku)) {
        throw StateError(QStringLiteral("SKU ") + quoted(sku) +
                         QStringLiteral(" already exists on ") + holder->name +
                         QStringLiteral(". Use a different SKU or leave SKU blank to "
                                        "auto-generate one."));
      }
      bool found = false;
      // Moves the time on by one microsecond per try, from 1 to 20, and stops at the first free
      // SKU. The condition is tested before the next round, so the SKU that was found free is the
      // one kept.
      for (int retry = 1; retry <= kSkuRetries && !found; ++retry) {
        sku = normalizeProductSku(categoryId, savedAt.addMicroseconds(retry), input.sku);
        found = !productWithSku(sku, input.productId);
      }
      if (!found) {
        throw StateError(
            QStringLiteral("Could not generate a unique SKU. Enter a manual SKU and try again."));
      }
    }

    // An edit keeps its id, so stock movements and earlier sync tasks still point at the same
    // product. A new id is built from the category and the save time.
    const QString productId =
        existing ? existing->id
                 : ScopedIdFactory::create(QStringLiteral("prod"), {categoryId}, {.now = savedAt});
    // Everything stored goes through sanitizeScopedProduct, which adds the scope and its own time.
    // A service is saved as not stock-tracked even when the input asks for tracking.
    Product product = sanitizeScopedProduct(Product{
        .id = productId,
        .sku = sku,
        .name = name,
        .categoryId = categoryId,
        .unitPrice = input.unitPrice,
        .stockOnHand = input.stockOnHand,
        .barcode = input.barcode,
        .imageUrl = input.imageUrl,
        .costPrice = input.costPrice,
        .reorderLevel = input.restockAlertLevel,
        .isAvailable = input.isAvailable,
        .unitType = unitType,
        .customUnitTypeName = unitTypeId,
        .isFavorite = input.isFavorite,
        .posColor = input.posColor,
        .isStockTracked = input.isStockTracked && unitType != ProductUnitType::service,
        .expiryDate = input.expiryDate,
        .updatedAt = savedAt,
    });

    // A new product starts with the stock typed. An edit changes the stock
    // only for a user who may change stock, and then with the movement a
    // correction of that size would write; anyone else keeps the stock as
    // stored.
    std::optional<std::int64_t> keptStock;
    // At most one of the two is set: the kept stock when the user may not change it, the movement
    // when they may. Both stay empty for a new product or an unchanged figure.
    std::optional<StockMovement> movement;
    if (existing && product.stockOnHand != existing->stockOnHand) {
      // Lacking the permission does not fail the save. The other edits go through with the stored
      // stock, and the status line says so.
      if (!hasPermission(StaffPermission::stockAdjust)) {
        keptStock = existing->stockOnHand;
        product.stockOnHand = existing->stockOnHand;
      } else {
        // The movement carries the difference and not the new total: 10 stored and 7 typed give
        // -3, while 10 stored and 12 typed give 2.
        const std::int64_t change = product.stockOnHand - existing->stockOnHand;
        // Takes the time sanitizeScopedProduct gave the product and not savedAt, so that movement
        // and product carry the same time, as in adjustProductStock.
        movement = buildStockMovement(product.id, change,
                                      movementTypeForAdjustmentReason(kSaveStockReason, change),
                                      kSaveStockReference, product.updatedAt.value_or(savedAt));
      }
    }

    // Prepared after the stock is settled, because the map made here is what gets sent. A change
    // to the product after this line would be stored locally without reaching the task.
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        product.id, kProductEntityType, existing ? SyncOperation::update : SyncOperation::create,
        product.toMap());
    std::vector<SyncTask> tasks{mutation.task};
    if (movement) {
      // The movement takes the number right after the product's, so 41 for the product gives 42
      // for the movement. When the product's task has no number, none is passed on.
      const std::optional<std::int64_t> productSequence = mutation.task.sequenceNumber();
      tasks.push_back(m_state->syncCoordinator->preparePendingTask(
          movement->id, kStockMovementEntityType, SyncOperation::create, movement->toMap(),
          productSequence ? std::optional(*productSequence + 1) : std::nullopt));
    }
    JsonMap details = JsonMap::object();
    details["sku"] = product.sku.toStdString();
    details["stockOnHand"] = product.stockOnHand;
    details["categoryId"] = product.categoryId.toStdString();
    details["unitType"] = product.unitTypeName().toStdString();
    details["isFavorite"] = product.isFavorite;
    details["isStockTracked"] = product.isStockTracked;
    // The save's audit events are written in its batch.
    std::vector<AuditEvent> events =
        withSupersededAudit({buildAuditEvent(details, product.id, kProductEntityType,
                                             existing ? QStringLiteral("product.updated")
                                                      : QStringLiteral("product.created"))},
                            product.id, kProductEntityType, mutation);
    // A changed stock gets an event of its own beside the product.updated one, so it shows in the
    // trail just as a stock adjustment does. The difference is never zero here, so the sign is
    // enough to choose the name.
    if (movement) {
      JsonMap adjusted = JsonMap::object();
      adjusted["quantityDelta"] = movement->quantityDelta;
      adjusted["reason"] = kSaveStockReason.toStdString();
      adjusted["reference"] = kSaveStockReference.toStdString();
      adjusted["stockOnHand"] = product.stockOnHand;
      events.push_back(buildAuditEvent(adjusted, product.id, kProductEntityType,
                                       movement->quantityDelta < 0
                                           ? QStringLiteral("product.adjusted")
                                           : QStringLiteral("product.restocked")));
    }
    // Product, movement, tasks and events go in together, so stock cannot change without its
    // movement, nor a record without the task that sends it. The queue records this save
    // supersedes are resolved in the same call.
    m_state->repository->commitScopedMutationBatch(
        tasks, {.productsToUpsert = {product},
                .stockMovements = movement ? std::vector{*movement} : std::vector<StockMovement>{},
                .resolvedSyncTaskRecords = mutation.supersededRecords,
                .auditEvents = std::move(events)});
    QString status =
        (existing ? QStringLiteral("Product updated: ") : QStringLiteral("Product added: ")) +
        product.name;
    // Tells the user why the figure they typed was not taken, and which permission it needs.
    if (keptStock) {
      status += QStringLiteral(". Stock on hand stays at ") + QString::number(*keptStock) +
                QStringLiteral(": changing stock requires ") +
                staffPermissionLabel(StaffPermission::stockAdjust) + QStringLiteral(" permission.");
    }
    co_return status;
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Product save"), std::move(body));
  // A failed or refused save has nothing new to push, and its reason, if it ran, is already on the
  // status line.
  if (outcome != BusyOperationOutcome::succeeded) co_return false;
  // Runs after the busy operation has ended, so the controller is no longer marked busy by the
  // save while it pushes. The product is stored by then, and the true returned speaks of the save.
  co_await syncAfterWrite();
  co_return true;
}

// ---- Stock adjustment

StockMovement VelmorantController::buildStockMovement(const QString& productId,
                                                      std::int64_t quantityDelta,
                                                      StockMovementType type,
                                                      const QString& reference,
                                                      UtcDateTime occurredAt) const {
  // Builds the movement without storing it; the caller puts it in the same batch as the product.
  // The scope is the one sanitizeScopedProduct gives a product.
  const SyncContext& context = m_state->syncContext;
  const std::optional<UserAccount>& operatorAccount = m_state->currentUser;
  // The quantity is the signed change, and the time given also goes into the id. With nobody
  // signed in, the movement has no operator.
  return StockMovement{
      .id =
          ScopedIdFactory::create(QStringLiteral("move"), {productId, stockMovementTypeName(type)},
                                  {.tenantId = context.tenantId,
                                   .storeId = context.storeId,
                                   .deviceId = context.deviceId,
                                   .now = occurredAt}),
      .productId = productId,
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .quantityDelta = quantityDelta,
      .type = type,
      .occurredAt = occurredAt,
      .reference = reference,
      .operatorId = operatorAccount ? std::optional(operatorAccount->id) : std::nullopt,
  };
}

// The quantity is a change and not a new total: -3 takes three away and 3 adds three.
QCoro::Task<bool> VelmorantController::adjustProductStock(QString productId,
                                                          std::int64_t quantityChange,
                                                          QString reason, QString reference) {
  BusyOperationBody body = [this, productId, quantityChange, reason,
                            reference]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::stockAdjust, QStringLiteral("Stock adjustment"));
    // A zero change would write a movement that moves nothing, and the sign test further down
    // would call it a restock.
    if (quantityChange == 0) {
      throw StateError(QStringLiteral("Stock adjustment quantity cannot be zero"));
    }
    // Read inside the operation and not taken from the caller, so the change is applied to the
    // stock as stored now.
    const std::optional<Product> product = scopedProduct(productId);
    if (!product) {
      throw StateError(QStringLiteral("Cannot adjust stock. Product not found: ") + productId);
    }
    if (!product->affectsInventory()) {
      throw StateError(
          QStringLiteral("Stock adjustment is only available for stock-tracked products."));
    }
    std::int64_t stockAfter = 0;
    // Overflow of signed numbers is undefined in C++, so the addition itself has to report it.
    // With 5 in stock, a change of the largest 64-bit value is refused here and not wrapped to a
    // negative stock.
    if (__builtin_add_overflow(product->stockOnHand, quantityChange, &stockAfter)) {
      throw StateError(QStringLiteral("Stock adjustment quantity is too large."));
    }
    // Zero is allowed: 5 in stock with a change of -5 passes, while -6 would leave -1 and is
    // refused.
    if (stockAfter < 0) {
      throw StateError(QStringLiteral("Stock adjustment would reduce ") + product->name +
                       QStringLiteral(" below zero."));
    }

    const UtcDateTime now = Clock::now();
    // The movement and the product's record share their time, so a shop
    // rebuilt from the cloud does not count the change twice.
    const Product updated = product->copyWith({.stockOnHand = stockAfter, .updatedAt = now});
    // The movement's type follows from the reason together with the sign of the change, so both
    // are passed on.
    const StockMovement movement =
        buildStockMovement(updated.id, quantityChange,
                           movementTypeForAdjustmentReason(reason, quantityChange), reference, now);
    // Carries the whole product with its new stock, not just the change; the movement's own task
    // carries the change.
    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        updated.id, kProductEntityType, SyncOperation::update, updated.toMap());
    // The same numbering as in a product save: the movement comes right after the product, or has
    // no number given when the product has none.
    const std::optional<std::int64_t> productSequence = mutation.task.sequenceNumber();
    const SyncTask movementTask = m_state->syncCoordinator->preparePendingTask(
        movement.id, kStockMovementEntityType, SyncOperation::create, movement.toMap(),
        productSequence ? std::optional(*productSequence + 1) : std::nullopt);
    JsonMap details = JsonMap::object();
    details["quantityDelta"] = quantityChange;
    details["reason"] = reason.toStdString();
    details["reference"] = reference.toStdString();
    details["stockOnHand"] = updated.stockOnHand;
    // Chooses both the audit event's name and the wording of the status, so the two tell the same
    // story.
    const bool takenAway = quantityChange < 0;
    std::vector<AuditEvent> events =
        withSupersededAudit({buildAuditEvent(details, updated.id, kProductEntityType,
                                             takenAway ? QStringLiteral("product.adjusted")
                                                       : QStringLiteral("product.restocked"))},
                            updated.id, kProductEntityType, mutation);
    // The new stock and the movement that explains it are stored together or not at all, along
    // with their tasks and the event.
    m_state->repository->commitScopedMutationBatch(
        {mutation.task, movementTask}, {.productsToUpsert = {updated},
                                        .stockMovements = {movement},
                                        .resolvedSyncTaskRecords = mutation.supersededRecords,
                                        .auditEvents = std::move(events)});
    // The number keeps its sign: a change of -3 on "Rice" reads "Adjusted Rice by -3", and 3 reads
    // "Restocked Rice by 3".
    co_return (takenAway ? QStringLiteral("Adjusted ") : QStringLiteral("Restocked ")) +
        updated.name + QStringLiteral(" by ") + QString::number(quantityChange);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Stock adjustment"), std::move(body));
  // The push is left out unless the adjustment was stored; false also covers a call refused
  // because another operation was running.
  if (outcome != BusyOperationOutcome::succeeded) co_return false;
  co_await syncAfterWrite();
  co_return true;
}

}  // namespace velmorant
