/*
 * Turns queued tasks into archive records and cleans the texts typed by people before they enter
 * one. A resolution first checks the task's state and scope, then cleans the note, then builds the
 * record under a new scoped id. A superseded record takes its cleaned actor fields to the shared
 * builder instead. Both paths go through sanitizeResolutionNote, so one list of redaction rules
 * covers notes and actor fields alike. Apart from rule tables and patterns that are built once and
 * then only read, nothing is kept between calls.
 */
#include "sync_engine/queue_resolution_service.h"

#include "core_domain/errors.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/sync/superseded_sync_task.h"
#include "core_domain/text_utils.h"

#include <QRegularExpression>

#include <array>

namespace velmorant {

namespace {

// Counted in UTF-16 code units, as QString::size does, so a character outside the basic plane uses
// two of the 240.
constexpr qsizetype kNoteLimit = 240;

// The replacement goes to QString::replace, which reads a backslash and digit as a captured group;
// keep such sequences out of it unless that is meant.
struct Redaction {
  QRegularExpression pattern;
  QString replacement;
};

QRegularExpression ignoringCase(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// A value runs to the next blank, comma or semicolon; the separator is ":" or
// "=" with optional blanks around it.
const std::array<Redaction, 8>& redactions() {
  static const QString value = QStringLiteral(R"(\s*[:=]\s*[^\s,;]+)");
  // Applied in this order, each rule to the result of the one before. "access token: abc" first
  // becomes "access token:redacted" and then, by the second rule, "access_token:redacted". A
  // replacement therefore has to survive the later rules: "authorization:bearer redacted" matches
  // the bearer rule, which puts back the same words.
  static const std::array<Redaction, 8> rules{{
      // Starts at a word boundary so that it leaves "access_token" to the next rule.
      {ignoringCase(QStringLiteral(R"(\btoken)") + value), QStringLiteral("token:redacted")},
      {ignoringCase(QStringLiteral(R"(access[_ \-]?token)") + value),
       QStringLiteral("access_token:redacted")},
      {ignoringCase(QStringLiteral(R"(refresh[_ \-]?token)") + value),
       QStringLiteral("refresh_token:redacted")},
      {ignoringCase(QStringLiteral(R"(authorization\s*[:=]\s*bearer\s+[^\s,;]+)")),
       QStringLiteral("authorization:bearer redacted")},
      {ignoringCase(QStringLiteral(R"(bearer\s+[A-Za-z0-9._~+/=\-]+)")),
       QStringLiteral("bearer redacted")},
      {ignoringCase(QStringLiteral(R"(database[_ \-]?url)") + value),
       QStringLiteral("database_url:redacted")},
      {ignoringCase(QStringLiteral(R"(password)") + value), QStringLiteral("password:redacted")},
      {ignoringCase(QStringLiteral(R"(secret)") + value), QStringLiteral("secret:redacted")},
  }};
  return rules;
}

// Filters out absent and blank values first, because sanitizeResolutionNote throws on blank text
// and an actor field, unlike a note, is optional.
std::optional<QString> sanitizeActorField(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString trimmed = trimText(*value);
  if (trimmed.isEmpty()) return std::nullopt;
  return QueueResolutionService::sanitizeResolutionNote(trimmed);
}

// Throws at the first mismatch, so a task that is wrong in several ways reports its state before
// its scope. An absent tenant, store or device id is compared as an empty one and so fails against
// a context that has an id.
void checkResolvableTask(const SyncContext& context, const SyncTask& task) {
  if (task.state() != SyncState::failed) {
    throw StateError(QStringLiteral("Only failed sync tasks can be resolved from the live queue."));
  }
  if (task.tenantId().value_or(QString()) != context.tenantId) {
    throw StateError(
        QStringLiteral("Resolved sync task tenant does not match the active sync context."));
  }
  if (task.storeId().value_or(QString()) != context.storeId) {
    throw StateError(
        QStringLiteral("Resolved sync task store does not match the active sync context."));
  }
  // An absent branch is accepted, unlike the other ids; a branch that is set has to be equal, even
  // when it is empty.
  if (task.branchId() && *task.branchId() != context.branchId) {
    throw StateError(
        QStringLiteral("Resolved sync task branch does not match the active sync context."));
  }
  if (task.deviceId().value_or(QString()) != context.deviceId) {
    throw StateError(
        QStringLiteral("Resolved sync task device does not match the active sync context."));
  }
}

}  // namespace

QString QueueResolutionService::sanitizeResolutionNote(const QString& note) {
  QString text = trimText(note);
  if (text.isEmpty()) {
    throw ArgumentError(QStringLiteral("resolutionNote"),
                        QStringLiteral("Queue resolution note is required."));
  }
  static const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"));
  text.replace(whiteSpace, QStringLiteral(" "));
  for (const Redaction& rule : redactions()) text.replace(rule.pattern, rule.replacement);
  // Measured after redaction because a mark can be longer than what it replaces: "token=a" has 7
  // characters, "token:redacted" has 14.
  if (text.size() > kNoteLimit) {
    // Never cut a character in half: a lone surrogate would not survive storage.
    qsizetype length = kNoteLimit;
    // A high surrogate at index 239 has its partner at 240, beyond the cut, so 239 units are kept.
    if (text.at(length - 1).isHighSurrogate()) --length;
    text.truncate(length);
  }
  return text;
}

ResolvedSyncTaskRecord QueueResolutionService::buildResolutionRecord(const QString& resolutionNote,
                                                                     UtcDateTime now,
                                                                     const SyncContext& context,
                                                                     const SyncTask& task) const {
  // Runs before the note is cleaned, so an unsuitable task is reported even when the note is blank
  // too.
  checkResolvableTask(context, task);
  const QString reason = sanitizeResolutionNote(resolutionNote);
  // The id scope has no branch; the record gets the context's branch separately, also when the
  // task names none.
  return archivedRecordOfTask(task,
                              ScopedIdFactory::create(QStringLiteral("resolved"), {task.id()},
                                                      {.tenantId = context.tenantId,
                                                       .storeId = context.storeId,
                                                       .deviceId = context.deviceId,
                                                       .now = now}),
                              context.branchId, now, reason, std::nullopt, std::nullopt);
}

ResolvedSyncTaskRecord QueueResolutionService::buildSupersededRecord(
    UtcDateTime now, const std::optional<QString>& resolvedByRole,
    const std::optional<QString>& resolvedByUserId, const SyncContext& context,
    const SyncTask& task) const {
  // Cleaning an actor text cannot fail (blank ones stay empty), so the task
  // check inside the builder still comes first in effect.
  return buildSupersededSyncTaskRecord(task,
                                       {.scope = context,
                                        .resolvedAt = now,
                                        .resolvedByUserId = sanitizeActorField(resolvedByUserId),
                                        .resolvedByRole = sanitizeActorField(resolvedByRole)});
}

}  // namespace velmorant
