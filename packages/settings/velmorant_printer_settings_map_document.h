#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

struct SystemSettings;

// The receipt printer's view of the settings: the printer fields with every
// value outside its allowed set replaced by a safe one, and the answers the
// receipt code and the screens need (mode, direct-print printer, network
// endpoint, label and one-line status). An immutable value; built afresh from
// the current settings whenever it is needed.
class VelmorantPrinterSettingsMapDocument {
 public:
  // Mode trimmed and lower-cased when it is "archive", "system" or
  // "escpos_network", else "archive"; printer name and host trimmed, absent
  // when blank; port held within 1 to 65535; paper width trimmed and
  // lower-cased when it is "58mm" or "80mm", else "80mm"; code page trimmed,
  // "CP437" when blank. The connection type takes no part.
  static VelmorantPrinterSettingsMapDocument fromSystemSettings(const SystemSettings& settings);

  const QString& mode() const { return m_mode; }
  const std::optional<QString>& windowsPrinterName() const { return m_windowsPrinterName; }
  const std::optional<QString>& host() const { return m_host; }
  std::int64_t port() const { return m_port; }
  const QString& paperWidth() const { return m_paperWidth; }
  const QString& codePage() const { return m_codePage; }
  bool archiveFallback() const { return m_archiveFallback; }

  bool isWindowsSystemMode() const;
  bool isEscPosNetworkMode() const;
  bool hasWindowsPrinterName() const;
  bool hasNetworkEndpoint() const;
  // "host:port", or absent without a host.
  std::optional<QString> networkEndpointLabel() const;
  // The printer to print to directly: the name in "system" mode, else absent
  // (absent in "system" mode means the Windows default printer).
  std::optional<QString> windowsPrinterNameForDirectPrint() const;
  // The short label of the chosen printer, such as "Receipt archive only".
  QString displayLabel() const;
  // One line of status for the settings page, such as
  // "Network printer 192.168.1.50:9100 / 80mm / CP437".
  QString statusSummary() const;

  friend bool operator==(const VelmorantPrinterSettingsMapDocument&,
                         const VelmorantPrinterSettingsMapDocument&) = default;

 private:
  VelmorantPrinterSettingsMapDocument() = default;

  QString m_mode;
  std::optional<QString> m_windowsPrinterName;
  std::optional<QString> m_host;
  std::int64_t m_port = 9100;
  QString m_paperWidth;
  QString m_codePage;
  bool m_archiveFallback = true;
};

}  // namespace velmorant
