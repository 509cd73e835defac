/*
 * Answers the six cloud routes from plain vectors and one map, filled by the test's add calls and
 * by provisioning itself. Each request runs through guarded into one handler, which checks its
 * input and, where the route needs one, the token, then searches the state and builds the answer.
 * Provisioning and login put tokens into m_tokens; the list, registration and pull handlers read
 * them back through bearerOf to learn which tenant or device is asking. There is no lock, so
 * set-up calls and handlers must not overlap.
 */
#include "support/test_backend_cloud_routes.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <QUrlQuery>

#include <algorithm>
#include <charconv>

namespace velmorant::testing {

namespace {

BackendAnswer refusal(int status, const QString& message) {
  JsonMap body = JsonMap::object();
  body["message"] = message.toStdString();
  return BackendAnswer::json(status, body);
}

// Runs a handler; a request field of the wrong type (a FormatError of the
// map readers) is a 400 answer.
template <typename Handler>
BackendAnswer guarded(Handler handler) {
  // FormatError alone becomes an answer; an exception of another type leaves the handler and
  // reaches the backend's caller of the route.
  try {
    return handler();
  } catch (const FormatError& error) {
    return refusal(400, error.message());
  }
}

// A text the request must carry, trimmed and not blank.
std::optional<QString> requiredText(const JsonMap& body, const char* key) {
  return trimmedOrAbsent(json::optionalText(body, key));
}

// Reads a revision in its one canonical decimal form, so a text and its number map one to one. "0"
// and "17" are read; an empty text, "007", "-1", "+1", " 1" and "1x" give nullopt, as does a
// number above 18446744073709551615, which from_chars reports as out of range.
std::optional<std::uint64_t> revisionValue(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character that is no digit, so the end pointer has to be
  // compared as well: "12a" gives 12 without an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Shared by the reading and the writing side of pullBaseline, so that a cursor handed out with one
// page is understood when it comes back for the next.
const QString kBaselineCursorPrefix = QStringLiteral("baseline-");

}  // namespace

TestCloudRoutes::TestCloudRoutes(TestBackend& backend) : m_backend(backend) {
  using Access = TestBackend::Access;
  // Turns a member function pointer into a route handler. The lambda captures this, so the object
  // has to be alive whenever the backend runs one of its routes.
  const auto route = [this](const QByteArray& method, const QString& path,
                            BackendAnswer (TestCloudRoutes::*handler)(const BackendRequest&),
                            Access access) {
    m_backend.addRoute(
        method, path,
        [this, handler](const BackendRequest& request) {
          return guarded([&] { return (this->*handler)(request); });
        },
        access);
  };
  // Provisioning and login are open because they hand out the tokens that the other four routes
  // ask for.
  route("POST", kProvisionPath, &TestCloudRoutes::provision, Access::open);
  route("POST", kLoginPath, &TestCloudRoutes::login, Access::open);
  route("POST", kStoreListPath, &TestCloudRoutes::listStores, Access::bearer);
  route("POST", kBranchListPath, &TestCloudRoutes::listBranches, Access::bearer);
  route("POST", kDeviceRegisterPath, &TestCloudRoutes::registerDevice, Access::bearer);
  route("GET", kBaselinePullPath, &TestCloudRoutes::pullBaseline, Access::bearer);
}

// --- state ----------------------------------------------------------------

QString TestCloudRoutes::nextId(const char* prefix) {
  // One counter numbers ids of all kinds and the tokens too, so a number is not used twice.
  // Provisioning a new shop on empty state gives tenant-1, account-2, store-3, branch-4, device-5
  // and device-token-6. Tests that expect exact ids depend on this order of calls.
  return QString::fromLatin1(prefix) + QLatin1Char('-') + QString::number(++m_nextId);
}

// The tenant gets no local tenant id, so provision, which searches by that id and refuses a blank
// one, does not find it. Like the other add methods, this returns a copy: changing the result
// leaves the stored state as it is.
TestCloudRoutes::Tenant TestCloudRoutes::addTenant(const QString& id,
                                                   std::optional<QString> organizationId) {
  m_tenants.push_back(Tenant{.id = id, .organizationId = std::move(organizationId)});
  return m_tenants.back();
}

// The tenant id is stored unchecked. A store of an unknown tenant can still be listed, but
// registerDevice answers 404 until addTenant has been called too.
TestCloudRoutes::Store TestCloudRoutes::addStore(const QString& tenantId, const QString& storeId,
                                                 const QString& name,
                                                 std::optional<QString> organizationId) {
  m_stores.push_back(Store{.id = storeId,
                           .tenantId = tenantId,
                           .name = name,
                           .organizationId = std::move(organizationId)});
  return m_stores.back();
}

TestCloudRoutes::Branch TestCloudRoutes::addBranch(const QString& tenantId, const QString& storeId,
                                                   const QString& branchId, const QString& name,
                                                   std::optional<QString> organizationId) {
  m_branches.push_back(Branch{.id = branchId,
                              .tenantId = tenantId,
                              .storeId = storeId,
                              .name = name,
                              .organizationId = std::move(organizationId)});
  return m_branches.back();
}

TestCloudRoutes::Account TestCloudRoutes::addAccount(Account account) {
  account.email = trimText(account.email).toLower();
  if (account.id.isEmpty()) account.id = nextId("account");
  m_accounts.push_back(std::move(account));
  return m_accounts.back();
}

// Changes each account with this e-mail, in whatever tenant it is; an unknown e-mail changes
// nothing.
void TestCloudRoutes::setPassword(const QString& email, const QString& password) {
  for (Account& account : m_accounts) {
    if (account.email == trimText(email).toLower()) account.password = password;
  }
}

JsonMap TestCloudRoutes::addBaselineItem(const QString& tenantId, const QString& storeId,
                                         const QString& branchId, JsonMap item) {
  std::uint64_t revision = 0;
  // Only a text counts as the item's own revision; a number or a missing field is replaced by the
  // next one. The counter is raised to a larger given revision, so after an item with "40" on
  // fresh state the next generated one is "41". The counter is shared by all branches, so the
  // revisions of a single branch may have gaps.
  if (auto it = item.find("revision"); it != item.end() && it->is_string()) {
    // A text that revisionValue can't read is filed under 0 but stays in the item as it was.
    // pullBaseline sends revisions strictly above its start, so such an item is not sent.
    revision = revisionValue(it->get_ref<const std::string&>()).value_or(0);
    m_revision = std::max(m_revision, revision);
  } else {
    revision = ++m_revision;
    item["revision"] = std::to_string(revision);
  }
  auto& items = m_baseline[{tenantId, storeId, branchId}];
  // Keeps the vector sorted by revision, which the binary search in pullBaseline depends on, even
  // when given revisions arrive out of order. Items of equal revision stay in the order they were
  // added.
  const auto position = std::upper_bound(
      items.begin(), items.end(), revision,
      [](std::uint64_t value, const BaselineItem& other) { return value < other.revision; });
  // The item is encoded once, here. Pages are built by joining these texts, so changing the
  // returned item later has no effect on what is pulled.
  items.insert(position, BaselineItem{revision, item.dump()});
  return item;
}

// The values follow from n alone, so tests can compute what to expect: item 45 has sku SKU-45,
// unitPrice 12.5 + 5 = 17.5, stockOnHand 45 and barcode 6001000045. A count of zero or less adds
// nothing. A second call repeats the entity ids under new, higher revisions.
void TestCloudRoutes::addBaselineProducts(const QString& tenantId, const QString& storeId,
                                          const QString& branchId, int count) {
  for (int n = 1; n <= count; ++n) {
    const std::string id = "product-" + std::to_string(n);
    JsonMap payload = JsonMap::object();
    payload["id"] = id;
    payload["sku"] = "SKU-" + std::to_string(n);
    payload["name"] = "Product " + std::to_string(n);
    payload["unitPrice"] = 12.5 + n % 40;
    payload["stockOnHand"] = n % 90;
    payload["barcode"] = "600" + std::to_string(1000000 + n);
    payload["isStockTracked"] = true;
    JsonMap item = JsonMap::object();
    item["entityType"] = "product";
    item["entityId"] = id;
    item["operation"] = "upsert";
    item["tenantId"] = tenantId.toStdString();
    item["storeId"] = storeId.toStdString();
    item["branchId"] = branchId.toStdString();
    item["payload"] = std::move(payload);
    addBaselineItem(tenantId, storeId, branchId, std::move(item));
  }
}

// A given device id makes a device token, the only kind pullBaseline takes; without one the token
// stands for the account and is good for the lists and for registering devices.
QString TestCloudRoutes::issueToken(const QString& tenantId, std::optional<QString> deviceId) {
  const QString token = QStringLiteral("%1-token-%2")
                            .arg(deviceId ? QStringLiteral("device") : QStringLiteral("account"))
                            .arg(++m_nextId);
  m_tokens.push_back(IssuedToken{.token = token, .tenantId = tenantId, .deviceId = deviceId});
  // Both records are needed: the backend decides whether a bearer token is let through at all,
  // while m_tokens tells the handlers whose it is.
  m_backend.acceptToken(token);
  return token;
}

// Gives null for a missing header and for a token this class did not issue, even one the backend
// accepts; the handlers turn that into a 403. The pointer leads into m_tokens and is void once
// issueToken adds another entry.
const TestCloudRoutes::IssuedToken* TestCloudRoutes::bearerOf(const BackendRequest& request) const {
  const auto header = request.header(QByteArrayLiteral("authorization"));
  if (!header) return nullptr;
  // Drops the seven characters of "Bearer ". A shorter header leaves an empty text, which equals
  // no issued token.
  const QString token = QString::fromUtf8(*header).mid(7);
  for (const IssuedToken& issued : m_tokens) {
    if (issued.token == token) return &issued;
  }
  return nullptr;
}

TestCloudRoutes::Tenant* TestCloudRoutes::tenantById(const QString& id) {
  for (Tenant& tenant : m_tenants) {
    if (tenant.id == id) return &tenant;
  }
  return nullptr;
}

// Finds or makes the device of a local id within a tenant. A repeated registration returns the
// first record as it stands: the new store, branch and label are ignored and registeredAt keeps
// its first time. The reference points into m_devices and holds until another device is added.
TestCloudRoutes::Device& TestCloudRoutes::deviceFor(const Tenant& tenant, const Store& store,
                                                    const Branch& branch,
                                                    const QString& localDeviceId,
                                                    const QString& label) {
  for (Device& device : m_devices) {
    if (device.tenantId == tenant.id && device.localDeviceId == localDeviceId) return device;
  }
  m_devices.push_back(Device{.id = nextId("device"),
                             .tenantId = tenant.id,
                             .storeId = store.id,
                             .branchId = branch.id,
                             .localDeviceId = localDeviceId,
                             .label = label,
                             .registeredAt = UtcDateTime::now()});
  return m_devices.back();
}

// --- provisioning ---------------------------------------------------------

BackendAnswer TestCloudRoutes::provision(const BackendRequest& request) {
  // A missing header compares unequal to the key, so it is refused in the same way as a wrong one.
  if (!m_provisioningKey.isEmpty() &&
      request.header(QByteArrayLiteral("x-velmorant-provisioning-key")) !=
          m_provisioningKey.toUtf8()) {
    return refusal(403, QStringLiteral("Provisioning key is not valid."));
  }
  const JsonMap body = request.json();
  if (!body.is_object()) return refusal(400, QStringLiteral("Body must be a JSON object."));
  const auto mode = requiredText(body, "setupMode");
  const auto localTenantId = requiredText(body, "localTenantId");
  const auto localStoreId = requiredText(body, "localStoreId");
  const auto localBranchId = requiredText(body, "localBranchId");
  const auto localDeviceId = requiredText(body, "localDeviceId");
  if (!mode || !localTenantId || !localStoreId || !localBranchId || !localDeviceId) {
    return refusal(400, QStringLiteral("setupMode and the four local ids are required."));
  }
  const auto store = body.find("store");
  const auto terminal = body.find("terminal");
  if (store == body.end() || !store->is_object() || terminal == body.end() ||
      !terminal->is_object()) {
    return refusal(400, QStringLiteral("store and terminal must be objects."));
  }

  // The local tenant id is the link between a terminal's set-up and its cloud shop. Each lookup
  // below finds before it creates, so repeating the same request yields the same tenant, owner,
  // store, branch and device, and only the token is new.
  Tenant* tenant = nullptr;
  for (Tenant& known : m_tenants) {
    if (known.localTenantId == *localTenantId) tenant = &known;
  }
  std::optional<QString> ownerAccountId;
  if (*mode == QLatin1String("createNewShop")) {
    const auto owner = body.find("ownerAdmin");
    if (owner == body.end() || !owner->is_object()) {
      return refusal(400, QStringLiteral("ownerAdmin is required for a new shop."));
    }
    const auto email = requiredText(*owner, "email");
    if (!email) return refusal(400, QStringLiteral("ownerAdmin.email is required."));
    if (!tenant) {
      const QString tenantId = nextId("tenant");
      m_tenants.push_back(Tenant{.id = tenantId,
                                 .organizationId = QStringLiteral("org-") + tenantId,
                                 .localTenantId = *localTenantId});
      // The pointer stays good for the rest of the call because nothing after this adds to
      // m_tenants.
      tenant = &m_tenants.back();
    }
    for (const Account& account : m_accounts) {
      // requiredText has already trimmed the e-mail, so lower case is all that is left to match
      // the form addAccount stores.
      if (account.tenantId == tenant->id && account.email == email->toLower()) {
        ownerAccountId = account.id;
      }
    }
    if (!ownerAccountId) {
      ownerAccountId =
          addAccount(
              Account{.email = *email,
                      .tenantId = tenant->id,
                      .organizationId = tenant->organizationId,
                      .role = json::optionalText(*owner, "role").value_or(QStringLiteral("owner"))})
              .id;
    }
  } else if (*mode == QLatin1String("joinExistingShop")) {
    if (!tenant) {
      return refusal(409, QStringLiteral("No cloud shop is linked to this setup yet."));
    }
  } else {
    return refusal(400, QStringLiteral("Unknown setupMode."));
  }

  const Store* cloudStore = nullptr;
  // Stores are matched within the tenant, since two shops may use the same local store id. The
  // branch search below needs just the store's id, as that store already belongs to the tenant.
  for (const Store& known : m_stores) {
    if (known.tenantId == tenant->id && known.localStoreId == *localStoreId) cloudStore = &known;
  }
  if (!cloudStore) {
    // The request's name is used only when the store is created; later provisionings of the same
    // store do not rename it.
    m_stores.push_back(Store{.id = nextId("store"),
                             .tenantId = tenant->id,
                             .name = json::optionalText(*store, "name").value_or(QString()),
                             .organizationId = tenant->organizationId,
                             .localStoreId = *localStoreId});
    cloudStore = &m_stores.back();
  }
  const Branch* cloudBranch = nullptr;
  for (const Branch& known : m_branches) {
    if (known.storeId == cloudStore->id && known.localBranchId == *localBranchId) {
      cloudBranch = &known;
    }
  }
  if (!cloudBranch) {
    m_branches.push_back(Branch{.id = nextId("branch"),
                                .tenantId = tenant->id,
                                .storeId = cloudStore->id,
                                .name = QStringLiteral("Main Branch"),
                                .organizationId = tenant->organizationId,
                                .localBranchId = *localBranchId});
    cloudBranch = &m_branches.back();
  }
  const Device& device =
      deviceFor(*tenant, *cloudStore, *cloudBranch, *localDeviceId,
                json::optionalText(*terminal, "deviceLabel").value_or(QString()));

  // Taken once, so that linkedAt and syncTokenIssuedAt are equal and the expiry is exactly 30 days
  // after them. The expiry is only told to the client: IssuedToken holds no time and bearerOf does
  // not look at age.
  const UtcDateTime now = UtcDateTime::now();
  JsonMap mapping = JsonMap::object();
  mapping["cloudTenantId"] = json::text(tenant->id);
  mapping["cloudStoreId"] = json::text(cloudStore->id);
  mapping["cloudBranchId"] = json::text(cloudBranch->id);
  mapping["cloudDeviceId"] = json::text(device.id);
  mapping["cloudOwnerAdminId"] = json::text(ownerAccountId);
  mapping["linkedAt"] = json::time(now);
  // The token is bound to the cloud device id, so a baseline pull with it has to send
  // cloudDeviceId, not the terminal's local id.
  mapping["deviceSyncToken"] = json::text(issueToken(tenant->id, device.id));
  mapping["syncTokenIssuedAt"] = json::time(now);
  mapping["syncTokenExpiresAt"] = json::time(now.addDays(30));
  JsonMap answer = JsonMap::object();
  answer["status"] = "linked";
  answer["mapping"] = std::move(mapping);
  return BackendAnswer::json(200, answer);
}

// --- recovery -------------------------------------------------------------

BackendAnswer TestCloudRoutes::login(const BackendRequest& request) {
  const JsonMap body = request.json();
  if (!body.is_object()) return refusal(400, QStringLiteral("Body must be a JSON object."));
  const QString email = trimText(json::optionalText(body, "email").value_or(QString())).toLower();
  const QString password = json::optionalText(body, "password").value_or(QString());
  const Account* account = nullptr;
  for (const Account& known : m_accounts) {
    if (known.email == email && !known.password.isEmpty() && known.password == password) {
      account = &known;
    }
  }
  if (!account) return refusal(401, QStringLiteral("Email or password is not correct."));
  // The tenant is optional and is compared after the password, so wrong credentials answer 401
  // whichever shop was named.
  const auto tenantId = requiredText(body, "tenantId");
  if (tenantId && *tenantId != account->tenantId) {
    return refusal(403, QStringLiteral("This account does not belong to that shop."));
  }

  JsonMap context = JsonMap::object();
  context["tenantId"] = json::text(account->tenantId);
  context["organizationId"] = json::text(account->organizationId);
  context["storeId"] = json::text(account->storeId);
  context["branchId"] = json::text(account->branchId);
  std::optional<QString> deviceId;
  if (const auto requested = requiredText(body, "deviceId")) {
    const Device* device = nullptr;
    for (const Device& known : m_devices) {
      // A device signs in under its cloud id, or under the id it registered
      // with when the registration answer gave none.
      if (known.tenantId == account->tenantId &&
          (known.id == *requested || known.localDeviceId == *requested)) {
        device = &known;
      }
    }
    if (!device) return refusal(403, QStringLiteral("This device is not registered to the shop."));
    // The token keeps the id as the client wrote it, because pullBaseline compares that text. If
    // device-5 was registered as "pos-1" and signs in as "pos-1", its pulls must say
    // deviceId=pos-1; device-5 would get a 403 with that token.
    deviceId = *requested;
    // The device's store and branch replace those the account is bound to, so the context names
    // the place where the terminal was registered.
    context["storeId"] = json::text(device->storeId);
    context["branchId"] = json::text(device->branchId);
    context["deviceId"] = json::text(*requested);
  }
  JsonMap answer = JsonMap::object();
  answer["accessToken"] = json::text(issueToken(account->tenantId, deviceId));
  answer["tokenType"] = "Bearer";
  answer["context"] = std::move(context);
  return BackendAnswer::json(200, answer);
}

BackendAnswer TestCloudRoutes::listStores(const BackendRequest& request) {
  const JsonMap body = request.json();
  const IssuedToken* bearer = bearerOf(request);
  // A body that is no object counts as having no tenantId and is a 400; the input is judged before
  // the token.
  const auto tenantId = body.is_object() ? requiredText(body, "tenantId") : std::nullopt;
  if (!tenantId) return refusal(400, QStringLiteral("tenantId is required."));
  if (!bearer || bearer->tenantId != *tenantId) {
    return refusal(403, QStringLiteral("This token may not read that shop."));
  }
  JsonMap items = JsonMap::array();
  for (const Store& store : m_stores) {
    if (store.tenantId != *tenantId) continue;
    JsonMap item = JsonMap::object();
    item["id"] = json::text(store.id);
    item["tenantId"] = json::text(store.tenantId);
    item["organizationId"] = json::text(store.organizationId);
    item["name"] = json::text(store.name);
    items.push_back(std::move(item));
  }
  JsonMap answer = JsonMap::object();
  answer["items"] = std::move(items);
  return BackendAnswer::json(200, answer);
}

// Lists the branches of all the tenant's stores, in the order they were added. A storeId in the
// request is not read, so callers sort the items by their own storeId.
BackendAnswer TestCloudRoutes::listBranches(const BackendRequest& request) {
  const JsonMap body = request.json();
  const IssuedToken* bearer = bearerOf(request);
  const auto tenantId = body.is_object() ? requiredText(body, "tenantId") : std::nullopt;
  if (!tenantId) return refusal(400, QStringLiteral("tenantId is required."));
  if (!bearer || bearer->tenantId != *tenantId) {
    return refusal(403, QStringLiteral("This token may not read that shop."));
  }
  JsonMap items = JsonMap::array();
  for (const Branch& branch : m_branches) {
    if (branch.tenantId != *tenantId) continue;
    JsonMap item = JsonMap::object();
    item["id"] = json::text(branch.id);
    item["tenantId"] = json::text(branch.tenantId);
    item["storeId"] = json::text(branch.storeId);
    item["organizationId"] = json::text(branch.organizationId);
    item["name"] = json::text(branch.name);
    items.push_back(std::move(item));
  }
  JsonMap answer = JsonMap::object();
  answer["items"] = std::move(items);
  return BackendAnswer::json(200, answer);
}

BackendAnswer TestCloudRoutes::registerDevice(const BackendRequest& request) {
  const JsonMap body = request.json();
  if (!body.is_object()) return refusal(400, QStringLiteral("Body must be a JSON object."));
  const auto tenantId = requiredText(body, "tenantId");
  const auto storeId = requiredText(body, "storeId");
  const auto branchId = requiredText(body, "branchId");
  // The request's deviceId is the terminal's local id; the cloud id is made by deviceFor and goes
  // back as "id".
  const auto localDeviceId = requiredText(body, "deviceId");
  const auto label = requiredText(body, "label");
  if (!tenantId || !storeId || !branchId || !localDeviceId || !label) {
    return refusal(400, QStringLiteral("tenantId, storeId, branchId, deviceId and label are "
                                       "required."));
  }
  const IssuedToken* bearer = bearerOf(request);
  if (!bearer || bearer->tenantId != *tenantId) {
    return refusal(403, QStringLiteral("This token may not register devices of that shop."));
  }
  const Store* store = nullptr;
  for (const Store& known : m_stores) {
    if (known.tenantId == *tenantId && known.id == *storeId) store = &known;
  }
  const Branch* branch = nullptr;
  for (const Branch& known : m_branches) {
    // The branch has to belong to the store named in the request; a branch of another store of the
    // same tenant ends in the 404 below.
    if (known.tenantId == *tenantId && known.storeId == *storeId && known.id == *branchId) {
      branch = &known;
    }
  }
  const Tenant* tenant = tenantById(*tenantId);
  if (!store || !branch || !tenant) {
    return refusal(404, QStringLiteral("Unknown store or branch."));
  }
  // No token is issued here. The device gets its own by signing in through login with its cloud or
  // local id.
  const Device& device = deviceFor(*tenant, *store, *branch, *localDeviceId, *label);
  JsonMap answer = JsonMap::object();
  answer["id"] = json::text(device.id);
  answer["tenantId"] = json::text(device.tenantId);
  answer["storeId"] = json::text(device.storeId);
  answer["branchId"] = json::text(device.branchId);
  answer["localDeviceId"] = json::text(device.localDeviceId);
  answer["label"] = json::text(device.label);
  answer["registeredAt"] = json::time(device.registeredAt);
  return BackendAnswer::json(200, answer);
}

BackendAnswer TestCloudRoutes::pullBaseline(const BackendRequest& request) {
  const QUrlQuery query(request.query);
  // Tells an absent parameter (nullopt) from one that is present but empty, and undoes percent
  // encoding so that ids compare with their stored text.
  const auto value = [&query](const char* key) -> std::optional<QString> {
    if (!query.hasQueryItem(QLatin1String(key))) return std::nullopt;
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
  };
  const auto tenantId = value("tenantId");
  const auto storeId = value("storeId");
  const auto branchId = value("branchId");
  const auto deviceId = value("deviceId");
  if (!tenantId || !storeId || !branchId || !deviceId) {
    return refusal(400, QStringLiteral("tenantId, storeId, branchId and deviceId are required."));
  }
  const IssuedToken* bearer = bearerOf(request);
  // An account token has no deviceId, and an absent value differs from any text, so it is refused
  // here even for the right tenant.
  if (!bearer || bearer->tenantId != *tenantId || bearer->deviceId != *deviceId) {
    return refusal(403, QStringLiteral("Only the device itself may pull its baseline."));
  }

  // A cursor takes precedence over sinceRevision, and an unreadable one is refused rather than
  // falling back to it. "baseline-500" starts at 500; "baseline-0500" and "500" are unknown
  // cursors.
  std::optional<std::uint64_t> start;
  if (const auto cursor = value("cursor")) {
    if (cursor->startsWith(kBaselineCursorPrefix)) {
      start = revisionValue(cursor->mid(kBaselineCursorPrefix.size()).toStdString());
    }
    if (!start) return refusal(400, QStringLiteral("Unknown cursor."));
  } else if (const auto since = value("sinceRevision")) {
    start = revisionValue(since->toStdString());
  }
  if (!start) return refusal(400, QStringLiteral("sinceRevision or cursor is required."));
  // A limit that is no number reads as 0 and is raised to 1. The page cap must be at least 1,
  // because std::clamp needs its lower bound not to exceed its upper one.
  const int limit =
      std::clamp(value("limit").value_or(QStringLiteral("500")).toInt(), 1, m_pageCap);

  // A branch without items answers an empty page, not an error. The vector is static so that the
  // reference below can bind to it without a copy.
  static const std::vector<BaselineItem> kNone;
  const auto found = m_baseline.find({*tenantId, *storeId, *branchId});
  const std::vector<BaselineItem>& items = found == m_baseline.end() ? kNone : found->second;
  // Finds the first item strictly above the start. With revisions 1, 2, 3, a start of 1 and a
  // limit of 1, the page holds item 2, nextRevision is "2", hasMore is true and nextCursor is
  // "baseline-2", from which the next page sends item 3.
  auto it = std::upper_bound(
      items.begin(), items.end(), *start,
      [](std::uint64_t value, const BaselineItem& item) { return value < item.revision; });
  std::string body = "{\"items\":[";
  // Begins at the asked revision, so an empty page hands the same position back and the client
  // neither loses nor gains ground.
  std::uint64_t last = *start;
  int count = 0;
  for (; it != items.end() && count < limit; ++it, ++count) {
    if (count > 0) body += ',';
    body += it->encoded;
    last = it->revision;
  }
  const bool hasMore = it != items.end();
  body += "],\"nextRevision\":\"" + std::to_string(last) + "\",\"hasMore\":";
  body += hasMore ? "true" : "false";
  body += ",\"nextCursor\":";
  body +=
      hasMore ? "\"" + kBaselineCursorPrefix.toStdString() + std::to_string(last) + "\"" : "null";
  body += '}';
  return BackendAnswer::raw(200, QByteArray::fromStdString(body));
}

}  // namespace velmorant::testing
