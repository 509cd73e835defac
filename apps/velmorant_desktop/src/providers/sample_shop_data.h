#pragma once

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/staff/user_role.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

// The rows an empty shop starts with. Every record here is scope-free: the
// controller sets the tenant, store, branch and device ids before it stores
// one, so the placeholder ids of the sample store never reach the database.

// The name of the sample shop; a store still carrying it is a shop that has
// not been set up yet.
inline constexpr char16_t kSampleStoreName[] = u"Dudev Odirev Odidu";

// The sample store profile ("store_demo" of "tenant_demo" in Accra, GHS).
StoreProfile sampleStoreProfile();

// A contact number a customer may be given: `value` trimmed, unless it is
// blank or one of the sample profile's invented numbers (its phone or
// mobile money number), which belong to no shop.
std::optional<QString> realContactNumber(const std::optional<QString>& value);

// One of the four demonstration accounts (one per role). `demoPin` is the
// PIN stored for it; it exists only on installations with sample data,
// which production never seeds, and signs nobody in once the owner set-up
// has switched the sample accounts off.
struct SampleUser {
  QString id;
  QString username;
  QString displayName;
  UserRole role;
  QString demoPin;
};
const std::vector<SampleUser>& sampleUsers();
bool isSampleUserId(const QString& userId);

// "groceries", "drinks", "household", "frozen" and "general".
std::vector<Category> sampleCategories();
// The one category of a shop without sample data: "general" "General".
Category generalCategory();

// The built-in units in order (unit, kg, liter, meter, service), each with
// its name as id and name; all but "service" stock-tracked by default.
std::vector<UnitType> builtInUnitTypes();

// The five demonstration products, their expiry dates counted from `seededAt`.
std::vector<Product> sampleProducts(UtcDateTime seededAt);

}  // namespace velmorant
