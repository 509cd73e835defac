/*
 * Follows receipts from their text to where they end up: a file in a temporary folder, a local
 * socket peer acting as the printer, or a transport that merely records. Each print or send goes
 * through `settle`, which runs the task to its end and turns success or failure into a plain value
 * the tests can compare. The transports are tested first, then the archiving printer that chains
 * two of them, where the order of sends and the effect of a failure matter most.
 */
#include "hardware/receipt/receipt_printer.h"
#include "hardware/receipt/network_receipt_transport.h"

#include "support/file_permissions.h"
#include "support/network_printer_peers.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>
#include <vector>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::ByteKeepingPrinter;
using testing::forEachCase;
using testing::FullBacklogListener;
using testing::releasedPort;
using testing::TempDataDir;

// What a print or send came to: where the bytes went, or the error's text.
struct Outcome {
  // Empty exactly when the task failed; `error` then holds the text. Tests that expect success
  // compare `error` with "" first, so an unexpected failure prints its reason.
  std::optional<ReceiptDelivery> delivery{};
  QString error{};
};

// Runs a task to its end on the event loop. The task's failure is caught
// inside a coroutine of our own, so it comes back as a value.
Outcome settle(QCoro::Task<ReceiptDelivery> task) {
  // The lambda captures nothing and takes the task as a parameter, because parameters are moved
  // into the coroutine's frame and live as long as it does, whereas captures would stay in the
  // lambda object.
  auto caught = [](QCoro::Task<ReceiptDelivery> inner) -> QCoro::Task<Outcome> {
    try {
      const ReceiptDelivery delivery = co_await inner;
      co_return Outcome{delivery, {}};
    } catch (const std::exception& error) {
      co_return Outcome{std::nullopt, errorDisplayText(error)};
    }
  };
  // A task can only be moved, and `settle` must not return before it has ended: the transport or
  // printer behind it belongs to the calling test.
  return QCoro::waitFor(caught(std::move(task)));
}

// A transport that records what it was given and can be made to fail.
class RecordingTransport final : public ReceiptTransport {
 public:
  explicit RecordingTransport(ReceiptDelivery delivery, bool fail = false)
      : m_delivery(delivery), m_fail(fail) {}
  QCoro::Task<ReceiptDelivery> send(QByteArray bytes, QString jobName) override {
    // Recorded before the failure is raised, so a failed send still counts as an attempt.
    m_sent.emplace_back(jobName, bytes);
    // Thrown inside a coroutine, this reaches the caller when the task is awaited, just like a
    // real transport's failure.
    if (m_fail) throw ReceiptTransportError(QStringLiteral("Connection refused"));
    co_return m_delivery;
  }
  const std::vector<std::pair<QString, QByteArray>>& sent() const { return m_sent; }

 private:
  ReceiptDelivery m_delivery;
  bool m_fail;
  std::vector<std::pair<QString, QByteArray>> m_sent;
};

const QString kText = QStringLiteral("Velmorant Shop\nReceipt R-1\nTotal GHS 12.50\n");

TEST(FileReceiptTransport, WritesExactlyTheBytesIntoAFreshFolderAndReplacesEarlierJobs) {
  TempDataDir dir;
  // None of the three nested folders exists yet, so the first send has to create them all.
  const QString folder = dir.filePath("receipts/2026/archive");
  FileReceiptTransport transport(folder);

  const QByteArray first = buildEscPosReceiptBytes(kText, {});
  Outcome outcome = settle(transport.send(first, "receipt_sale/1 a"));
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.delivery, ReceiptDelivery::archived);
  const QString path = folder + "/receipt_sale_1_a.bin";
  EXPECT_EQ(transport.archivePathFor("receipt_sale/1 a"), path);
  EXPECT_EQ(dir.readFile("receipts/2026/archive/receipt_sale_1_a.bin"), first);

  // Two command bytes and seven letters make 9. The second job is shorter than the first on
  // purpose: overwriting in place would leave the old tail behind.
  const QByteArray shorter = QByteArray("\x1b\x40reprint", 9);
  outcome = settle(transport.send(shorter, "receipt_sale/1 a"));
  EXPECT_EQ(outcome.delivery, ReceiptDelivery::archived);
  EXPECT_EQ(dir.readFile("receipts/2026/archive/receipt_sale_1_a.bin"), shorter);
  // A single entry shows that the second job replaced the first and that no ".part" file was left
  // beside it.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"receipt_sale_1_a.bin"});
#ifndef Q_OS_WIN
  // Receipts name customers and amounts: the archive is the user's alone.
  EXPECT_EQ(testing::permissionBits(folder), 0700);
  // The transport restricts the temporary file before writing to it, and the rename carries those
  // permissions over to the final name.
  EXPECT_EQ(testing::permissionBits(path), 0600);
