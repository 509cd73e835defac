#pragma once

#include "gold_domain/corrections/gold_correction_decision.h"
#include "gold_domain/corrections/gold_correction_request.h"

#include <QString>

namespace velmorant {

enum class GoldOriginalRecordAuditStatus {
  originalRecordPreserved,
};

QString goldOriginalRecordAuditStatusName(GoldOriginalRecordAuditStatus status);

// Asks to record that an original gold record is kept while a correcting
// record supersedes it: the snapshot hashes before and after, and the id of
// the correcting record.
struct GoldOriginalRecordAuditRequest {
  QString auditId;
  GoldCorrectionDecision correctionDecision;
  QString originalRecordTable;
  QString originalRecordId;
  QString originalSnapshotHash;
  QString correctedSnapshotHash;
  QString correctionRecordId;

  const QString& targetRecordId() const { return correctionDecision.request().targetRecordId; }
  const QString& correctionId() const { return correctionDecision.request().correctionId; }
  GoldCorrectionActionKind actionKind() const { return correctionDecision.request().actionKind; }

  bool operator==(const GoldOriginalRecordAuditRequest&) const = default;
};

// Proof that an allowed correction preserves its original record. Made by
// GoldOriginalRecordAuditRules::createAuditEntry, which checks the request.
class GoldOriginalRecordAuditEntry {
 public:
  explicit GoldOriginalRecordAuditEntry(GoldOriginalRecordAuditRequest request);

  const GoldOriginalRecordAuditRequest& request() const { return m_request; }
  GoldOriginalRecordAuditStatus status() const {
    return GoldOriginalRecordAuditStatus::originalRecordPreserved;
  }
  const QString& targetRecordId() const { return m_request.targetRecordId(); }
  const QString& correctionId() const { return m_request.correctionId(); }

  bool operator==(const GoldOriginalRecordAuditEntry&) const = default;

 private:
  GoldOriginalRecordAuditRequest m_request;
};

}  // namespace velmorant
