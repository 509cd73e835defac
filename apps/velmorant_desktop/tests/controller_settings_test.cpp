// Settings changes and the store profile save: one stored record, one queued
// task superseding the older ones, and their audit events.

#include "controller_test_fixture.h"

#include "core_domain/errors.h"
#include "core_domain/settings/discount_rule.h"
#include "core_domain/text_utils.h"

#include <QSignalSpy>

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::waitForTask;

// Most tests here look at a change from three sides: the settings the controller holds, the record
// the repository stores, and the sync task and audit event left beside it. The base fixture
// supplies the controller, the clock and the row counters, and this class adds only a way to look
// at the tail of the audit log.
class ControllerSettings : public ControllerTest {
 protected:
  // The newest events, oldest first.
  static std::vector<AuditEvent> lastEvents(VelmorantController& controller, std::size_t count) {
    // The whole log is read first and its front is cut off, so the result keeps the log's order
    // and index 0 is the older of two events.
    std::vector<AuditEvent> events = auditEvents(controller);
    // The size check keeps `end() - count` from reaching before the first element. A log shorter
    // than `count` is returned whole, so a caller that indexes the result needs at least that many
    // events to exist.
    if (events.size() > count) events.erase(events.begin(), events.end() - count);
    return events;
  }
};

// All cases run on one controller in the order listed, so each starts from the settings the one
// before it left. The record, the single live task and the supersede events are therefore tested
// as a running chain, and moving a case changes what the later ones start from.
TEST_F(ControllerSettings, EachChangeStoresTheRecordOneTaskAndItsAuditEvents) {
  const auto controller = start();
  signIn(*controller, UserRole::manager);
  // The id is read before any change so that every case can show it updated this same record and
  // did not make a new one.
  const QString settingsId = controller->systemSettings().id;

  // `details` is compared with the whole audit detail map, so an extra key fails as well as a
  // missing one. `applied` looks only at the fields its case touches; the common body checks the
  // rest.
  struct Case {
    const char* name;
    std::function<void(VelmorantController&)> change;
    QString event;
    JsonMap details;
    std::function<bool(const SystemSettings&)> applied;
  };
  const DiscountRule weekend{.id = QStringLiteral("weekend"),
                             .name = QStringLiteral("Weekend"),
                             .type = DiscountType::percentage,
                             .value = 10,
                             .isActive = true};
  forEachCase<Case>(
      {
          {"LAN sync on",
           [](auto& c) { c.updateLanSettings(true, " 192.168.1.20 ", 8080); },
           "settings.lan.updated",
           {{"enabled", true}},
           [](const SystemSettings& s) {
             // The host was given with blanks around it and is stored without them. The audit
             // event for this change holds only the enabled flag, neither host nor port.
             return s.lanSyncEnabled && s.lanHost == QStringLiteral("192.168.1.20") &&
                    s.lanPort == 8080;
           }},
          {"language and theme",
           [](auto& c) { c.updateLanguageTheme("tw", "dark"); },
           "settings.languageTheme.updated",
           {{"languageCode", "tw"}, {"themeMode", "dark"}},
           [](const SystemSettings& s) { return s.languageCode == "tw" && s.themeMode == "dark"; }},
          {"discount rules",
           [&](auto& c) { c.updateDiscountRules({weekend}); },
           "settings.discountRules.updated",
           {{"count", 1}},
           [&](const SystemSettings& s) {
             return s.discountRules == std::vector<DiscountRule>{weekend};
           }},
          {"discount and tax",
           [](auto& c) { c.updateDiscountTaxSettings(5, 12.5); },
           "settings.discountTax.updated",
           {{"discountRate", 5.0}, {"taxRate", 12.5}},
           [](const SystemSettings& s) {
             return s.defaultDiscountRate == 5 && s.defaultTaxRate == 12.5;
           }},
          {"method order",
           [](auto& c) {
             // Only two methods are named here although more may be enabled. The check that
             // follows asks just for card at the front, and the audit event repeats the two names
             // in the order given.
             c.updatePaymentMethodOrder({PaymentMethod::card, PaymentMethod::cash});
           },
           "settings.paymentMethods.reordered",
           {{"order", JsonMap::array({"card", "cash"})}},
           [](const SystemSettings& s) {
             return s.orderedPaymentMethods().front() == PaymentMethod::card;
           }},
          {"custom label",
           [](auto& c) { c.updateCustomPaymentMethodLabel("  Cheque "); },
           "settings.paymentMethods.customLabel.updated",
           {{"labelSet", true}},
           [](const SystemSettings& s) { return s.customPaymentMethodLabel == "Cheque"; }},
          {"default method",
           [](auto& c) { c.updateDefaultPaymentMethod(PaymentMethod::bankTransfer); },
           "settings.defaultPayment.updated",
           {{"defaultPaymentMethod", "bankTransfer"}},
           [](const SystemSettings& s) {
             // Bank transfer is not among the methods enabled at the start, so making it the
             // default must also switch it on. Otherwise the default would be a method that cannot
             // be used.
             return s.defaultPaymentMethod == PaymentMethod::bankTransfer &&
                    s.isPaymentMethodEnabled(PaymentMethod::bankTransfer);
           }},
          {"a method off",
           [](auto& c) { c.updatePaymentMethodEnabled(PaymentMethod::card, false); },
           "settings.paymentMethods.updated",
           {{"method", "card"}, {"enabled", false}},
           [](const SystemSettings& s) { return !s.isPaymentMethodEnabled(PaymentMethod::card); }},
          {"automatic backup off",
           [](auto& c) { c.updateBackupSettings(false); },
           "settings.backup.updated",
           {{"autoBackupEnabled", false}, {"remoteBackupEnabled", true}},
           [](const SystemSettings& s) { return !s.autoBackupEnabled && s.remoteBackupEnabled; }},
          {"import",
           [](auto& c) {
             // The text names three fields and no id. The common checks below still expect the old
             // settings id, so an import changes the existing record and does not replace it with
             // one of its own.
             c.importSystemSettingsJson(
                 R"({"languageCode": "ee", "defaultTaxRate": 3, "autoBackupEnabled": true})");
           },
           "settings.imported",
           {{"format", "json"}},
           [](const SystemSettings& s) { return s.languageCode == "ee" && s.defaultTaxRate == 3; }},
      },
      [&, first = true](const Case& c) mutable {
        // `first` lives in the closure and is changed by the body, so it carries over from one
        // case to the next. It separates the one change that has no older task to supersede from
        // the nine that do.
        SCOPED_TRACE(c.name);
        // Each case gets its own minute. Without the step, `updatedAt` could equal the clock
        // because an earlier case had stamped it, and a change that forgot the stamp would pass.
        clock.advanceSeconds(60);
        // Copied before the change, because afterwards the superseded task is no longer among the
        // live ones and its id could not be compared with the new task's.
        const std::vector<SyncTask> before = liveTasks(*controller, "system_settings");
        c.change(*controller);

        const SystemSettings& settings = controller->systemSettings();
        EXPECT_TRUE(c.applied(settings));
        EXPECT_EQ(settings.id, settingsId);
        EXPECT_EQ(settings.updatedAt, clock.now());
        // What the controller holds and what a reader of the database gets must be the same
        // record, down to the timestamp.
        EXPECT_EQ(Access::repository(*controller).getSystemSettings(), settings);
        EXPECT_EQ(rowCounts(*controller)["system_settings"], 1);
        EXPECT_EQ(controller->statusMessage(), QStringLiteral("System settings saved"));

        const std::vector<SyncTask> tasks = liveTasks(*controller, "system_settings");
        // Stops the case here when the count is wrong, as the lines below index the first task.
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0].entityId(), settingsId);
        // The language is compared in every case, also where the change was about something else.
        // After the second case has set "tw", the payload of the discount case must still say
        // "tw", so a task carries the record's current state and not only the field just changed.
        EXPECT_EQ(json::decode(tasks[0].payloadJson())["languageCode"],
                  settings.languageCode.toStdString());

        // The first change writes one event; each later one writes its own event and then the
        // supersede event. Taking the last one or two puts the change at index 0 in both
        // situations and fixes the order of the pair.
        const std::vector<AuditEvent> events = lastEvents(*controller, first ? 1 : 2);
        EXPECT_EQ(events[0].eventType, c.event);
        EXPECT_EQ(events[0].entityType, QStringLiteral("systemSettings"));
        EXPECT_EQ(events[0].entityId, settingsId);
        EXPECT_EQ(detailsOf(events[0]), c.details);
        if (!first) {
          EXPECT_EQ(events[1].eventType, QStringLiteral("sync_queue.superseded"));
          // The supersede event names the task that took over, so the audit log can be followed
          // from the old task to the live one.
          EXPECT_EQ(detailsOf(events[1]),
                    (JsonMap{{"supersededCount", 1},
                             {"replacementTaskId", tasks[0].id().toStdString()}}));
          ASSERT_EQ(before.size(), 1u);
          EXPECT_NE(before[0].id(), tasks[0].id());
        }
        first = false;
      });
  // Each change after the first superseded the one before it.
  EXPECT_EQ(rowCounts(*controller)["resolved_sync_tasks"], 9);
}

