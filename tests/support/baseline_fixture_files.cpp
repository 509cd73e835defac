/*
 * Loads baseline items from JSON fixture files and hands them to the test cloud. The whole file is
 * read and checked before the first item is added, so a missing or malformed fixture throws and
 * leaves the cloud as it was.
 */
#include "support/baseline_fixture_files.h"

#include "support/test_backend_cloud_routes.h"

#include <QFile>

#include <stdexcept>

namespace velmorant::testing {

std::vector<JsonMap> readBaselineFixture(const QString& fileName) {
  QFile file(QStringLiteral(VELMORANT_TEST_FIXTURES_DIR "/") + fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("baseline fixture missing: " + file.fileName().toStdString());
  }
  const JsonMap list = json::decode(QString::fromUtf8(file.readAll()));
  if (!list.is_array()) {
    throw std::runtime_error("baseline fixture is not a list: " + fileName.toStdString());
  }
  std::vector<JsonMap> items;
  // An empty list passes and gives an empty vector.
  for (const JsonMap& item : list) {
    if (!item.is_object()) {
      throw std::runtime_error("baseline fixture holds a non-object: " + fileName.toStdString());
    }
    items.push_back(item);
  }
  return items;
}

void feedBaselineFixture(TestCloudRoutes& cloud, const QString& tenantId, const QString& storeId,
                         const QString& branchId, const QString& fileName) {
  // The vector is a temporary owned by this loop, so its items can be moved out.
  for (JsonMap& item : readBaselineFixture(fileName)) {
    cloud.addBaselineItem(tenantId, storeId, branchId, std::move(item));
  }
}

}  // namespace velmorant::testing
