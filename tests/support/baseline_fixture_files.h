#pragma once

#include "core_domain/json_map.h"

#include <QString>

#include <vector>

namespace velmorant::testing {

class TestCloudRoutes;

// The baseline items of a fixture file under tests/support/fixtures: a JSON
// list whose elements are the items as the cloud keeps them (entity type,
// operation, payload, scope ids...). Throws when the file is missing or is
// not such a list.
std::vector<JsonMap> readBaselineFixture(const QString& fileName);

// Adds every item of the fixture file, in file order, to the baseline of the
// branch (each gets the next revision).
void feedBaselineFixture(TestCloudRoutes& cloud, const QString& tenantId, const QString& storeId,
                         const QString& branchId, const QString& fileName);

}  // namespace velmorant::testing