// Each case starts with cash, mobile money and card enabled and cash as the default, then applies
// its steps in order. Switching cash off moves the default to mobile money, not to card, which the
// getter lists first. In the last case, cash and card go off, and the request to switch off mobile
// money leaves it on because nothing else is enabled.
TEST_F(ControllerSettings, TheLastEnabledMethodStaysAndADisabledDefaultMoves) {
  struct Step {
    PaymentMethod method;
    bool enabled;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<PaymentMethod> enabled;  // as the getter sorts them
    PaymentMethod defaultMethod;
  };
  using enum PaymentMethod;
  // The expected lists are in alphabetical order of the method names, as the getter returns them,
  // and say nothing about the order in which methods are offered for payment.
  forEachCase<Case>(
      {
          {"the default off", {{cash, false}}, {card, mobileMoney}, mobileMoney},
          {"another method off", {{card, false}}, {cash, mobileMoney}, cash},
          {"a method that was not on, off", {{other, false}}, {card, cash, mobileMoney}, cash},
          {"a method on", {{bankTransfer, true}}, {bankTransfer, card, cash, mobileMoney}, cash},
          {"the last one stays",
           {{cash, false}, {card, false}, {mobileMoney, false}},
           {mobileMoney},
           mobileMoney},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // A numbered data folder gives each case a new terminal, so methods switched off in one
        // case are on again in the next.
        const auto controller = start({}, QStringLiteral("methods%1").arg(++folder));
        signIn(*controller, UserRole::owner);
        for (const Step& step : c.steps)
          controller->updatePaymentMethodEnabled(step.method, step.enabled);
        EXPECT_EQ(controller->enabledPaymentMethods(), c.enabled);
        EXPECT_EQ(controller->systemSettings().defaultPaymentMethod, c.defaultMethod);
        EXPECT_EQ(Access::repository(*controller).getSystemSettings(),
                  controller->systemSettings());
        // Every request is saved and audited, also the one that changed nothing.
        const std::vector<AuditEvent> updates =
            auditEvents(*controller, QStringLiteral("settings.paymentMethods.updated"));
        // The count equals the number of requests, so a request that is not carried out, such as
        // switching off the last method, still leaves its audit event.
        ASSERT_EQ(updates.size(), c.steps.size());
        // The event records what was asked for. In the last case it says false although mobile
        // money stays enabled.
        EXPECT_EQ(detailsOf(updates.back())["enabled"], c.steps.back().enabled);
      });
}

