#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmorant {

// What kind of record an audit intent is about.
enum class GoldAuditIntentTargetKind {
  buyingTransaction,
  sellingTransaction,
  accountMovement,
  expense,
  capitalMovement,
  receiptReprint,
};

// The value's name ("buyingTransaction", ...).
QString goldAuditIntentTargetKindName(GoldAuditIntentTargetKind kind);

// Where an audited write comes from: the record and its tables, the legacy
// form and procedure of the workflow, its dates, the caller's payload hash
// and the side-effect surfaces the write is expected to touch.
struct GoldAuditIntentSource {
  GoldAuditIntentTargetKind targetKind = GoldAuditIntentTargetKind::buyingTransaction;
  QString targetRecordId;
  QString contractTable;
  QString legacyTable;
  QString sourceForm;
  QString sourceProcedure;
  // YYYY-MM-DD.
  QString businessDateText;
  QString requestedAtText;
  QString payloadHashText;
  QStringList expectedSideEffectSurfaces;
  std::optional<int> legacySourceCode = std::nullopt;
  std::optional<QString> legacyReferenceNo = std::nullopt;

  bool operator==(const GoldAuditIntentSource&) const = default;
};

}  // namespace velmorant