#endif

  // A trailing separator on the folder changes nothing.
  EXPECT_EQ(FileReceiptTransport(folder + "/").archivePathFor("x"), folder + "/x.bin");
}

TEST(FileReceiptTransport, AFolderThatCannotBeMadeFailsAndWritesNothing) {
  TempDataDir dir;
  // A plain file stands where the archive folder should be.
  dir.writeFile("receipts", "not a folder");
  // The path runs through a plain file, so creating the folder must fail before any archive file
  // is attempted.
  FileReceiptTransport transport(dir.filePath("receipts/archive"));
  const Outcome outcome = settle(transport.send("bytes", "receipt_1"));
  EXPECT_FALSE(outcome.delivery.has_value());
  EXPECT_TRUE(outcome.error.startsWith("Receipt folder ")) << outcome.error.toStdString();
  EXPECT_TRUE(outcome.error.endsWith("receipts/archive could not be created"));
  EXPECT_EQ(dir.readFile("receipts"), "not a folder");
}

TEST(FileReceiptTransport, AnOccupiedFileNameFailsWithTheSystemReason) {
  TempDataDir dir;
  dir.makeDir("receipts/receipt_1.bin");  // a folder in the file's place
  FileReceiptTransport transport(dir.filePath("receipts"));
  // The bytes can be written to the temporary file, but a file cannot be renamed over a folder, so
  // the failure comes from the last step. The system's reason varies and is left out of the
  // checks.
  const Outcome outcome = settle(transport.send("bytes", "receipt_1"));
  EXPECT_FALSE(outcome.delivery.has_value());
  EXPECT_TRUE(outcome.error.startsWith("Receipt archive file ")) << outcome.error.toStdString();
  EXPECT_TRUE(outcome.error.contains("receipt_1.bin could not be written: "));
  EXPECT_TRUE(QFileInfo(dir.filePath("receipts/receipt_1.bin")).isDir());
}

TEST(EscPosReceiptPrinter, ArchiveOnlyPrinterSaysArchivedAndNamesTheFileAfterTheJob) {
  TempDataDir dir;
  EscPosReceiptPrinter printer(std::make_shared<FileReceiptTransport>(dir.path()),
                               {.paperWidth = ReceiptPaperWidth::mm58});
  // The printer puts "receipt_" before the id and the transport then makes the name safe: "sale/1
  // a" becomes "receipt_sale/1 a" and finally "receipt_sale_1_a.bin".
  const Outcome outcome = settle(printer.printReceipt("sale/1 a", kText));
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.delivery, ReceiptDelivery::archived);
  EXPECT_EQ(dir.readFile("receipt_sale_1_a.bin"),
            buildEscPosReceiptBytes(kText, {.paperWidth = ReceiptPaperWidth::mm58}));
}

TEST(NetworkReceiptTransport, APrinterOnTheNetworkGetsEveryByteOfEachJob) {
  ByteKeepingPrinter peer;
  const EscPosReceiptOptions options{.cashDrawerKick = true};
  EscPosReceiptPrinter printer(std::make_shared<NetworkReceiptTransport>("127.0.0.1", peer.port()),
                               options);

  Outcome outcome = settle(printer.printReceipt("sale_1", kText));
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.delivery, ReceiptDelivery::printed);

  // A long receipt takes several writes before the socket has handed it all over.
  QString longText;
  // Each line has 27 characters plus the digits of its number, about 1.27 million bytes in total.
  for (int i = 0; i < 40000; ++i)
    longText += QStringLiteral("Line %1 Kelewele x1 GHS 5.00\n").arg(i);
  outcome = settle(printer.printReceipt("sale_2", longText));
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.delivery, ReceiptDelivery::printed);

  // The print can complete while the peer is still reading, so its jobs are inspected only after
  // both have arrived.
  ASSERT_TRUE(peer.waitForJobs(2));
  ASSERT_EQ(peer.jobs().size(), 2u);
  EXPECT_EQ(peer.jobs()[0], buildEscPosReceiptBytes(kText, options));
  // Comparing sizes first gives a short message when bytes are missing, before the full comparison
  // of over a megabyte.
  EXPECT_EQ(peer.jobs()[1].size(), buildEscPosReceiptBytes(longText, options).size());
  EXPECT_EQ(peer.jobs()[1], buildEscPosReceiptBytes(longText, options));
}