// The cases share one controller, so the second one also shows that switching LAN sync off clears
// a host and port stored a moment earlier, even though both are passed in again. A blank host is
// stored as none. The label fills the gaps: no host reads "local network" and no port reads 0.
TEST_F(ControllerSettings, LanSettingsAndTheirReadinessLabel) {
  struct Case {
    bool enabled;
    std::optional<QString> host;
    std::optional<std::int64_t> port;
    std::optional<QString> storedHost;
    std::optional<std::int64_t> storedPort;
    QString label;
  };
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  EXPECT_EQ(controller->lanReadinessLabel(), QStringLiteral("Disabled"));
  forEachCase<Case>(
      {
          {true, " 10.0.0.5 ", 9000, "10.0.0.5", 9000, "Enabled: 10.0.0.5:9000"},
          {false, "10.0.0.5", 9000, std::nullopt, std::nullopt, "Disabled"},
          {true, "   ", std::nullopt, std::nullopt, std::nullopt, "Enabled: local network:0"},
          {true, std::nullopt, 7000, std::nullopt, 7000, "Enabled: local network:7000"},
      },
      [&](const Case& c) {
        controller->updateLanSettings(c.enabled, c.host, c.port);
        const std::optional<SystemSettings> stored =
            Access::repository(*controller).getSystemSettings();
        // The optional is dereferenced below, so a missing record has to end the case here.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->lanSyncEnabled, c.enabled);
        EXPECT_EQ(stored->lanHost, c.storedHost);
        EXPECT_EQ(stored->lanPort, c.storedPort);
        EXPECT_EQ(controller->lanReadinessLabel(), c.label);
      });
}

