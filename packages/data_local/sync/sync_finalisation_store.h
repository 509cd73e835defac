#pragma once

#include <QString>

namespace velmorant {

// The digests of a sync acknowledgement (the finalisations themselves are
// members of SqliteLocalStore, defined in sync_finalisation_store.cpp).

// SHA-256, as 64 lower-case hex digits, of the UTF-8 bytes of a task's payload.
QString syncPayloadSha256(const QString& payloadJson);

// The acknowledgement id: SHA-256 hex of task id, "|", trimmed receipt id,
// "|" and the payload digest.
QString syncAcknowledgementId(const QString& taskId, const QString& trimmedReceiptId,
                              const QString& payloadSha256);

}  // namespace velmorant
