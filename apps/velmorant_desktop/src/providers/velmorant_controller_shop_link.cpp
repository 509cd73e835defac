// Shop links before a join: a setup code, a setup file's text or a shop
// link file, read and checked as every join reads and checks them, so that
// the set-up refuses a link on the step where it was given, before it asks
// who joins, with the words the join itself would use.

#include "common/capped_file_read.h"
#include "core_domain/errors.h"
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/text_utils.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QUrl>

namespace velmorant {

namespace {

// The file a shop link text names, when it is a path rather than a setup
// code or a setup file's text: the blanks, and the quotes a file manager's
// "copy as path" puts around it, dropped; a file: address as its local
// path. Nothing for a text that does not read as a path (no folder
// separator, no ".json" at its end).
std::optional<QString> shopLinkFileNamedBy(const QString& text) {
  QString path = trimText(text);
  if (path.startsWith(QLatin1Char('{')) || DeviceSetupPack::startsAsSetupCode(path)) {
    return std::nullopt;
  }
  if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"'))) {
    path = trimText(path.mid(1, path.size() - 2));
  }
  if (path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
    const QUrl address(path);
    if (address.isLocalFile()) path = address.toLocalFile();
  }
  const bool readsAsPath = path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
                           path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  if (path.isEmpty() || !readsAsPath) return std::nullopt;
  return path;
}

}  // namespace

DeviceSetupPack VelmorantController::readShopLink(const ShopLink& link) {
  const QString chosen = link.filePath ? trimText(*link.filePath) : QString();
  if (!chosen.isEmpty()) return DeviceSetupPack::fromJoinSource(readSetupFileText(chosen));
  requireSetupTextWithinLimit(link.text);
  const QString text = trimText(link.text);
  if (text.isEmpty()) {
    throw StateError(QStringLiteral("Setup code is required to join an existing shop."));
  }
  if (const std::optional<QString> path = shopLinkFileNamedBy(text)) {
    return DeviceSetupPack::fromJoinSource(readSetupFileText(*path));
  }
  return DeviceSetupPack::fromJoinSource(text);
}

std::optional<VelmorantController::OwnShopLinkRefusal> VelmorantController::ownShopLinkRefusal(
    const DeviceSetupPack& pack) {
  if (std::optional<QString> refusal = otherBranchLinkFileRefusal(pack)) {
    return OwnShopLinkRefusal{.text = std::move(*refusal),
                              .auditReason = QStringLiteral("other_branch_of_joined_shop")};
  }
  if (std::optional<QString> refusal = ownShopLinkFileRefusal(pack)) {
    return OwnShopLinkRefusal{.text = std::move(*refusal), .auditReason = std::nullopt};
  }
  return std::nullopt;
}

std::optional<VelmorantController::ShopLinkRefusal> VelmorantController::shopLinkRefusal(
    const ShopLink& link, bool allowReplacingActiveLocalData) {
  // In the order of the join: the link read, what this computer makes of
  // it, the pack's own checks (as the identity service makes them), then
  // the device's.
  try {
    const DeviceSetupPack pack = readShopLink(link);
    if (const std::optional<OwnShopLinkRefusal> refusal = ownShopLinkRefusal(pack)) {
      return ShopLinkRefusal{.text = refusal->text, .aboutTheLink = true};
    }
    pack.validateForDeviceJoin();
    pack.toJoinPayload().validateForDeviceJoin();
  } catch (const std::exception& error) {
    return ShopLinkRefusal{.text = operationErrorText(error), .aboutTheLink = true};
  }
  try {
    m_state->identityService->requireDeviceMayJoin(allowReplacingActiveLocalData);
  } catch (const std::exception& error) {
    return ShopLinkRefusal{.text = operationErrorText(error), .aboutTheLink = false};
  }
  return std::nullopt;
}

}  // namespace velmorant
