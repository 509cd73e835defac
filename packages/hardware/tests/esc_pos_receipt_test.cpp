/*
 * Checks the pure functions behind a receipt job: the bytes built from its text, the reading and
 * writing of paper width names, and the job and archive file names. Nothing is sent and no event
 * loop runs. Expected jobs are written out in hex around the UTF-8 body, so framing is compared
 * byte for byte. The file name tests build on each other: a job name is first made safe, and only
 * a safe name that is still too long is shortened.
 */
#include "hardware/receipt/esc_pos_receipt.h"
#include "hardware/receipt/receipt_transport.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;

// Characters that are not hex digits are skipped by `fromHex`, so a mistyped literal gives shorter
// expected bytes and shows up as a mismatch.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(EscPosReceiptBytes, FrameTheUtf8TextForEachPaperWidthAndDrawerKick) {
  const QString text = QStringLiteral("Café ₵5.00\nThank you");
  const QByteArray body = text.toUtf8();
  struct Case {
    ReceiptPaperWidth width;
    bool kick;
    QByteArray expected;
  };
  // The four rows cross both widths with both kick settings. Only the narrow roll adds 1b2100
  // after the reset, and the kick goes between the three line feeds and the cut, never after it.
  forEachCase<Case>(
      {
          {ReceiptPaperWidth::mm58, false, hex("1b401b2100") + body + hex("0a0a0a1d564110")},
          {ReceiptPaperWidth::mm80, true, hex("1b40") + body + hex("0a0a0a1b700019fa1d564110")},
          {ReceiptPaperWidth::mm58, true,
           hex("1b401b2100") + body + hex("0a0a0a1b700019fa1d564110")},
          {ReceiptPaperWidth::mm80, false, hex("1b40") + body + hex("0a0a0a1d564110")},
      },
      [&](const Case& c) {
        const EscPosReceiptOptions options{.paperWidth = c.width, .cashDrawerKick = c.kick};
        EXPECT_EQ(buildEscPosReceiptBytes(text, options).toHex(), c.expected.toHex());
        // The code page selects no character table: the bytes stay the same.
        EscPosReceiptOptions otherPage = options;
        otherPage.codePage = QStringLiteral("CP858");
        EXPECT_EQ(buildEscPosReceiptBytes(text, otherPage), c.expected);
      });
  // An empty text still gives a complete job of nine bytes: two for the reset, three line feeds
  // and four for the cut.
  EXPECT_EQ(buildEscPosReceiptBytes(QString(), EscPosReceiptOptions{}).toHex(),
            QByteArray("1b400a0a0a1d564110"));
}

// Whatever text is given, only its line feeds and printable characters
// reach the printer: a command hidden in it (ESC p opens the drawer, GS V
// cuts, ESC @ resets) is never sent; the job's own commands frame it.
TEST(EscPosReceiptBytes, TheTextCarriesNoControlCharacterButItsLineFeeds) {
  struct Case {
    QString text;
    QByteArray body;
  };
  // The first text needs its explicit length of 10, because the NUL inside it would otherwise end
  // the string. ESC, NUL and 0x19 are dropped while "p" and U+00FA stay as ordinary characters.
  // Carriage return, tab, DEL and the C1 range go too; the no-break space U+00A0, just above that
  // range, is kept.
  forEachCase<Case>(
      {
          {QString::fromLatin1("Ring\x1bp\x00\x19\xfa\n", 10),
           QStringLiteral("Ringp\u00fa\n").toUtf8()},
          {QStringLiteral("Cut\x1dV\x41\x10 here\r\n"), QByteArray("CutVA here\n")},
          {QStringLiteral("\x1b@Reset\x7f"), QByteArray("@Reset")},
          {QStringLiteral("C1\u0085\u009b\u009f end\tx"), QByteArray("C1 endx")},
          {QStringLiteral("\u00a0kept \u20b5"), QStringLiteral("\u00a0kept \u20b5").toUtf8()},
      },
      [](const Case& c) {
        EXPECT_EQ(buildEscPosReceiptBytes(c.text, {}).toHex(),
                  (hex("1b40") + c.body + hex("0a0a0a1d564110")).toHex());
        // The single match is the job's own drawer kick. The first text brings an ESC p as well,
        // so letting it through would make the count 2.
        EXPECT_EQ(buildEscPosReceiptBytes(c.text, {.cashDrawerKick = true}).count("\x1bp"), 1);
      });
}

