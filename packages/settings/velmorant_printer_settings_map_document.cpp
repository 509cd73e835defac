/*
 * Cleans the stored printer settings once, in fromSystemSettings, and answers later questions from
 * the cleaned members. Because the mode is already one of three known texts, the predicates
 * compare it exactly, and the label and summary methods branch on those predicates with the
 * archive as the remaining case.
 */
#include "settings/velmorant_printer_settings_map_document.h"

#include "core_domain/settings/system_settings.h"
#include "core_domain/text_utils.h"

#include <algorithm>

namespace velmorant {

namespace {

const QString kArchive = QStringLiteral("archive");
const QString kSystem = QStringLiteral("system");
const QString kEscPosNetwork = QStringLiteral("escpos_network");

}  // namespace

// The private default constructor leaves the mode, paper width and code page empty, so this
// factory has to fill them. A new member needs its own line here.
VelmorantPrinterSettingsMapDocument VelmorantPrinterSettingsMapDocument::fromSystemSettings(
    const SystemSettings& settings) {
  VelmorantPrinterSettingsMapDocument document;
  const QString mode = trimText(settings.receiptPrinterMode).toLower();
  document.m_mode = (mode == kSystem || mode == kEscPosNetwork) ? mode : kArchive;
  document.m_windowsPrinterName = trimmedOrAbsent(settings.receiptPrinterName);
  document.m_host = trimmedOrAbsent(settings.receiptPrinterHost);
  // The template argument is spelled out because the limits are int literals and the port is
  // 64-bit, which std::clamp could not deduce as one type.
  document.m_port = std::clamp<std::int64_t>(settings.receiptPrinterPort, 1, 65535);
  const QString width = trimText(settings.receiptPaperWidth).toLower();
  document.m_paperWidth = width == u"58mm" ? width : QStringLiteral("80mm");
  // Unlike the mode and the paper width, the code page keeps its case: " cp858 " becomes "cp858",
  // not "CP858".
  document.m_codePage = trimText(settings.receiptCodePage);
  if (document.m_codePage.isEmpty()) document.m_codePage = QStringLiteral("CP437");
  document.m_archiveFallback = settings.receiptArchiveFallback;
  return document;
}

bool VelmorantPrinterSettingsMapDocument::isWindowsSystemMode() const { return m_mode == kSystem; }

bool VelmorantPrinterSettingsMapDocument::isEscPosNetworkMode() const {
  return m_mode == kEscPosNetwork;
}

bool VelmorantPrinterSettingsMapDocument::hasWindowsPrinterName() const {
  return m_windowsPrinterName.has_value();
}

// Looks at the host only, so it can be true in "system" or "archive" mode too. Ask
// isEscPosNetworkMode as well to learn whether the endpoint is in use.
bool VelmorantPrinterSettingsMapDocument::hasNetworkEndpoint() const { return m_host.has_value(); }

std::optional<QString> VelmorantPrinterSettingsMapDocument::networkEndpointLabel() const {
  if (!m_host) return std::nullopt;
  return *m_host + QLatin1Char(':') + QString::number(m_port);
}

std::optional<QString> VelmorantPrinterSettingsMapDocument::windowsPrinterNameForDirectPrint()
    const {
  if (!isWindowsSystemMode()) return std::nullopt;
  return m_windowsPrinterName;
}

QString VelmorantPrinterSettingsMapDocument::displayLabel() const {
  if (isEscPosNetworkMode()) {
    if (const auto endpoint = networkEndpointLabel()) {
      return QStringLiteral("Network receipt printer ") + *endpoint;
    }
    return QStringLiteral("Network receipt printer not configured");
  }
  if (isWindowsSystemMode()) {
    return m_windowsPrinterName.value_or(QStringLiteral("Windows default receipt printer"));
  }
  return m_archiveFallback ? QStringLiteral("Receipt archive with local fallback")
                           : QStringLiteral("Receipt archive only");
}

QString VelmorantPrinterSettingsMapDocument::statusSummary() const {
  if (isEscPosNetworkMode()) {
    if (const auto endpoint = networkEndpointLabel()) {
      return QStringLiteral("Network printer ") + *endpoint + QStringLiteral(" / ") + m_paperWidth +
             QStringLiteral(" / ") + m_codePage;
    }
    return QStringLiteral("Network printer selected but host/IP is missing");
  }
  if (isWindowsSystemMode()) {
    // Reuses the display label, so a missing name reads "Windows default receipt printer" here
    // too, and a change to that label changes this line.
    return QStringLiteral("Windows/system printer ") + displayLabel() +
           QStringLiteral(" with archive fallback ") +
           (m_archiveFallback ? QStringLiteral("on") : QStringLiteral("off"));
  }
  // Does not vary with the archive fallback flag; in this mode only displayLabel shows it.
  return QStringLiteral("Receipt archive / PDF fallback / ") + m_paperWidth +
         QStringLiteral(" / ") + m_codePage;
}

}  // namespace velmorant
