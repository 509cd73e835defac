#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmorant {

// An exception found while cataloguing the earlier system's outputs, with
// what was decided for it. Texts are required, trimmed and limited;
// `occurrenceCount` is above 0. Checked in the order of Fields; the first
// failure is an ArgumentError naming the field.
class GoldReceiptReportExceptionDisposition {
 public:
  struct Fields {
    QString exceptionType;        // at most 100
    QString entityKind;           // at most 80
    QString entityName;           // at most 120
    QString severity;             // at most 20
    QString disposition;          // at most 120
    QString carriedToMicrophase;  // at most 40
    QString auditNote;            // at most 240
    std::int64_t occurrenceCount = 1;
    QStringList affectedContracts;
    bool doNotImplementWithoutFollowup = false;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldReceiptReportExceptionDisposition(const Fields& fields);

  // All checked values; change a copy and build a new disposition to edit one.
  const Fields& values() const noexcept { return m_fields; }

  const QString& exceptionType() const noexcept { return m_fields.exceptionType; }
  const QString& entityKind() const noexcept { return m_fields.entityKind; }
  const QString& entityName() const noexcept { return m_fields.entityName; }
  const QString& severity() const noexcept { return m_fields.severity; }
  const QString& disposition() const noexcept { return m_fields.disposition; }
  const QString& carriedToMicrophase() const noexcept { return m_fields.carriedToMicrophase; }
  const QString& auditNote() const noexcept { return m_fields.auditNote; }
  std::int64_t occurrenceCount() const noexcept { return m_fields.occurrenceCount; }
  const QStringList& affectedContracts() const noexcept { return m_fields.affectedContracts; }
  bool doNotImplementWithoutFollowup() const noexcept {
    return m_fields.doNotImplementWithoutFollowup;
  }

  friend bool operator==(const GoldReceiptReportExceptionDisposition&,
                         const GoldReceiptReportExceptionDisposition&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
