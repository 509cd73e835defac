/*
 * Checks how safeErrorMessage turns a failure into the text a user may read. The first test passes
 * typed errors and a plain text with the default arguments and expects the kind of failure to be
 * gone. The second drives the text form through a table of length limits and redaction switches,
 * and so fixes the order of the steps: secrets are replaced first, the cut comes last.
 */
#include "common/safe_error_message.h"

#include "core_domain/errors.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(SafeErrorMessage, ShowsTheFailureWithoutItsKind) {
  EXPECT_EQ(safeErrorMessage(StateError("Cannot apply update.")), "Cannot apply update.");
  EXPECT_EQ(safeErrorMessage(PlainError("Download failed: HTTP 503")), "Download failed: HTTP 503");
  // Name, message and value are joined with ": ", so the rejected value, here -5, stays in the
  // shown text.
  EXPECT_EQ(safeErrorMessage(ArgumentError("amount", "must be positive", -5)),
            "amount: must be positive: -5");
  EXPECT_EQ(safeErrorMessage(FormatError("Invalid date format")), "Invalid date format");
  EXPECT_EQ(safeErrorMessage(std::runtime_error("Connection refused")), "Connection refused");
  // A failure already made text, as a crash hook reports it.
  EXPECT_EQ(safeErrorMessage(QStringLiteral("Bad state: Could not write the database "
                                            "velmorant.db: database or disk is full")),
            "Could not write the database velmorant.db: database or disk is full");
}

TEST(SafeErrorMessage, RedactsTokensAndConnectionAddressesThenCuts) {
  struct Case {
    const char* name;
    QString text;
    // Counts the characters kept before the dots, so a cut text is three longer than the limit:
    // eleven characters at limit 10 come back as 13. No value means no cut.
    std::optional<qsizetype> maxLength;
    bool redact;
    QString expected;
  };
  const QString ten = QStringLiteral("0123456789");
  // In the last row the redacted text has 33 characters; limit 30 keeps 23 up to the bracket and 7
  // of "[redacted]".
  forEachCase<Case>(
      {
          {"exactly the limit", ten, 10, false, ten},
          {"one past the limit", ten + QLatin1Char('!'), 10, false, ten + QStringLiteral("...")},
          {"no limit", ten + ten, std::nullopt, false, ten + ten},
          {"bearer in lower case", QStringLiteral("401 for bearer abc.DEF_12-x; retry"),
           std::nullopt, true, QStringLiteral("401 for Bearer [redacted]; retry")},
          {"connection address in capitals",
           QStringLiteral("POSTGRES://admin:pw@db:5432/shop failed 'now'"), std::nullopt, true,
           QStringLiteral("POSTGRES://[redacted] failed 'now'")},
          {"address up to a quote", QStringLiteral(R"(url="mongodb+srv://u:p@c0/x" bad)"),
           std::nullopt, true, QStringLiteral(R"(url="mongodb+srv://[redacted]" bad)")},
          {"every address and token",
           QStringLiteral("mysql://a@b and Bearer t1 and mongodb://c and BEARER t2"), std::nullopt,
           true,
           QStringLiteral("mysql://[redacted] and Bearer [redacted] and mongodb://[redacted] and "
                          "Bearer [redacted]")},
          {"unchanged without redaction", QStringLiteral("Bearer abc postgres://u:p@h"), 11, false,
           QStringLiteral("Bearer abc ...")},
          {"redaction before the cut",
           QStringLiteral("Upload refused: Bearer eyJhbGciOiJIUzI1NiJ9.payload.signature"), 30,
           true, QStringLiteral("Upload refused: Bearer [redact...")},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeErrorMessage(c.text, c.maxLength, c.redact), c.expected);
      });
}

}  // namespace
}  // namespace velmorant
