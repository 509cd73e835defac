#pragma once

namespace velmorant {

// Starts the cryptography library once per process; throws StateError when
// it cannot be started.
void ensureSodium();

}  // namespace velmorant
