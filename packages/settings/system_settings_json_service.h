#pragma once

#include "core_domain/settings/system_settings.h"

#include <QString>

namespace velmorant {

// The shop's settings as a JSON document, for the settings export and
// import. Stateless: both operations read their arguments and return values.
//
// Export writes SystemSettings::toMap() indented by two spaces, reals with a
// decimal point ("0.0"). Import reads the payment, receipt printer, discount,
// tax, language, theme, LAN and automatic backup values of a document and
// lays them over the current settings through SystemSettings::copyWith, which
// normalises them; the id, the scope, the automatic sync switch and interval,
// the backup interval and the time stay as they were, and remote backup stays
// on. A key left out of the document counts as null: its default applies, so
// an import without "discountRules" removes every rule.
class SystemSettingsJsonService {
 public:
  static QString exportSettings(const SystemSettings& settings);

  // A new settings value; `current` is never changed. Fails with a
  // FormatError when the text is not JSON, when it is not an object
  // ("Settings JSON must be an object."), when a text or number key holds a
  // value of another kind, or when a discount rule has a field of the wrong
  // kind.
  static SystemSettings importSettings(const QString& jsonText, const SystemSettings& current);
};

}  // namespace velmorant
