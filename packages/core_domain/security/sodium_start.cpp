/*
 * Runs sodium_init once through a thread-safe local static; after a failed start every call
 * throws.
 */
#include "core_domain/security/sodium_start.h"

#include "core_domain/errors.h"

#include <sodium.h>

namespace velmorant {

void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw StateError(QStringLiteral("The cryptography library could not be started."));
}

}  // namespace velmorant