// The order of the two cases matters: the blank label has to overwrite "Cheque", not merely leave
// a default alone. The stored text then goes back to "Other", while the audit event says that no
// label is set.
TEST_F(ControllerSettings, ABlankCustomLabelRestoresOther) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  struct Case {
    QString label;
    QString stored;
    bool labelSet;
  };
  forEachCase<Case>({{"Cheque", "Cheque", true}, {"   ", "Other", false}}, [&](const Case& c) {
    controller->updateCustomPaymentMethodLabel(c.label);
    EXPECT_EQ(Access::repository(*controller).getSystemSettings()->customPaymentMethodLabel,
              c.stored);
    EXPECT_EQ(controller->systemSettings().labelForPaymentMethod(PaymentMethod::other), c.stored);
    // Events from the earlier case stay in the log, so only the newest one belongs to this change.
    EXPECT_EQ(detailsOf(auditEvents(*controller, "settings.paymentMethods.customLabel.updated")
                            .back())["labelSet"],
              c.labelSet);
  });
}

// The three texts fail at different depths: one is not JSON, one is valid JSON but an array, and
// one is an object whose field has the wrong type. Each must throw before anything is written, so
// a single copy of the settings taken at the start serves all three.
TEST_F(ControllerSettings, AnUnreadableImportStoresNothing) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  const SystemSettings before = controller->systemSettings();
  forEachCase<QString>({"{not json", "[1, 2]", R"({"languageCode": 7})"}, [&](const QString& text) {
    EXPECT_THROW(controller->importSystemSettingsJson(text), FormatError);
    EXPECT_EQ(controller->systemSettings(), before);
    EXPECT_EQ(Access::repository(*controller).getSystemSettings(), before);
    EXPECT_TRUE(liveTasks(*controller, "system_settings").empty());
    EXPECT_TRUE(auditEvents(*controller, "settings.imported").empty());
  });
}

