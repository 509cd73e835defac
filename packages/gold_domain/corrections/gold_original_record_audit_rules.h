#pragma once

#include "gold_domain/corrections/gold_original_record_audit_entry.h"

namespace velmorant {

// Wraps an allowed correction in the audit entry that proves its original
// record is preserved.
class GoldOriginalRecordAuditRules {
 public:
  // Checks the request and makes the entry; a StateError names the first
  // failing check.
  static GoldOriginalRecordAuditEntry createAuditEntry(
      const GoldOriginalRecordAuditRequest& request);
};

}  // namespace velmorant