TEST(EscPosReceiptBytes, DefaultOptionsAre80mmCp437WithoutKick) {
  const EscPosReceiptOptions options;
  EXPECT_EQ(options.paperWidth, ReceiptPaperWidth::mm80);
  EXPECT_EQ(options.codePage, "CP437");
  EXPECT_FALSE(options.cashDrawerKick);
}

TEST(ReceiptPaperWidthNames, OnlyTheThreeSpellingsOf58GiveTheNarrowRoll) {
  struct Case {
    QString text;
    ReceiptPaperWidth expected;
  };
  // Case and outer blanks do not matter, but a blank inside does: "58 mm" falls back to the wide
  // roll like any unknown text.
  forEachCase<Case>(
      {
          {"58", ReceiptPaperWidth::mm58},
          {"58mm", ReceiptPaperWidth::mm58},
          {"mm58", ReceiptPaperWidth::mm58},
          {"  MM58\t", ReceiptPaperWidth::mm58},
          {" 58MM ", ReceiptPaperWidth::mm58},
          {"57mm", ReceiptPaperWidth::mm80},
          {"58 mm", ReceiptPaperWidth::mm80},
          {"80mm", ReceiptPaperWidth::mm80},
          {"", ReceiptPaperWidth::mm80},
          {"wide", ReceiptPaperWidth::mm80},
      },
      [](const Case& c) { EXPECT_EQ(receiptPaperWidthFromName(c.text), c.expected); });
  EXPECT_EQ(receiptPaperWidthText(ReceiptPaperWidth::mm58), "ReceiptPaperWidth.mm58");
  EXPECT_EQ(receiptPaperWidthText(ReceiptPaperWidth::mm80), "ReceiptPaperWidth.mm80");
  // Only mm58 proves anything on the way back, since every unknown name also reads as mm80.
  EXPECT_EQ(receiptPaperWidthFromName(receiptPaperWidthName(ReceiptPaperWidth::mm58)),
            ReceiptPaperWidth::mm58);
}

TEST(SafeReceiptJobNames, KeepOnlyPlainFileNameCharacters) {
  struct Case {
    QString jobName;
    QString expected;
  };
  forEachCase<Case>(
      {
          {"receipt_sale/1 a", "receipt_sale_1_a"},
          {"  receipt_ABC-1.2_z  ", "receipt_ABC-1.2_z"},
          {"../../etc/passwd", ".._.._etc_passwd"},
          {"C:\\shop\\r", "C__shop_r"},
          {"Ama\u00efs \u20b5", "Ama_s__"},
          {"a\tb\nc", "a_b_c"},
          {"", "receipt"},
          {" \t ", "receipt"},
      },
      [](const Case& c) { EXPECT_EQ(safeReceiptJobName(c.jobName), c.expected); });
}

TEST(ReceiptArchiveFileNames, LongJobNamesAreShortenedYetStayDistinctAndReadable) {
  EXPECT_EQ(receiptArchiveFileName("receipt_sale/1 a"), "receipt_sale_1_a.bin");
  EXPECT_EQ(receiptArchiveFileName(""), "receipt.bin");
  // 114 characters is the longest name kept whole; with ".bin" the file name has 118.
  const QString longest(114, QLatin1Char('a'));
  EXPECT_EQ(receiptArchiveFileName(longest), longest + ".bin");

  // A refund's job carries the scope twice and the whole sale id.
  const QString head = QStringLiteral("receipt_refund_local_tenant_offline_first_17724429");
  const QString tail = QStringLiteral("user_manager_1772529300000003_archive");
  const QString one = head + QString(120, QLatin1Char('1')) + tail;
  // Each name has 50 + 120 + 37 = 207 characters, well past the limit.
  const QString two = head + QString(120, QLatin1Char('2')) + tail;
  const QString shortened = receiptArchiveFileName(one);
  // 48 + 1 + 16 + 1 + 48 = 114 characters, and ".bin" makes 118.
  EXPECT_EQ(shortened.size(), 118);
  EXPECT_TRUE(shortened.startsWith(head.left(48))) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith(tail + ".bin")) << shortened.toStdString();
  EXPECT_NE(shortened, receiptArchiveFileName(two));
  EXPECT_EQ(shortened, receiptArchiveFileName(" " + one + " "));
  // The digest is taken from the safe name, so job names that differ only in replaced characters
  // share one archive file.
  EXPECT_EQ(receiptArchiveFileName(one + "/"), receiptArchiveFileName(one + "_"));
}

}  // namespace
}  // namespace velmorant
