#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmorant {

// One user action of the earlier system that opened a report or receipt.
// Texts are required, trimmed and limited; `lineNo`, when given, is above 0.
// Checked in the order of Fields; the first failure is an ArgumentError
// naming the field.
class GoldReceiptReportActionDescriptor {
 public:
  struct Fields {
    QString moduleFile;          // at most 80
    QString procedureKey;        // at most 120
    QString workflowId;          // at most 80
    QString actionKind;          // at most 80
    QString outputMode;          // at most 80
    QString targetObject;        // at most 120
    QString targetObjectKind;    // at most 80
    QString outputContract;      // at most 80
    QString outputBusinessArea;  // at most 80
    QString ownerMicrophase;     // at most 8
    QString traceDisposition;    // at most 120
    std::optional<std::int64_t> lineNo;
    std::optional<QString> eventControl;
    std::optional<QString> eventName;
    std::optional<QString> dataEnvironment;
    std::optional<QString> dataCommand;
    std::optional<QString> captionAssignmentTarget;
    QStringList referencedTables;
    bool isCommentedLine = false;
    bool requiresReportLayoutRebuild = false;
    bool requiresDataCommandReplay = false;
    bool requiresReprintReplay = false;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldReceiptReportActionDescriptor(const Fields& fields);

  // All checked values; change a copy and build a new descriptor to edit one.
  const Fields& values() const noexcept { return m_fields; }

  const QString& moduleFile() const noexcept { return m_fields.moduleFile; }
  const QString& procedureKey() const noexcept { return m_fields.procedureKey; }
  const QString& workflowId() const noexcept { return m_fields.workflowId; }
  const QString& actionKind() const noexcept { return m_fields.actionKind; }
  const QString& outputMode() const noexcept { return m_fields.outputMode; }
  const QString& targetObject() const noexcept { return m_fields.targetObject; }
  const QString& targetObjectKind() const noexcept { return m_fields.targetObjectKind; }
  const QString& outputContract() const noexcept { return m_fields.outputContract; }
  const QString& outputBusinessArea() const noexcept { return m_fields.outputBusinessArea; }
  const QString& ownerMicrophase() const noexcept { return m_fields.ownerMicrophase; }
  const QString& traceDisposition() const noexcept { return m_fields.traceDisposition; }
  std::optional<std::int64_t> lineNo() const noexcept { return m_fields.lineNo; }
  const std::optional<QString>& eventControl() const noexcept { return m_fields.eventControl; }
  const std::optional<QString>& eventName() const noexcept { return m_fields.eventName; }
  const std::optional<QString>& dataEnvironment() const noexcept {
    return m_fields.dataEnvironment;
  }
  const std::optional<QString>& dataCommand() const noexcept { return m_fields.dataCommand; }
  const std::optional<QString>& captionAssignmentTarget() const noexcept {
    return m_fields.captionAssignmentTarget;
  }
  const QStringList& referencedTables() const noexcept { return m_fields.referencedTables; }
  bool isCommentedLine() const noexcept { return m_fields.isCommentedLine; }
  bool requiresReportLayoutRebuild() const noexcept { return m_fields.requiresReportLayoutRebuild; }
  bool requiresDataCommandReplay() const noexcept { return m_fields.requiresDataCommandReplay; }
  bool requiresReprintReplay() const noexcept { return m_fields.requiresReprintReplay; }

  friend bool operator==(const GoldReceiptReportActionDescriptor&,
                         const GoldReceiptReportActionDescriptor&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
