/*
 * Turns onboarding values into the names and messages the wizard, cloud linking and setup files
 * use. The functions keep no state between calls, so they can be called in any order. Usernames
 * and setup file names share one word-joining helper and differ in separator and fallback word.
 * The tax functions map between a code and a display name, and the cloud error function reduces an
 * exception to one short sentence, testing message text first, then exception type, then HTTP
 * status.
 */
#include "providers/onboarding_texts.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "data_remote/remote_errors.h"
#include "data_remote/remote_http_error.h"
#include "providers/sample_shop_data.h"

#include <QRegularExpression>

namespace velmorant {

namespace {

const QString kGhanaVatCode = QStringLiteral("ghana_vat_2026");

// Lower case with every run of characters other than a-z and 0-9 made one
// `separator`, and none at either end.
QString joinedWords(const QString& text, QChar separator) {
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  // Lower-casing must come before the replace, since the pattern would treat capitals as
  // separators. Accented letters count as separators too: "Café No. 5" gives "caf_no_5" with "_".
  QString words = trimText(text).toLower().replace(others, QString(separator));
  while (words.startsWith(separator)) words.remove(0, 1);
  while (words.endsWith(separator)) words.chop(1);
  return words;
}

}  // namespace

QString onboardingSlugFor(const QString& name) {
  const QString slug = joinedWords(name, QLatin1Char('_'));
  return slug.isEmpty() ? QStringLiteral("operator") : slug;
}

QString onboardingTaxDisplayName(const QString& taxProfileCode) {
  return trimText(taxProfileCode) == kGhanaVatCode ? QStringLiteral("VAT/NHIL/GETFund")
                                                   : QStringLiteral("Tax");
}

QString onboardingTaxProfileCode(const std::optional<QString>& taxDisplayName) {
  const QString name = trimText(taxDisplayName.value_or(QString())).toLower();
  // The round trip loses detail: a code other than the Ghana one becomes "Tax", which comes back
  // as "universal_flexible".
  return name.contains(QLatin1String("nhil")) || name.contains(QLatin1String("getfund"))
             ? kGhanaVatCode
             : QStringLiteral("universal_flexible");
}

bool storeLooksConfiguredForOnboarding(const StoreProfile& store) {
  const QString name = trimText(store.name);
  // Only the outer spaces are ignored; the comparison with the sample name is case-sensitive.
  return !name.isEmpty() && name != QStringView(kSampleStoreName);
}

QString onboardingModeName(OnboardingMode mode) {
  switch (mode) {
    case OnboardingMode::offlineFirstSaas:
      return QStringLiteral("offlineFirstSaas");
    case OnboardingMode::preprovisionedSaas:
      return QStringLiteral("preprovisionedSaas");
    // Leaves the switch for the return below, which also gives a value outside the enum a name.
    case OnboardingMode::localDevelopment:
      break;
  }
  return QStringLiteral("localDevelopment");
}

QString tenantOperatingModeName(TenantOperatingMode mode) {
  switch (mode) {
    case TenantOperatingMode::singleTenant:
      return QStringLiteral("singleTenant");
    case TenantOperatingMode::multiTenant:
      return QStringLiteral("multiTenant");
    case TenantOperatingMode::saasTenant:
      break;
  }
  return QStringLiteral("saasTenant");
}

QString genericCloudProvisioningError() {
  return QStringLiteral("Cloud setup could not complete. Retry when internet is available.");
}

QString safeCloudProvisioningError(const std::exception& error) {
  const QString text = errorPlainText(error);
  // These phrases are matched exactly, so rewording them where they are raised would lose the
  // specific message. A match wins even over a 401 or 409.
  if (text.contains(QLatin1String("Owner/admin email is required")) ||
      text.contains(QLatin1String("Cloud setup requires an active owner/admin account")) ||
      text.contains(QLatin1String("terminal sync token"))) {
    return text;
  }
  if (dynamic_cast<const RemoteTransportError*>(&error) != nullptr ||
      dynamic_cast<const RemoteTimeoutError*>(&error) != nullptr) {
    return QStringLiteral("Internet or cloud server is not reachable.");
  }
  // A refusal without a status code skips the switch and gets the generic retry text.
  if (const auto* refusal = dynamic_cast<const RemoteHttpError*>(&error);
      refusal != nullptr && refusal->statusCode()) {
    switch (*refusal->statusCode()) {
      case 401:
      case 403:
        return QStringLiteral("Cloud setup is not authorised for this terminal.");
      case 409:
        return QStringLiteral("Online setup found a duplicate shop or terminal record.");
      default:
        break;
    }
  }
  return genericCloudProvisioningError();
}

QString deviceSetupPackFileName(const QString& shopName, UtcDateTime now) {
  QString stem = joinedWords(shopName, QLatin1Char('-'));
  if (stem.isEmpty()) stem = QStringLiteral("shop");
  // Windows does not allow ":" in file names, so the time's colons are replaced.
  return stem + QStringLiteral("-device-setup-") +
         now.toIsoString().replace(QLatin1Char(':'), QLatin1Char('-')) +
         QStringLiteral(".tillvane-device-setup.json");
}

}  // namespace velmorant