TEST(NetworkReceiptTransport, UnreachablePrintersFailWithTheirReason) {
  const int refused = releasedPort();
  // Has to stay alive until the table is done, as the second row connects to its port.
  FullBacklogListener silent;
  struct Case {
    const char* name;
    int port;
    std::chrono::milliseconds timeout;
    QString expected;
  };
  // The last two rows sit just outside each end of the valid range, and their error names the
  // port, not a connection. The 200 ms limit keeps the unanswered case short and must appear in
  // its message.
  forEachCase<Case>(
      {
          {"refused", refused, 3000ms,
           QStringLiteral("Printer connection to 127.0.0.1:%1 failed: Connection refused")
               .arg(refused)},
          {"not answering", silent.port(), 200ms,
           QStringLiteral("Printer connection to 127.0.0.1:%1 timed out after 200 ms")
               .arg(silent.port())},
          {"port zero", 0, 3000ms, "Printer port 0 is outside 1 to 65535"},
          {"port too high", 65536, 3000ms, "Printer port 65536 is outside 1 to 65535"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        NetworkReceiptTransport transport("127.0.0.1", c.port, c.timeout);
        const Outcome outcome = settle(transport.send("bytes", "receipt_1"));
        EXPECT_FALSE(outcome.delivery.has_value());
        EXPECT_EQ(outcome.error, c.expected);
      });
}

TEST(NetworkReceiptTransport, WaitsThreeSecondsForAConnectionUnlessToldOtherwise) {
  // Only the stored limit is read; nothing is sent, so the host name need not exist.
  EXPECT_EQ(NetworkReceiptTransport("printer.local", 9100).connectTimeout(), 3000ms);
  EXPECT_EQ(NetworkReceiptTransport("printer.local", 9100, 250ms).connectTimeout(), 250ms);
}

TEST(ArchivingReceiptPrinter, KeepsTheArchiveCopyAndPrintsTheSameBytes) {
  TempDataDir dir;
  ByteKeepingPrinter peer;
  const EscPosReceiptOptions options{.paperWidth = ReceiptPaperWidth::mm58, .cashDrawerKick = true};
  ArchivingReceiptPrinter printer(
      std::make_shared<FileReceiptTransport>(dir.filePath("receipts")),
      std::make_shared<NetworkReceiptTransport>("127.0.0.1", peer.port()), options);
  // The archive job gets the suffix "_archive", so "sale/9" ends up in
  // "receipt_sale_9_archive.bin".
  const Outcome outcome = settle(printer.printReceipt("sale/9", kText));
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.delivery, ReceiptDelivery::printed);
  ASSERT_TRUE(peer.waitForJobs(1));
  const QByteArray expected = buildEscPosReceiptBytes(kText, options);
  // Both sides are compared with the same expected bytes, so the archive copy includes the drawer
  // kick and the narrow roll setup.
  EXPECT_EQ(peer.jobs().front(), expected);
  EXPECT_EQ(dir.readFile("receipts/receipt_sale_9_archive.bin"), expected);
}

TEST(ArchivingReceiptPrinter, ARefusingPrinterFailsThePrintButTheArchiveFileStays) {
  TempDataDir dir;
  ArchivingReceiptPrinter printer(
      std::make_shared<FileReceiptTransport>(dir.filePath("receipts")),
      std::make_shared<NetworkReceiptTransport>("127.0.0.1", releasedPort()), {});
  const Outcome outcome = settle(printer.printReceipt("sale_3", kText));
  EXPECT_FALSE(outcome.delivery.has_value());
  // The port differs from run to run, so only the end of the message is fixed.
  EXPECT_TRUE(outcome.error.endsWith("failed: Connection refused")) << outcome.error.toStdString();
  EXPECT_EQ(dir.readFile("receipts/receipt_sale_3_archive.bin"),
            buildEscPosReceiptBytes(kText, {}));
}

TEST(ArchivingReceiptPrinter, SendsTheArchiveFirstAndStopsWhenItFails) {
  struct Case {
    const char* name;
    bool archiveFails;
    std::size_t networkSends;
  };
  // The network count is the point of the table: 1 after a written archive, 0 after a failed one,
  // because the printer must not be tried without a copy.
  forEachCase<Case>(
      {{"archive written", false, 1}, {"archive failed", true, 0}}, [](const Case& c) {
        SCOPED_TRACE(c.name);
        auto archive =
            std::make_shared<RecordingTransport>(ReceiptDelivery::archived, c.archiveFails);
        auto network = std::make_shared<RecordingTransport>(ReceiptDelivery::printed);
        ArchivingReceiptPrinter printer(archive, network, {});
        const Outcome outcome = settle(printer.printReceipt("s1", kText));
        EXPECT_EQ(outcome.delivery.has_value(), !c.archiveFails);
        // Holds in both rows, since the recording transport notes a send even when it fails.
        ASSERT_EQ(archive->sent().size(), 1u);
        EXPECT_EQ(archive->sent()[0].first, "receipt_s1_archive");
        ASSERT_EQ(network->sent().size(), c.networkSends);
        // With a failed archive the network list is empty, and indexing it would be undefined.
        if (c.networkSends == 1) {
          // The printer's job keeps the plain name; the suffix belongs to the archive copy alone.
          EXPECT_EQ(network->sent()[0].first, "receipt_s1");
          EXPECT_EQ(network->sent()[0].second, archive->sent()[0].second);
        }
      });
}

}  // namespace
}  // namespace velmorant
