#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmorant {

// One data command that fed outputs of the earlier system. Texts are
// required, trimmed and limited; `fieldCount` is at least 0. Checked in the
// order of Fields; the first failure is an ArgumentError naming the field.
class GoldReceiptReportDataCommandDescriptor {
 public:
  struct Fields {
    QString dataEnvironmentFile;     // at most 80
    QString commandName;             // at most 80
    QString commandTextEvidence;     // at most 240
    QString sqlOperations;           // at most 40
    QString outputContract;          // at most 80
    QString outputBusinessArea;      // at most 80
    QString ownerMicrophase;         // at most 8
    QString queryReplayRequirement;  // at most 120
    std::int64_t fieldCount = 0;
    QStringList referencedTables;
    QStringList fields;
    QStringList formsOpeningCommand;
    QStringList reportGroupsUsingCommand;
    bool groupingFlag = false;
    bool receiptFlag = false;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldReceiptReportDataCommandDescriptor(const Fields& fields);

  // All checked values (the command's own field list is fields()); change a
  // copy and build a new descriptor to edit one.
  const Fields& values() const noexcept { return m_values; }

  const QString& dataEnvironmentFile() const noexcept { return m_values.dataEnvironmentFile; }
  const QString& commandName() const noexcept { return m_values.commandName; }
  const QString& commandTextEvidence() const noexcept { return m_values.commandTextEvidence; }
  const QString& sqlOperations() const noexcept { return m_values.sqlOperations; }
  const QString& outputContract() const noexcept { return m_values.outputContract; }
  const QString& outputBusinessArea() const noexcept { return m_values.outputBusinessArea; }
  const QString& ownerMicrophase() const noexcept { return m_values.ownerMicrophase; }
  const QString& queryReplayRequirement() const noexcept { return m_values.queryReplayRequirement; }
  std::int64_t fieldCount() const noexcept { return m_values.fieldCount; }
  const QStringList& referencedTables() const noexcept { return m_values.referencedTables; }
  const QStringList& fields() const noexcept { return m_values.fields; }
  const QStringList& formsOpeningCommand() const noexcept { return m_values.formsOpeningCommand; }
  const QStringList& reportGroupsUsingCommand() const noexcept {
    return m_values.reportGroupsUsingCommand;
  }
  bool groupingFlag() const noexcept { return m_values.groupingFlag; }
  bool receiptFlag() const noexcept { return m_values.receiptFlag; }

  friend bool operator==(const GoldReceiptReportDataCommandDescriptor&,
                         const GoldReceiptReportDataCommandDescriptor&) = default;

 private:
  Fields m_values;
};

}  // namespace velmorant
