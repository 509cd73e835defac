/*
 * Each helper takes the field's label for the error and either returns a value or throws. The
 * number helpers hand back their argument unchanged, so callers may ignore the result. The result
 * of text() must be kept, because it is the string as requiredText returned it.
 */
#pragma once

// Checks shared by the receipt and report descriptors (used by their .cpp
// files only).

#include "core_domain/errors.h"
#include "gold_domain/party/gold_party_validation.h"

#include <cstdint>
#include <optional>

namespace velmorant::receipt_report_checks {

inline QString text(const char* label, const QString& value, int maxLength) {
  return GoldPartyValidation::requiredText(QString::fromLatin1(label), value, maxLength);
}

inline std::int64_t nonNegative(const char* label, std::int64_t value) {
  if (value < 0) {
    throw ArgumentError(QString::fromLatin1(label),
                        QStringLiteral("must be greater than or equal to zero"), value);
  }
  return value;
}

inline std::int64_t positive(const char* label, std::int64_t value) {
  // Zero fails here but passes nonNegative, so 1 is the lowest accepted value.
  if (value <= 0)
    throw ArgumentError(QString::fromLatin1(label), QStringLiteral("must be positive"), value);
  return value;
}

inline std::optional<std::int64_t> optionalPositive(const char* label,
                                                    std::optional<std::int64_t> value) {
  // Presence is tested first because reading an empty optional is undefined behaviour.
  if (value && *value <= 0) {
    throw ArgumentError(QString::fromLatin1(label),
                        QStringLiteral("must be positive when provided"), *value);
  }
  return value;
}

}  // namespace velmorant::receipt_report_checks
