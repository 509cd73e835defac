#pragma once

#include "gold_domain/corrections/gold_correction_request.h"

#include <QString>

namespace velmorant {

// Whether a correction request may go ahead, with a reason code and message.
class GoldCorrectionDecision {
 public:
  GoldCorrectionDecision(GoldCorrectionRequest request, bool allowed, QString reasonCode,
                         QString message);

  const GoldCorrectionRequest& request() const { return m_request; }
  bool allowed() const { return m_allowed; }
  const QString& reasonCode() const { return m_reasonCode; }
  const QString& message() const { return m_message; }

  bool operator==(const GoldCorrectionDecision&) const = default;

 private:
  GoldCorrectionRequest m_request;
  bool m_allowed;
  QString m_reasonCode;
  QString m_message;
};

}  // namespace velmorant
