// Reading a chosen file whole within a size cap (the shop link file and the
// stock list import), the size as people read it, and the setup file's text
// with its one message per refusal.

#include "common/capped_file_read.h"

#include "core_domain/errors.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::TempDataDir;
using Outcome = CappedFileRead::Outcome;

// A file of `size` bytes without writing them (sparse where the file
// system allows).
QString fileOfSize(const TempDataDir& dir, const QString& name, qint64 size) {
  // The empty file has to exist first, because the resize works on the file at that path; it then
  // grows to the asked size, and the added bytes read as zeros.
  const QString path = dir.writeFile(name, {});
  QFile file(path);
  EXPECT_TRUE(file.resize(size));
  return path;
}

TEST(CappedFileRead, ReadsUpToTheCapAndRefusesALargerFileUnread) {
  const TempDataDir dir;
  struct Case {
    qint64 size;
    Outcome outcome;
  };
  // The cap is inclusive: with 4096 as the limit, a file of 4096 bytes is read and one of 4097 is
  // refused.
  forEachCase<Case>({{0, Outcome::read},
                     {1000, Outcome::read},
                     {4096, Outcome::read},
                     {4097, Outcome::tooLarge},
                     {3 << 20, Outcome::tooLarge}},
                    [&](const Case& c) {
                      // The size is part of the name, so each case gets a file of its own.
                      const QString path =
                          fileOfSize(dir, QStringLiteral("f%1").arg(c.size), c.size);
                      const CappedFileRead file = readFileCapped(path, 4096);
                      EXPECT_EQ(file.outcome, c.outcome);
                      // A refused file still reports its full size, while its bytes stay empty;
                      // 4097 comes back as the size with nothing read.
                      EXPECT_EQ(file.size, c.size);
                      EXPECT_EQ(file.bytes.size(), c.outcome == Outcome::read ? c.size : 0);
                    });
  const QString text = dir.writeFile(QStringLiteral("t.json"), "{\"shop\":\"Ama\"}");
  EXPECT_EQ(readFileCapped(text, 4096).bytes, QByteArray("{\"shop\":\"Ama\"}"));

  // Nothing was written under this name, so the read must end as unreadable and carry a reason,
  // not pass for an empty file.
  const CappedFileRead missing = readFileCapped(dir.filePath(QStringLiteral("gone")), 4096);
  EXPECT_EQ(missing.outcome, Outcome::unreadable);
  EXPECT_FALSE(missing.reason.isEmpty());
}

TEST(CappedFileRead, SizesReadInTheirLargestWholeUnit) {
  // The unit changes exactly at each power of 1024, and the value keeps one decimal: 1536 / 1024
  // gives 1.5 KiB, and one byte over a MiB still shows as 1.0 MiB. 3 << 30 needs the 64-bit type,
  // as it does not fit in a 32-bit int.
  forEachCase<std::pair<qint64, QString>>({{0, "0 bytes"},
                                           {1023, "1023 bytes"},
                                           {1024, "1.0 KiB"},
                                           {1536, "1.5 KiB"},
                                           {(1 << 20) + 1, "1.0 MiB"},
                                           {qint64{20} << 20, "20.0 MiB"},
                                           {qint64{65} << 20, "65.0 MiB"},
                                           {qint64{3} << 30, "3.0 GiB"}},
                                          [](const auto& c) {
                                            EXPECT_EQ(fileSizeText(c.first), c.second);
                                          });
}

TEST(CappedFileRead, ASetupFileIsAtMostOneMiBOfUtf8) {
  const TempDataDir dir;
  // Turns a refusal into its display text; a read that goes through gives "<read>", so a wrongly
  // accepted file fails the comparison instead of passing unnoticed.
  const auto refusal = [](const std::function<void()>& read) -> QString {
    try {
      read();
    } catch (const std::exception& error) {
      return errorDisplayText(error);
    }
    return QStringLiteral("<read>");
  };
  const QString large = fileOfSize(dir, QStringLiteral("large.json"), qint64{20} << 20);
  EXPECT_EQ(refusal([&] { readSetupFileText(large); }),
            QStringLiteral("Bad state: Setup file is too large (20.0 MiB). A setup file is at "
                           "most 1 MiB."));
  // In UTF-8 the byte E9 opens a three-byte sequence, but a quote follows it here, so decoding
  // must fail.
  const QString latin1 = dir.writeFile(QStringLiteral("latin1.json"), "{\"shop\":\"Caf\xe9\"}");
  EXPECT_EQ(refusal([&] { readSetupFileText(latin1); }), latin1 + " is not UTF-8 text.");
  const QString gone = dir.filePath(QStringLiteral("gone.json"));
  // Only the start is compared; the reason after the colon is left open.
  EXPECT_TRUE(refusal([&] { readSetupFileText(gone); })
                  .startsWith("Bad state: Could not read " + gone + ": "));
  // A byte-order mark is not part of the text.
  const QString marked = dir.writeFile(QStringLiteral("bom.json"), "\xef\xbb\xbf{\"a\":1}");
  EXPECT_EQ(readSetupFileText(marked), QStringLiteral("{\"a\":1}"));
  const QString full = fileOfSize(dir, QStringLiteral("full.json"), kSetupFileSizeLimit);
  // A file of exactly the limit is accepted, and its zero bytes each count as one character, so
  // the text is not cut at the first of them.
  EXPECT_EQ(readSetupFileText(full).size(), kSetupFileSizeLimit);

  // Pasted text is held to the same limit, counted in UTF-8.
  EXPECT_NO_THROW(requireSetupTextWithinLimit(QString(kSetupFileSizeLimit, u'a')));
  // One byte over is refused although the rounded size in the message still reads 1.0 MiB.
  EXPECT_EQ(refusal([] { requireSetupTextWithinLimit(QString(kSetupFileSizeLimit + 1, u'a')); }),
            QStringLiteral("Bad state: Setup text is too large (1.0 MiB). A setup file is at "
                           "most 1 MiB."));
  // The euro sign takes three bytes in UTF-8: 400,000 of them make 1,200,000 bytes, about 1.14
  // MiB. Counted in characters, the text would pass.
  EXPECT_EQ(refusal([] { requireSetupTextWithinLimit(QString(400'000, QChar(0x20AC))); }),
            QStringLiteral("Bad state: Setup text is too large (1.1 MiB). A setup file is at "
                           "most 1 MiB."));
}

}  // namespace
}  // namespace velmorant