// Nobody is signed in, and the export still works; its audit event then has no actor. As it
// changes no setting, it queues no task, emits no change signal and leaves the status text of the
// start in place.
TEST_F(ControllerSettings, ExportIsAuditedButLeavesTheStatusAlone) {
  const auto controller = start();
  // Attached after the start, so signals sent while the controller was starting are not counted.
  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  const QString text = controller->exportSystemSettingsJson();
  EXPECT_EQ(json::decode(text)["id"], controller->systemSettings().id.toStdString());
  const std::vector<AuditEvent> events = auditEvents(*controller);
  // A count of one also shows that starting the controller writes no audit event of its own.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].eventType, QStringLiteral("settings.exported"));
  EXPECT_EQ(detailsOf(events[0]), (JsonMap{{"format", "json"}}));
  EXPECT_FALSE(events[0].actorUserId);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(liveTasks(*controller, "system_settings").empty());
}

TEST_F(ControllerSettings, StartSwitchesRemoteBackupBackOnAndTakesThePrinterName) {
  {
    // This first controller is closed at the end of the block. The second start uses the same
    // default folder and so reads the record saved here.
    const auto controller = start();
    SystemSettings stored = controller->systemSettings();
    stored.remoteBackupEnabled = false;
    stored.receiptPrinterName = QStringLiteral("Counter EPSON");
    // Written through the repository, past the controller, to give the next start a record with
    // remote backup off.
    Access::repository(*controller).saveSystemSettings(stored);
  }
  const auto controller = start();
  EXPECT_TRUE(controller->systemSettings().remoteBackupEnabled);
  // The start has to write the switch back to the database as well as hold it; otherwise the
  // stored record and the running settings would differ.
  EXPECT_TRUE(Access::repository(*controller).getSystemSettings()->remoteBackupEnabled);
  EXPECT_EQ(Access::state(*controller).receiptPrinterName, QStringLiteral("Counter EPSON"));
}

// Two saves in a row show that a save replaces the whole profile and does not merge into it. The
// second input leaves out phone and tax number, and both are gone afterwards. It also shows the
// queue rule: the first save supersedes nothing, the second replaces the first one's task.
TEST_F(ControllerSettings, StoreProfileSaveTrimsClearsQueuesAndAudits) {
  const auto controller = start();
  const UserAccount admin = signIn(*controller, UserRole::admin);
  const StoreProfileInput first{.name = QStringLiteral("  Ama Gold  "),
                                .phone = QStringLiteral(" 024 000 1111 "),
                                .email = QStringLiteral("owner@amagold.gh"),
                                .receiptFooter = QStringLiteral("Thank you"),
                                .taxRegistrationNumber = QStringLiteral("C0001")};
  EXPECT_TRUE(waitForTask(controller->saveStoreProfile(first)));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Store profile updated"));
  EXPECT_FALSE(controller->busy());

  StoreProfile saved = controller->storeProfile();
  EXPECT_EQ(saved.name, QStringLiteral("Ama Gold"));
  EXPECT_EQ(saved.phone, QStringLiteral("024 000 1111"));
  EXPECT_FALSE(saved.address);  // the sample shop's "Ghana" cleared by a blank field
  EXPECT_FALSE(saved.mobileMoneyNumber);
  EXPECT_EQ(saved.receiptFooter, QStringLiteral("Thank you"));
  EXPECT_EQ(Access::repository(*controller).getStoreProfile(), saved);
  std::vector<SyncTask> tasks = liveTasks(*controller, "store");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].entityId(), saved.id);
  EXPECT_EQ(json::decode(tasks[0].payloadJson())["name"], "Ama Gold");
  const std::vector<AuditEvent> updated = auditEvents(*controller, "store.updated");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0].entityType, QStringLiteral("store"));
  EXPECT_EQ(updated[0].actorUserId, admin.id);
  // Name and phone are written out in the audit event, while e-mail, receipt footer and tax
  // profile appear only as flags saying that they are set.
  EXPECT_EQ(detailsOf(updated[0]), (JsonMap{{"name", "Ama Gold"},
                                            {"phone", "024 000 1111"},
                                            {"emailSet", true},
                                            {"receiptFooterSet", true},
                                            {"taxProfileSet", true}}));
  EXPECT_TRUE(auditEvents(*controller, "sync_queue.superseded").empty());

  EXPECT_TRUE(waitForTask(controller->saveStoreProfile(
      {.name = QStringLiteral("Ama Gold Ltd"), .email = QStringLiteral("owner@amagold.gh")})));
  tasks = liveTasks(*controller, "store");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_FALSE(controller->storeProfile().phone);
  // The first save gave a tax number and the second did not, so the flag of the newest event turns
  // false.
  EXPECT_EQ(detailsOf(auditEvents(*controller, "store.updated").back())["taxProfileSet"], false);
  const std::vector<AuditEvent> superseded = auditEvents(*controller, "sync_queue.superseded");
  ASSERT_EQ(superseded.size(), 1u);
  EXPECT_EQ(superseded[0].entityType, QStringLiteral("store"));
  EXPECT_EQ(detailsOf(superseded[0])["replacementTaskId"], tasks[0].id().toStdString());
}

