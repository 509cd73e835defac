/*
 * Names the audit status and wraps a request in an entry; the constructor checks nothing, so
 * createAuditEntry must have validated the request first.
 */
#include "gold_domain/corrections/gold_original_record_audit_entry.h"

#include <utility>

namespace velmorant {

QString goldOriginalRecordAuditStatusName(GoldOriginalRecordAuditStatus status) {
  switch (status) {
    case GoldOriginalRecordAuditStatus::originalRecordPreserved:
      return QStringLiteral("originalRecordPreserved");
  }
  return QString::number(static_cast<int>(status));
}

GoldOriginalRecordAuditEntry::GoldOriginalRecordAuditEntry(GoldOriginalRecordAuditRequest request)
    : m_request(std::move(request)) {}

}  // namespace velmorant
