/*
 * Pins down how raw printer settings turn into the printer document and what that document then
 * reports. The cases go through documentOf, which copies PrinterFields into a SystemSettings and
 * builds the document from it, so normalisation and the answers are tested together through the
 * public factory. The first table checks the cleaned values, the second the labels, summaries and
 * endpoints for each mode, and the last test the printer name alone. Cases share no state, so rows
 * can be added or reordered freely.
 */
#include "settings/velmorant_printer_settings_map_document.h"

#include "core_domain/settings/system_settings.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;

// Printer fields as a stored record may hold them: set directly, so that
// values outside the allowed sets reach the document unnormalised.
struct PrinterFields {
  // These defaults pass normalisation unchanged, so a case names only the fields it is about and
  // expects the defaults for the rest. Designated initialisers must follow the order of
  // declaration here, so moving a field can stop the cases below from compiling.
  QString mode = "archive";
  std::optional<QString> name{};
  std::optional<QString> host{};
  std::int64_t port = 9100;
  QString paperWidth = "80mm";
  QString codePage = "CP437";
  bool archiveFallback = true;
};

// Copies the fields without cleaning them. Trimming or clamping here would hide what
// fromSystemSettings has to do itself.
VelmorantPrinterSettingsMapDocument documentOf(const PrinterFields& fields) {
  SystemSettings settings;
  settings.receiptPrinterMode = fields.mode;
  settings.receiptPrinterName = fields.name;
  settings.receiptPrinterHost = fields.host;
  settings.receiptPrinterPort = fields.port;
  settings.receiptPaperWidth = fields.paperWidth;
  settings.receiptCodePage = fields.codePage;
  settings.receiptArchiveFallback = fields.archiveFallback;
  return VelmorantPrinterSettingsMapDocument::fromSystemSettings(settings);
}

// Covers both kinds of repair. A recognised value with stray spaces or capitals is cleaned and
// kept, while an unknown or blank one falls back. The port is moved to the nearest limit instead
// of the default: 0 gives 1, not 9100.
TEST(PrinterSettingsMap, ReplacesStoredValuesOutsideTheirSets) {
  struct Case {
    PrinterFields fields;
    QString mode;
    std::int64_t port;
    QString paperWidth;
    QString codePage;
  };
  forEachCase<Case>(
      {
          {{.mode = "  ESCPOS_NETWORK "}, "escpos_network", 9100, "80mm", "CP437"},
          {{.mode = "System"}, "system", 9100, "80mm", "CP437"},
          {{.mode = "bluetooth"}, "archive", 9100, "80mm", "CP437"},
          {{.mode = ""}, "archive", 9100, "80mm", "CP437"},
          {{.port = 0}, "archive", 1, "80mm", "CP437"},
          {{.port = -9100}, "archive", 1, "80mm", "CP437"},
          {{.port = 65536}, "archive", 65535, "80mm", "CP437"},
          {{.port = 65535}, "archive", 65535, "80mm", "CP437"},
          {{.paperWidth = " 58MM "}, "archive", 9100, "58mm", "CP437"},
          {{.paperWidth = "76mm"}, "archive", 9100, "80mm", "CP437"},
          {{.codePage = "   "}, "archive", 9100, "80mm", "CP437"},
          {{.codePage = " CP858 "}, "archive", 9100, "80mm", "CP858"},
      },
      [](const Case& c) {
        const auto document = documentOf(c.fields);
        // The four values are checked in each row, so a repair of one field that disturbed another
        // would show up as well.
        EXPECT_EQ(document.mode(), c.mode);
        EXPECT_EQ(document.port(), c.port);
        EXPECT_EQ(document.paperWidth(), c.paperWidth);
        EXPECT_EQ(document.codePage(), c.codePage);
      });
}

// The wording is compared in full, so a change to any of these texts needs a change here too. The
// port of 70000 shows that labels use the clamped 65535, not the stored number.
TEST(PrinterSettingsMap, LabelsSummariesAndEndpointsByMode) {
  struct Case {
    PrinterFields fields;
    QString displayLabel;
    QString statusSummary;
    std::optional<QString> endpoint;
    // Absent in two situations: outside "system" mode even when a name is stored, and in "system"
    // mode when the name is blank.
    std::optional<QString> directPrinter;
  };
  forEachCase<Case>(
      {
          {{.mode = "escpos_network", .host = " 192.168.1.50 "},
           "Network receipt printer 192.168.1.50:9100",
           "Network printer 192.168.1.50:9100 / 80mm / CP437",
           "192.168.1.50:9100",
           std::nullopt},
          {{.mode = "escpos_network",
            .name = "Counter",
            .host = "printer.local",
            .port = 70000,
            .paperWidth = "58mm",
            .codePage = "CP858"},
           "Network receipt printer printer.local:65535",
           "Network printer printer.local:65535 / 58mm / CP858",
           "printer.local:65535",
           std::nullopt},
          {{.mode = "escpos_network", .host = "   "},
           "Network receipt printer not configured",
           "Network printer selected but host/IP is missing",
           std::nullopt,
           std::nullopt},
          {{.mode = "system", .name = "  EPSON TM-T20  "},
           "EPSON TM-T20",
           "Windows/system printer EPSON TM-T20 with archive fallback on",
           std::nullopt,
           "EPSON TM-T20"},
          {{.mode = "system", .name = " ", .host = "10.0.0.9", .archiveFallback = false},
           "Windows default receipt printer",
           "Windows/system printer Windows default receipt printer with archive fallback off",
           "10.0.0.9:9100",
           std::nullopt},
          {{.mode = "archive", .name = "EPSON TM-T20"},
           "Receipt archive with local fallback",
           "Receipt archive / PDF fallback / 80mm / CP437",
           std::nullopt,
           std::nullopt},
          {{.mode = "archive", .paperWidth = "58mm", .archiveFallback = false},
           "Receipt archive only",
           "Receipt archive / PDF fallback / 58mm / CP437",
           std::nullopt,
           std::nullopt},
      },
      [](const Case& c) {
        const auto document = documentOf(c.fields);
        EXPECT_EQ(document.displayLabel(), c.displayLabel);
        EXPECT_EQ(document.statusSummary(), c.statusSummary);
        EXPECT_EQ(document.networkEndpointLabel(), c.endpoint);
        // The flag and the label must agree, so the expected flag is derived from the expected
        // endpoint.
        EXPECT_EQ(document.hasNetworkEndpoint(), c.endpoint.has_value());
        EXPECT_EQ(document.windowsPrinterNameForDirectPrint(), c.directPrinter);
        // Ties the two mode predicates to the mode text, so that in "archive" mode both must be
        // false.
        EXPECT_EQ(document.isWindowsSystemMode(), document.mode() == "system");
        EXPECT_EQ(document.isEscPosNetworkMode(), document.mode() == "escpos_network");
      });
}

TEST(PrinterSettingsMap, PrinterNameIsKeptTrimmedInEveryModeButPrintedOnlyInSystemMode) {
  const auto archive = documentOf({.mode = "archive", .name = " Front desk "});
  EXPECT_TRUE(archive.hasWindowsPrinterName());
  EXPECT_EQ(archive.windowsPrinterName(), "Front desk");
  EXPECT_EQ(archive.windowsPrinterNameForDirectPrint(), std::nullopt);
  // A lone tab counts as blank, so the name is absent and not an empty string.
  EXPECT_FALSE(documentOf({.mode = "system", .name = "\t"}).hasWindowsPrinterName());
}

}  // namespace
}  // namespace velmorant
