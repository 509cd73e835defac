// Shop links before a join: a setup code, a setup file's text or a shop
// link file, read and checked as every join reads and checks them, so that
// the set-up refuses a link on the step where it was given, before it asks
// who joins, with the words the join itself would use; and what the check
// read, which the join then takes as it stands.

#include "common/capped_file_read.h"
#include "common/local_file_text.h"
#include "core_domain/errors.h"
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/text_utils.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

namespace {

[[noreturn]] void refuseFileOfAnotherComputer() {
  throw StateError(QStringLiteral(
      "This names a file on another computer, which is not opened from here. Copy the shop "
      "link file to this computer, or choose it with the folder button (Ctrl+O)."));
}

// The file a shop link text names, when it is a path rather than a setup
// code or a setup file's text: the blanks, and the quotes a file manager's
// "copy as path" puts around it, dropped; a file: address as its local
// path. Nothing for a text that does not read as a path (no folder
// separator, no ".json" at its end). Only a file of this computer is
// named: a file: address with another computer's name, or a network path,
// is refused unopened.
std::optional<QString> shopLinkFileNamedBy(const QString& text) {
  const QString given = trimText(text);
  if (given.startsWith(QLatin1Char('{')) || DeviceSetupPack::startsAsSetupCode(given)) {
    return std::nullopt;
  }
  const std::optional<QString> local = typedLocalFilePath(given);
  if (!local) refuseFileOfAnotherComputer();
  const QString& path = *local;
  const bool readsAsPath = path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
                           path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  if (path.isEmpty() || !readsAsPath) return std::nullopt;
  return path;
}

}  // namespace

VelmorantController::ReadShopLink VelmorantController::readShopLink(const ShopLink& link) {
  // A chosen file is read as chosen, wherever it lies: choosing it is the
  // person's own act.
  const QString chosen = link.filePath ? trimText(*link.filePath) : QString();
  if (!chosen.isEmpty()) return {.text = readSetupFileText(chosen), .filePath = chosen};
  requireSetupTextWithinLimit(link.text);
  const QString text = trimText(link.text);
  if (text.isEmpty()) {
    throw StateError(QStringLiteral("Setup code is required to join an existing shop."));
  }
  if (const std::optional<QString> path = shopLinkFileNamedBy(text)) {
    return {.text = readSetupFileText(*path), .filePath = *path};
  }
  // As given: a refusal counts its lines as the person sees them.
  return {.text = link.text, .filePath = std::nullopt};
}

DeviceSetupPack VelmorantController::packOfShopLink(const ReadShopLink& link) {
  requireSetupTextWithinLimit(link.text);
  DeviceSetupPack pack;
  try {
    pack = DeviceSetupPack::fromJoinSource(link.text);
  } catch (const SetupFileSyntaxError& error) {
    if (link.filePath) throw;
    throw SetupFileSyntaxError(QStringLiteral("This text"), error.detail());
  }
  // Before any refusal or question quotes the names, or compares the ids
  // with this computer's.
  pack.validateNames();
  pack.validateIds();
  return pack;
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

VelmorantController::ShopLinkCheck VelmorantController::checkShopLink(
    const ShopLink& link, bool allowReplacingActiveLocalData) {
  // In the order of the join: the link read, what this computer makes of
  // it, the pack's own checks (as the identity service makes them), then
  // the device's.
  ShopLinkCheck check;
  std::optional<ReadShopLink> read;
  try {
    read = readShopLink(link);
    const DeviceSetupPack pack = packOfShopLink(*read);
    if (const std::optional<OwnShopLinkRefusal> refusal = ownShopLinkRefusal(pack)) {
      check.refusal = ShopLinkRefusal{.text = refusal->text, .aboutTheLink = true};
      return check;
    }
    pack.validateForDeviceJoin();
    pack.toJoinPayload().validateForDeviceJoin();
  } catch (const std::exception& error) {
    check.refusal = ShopLinkRefusal{.text = operationErrorText(error), .aboutTheLink = true};
    return check;
  }
  try {
    m_state->identityService->requireDeviceMayJoin(allowReplacingActiveLocalData);
  } catch (const std::exception& error) {
    check.refusal = ShopLinkRefusal{.text = operationErrorText(error), .aboutTheLink = false};
    return check;
  }
  check.link = std::move(read);
  return check;
}

}  // namespace velmorant
