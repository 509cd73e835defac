#pragma once

#include "gold_domain/reports/gold_receipt_report_output_role.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmorant {

// One report or receipt output of the earlier system: where it came from,
// what it is for and how far it has been matched. Texts are required, trimmed
// and limited (GoldPartyValidation::requiredText); counts are at least 0. The
// checks run in the order of Fields and the first failure is raised as an
// ArgumentError naming the field.
class GoldReceiptReportOutputDescriptor {
 public:
  struct Fields {
    QString sourceArtifactFile;        // at most 80
    QString artifactType;              // at most 16
    QString reportGroup;               // at most 80
    QString reportFamily;              // at most 80
    QString outputContract;            // at most 80
    QString outputBusinessArea;        // at most 80
    QString ownerMicrophase;           // at most 8
    QString layoutParityStatus;        // at most 120
    QString dataBindingStatus;         // at most 120
    QString reprintStatus;             // at most 120
    QString outputMappingDisposition;  // at most 120
    QString riskLevel;                 // at most 20
    std::int64_t actionPrintCount = 0;
    std::int64_t actionPreviewCount = 0;
    std::int64_t actionShowCount = 0;
    std::int64_t actionQueryCount = 0;
    GoldReceiptReportOutputRole outputRole = GoldReceiptReportOutputRole::auditOnly;
    bool isDatareportArtifact = false;
    bool isFormCandidate = false;
    bool isReceiptCandidate = false;
    bool isReprintCandidate = false;
    bool isPrintCapable = false;
    bool isPreviewCapable = false;
    QStringList referencedTables;
    QStringList dataMembers;
    QStringList dataFields;
    QStringList reportObjectNames;
    QStringList companionArtifacts;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldReceiptReportOutputDescriptor(const Fields& fields);

  // All checked values; change a copy and build a new descriptor to edit one.
  const Fields& values() const noexcept { return m_fields; }

  const QString& sourceArtifactFile() const noexcept { return m_fields.sourceArtifactFile; }
  const QString& artifactType() const noexcept { return m_fields.artifactType; }
  const QString& reportGroup() const noexcept { return m_fields.reportGroup; }
  const QString& reportFamily() const noexcept { return m_fields.reportFamily; }
  const QString& outputContract() const noexcept { return m_fields.outputContract; }
  const QString& outputBusinessArea() const noexcept { return m_fields.outputBusinessArea; }
  const QString& ownerMicrophase() const noexcept { return m_fields.ownerMicrophase; }
  const QString& layoutParityStatus() const noexcept { return m_fields.layoutParityStatus; }
  const QString& dataBindingStatus() const noexcept { return m_fields.dataBindingStatus; }
  const QString& reprintStatus() const noexcept { return m_fields.reprintStatus; }
  const QString& outputMappingDisposition() const noexcept {
    return m_fields.outputMappingDisposition;
  }
  const QString& riskLevel() const noexcept { return m_fields.riskLevel; }
  std::int64_t actionPrintCount() const noexcept { return m_fields.actionPrintCount; }
  std::int64_t actionPreviewCount() const noexcept { return m_fields.actionPreviewCount; }
  std::int64_t actionShowCount() const noexcept { return m_fields.actionShowCount; }
  std::int64_t actionQueryCount() const noexcept { return m_fields.actionQueryCount; }
  GoldReceiptReportOutputRole outputRole() const noexcept { return m_fields.outputRole; }
  bool isDatareportArtifact() const noexcept { return m_fields.isDatareportArtifact; }
  bool isFormCandidate() const noexcept { return m_fields.isFormCandidate; }
  bool isReceiptCandidate() const noexcept { return m_fields.isReceiptCandidate; }
  bool isReprintCandidate() const noexcept { return m_fields.isReprintCandidate; }
  bool isPrintCapable() const noexcept { return m_fields.isPrintCapable; }
  bool isPreviewCapable() const noexcept { return m_fields.isPreviewCapable; }
  const QStringList& referencedTables() const noexcept { return m_fields.referencedTables; }
  const QStringList& dataMembers() const noexcept { return m_fields.dataMembers; }
  const QStringList& dataFields() const noexcept { return m_fields.dataFields; }
  const QStringList& reportObjectNames() const noexcept { return m_fields.reportObjectNames; }
  const QStringList& companionArtifacts() const noexcept { return m_fields.companionArtifacts; }

  friend bool operator==(const GoldReceiptReportOutputDescriptor&,
                         const GoldReceiptReportOutputDescriptor&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