// The e-mail check depends on what is stored and on the cloud link. Before the link, an address
// must look valid and a stored one cannot be cleared, but a shop that never had one may go on
// without. Once linked, both "owner@amagold" and a cleared field are accepted.
TEST_F(ControllerSettings, TheOwnerEmailMustStayValidUntilTheCloudLink) {
  const QString refused = QStringLiteral(
      "Store profile save failed: Owner/admin email must stay valid until cloud web "
      "portal setup is complete.");
  struct Case {
    const char* name;
    bool linked;
    QString storedEmail;  // blank: none stored
    QString newEmail;
    bool saved;
  };
  forEachCase<Case>(
      {
          {"a first valid e-mail", false, "", " owner@amagold.gh ", true},
          {"no e-mail at all", false, "", "", true},
          {"no dot after the at sign", false, "", "owner@amagold", false},
          {"a blank inside", false, "", "owner name@amagold.gh", false},
          {"clearing it", false, "owner@amagold.gh", "  ", false},
          {"linked: no dot", true, "", "owner@amagold", true},
          {"linked: clearing it", true, "owner@amagold.gh", "", true},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("email%1").arg(++folder);
        {
          // This controller only prepares the folder: it writes the starting records through the
          // repository and is closed at the end of the block. The controller under test then opens
          // the same folder and loads them as its own.
          const auto setup = start({}, name);
          PosRepository& repository = Access::repository(*setup);
          if (!c.storedEmail.isEmpty()) {
            repository.saveStoreProfile(setup->storeProfile().copyWith({.email = c.storedEmail}));
          }
          if (c.linked) {
            repository.saveTerminalProfile(setup->terminalProfile().copyWith(
                {.cloudProvisioningStatus = CloudProvisioningStatus::linked}));
          }
        }
        const auto controller = start({}, name);
        // Confirms that the stored status is recognised as a link after the restart, since the
        // expected results of the linked cases rest on it.
        EXPECT_EQ(Access::hasCloudIdentityLink(*controller), c.linked);
        signIn(*controller, UserRole::owner);
        const StoreProfile before = controller->storeProfile();

        // A refusal comes back as false from the task, not as an exception. The reason is then
        // found in the status message.
        EXPECT_EQ(waitForTask(controller->saveStoreProfile(
                      {.name = QStringLiteral("Ama Gold"), .email = c.newEmail})),
                  c.saved);
        if (c.saved) {
          // The expected value goes through the same trimming rule, so blanks around the address
          // disappear and an empty field is compared as no e-mail at all.
          EXPECT_EQ(controller->storeProfile().email, trimmedOrAbsent(std::optional(c.newEmail)));
        } else {
          EXPECT_EQ(controller->statusMessage(), refused);
          EXPECT_EQ(Access::repository(*controller).getStoreProfile(), before);
        }
      });
}

}  // namespace
}  // namespace velmorant
