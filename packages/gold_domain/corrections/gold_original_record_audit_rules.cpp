/*
 * Turns an allowed correction decision into an audit entry, or throws a StateError at the first
 * check that fails. The checks run from the decision itself, through required texts and hashes, to
 * the relations between ids and hashes, and end with the business date. Nothing is stored or
 * changed: the entry simply holds a copy of the request.
 */
#include "gold_domain/corrections/gold_original_record_audit_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/corrections/gold_business_date_text.h"

#include <utility>

namespace velmorant {

namespace {

// Counted in UTF-16 units after trimming: 11 units are refused and 12 pass. The characters
// themselves are not examined.
constexpr qsizetype minimumSnapshotHashLength = 12;

}  // namespace

GoldOriginalRecordAuditEntry GoldOriginalRecordAuditRules::createAuditEntry(
    const GoldOriginalRecordAuditRequest& request) {
  const GoldCorrectionDecision& decision = request.correctionDecision;
  if (!decision.allowed()) {
    throw StateError(
        "V3F-02 original-record audit requires an allowed V3F-01 correction decision.");
  }
  // The correction rules already refuse these actions, but a decision can also be built directly
  // with allowed set to true, so the action is checked again here.
  if (isUnsafeCorrectionAction(request.actionKind())) {
    throw StateError(
        "V3F-02 original-record audit cannot wrap physical delete or direct overwrite "
        "corrections.");
  }
  // Each text is paired with its field name so that the error can say which one is blank; the
  // array order decides which is reported first.
  const std::pair<const char*, const QString*> requiredTexts[] = {
      {"auditId", &request.auditId},
      {"originalRecordTable", &request.originalRecordTable},
      {"originalRecordId", &request.originalRecordId},
      {"correctionRecordId", &request.correctionRecordId},
  };
  for (const auto& [name, value] : requiredTexts) {
    if (isBlank(*value)) {
      throw StateError(QString::fromUtf8(name) +
                       " must not be empty for V3F-02 original-record audit.");
    }
  }
  const std::pair<const char*, const QString*> hashes[] = {
      {"originalSnapshotHash", &request.originalSnapshotHash},
      {"correctedSnapshotHash", &request.correctedSnapshotHash},
  };
  for (const auto& [name, value] : hashes) {
    if (utf16Length(trimText(*value)) < minimumSnapshotHashLength) {
      throw StateError(QString::fromUtf8(name) +
                       " must be a stable non-empty hash/snapshot fingerprint for V3F-02 "
                       "original-record audit.");
    }
  }
  // Compared as given: the preserved record is the very record the correction
  // was decided for.
  if (request.originalRecordId != request.targetRecordId()) {
    throw StateError("V3F-02 originalRecordId must match the V3F-01 targetRecordId.");
  }
  // The original id equals the target id by now, so this also keeps the correcting record apart
  // from the correction's target.
  if (request.correctionRecordId == request.originalRecordId) {
    throw StateError(
        "V3F-02 correctionRecordId must be distinct from the preserved original record id.");
  }
  // Equal hashes would mean that the correction changed nothing in the snapshot.
  if (request.correctedSnapshotHash == request.originalSnapshotHash) {
    throw StateError(
        "V3F-02 correctedSnapshotHash must differ from the originalSnapshotHash to prove a "
        "superseding/correction "
        "envelope.");
  }
  if (!isGoldBusinessDateText(trimText(decision.request().businessDateText))) {
    throw StateError("V3F-02 correction audit requires YYYY-MM-DD business date text.");
  }
  // The request is copied with its texts untrimmed, so code that builds keys from the entry has to
  // trim them.
  return GoldOriginalRecordAuditEntry(request);
}

}  // namespace velmorant
