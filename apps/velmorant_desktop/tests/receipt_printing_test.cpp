// Printing a saved receipt on Windows: the print bridge over the recording
// process runner and real temporary folders, the receipt preview driven by
// clicks and keys over real sales, and its display helpers.

#include "controller_test_fixture.h"

#include "services/uncaught_error_hook.h"
#include "design_system/app_theme.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/guarded_action.h"
#include "features/common/receipt_preview_dialog.h"
#include "features/common/sale_tax_display_helpers.h"
#include "features/common/sales_display_helpers.h"
#include "features/common/windows_receipt_print_dialog.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include "support/file_permissions.h"
#include "support/local_zone.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

#include <chrono>
#include <functional>
#include <utility>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::RecordingProcessRunner;
using testing::TempDataDir;
using testing::waitForTask;
using testing::fileBytes;

// Holds both a CRLF and a bare LF. The tests compare the saved file byte by byte with `toUtf8()`
// of this text, so a bridge that rewrote line endings on the way to disk would fail them.
const QString kReceiptText = QStringLiteral("AMA GOLD TRADERS\r\nGold ring  1 x 25.00\nTotal 25.00");
// Begins in lower case because the preview joins it behind "Receipt saved at <path>; " or, when no
// path is known, behind "Receipt saved; ".
const QString kUnavailableAdvice = QStringLiteral(
    "printer unavailable. Check printer power/cable/paper/Windows queue, choose another printer "
    "if needed, then retry from this preview or history.");
// Ends the message of a failed print while the shown count is 1 or 2; at 3 the next text takes its
// place.
const QString kStayOpen = QStringLiteral(
    "The preview stays open. Check printer power, cable, paper, Windows queue and selected "
    "printer, then retry.");
// Takes over when the count reaches 3. It advises the user but does not disable the print button.
const QString kLimitReached = QStringLiteral(
    "Retry limit reached. Keep the saved receipt and ask a manager to check the printer.");

// Gives an empty array when the resource cannot be opened. Two empty arrays would compare equal,
// so the first bridge test also checks that this one is not empty.
QByteArray printScriptResource() {
  QFile resource(QStringLiteral(":/velmorant/scripts/velmorant_receipt_print_direct.ps1"));
  return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

// ---- The print bridge

class ReceiptPrintBridgeTest : public ::testing::Test {
 protected:
  // The program's receipts folder, here with a blank in its path.
  QString receiptsFolder() const { return dir.filePath(QStringLiteral("Shop Receipts")); }
  // The bridge's `receiptPath` is compared as a string, so the expected path needs the platform's
  // own separators too.
  QString archived(const QString& fileName) const {
    return QDir::toNativeSeparators(QDir(receiptsFolder()).filePath(fileName));
  }
  // Runs one print to its end and returns the result. A test that has to look at the files while
  // the script runs cannot use it: it calls `printDirect` itself on a held runner and waits for
  // the task later.
  ReceiptPrintDialogResult print(const std::optional<QString>& printer,
                                 const QString& receiptId = QStringLiteral("sale_1"),
                                 const QString& text = kReceiptText) {
    return waitForTask(
        WindowsReceiptPrintDialog::printDirect(runner, receiptsFolder(), printer, text, receiptId));
  }
  // A print the printer refuses, so the receipt is archived.
  ReceiptPrintDialogResult printUnprinted(const QString& receiptId) {
    // The runner's answer is set before the print starts, since the bridge asks for it during the
    // call. Callers of this helper look at where the receipt was kept, not at how the failure was
    // classed.
    runner.scriptExit(3, QString(), QStringLiteral("Paper jam."));
    return print(QStringLiteral("POS-80"), receiptId);
  }
  // The files in the receipts folder, by name.
  QStringList filesLeft() const {
    // Hidden files are listed as well, so a leftover cannot escape the check by its name, and
    // sorting by name lets the result be compared with a fixed list.
    return QDir(receiptsFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  // The folders in it (a script's run folder, while it runs).
  QStringList foldersLeft() const {
    // Without `NoDotAndDotDot` the list would hold "." and "..", and an empty list could not stand
    // for "no run folder left".
    return QDir(receiptsFolder())
        .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // GoogleTest builds a new fixture object for each test, so the folder and the recorded calls
  // start afresh and the call counts below need no reset.
  TempDataDir dir;
  RecordingProcessRunner runner;
};

// While PowerShell runs, the receipt is a file of its own in the receipts
// folder and the script one in a private folder made for the run inside it,
// under fresh names, readable by the user only; once printed, all are gone.
TEST_F(ReceiptPrintBridgeTest, PowerShellRunsTheFixedScriptOnFreshPrivateFilesThatGoOncePrinted) {
  // A held run stays unfinished until `release()`. That is the one moment when the script and the
  // receipt both exist on disk, since a successful print removes them.
  runner.scriptHeld();
  QCoro::Task<ReceiptPrintDialogResult> running = WindowsReceiptPrintDialog::printDirect(
      runner, receiptsFolder(), std::nullopt, kReceiptText, QStringLiteral("sale_1"));
  // The task starts running when it is called, so by now the bridge has written its files and
  // reached the runner without any event loop. The checks below index into the call, hence the
  // assertions that stop the test.
  ASSERT_TRUE(runner.isHolding());
  ASSERT_EQ(runner.calls().size(), 1u);
  const RecordingProcessRunner::Call& call = runner.calls().front();
  EXPECT_EQ(call.kind, RecordingProcessRunner::CallKind::runAsync);
  EXPECT_EQ(call.program, QStringLiteral("powershell.exe"));
  // Five fixed switches, then the script path at 5, the receipt path at 6 and the printer name at
  // 7.
  ASSERT_EQ(call.arguments.size(), 8);
  EXPECT_EQ(
      call.arguments.mid(0, 5),
      (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                   QStringLiteral("Bypass"), QStringLiteral("-STA"), QStringLiteral("-File")}));
  // No chosen printer travels as an empty last argument instead of being left out, so the count
  // stays at eight and the script's positions do not shift.
  EXPECT_EQ(call.arguments[7], QString());
  // The same 60 seconds that the time limit message names to the user.
  EXPECT_EQ(call.timeLimit, std::chrono::milliseconds(60000));
  const QString script = call.arguments[5];
  const QString receipt = call.arguments[6];
  const QString receipts = QFileInfo(receiptsFolder()).absoluteFilePath();
  EXPECT_EQ(QFileInfo(receipt).absolutePath(), receipts);
  // The folder the script lies in, wrapped again so that its own name and its parent can be read.
  // The parent has to be the receipts folder, while the receipt itself lies directly in that
  // folder.
  const QFileInfo runFolder(QFileInfo(script).absolutePath());
  EXPECT_EQ(runFolder.absolutePath(), receipts);
  EXPECT_TRUE(runFolder.fileName().startsWith(QStringLiteral("velmorant_run_")))
      << runFolder.fileName().toStdString();
  // Nothing but the script is in the run folder; the receipt text is not copied next to it.
  EXPECT_EQ(QDir(runFolder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(script).fileName()});
  EXPECT_TRUE(QFileInfo(script).fileName().startsWith(QStringLiteral("velmorant_receipt_print_")));
  EXPECT_TRUE(script.endsWith(QStringLiteral(".ps1")));
  EXPECT_EQ(fileBytes(script), printScriptResource());
  // Guards the comparison above, which would also hold if the resource were missing and an empty
  // script had been written.
  EXPECT_FALSE(printScriptResource().isEmpty());
  EXPECT_EQ(fileBytes(receipt), kReceiptText.toUtf8());
#ifndef Q_OS_WIN
  // Octal Unix modes: 0700 lets only the owner list and enter a folder, 0600 lets only the owner
  // read and write a file. Windows has no such bits, so the block is left out there.
  EXPECT_EQ(testing::permissionBits(receiptsFolder()), 0700);
  EXPECT_EQ(testing::permissionBits(runFolder.absoluteFilePath()), 0700);
  EXPECT_EQ(testing::permissionBits(script), 0600);
  EXPECT_EQ(testing::permissionBits(receipt), 0600);
#endif

  // Exit code 0 stands for an accepted print. The task is then moved into `waitForTask`, because a
  // task cannot be copied, and `running` is free to take the next one.
  runner.release(ProcessResult::exited(0));
  const ReceiptPrintDialogResult result = waitForTask(std::move(running));
  EXPECT_EQ(result, ReceiptPrintDialogResult::printed());
  EXPECT_EQ(result.message,
            QStringLiteral("Windows print request accepted for the selected printer."));
  // A printed receipt leaves no file behind, so there is no path to report.
  EXPECT_EQ(result.receiptPath, std::nullopt);
  EXPECT_EQ(filesLeft(), QStringList());
  EXPECT_EQ(foldersLeft(), QStringList());

  // The same script bytes whatever is printed where; the inputs only travel
  // as arguments. Files another version left at the old fixed names are
  // neither used nor in the way.
  dir.makeDir(QStringLiteral("Shop Receipts/velmorant_receipt_print_direct.ps1"));
  // Together with the folder made above, this occupies two old names. A bridge that still wrote to
  // the script's fixed name would meet a folder there and fail, and one that cleaned up by pattern
  // would delete this file; both must still be there at the end.
  dir.writeFile(QStringLiteral("Shop Receipts/receipt_sale_1.txt.ps1"), "Remove-Item C:\\");
  runner.scriptHeld();
  // The printer name carries quotes, a semicolon and a command. It must arrive as one argument,
  // with its outer blanks trimmed and the rest unchanged, while the script bytes stay the same.
  running = WindowsReceiptPrintDialog::printDirect(
      runner, receiptsFolder(), QStringLiteral("  Front Desk \"POS\"; Remove-Item C:\\  "),
      QStringLiteral("Second copy €"), QStringLiteral("sale_1"));
  ASSERT_TRUE(runner.isHolding());
  const QStringList again = runner.calls()[1].arguments;
  EXPECT_EQ(fileBytes(again[5]), printScriptResource());
  // The euro sign takes three bytes in UTF-8, so this also shows that the text is not written in a
  // local code page.
  EXPECT_EQ(fileBytes(again[6]), QStringLiteral("Second copy €").toUtf8());
  EXPECT_EQ(again.last(), QStringLiteral("Front Desk \"POS\"; Remove-Item C:\\"));
  runner.release(ProcessResult::exited(0));
  EXPECT_EQ(waitForTask(std::move(running)), ReceiptPrintDialogResult::printed());
  // Just the two leftovers remain: the run's own receipt, script and folder are gone.
  EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("receipt_sale_1.txt.ps1")});
  EXPECT_EQ(foldersLeft(), QStringList{QStringLiteral("velmorant_receipt_print_direct.ps1")});
}

#ifndef Q_OS_WIN
// The receipts folder takes the script PowerShell runs: one that others may
// write in, or a link to another folder, is refused with its reason before
// the receipt is written or anything starts.
TEST_F(ReceiptPrintBridgeTest, AReceiptsFolderOthersCouldChangeIsRefusedBeforeAnythingRuns) {
  // The target of the link case. It has to stay empty, since a receipt written through the link
  // would land here.
  const QString elsewhere = dir.makeDir(QStringLiteral("elsewhere"));
  struct Case {
    const char* name;
    // Prepares the folder for the case and tells whether that worked, so a setup that fails stops
    // the case instead of passing for a refusal.
    std::function<bool()> make;
    QString reason;
  };
  forEachCase<Case>(
      {
          {"open to everybody",
           [&] {
             // The mode is set after the folder is made, because the process umask would take bits
             // away from a mode given at creation.
             return QDir().mkpath(receiptsFolder()) &&
                    testing::setPermissionBits(receiptsFolder(), 0777);
           },
           " may be changed by other users of this computer."},
          {"open to the group",
           [&] {
             // In 0730 the group may write and enter but not list, and others have no rights at
             // all. This shows that group write access alone is enough for a refusal.
             return QDir().mkpath(receiptsFolder()) &&
                    testing::setPermissionBits(receiptsFolder(), 0730);
           },
           " may be changed by other users of this computer."},
          {"a link", [&] { return QFile::link(elsewhere, receiptsFolder()); },
           " is a link to another folder."},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const ReceiptPrintDialogResult result = print(std::nullopt);
        EXPECT_EQ(result.status, ReceiptPrintDialogStatus::failed);
        EXPECT_TRUE(result.message.startsWith(
            QStringLiteral("Receipt could not be saved before printing: The receipts folder ") +
            receiptsFolder() + c.reason))
            << result.message.toStdString();
        // The refusal comes before the receipt is saved, so no path is given. Compare the refused
        // printers further down, where the receipt is archived first.
        EXPECT_EQ(result.receiptPath, std::nullopt);
        EXPECT_TRUE(runner.calls().empty());
        EXPECT_EQ(filesLeft(), QStringList());
        EXPECT_EQ(foldersLeft(), QStringList());
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
        // Whatever stood there goes, for the next case.
        if (QFileInfo(receiptsFolder()).isSymbolicLink()) {
          // `QFile::remove` takes away the link itself and leaves the folder it points to, which
          // the test still needs as a separate place.
          QFile::remove(receiptsFolder());
        } else {
          QDir(receiptsFolder()).removeRecursively();
        }
      });
}
#endif

// A receipt that was not printed stays as its sale's archived receipt,
// readable by the user only; the next unprinted copy of that sale replaces
// it, and no script is left behind.
TEST_F(ReceiptPrintBridgeTest, AReceiptThatWasNotPrintedIsArchivedUnderItsSale) {
  // This run creates the archived file that the second print below has to replace.
  const ReceiptPrintDialogResult first = printUnprinted(QStringLiteral("sale_1"));
  EXPECT_EQ(first.receiptPath, archived(QStringLiteral("receipt_sale_1.txt")));
  EXPECT_EQ(fileBytes(*first.receiptPath), kReceiptText.toUtf8());
#ifndef Q_OS_WIN
  EXPECT_EQ(testing::permissionBits(*first.receiptPath), 0600);
#endif
  // `printUnprinted` has no parameter for the text, so the second copy goes through `print` with
  // the same scripted failure.
  runner.scriptExit(3, QString(), QStringLiteral("Paper jam."));
  print(QStringLiteral("POS-80"), QStringLiteral("sale_1"), QStringLiteral("Second copy €"));
  EXPECT_EQ(fileBytes(*first.receiptPath), QStringLiteral("Second copy €").toUtf8());
  // One file after two failed prints: the new copy took the old one's name instead of a numbered
  // one beside it.
  EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("receipt_sale_1.txt")});
}

// An id is trimmed, and characters that do not suit a file name become "_", one for each UTF-16
// unit: " sale/7 b.1-x " gives "sale_7_b.1-x", and the ring emoji, a surrogate pair, gives two
// underscores. Dots stay, but backslashes go, so "..\..\boot" becomes ".._.._boot" and cannot
// leave the receipts folder. A blank id falls back to "receipt".
TEST_F(ReceiptPrintBridgeTest, ReceiptIdsBecomeSafeFileStems) {
  struct Case {
    QString id;
    QString stem;
  };
  // Exactly 72 characters: 5 for "sale_", 60 for the repeated digits and 7 letters. This length is
  // still kept whole.
  const QString whole72 = QStringLiteral("sale_") + QStringLiteral("0123456789").repeated(6) +
                          QStringLiteral("abcdefg");
  // One character more, so the name is shortened to its first 48 characters, "_" and eight hex
  // digits, 57 in all.
  const QString long73 = whole72 + QStringLiteral("h");
  forEachCase<Case>(
      {
          {whole72, whole72},
          // FNV-1a over the UTF-16 units of the whole 73 characters.
          {long73, long73.left(48) + QStringLiteral("_982d865b")},
          {QStringLiteral("   "), QStringLiteral("receipt")},
          {QString(), QStringLiteral("receipt")},
          {QStringLiteral(" sale/7 b.1-x "), QStringLiteral("sale_7_b.1-x")},
          {QStringLiteral("caf\u00e9"), QStringLiteral("caf_")},
          {QStringLiteral("ring\U0001F48D"), QStringLiteral("ring__")},
          {QStringLiteral("..\\..\\boot"), QStringLiteral(".._.._boot")},
      },
      [&](const Case& c) {
        // Every row prints a receipt that fails, since the archived file's name is where the stem
        // can be seen.
        const ReceiptPrintDialogResult result = printUnprinted(c.id);
        const QString expected =
            archived(QStringLiteral("receipt_") + c.stem + QStringLiteral(".txt"));
        EXPECT_EQ(result.receiptPath, expected) << c.id.toStdString();
        EXPECT_TRUE(QFileInfo::exists(expected));
      });
  // A 72-character-and-one id that only differs in its last character keeps
  // its own name; the same id always gives the same one.
  EXPECT_EQ(
      printUnprinted(long73).receiptPath,
      archived(QStringLiteral("receipt_") + long73.left(48) + QStringLiteral("_982d865b.txt")));
  // Both ids share their first 48 characters, so the hash alone keeps them apart. Without it, one
  // sale's archived receipt would overwrite the other's.
  EXPECT_NE(printUnprinted(whole72 + QStringLiteral("i")).receiptPath,
            printUnprinted(long73).receiptPath);
}

// The message is the trimmed standard error, or standard output if that is blank, or "Receipt
// print failed." if both are. Exit code 5 means the printer is unavailable whatever the text says;
// with code 3 the text decides: a missing default printer counts as unavailable, while printer
// settings that are not valid count as failed. Credentials in the text are redacted before anyone
// sees them.
TEST_F(ReceiptPrintBridgeTest, WhatTheScriptReportsDecidesUnavailableOrFailed) {
  struct Case {
    int exitCode;
    QString standardOutput;
    QString standardError;
    ReceiptPrintDialogStatus status;
    QString message;
  };
  forEachCase<Case>(
      {
          {5, QStringLiteral("anything at all"), QString(), ReceiptPrintDialogStatus::printerUnavailable,
           QStringLiteral("anything at all")},
          {5, QString(), QString(), ReceiptPrintDialogStatus::printerUnavailable,
           QStringLiteral("Receipt print failed.")},
          {3, QString(), QStringLiteral("  No Default Printer is set.\r\n"),
           ReceiptPrintDialogStatus::printerUnavailable, QStringLiteral("No Default Printer is set.")},
          {3, QString(), QStringLiteral("Settings to access printer 'X' are not valid."),
           ReceiptPrintDialogStatus::failed,
           QStringLiteral("Settings to access printer 'X' are not valid.")},
          {1, QString(), QString(), ReceiptPrintDialogStatus::failed,
           QStringLiteral("Receipt print failed.")},
          {1, QStringLiteral("out only"), QStringLiteral(" \n "), ReceiptPrintDialogStatus::failed,
           QStringLiteral("out only")},
          {3, QStringLiteral("ignored"),
           QStringLiteral("Spooler said Bearer abc.DEF-123_x to postgres://u:p@db/shop"),
           ReceiptPrintDialogStatus::failed,
           QStringLiteral("Spooler said Bearer [redacted] to postgres://[redacted]")},
      },
      [&](const Case& c) {
        runner.scriptExit(c.exitCode, c.standardOutput, c.standardError);
        const ReceiptPrintDialogResult result = print(QStringLiteral("POS-80"));
        // Status and message are checked apart because the same fallback text appears with both:
        // code 5 without output is unavailable, code 1 without output is failed.
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        // Either kind of failure keeps the receipt. The cases share one sale id, so each replaces
        // the file of the case before and the folder never holds more than one.
        EXPECT_EQ(result.receiptPath, archived(QStringLiteral("receipt_sale_1.txt")));
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("receipt_sale_1.txt")});
      });
}

// The name is trimmed before it is judged and is quoted trimmed in the message. A refusal comes
// after the receipt is archived but before the runner is asked, so the user gets a path to the
// saved receipt and no process starts.
TEST_F(ReceiptPrintBridgeTest, RefusedPrintersStartNothingAndABlankNameIsTheDefaultPrinter) {
  struct Case {
    QString printer;
    QString message;
  };
  // Builds the expected message around the very dash the name began with, since the bridge repeats
  // that character and does not turn it into a plain hyphen.
  const auto dash = [](const QString& first) {
    return QStringLiteral("Choose a receipt printer whose name does not start with \"") + first +
           QStringLiteral("\".");
  };
  forEachCase<Case>(
      {
          {QStringLiteral(" Microsoft PRINT TO PDF "),
           QStringLiteral("Choose a real receipt printer. \"Microsoft PRINT TO PDF\" is a virtual "
                          "document printer and will not print a shop receipt.")},
          {QStringLiteral("Microsoft XPS Document Writer"),
           QStringLiteral("Choose a real receipt printer. \"Microsoft XPS Document Writer\" is a "
                          "virtual document printer and will not print a shop receipt.")},
          {QStringLiteral("Send To OneNote 2016"),
           QStringLiteral("Choose a real receipt printer. \"Send To OneNote 2016\" is a virtual "
                          "document printer and will not print a shop receipt.")},
          {QStringLiteral("Fax"), QStringLiteral("Choose a real receipt printer. \"Fax\" is a "
                                                 "virtual document printer and will not print a "
                                                 "shop receipt.")},
          // PowerShell reads any of these dashes as the start of a parameter.
          {QStringLiteral(" -Command Remove-Item"),
           QStringLiteral("Choose a receipt printer whose name does not start with \"-\".")},
          {QStringLiteral("\u2013Command Remove-Item"), dash(QStringLiteral("\u2013"))},
          {QStringLiteral("\u2014File x.ps1"), dash(QStringLiteral("\u2014"))},
          {QStringLiteral("\u2015EncodedCommand"), dash(QStringLiteral("\u2015"))},
          {QStringLiteral("\u2010Command"), dash(QStringLiteral("\u2010"))},
          {QStringLiteral("\uFF0DCommand"), dash(QStringLiteral("\uFF0D"))},
      },
      [&](const Case& c) {
        const ReceiptPrintDialogResult result = print(c.printer);
        // A refused name is reported as failed, not as an unavailable printer.
        EXPECT_EQ(result, ReceiptPrintDialogResult::failed(
                              c.message, archived(QStringLiteral("receipt_sale_1.txt"))));
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("receipt_sale_1.txt")});
      });
  // Checked once after all the cases, which also means that the two prints below are calls 0 and
  // 1.
  EXPECT_TRUE(runner.calls().empty());

  // A dash inside a name is no parameter; a blank name is the default printer.
  print(QStringLiteral("Counter \u2013 Epson"));
  print(QStringLiteral(" \t "));
  // Stops the test if a print was refused after all, because the next lines index both calls.
  ASSERT_EQ(runner.calls().size(), 2u);
  EXPECT_EQ(runner.calls()[0].arguments.last(), QStringLiteral("Counter \u2013 Epson"));
  // Blanks and a tab trim to nothing, which the script receives just as it would a print without a
  // chosen printer.
  EXPECT_EQ(runner.calls()[1].arguments.last(), QString());
}

// Takes the stages of a print in order: saving the receipt, starting PowerShell, and waiting for
// it. A failure of the first stage gives no path; in the later ones the receipt is already saved,
// so the result names it and counts as an unavailable printer.
TEST_F(ReceiptPrintBridgeTest, ArchiveStartAndTimeLimitFailuresComeBackAsResults) {
  // The receipts folder cannot be made: nothing is saved, nothing starts.
  dir.writeFile(QStringLiteral("Shop Receipts"), "a file where the folder should be");
  // The folder's name is taken by a plain file, so the folder cannot be made and the print stops
  // at its first stage.
  ReceiptPrintDialogResult result = print(std::nullopt);
  EXPECT_EQ(result.status, ReceiptPrintDialogStatus::failed);
  EXPECT_TRUE(result.message.startsWith(
      QStringLiteral("Receipt could not be saved before printing: Could not create the folder ")))
      << result.message.toStdString();
  EXPECT_EQ(result.receiptPath, std::nullopt);
  EXPECT_TRUE(runner.calls().empty());
  // Clears the name again, so that the following prints can make the folder.
  QFile::remove(receiptsFolder());

  // The runner's reason is added to the bridge's own sentence, with the bearer token redacted as
  // it is for text from the script.
  runner.scriptCannotStart(QStringLiteral("Access denied for Bearer secret.token"));
  EXPECT_EQ(print(std::nullopt),
            ReceiptPrintDialogResult::printerUnavailable(
                QStringLiteral("Receipt saved, but Windows printing could not start: Access "
                               "denied for Bearer [redacted]"),
                archived(QStringLiteral("receipt_sale_1.txt"))));

  // Stands for a script that hangs; the bridge turns the runner's time limit into a result instead
  // of an error.
  runner.scriptNeverEnds();
  EXPECT_EQ(print(std::nullopt),
            ReceiptPrintDialogResult::printerUnavailable(
                QStringLiteral("Receipt saved, but Windows printing did not finish within 60 "
                               "seconds."),
                archived(QStringLiteral("receipt_sale_1.txt"))));
  EXPECT_EQ(fileBytes(archived(QStringLiteral("receipt_sale_1.txt"))), kReceiptText.toUtf8());
  EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("receipt_sale_1.txt")});

  // Off Windows the real runner starts nothing.
  if (!isWindowsHost()) {
    // The bridge gives the same kind of result with the real runner: its own sentence, followed by
    // the runner's reason. A second sale id keeps the receipt archived above from being replaced.
    QtProcessRunner real;
    result = waitForTask(WindowsReceiptPrintDialog::printDirect(
        real, receiptsFolder(), std::nullopt, kReceiptText, QStringLiteral("sale_2")));
    EXPECT_EQ(result, ReceiptPrintDialogResult::printerUnavailable(
                          QStringLiteral("Receipt saved, but Windows printing could not start: "
                                         "Could not start powershell.exe: Windows programs can "
                                         "only be started on Windows."),
                          archived(QStringLiteral("receipt_sale_2.txt"))));
    EXPECT_EQ(filesLeft(), (QStringList{QStringLiteral("receipt_sale_1.txt"),
                                        QStringLiteral("receipt_sale_2.txt")}));
  }
}

// The factories treat their text differently: `printerUnavailable` trims it and puts a full
// sentence of advice in place of a blank one, while `failed` keeps it exactly as given, outer
// blanks included, and has no path unless one is passed.
TEST(ReceiptPrintDialogResultTest, FactoriesFillTheirTexts) {
  EXPECT_EQ(ReceiptPrintDialogResult::printerUnavailable(QStringLiteral(" \n "), QStringLiteral("r")),
            (ReceiptPrintDialogResult{
                .status = ReceiptPrintDialogStatus::printerUnavailable,
                .message = QStringLiteral(
                    "Receipt saved, but the selected receipt printer is unavailable. Check "
                    "printer power, cable, Windows queue, and the selected printer, then retry "
                    "from receipt history."),
                .receiptPath = QStringLiteral("r")}));
  EXPECT_EQ(ReceiptPrintDialogResult::printerUnavailable(QStringLiteral("  Off  "), QStringLiteral("r"))
                .message,
            QStringLiteral("Off"));
  EXPECT_EQ(
      ReceiptPrintDialogResult::printed(),
      (ReceiptPrintDialogResult{
          .status = ReceiptPrintDialogStatus::printed,
          .message = QStringLiteral("Windows print request accepted for the selected printer."),
          .receiptPath = std::nullopt}));
  EXPECT_EQ(ReceiptPrintDialogResult::failed(QStringLiteral(" as is ")),
            (ReceiptPrintDialogResult{.status = ReceiptPrintDialogStatus::failed,
                                      .message = QStringLiteral(" as is "),
                                      .receiptPath = std::nullopt}));
}

// ---- Display helpers

Sale saleWith(double subtotal, double discount, double tax, double total,
              std::vector<SaleTaxLine> taxLines = {}) {
  // The amounts are stored as given and need not add up, which lets a test build a sale whose tax
  // has to be worked out. The time is late in the evening in UTC, so a zone to the east moves it
  // to the next day.
  return Sale{.id = QStringLiteral("sale_x"),
              .lines = {SaleLine{.productName = QStringLiteral("Repair"),
                                 .quantity = 1,
                                 .unitPrice = subtotal}},
              .subtotalAmount = subtotal,
              .discountAmount = discount,
              .taxAmount = tax,
              .taxLines = std::move(taxLines),
              .totalAmount = total,
              .createdAt = UtcDateTime::fromUtcFields(2026, 3, 2, 23, 5)};
}

TEST(SaleDisplayHelpersTest, TheReceiptLabelIsInLocalTime) {
  // In POSIX zone strings the sign is reversed, so "-2" means two hours ahead of UTC. The sale's
  // 23:05 on 2 March becomes 01:05 on 3 March, and a label in UTC would show the wrong day as well
  // as the wrong hour.
  const testing::LocalZone zone("<+02>-2");
  EXPECT_EQ(receiptLabelFor(saleWith(10, 0, 0, 10)), QStringLiteral("Receipt 03/03/2026 01:05"));
}

// Stored tax lines are returned as they are. Without them, a single "Tax" row is made from the
// stored tax amount, or, if that is zero, from the totals: with a subtotal of 20, a discount of 2
// and a total of 21 the tax is 21 - 20 + 2 = 3. A tax that comes to less than a cent gives no row.
TEST(SaleDisplayHelpersTest, TaxRowsComeFromTheLinesOrFromTheEffectiveTax) {
  const SaleTaxLine vat{.code = QStringLiteral("VAT"),
                        .label = QStringLiteral("VAT"),
                        .ratePercent = 15,
                        .amount = 3};
  EXPECT_EQ(saleTaxLinesForDisplay(saleWith(20, 0, 3, 23, {vat})), std::vector<SaleTaxLine>{vat});
  // A derived row has rate 0, since the amount alone does not tell which rate was charged; its
  // label therefore shows no percentage.
  const SaleTaxLine derived{.code = QStringLiteral("TAX"),
                            .label = QStringLiteral("Tax"),
                            .ratePercent = 0,
                            .amount = 3};
  EXPECT_EQ(saleTaxLinesForDisplay(saleWith(20, 0, 3, 23)), std::vector<SaleTaxLine>{derived});
  // No stored tax: total less subtotal plus discount.
  EXPECT_EQ(saleTaxLinesForDisplay(saleWith(20, 2, 0, 21)),
            (std::vector<SaleTaxLine>{{.code = QStringLiteral("TAX"),
                                       .label = QStringLiteral("Tax"),
                                       .ratePercent = 0,
                                       .amount = 3}}));
  EXPECT_TRUE(saleTaxLinesForDisplay(saleWith(20, 0, 0, 20)).empty());
  // 0.004 would show as 0.00, so the row is dropped.
  EXPECT_TRUE(saleTaxLinesForDisplay(saleWith(20, 0, 0.004, 20.004)).empty());

  struct Case {
    // The label shows the rate with at most one decimal and without a trailing zero: 7.25 becomes
    // 7.3, and 2.04 rounds to 2.0 and reads 2. A rate of zero or less gives the bare label.
    double rate;
    QString label;
  };
  forEachCase<Case>({{12.5, QStringLiteral("VAT (12.5%)")},
                     {15, QStringLiteral("VAT (15%)")},
                     {7.25, QStringLiteral("VAT (7.3%)")},
                     {2.04, QStringLiteral("VAT (2%)")},
                     {0, QStringLiteral("VAT")},
                     {-1, QStringLiteral("VAT")}},
                    [](const Case& c) {
                      EXPECT_EQ(saleTaxLineLabel({.label = QStringLiteral("VAT"),
                                                  .ratePercent = c.rate}),
                                c.label);
                    });
  // Runs of other characters become a single underscore, letters go to lower case and the ends are
  // trimmed. If nothing is left, "item" stands in, so a widget key is never empty.
  EXPECT_EQ(receiptPreviewKeyPart(QStringLiteral("%%!")), QStringLiteral("item"));
  EXPECT_EQ(receiptPreviewKeyPart(QStringLiteral(" GET-Fund  levy_")),
            QStringLiteral("get_fund_levy"));
}

// ---- The receipt preview

class ReceiptPreviewTest : public ControllerTest {
 protected:
  // Runs once before the first test of this suite. The theme belongs to the application, not to a
  // window, so it need not be set again for each test.
  static void SetUpTestSuite() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
  }

  void SetUp() override {
    // The log lies in the test's own folder, so `crashEntries()` counts the errors of this test
    // alone.
    hook.setCrashLogPath(dir.filePath(QStringLiteral("support/crash_log.txt")));
    // The hook is a global pointer to a member of this fixture. `TearDown` must clear it before
    // the fixture is destroyed, or a later guarded action would reach a dead object.
    setGuardedActionHook(&hook);
    host.resize(1024, 700);
    // The host has to be shown for the preview over it to become visible, which the tests check
    // with `isVisible()`.
    host.show();
  }
  void TearDown() override {
    setGuardedActionHook(nullptr);
  }

  // A sale completed at the counter: two quick items under the shop's 20 %
  // Ghana tax split after a 10 % discount, paid by mobile money.
  Sale completedSale() {
    // The order matters: sign in, open a session, set the rates, then add the items and complete
    // the sale. The lines are 2 x 30 + 1 x 40 = 100; 10 % off leaves 90; 20 % tax on that is 18,
    // so the total is 108.
    controller = start();
    signIn(*controller, UserRole::owner);
    Access::ensureSession(*controller);
    VelmorantControllerState& state = Access::state(*controller);
    state.systemSettings.defaultDiscountRate = 10;
    state.systemSettings.defaultTaxRate = 20;
    state.storeProfile.countryCode = QStringLiteral("GH");
    state.storeProfile.taxDisplayName = QStringLiteral("VAT");
    controller->addQuickSaleItem(QStringLiteral("Ring resizing"), std::nullopt, 2, 30);
    // The long name puts pressure on the second line of the receipt, the one whose arrangement is
    // checked at different widths.
    controller->addQuickSaleItem(
        QStringLiteral("Engraving of initials inside a wedding band, gold plated finish"),
        std::nullopt, 1, 40);
    waitForTask(controller->completeCashSale(PaymentMethod::mobileMoney, QStringLiteral("MM-1")));
    const std::optional<Sale> sale = controller->latestSale();
    EXPECT_TRUE(sale.has_value()) << controller->statusMessage().toStdString();
    // Without a sale the test goes on with an empty one after the failure above is recorded,
    // instead of reading an optional that holds nothing.
    return sale.value_or(Sale{});
  }

  // The callbacks count their calls in this fixture and read `pickAnswer` and `pickError` when
  // they run, so a test can change the picker's answer between two clicks on the same dialog.
  // Sales built by `saleWith` have no controller to render them and use the fixed receipt text.
  ReceiptPreviewRequest requestFor(const Sale& sale) {
    return {.sale = sale,
            .onReprint = [this]() -> QCoro::Task<> {
              ++reprints;
              co_return;
            },
            .onSelectPrinter = [this]() -> QCoro::Task<std::optional<QString>> {
              ++picks;
              // Thrown inside a coroutine, so the error reaches the preview when it awaits the
              // picker, not when it calls it.
              if (pickError) throw StateError(*pickError);
              co_return pickAnswer;
            },
            .receiptText = controller ? controller->renderSaleReceipt(sale) : kReceiptText,
            .printerLabel = QStringLiteral("Windows default printer"),
            .printerName = std::nullopt};
  }

  // Opens the preview over the host the way a page does, and finds it.
  ReceiptPreviewDialog* open(const ReceiptPreviewRequest& request,
                             std::optional<ReceiptPrintFunction> print = std::nullopt) {
    // `shown` keeps the task of the open preview; it becomes ready once the preview has closed,
    // which is how the tests see that the page gets control back. Unless a test passes its own
    // print function, prints go through the real bridge over the recording runner.
    shown.emplace(showReceiptPreviewDialog(
        &host, request, print ? *print : windowsReceiptPrinting(runner, dir.filePath("tmp"))));
    QApplication::processEvents();
    // Finds a preview anywhere under the host. A closed one that is not yet deleted could be found
    // in place of the new one, so tests that open several deliver the pending deletions first.
    return host.findChild<ReceiptPreviewDialog*>();
  }

  QString messageBarText() { return MessageBar::of(&host)->text(); }
  // The one receipt archived in the preview's receipts folder (a sale's
  // long id is shortened in its name).
  QString receiptPath() const {
    // The name pattern leaves out anything else in the folder. The count is checked without
    // stopping, so the empty case still needs its own answer below.
    const QDir archive(dir.filePath(QStringLiteral("tmp")));
    const QStringList receipts = archive.entryList({QStringLiteral("receipt_*.txt")}, QDir::Files);
    EXPECT_EQ(receipts.size(), 1);
    return receipts.isEmpty() ? QString()
                              : QDir::toNativeSeparators(archive.filePath(receipts.front()));
  }
  // Returns an empty text when the label is missing or hidden. `isVisibleTo(dialog)` asks whether
  // the label shows within the dialog, so the answer does not depend on the dialog itself being on
  // screen.
  static QString shownMessage(ReceiptPreviewDialog* dialog) {
    const auto* text = dialog->findChild<ElidedLabel*>(
        QStringLiteral("receipt-preview-printer-message-text"));
    return text != nullptr && text->isVisibleTo(dialog) ? text->text() : QString();
  }
  static QString printerLine(ReceiptPreviewDialog* dialog) {
    return dialog->findChild<ElidedLabel*>(QStringLiteral("receipt-preview-printer"))->text();
  }
  // Counts the marker that opens each log entry, so one error with many lines still counts once.
  int crashEntries() const {
    return static_cast<int>(QString::fromUtf8(fileBytes(hook.crashLogPath()))
                                .count(QStringLiteral("--- crash ")));
  }

  // Declared first, so it is destroyed last of these members: the open preview's task, the
  // controller and the host all go before it.
  UncaughtErrorHook hook{[](const QString&) {}};
  QWidget host;
  std::unique_ptr<VelmorantController> controller;
  std::optional<QCoro::Task<>> shown;
  int reprints = 0;
  int picks = 0;
  // Empty or blank stands for a picker closed without a choice.
  std::optional<QString> pickAnswer;
  // When set, the picker throws this text and `pickAnswer` is not looked at.
  std::optional<QString> pickError;
};

// Follows five failed prints in one dialog: four with exit code 5 and one without any output. The
// count stops at 3 but the prints do not, so a manager can still retry after the limit message.
TEST_F(ReceiptPreviewTest, FailedPrintsCountToTheRetryLimitAndThePreviewStaysOpen) {
  const Sale sale = completedSale();
  ReceiptPreviewDialog* dialog = open(requestFor(sale));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->printButton()->text(), QStringLiteral("Print"));
  EXPECT_EQ(printerLine(dialog), QStringLiteral("Printer: Windows default printer"));

  // Exit code 5 makes the printer unavailable, and the preview then shows its general advice with
  // the path; the words "Printer offline" do not appear in it.
  runner.scriptExit(5, {}, QStringLiteral("Printer offline"));
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  // Built after the first click, because the archived file whose name it needs does not exist
  // before that print has failed.
  const QString saved = QStringLiteral("Receipt saved at ") + receiptPath() +
                        QStringLiteral("; ") + kUnavailableAdvice;
  struct Attempt {
    int shownCount;
    QString advice;
  };
  // The first attempt ran above; each further one fails the same way.
  bool first = true;
  forEachCase<Attempt>({{1, kStayOpen}, {2, kStayOpen}, {3, kLimitReached}, {3, kLimitReached}},
                       [&](const Attempt& a) {
                         // `std::exchange` returns the old value and stores false, so the first
                         // row checks the attempt already made above and the other three each
                         // click once more.
                         if (!std::exchange(first, false)) {
                           runner.scriptExit(5, {}, QStringLiteral("Printer offline"));
                           QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
                         }
                         const QString expected = QStringLiteral("Print retry %1/3: ")
                                                      .arg(a.shownCount) +
                                                  saved + QLatin1Char(' ') + a.advice;
                         EXPECT_EQ(dialog->printAttempts(), a.shownCount);
                         EXPECT_EQ(dialog->lastPrinterMessage(), expected);
                         EXPECT_EQ(shownMessage(dialog),
                                   QStringLiteral("Printer message: ") + expected);
                         // The message bar shows the same text without the "Printer message: "
                         // prefix.
                         EXPECT_EQ(messageBarText(), expected);
                         EXPECT_TRUE(dialog->isVisible());
                         // Stays enabled in the last two rows as well, although the retry limit
                         // has been reached.
                         EXPECT_TRUE(dialog->printButton()->isEnabled());
                         EXPECT_EQ(dialog->printButton()->text(), QStringLiteral("Retry print"));
                       });
  // The bridge's own failure text, with where the receipt stays.
  runner.scriptExit(1);
  // Return prints from the keyboard just as a click on the button does.
  QTest::keyClick(dialog, Qt::Key_Return);
  EXPECT_EQ(dialog->lastPrinterMessage(),
            QStringLiteral("Print retry 3/3: Receipt print failed. Receipt remains saved at ") +
                receiptPath() + QStringLiteral(". ") + kLimitReached);
  // One click before the table, three in it and one Return key.
  EXPECT_EQ(runner.callsOf(QStringLiteral("powershell.exe")).size(), 5u);
  // The archive holds the text rendered for this sale, still complete after being replaced by each
  // failed attempt.
  EXPECT_EQ(fileBytes(receiptPath()), controller->renderSaleReceipt(sale).toUtf8());
  EXPECT_EQ(reprints, 0);

  // Escape closes it when nothing runs.
  QTest::keyClick(dialog, Qt::Key_Escape);
  QApplication::processEvents();
  // The page that opened the preview may now go on.
  EXPECT_TRUE(shown->isReady());
}

// Choosing a printer starts the count afresh, since the earlier failures belonged to another
// printer. The old message disappears with it and the button reads "Print" again.
TEST_F(ReceiptPreviewTest, AChosenPrinterResetsTheCountAndTakesThePrintsAndTheLabel) {
  const Sale sale = completedSale();
  ReceiptPreviewDialog* dialog = open(requestFor(sale));
  runner.scriptExit(5);
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  ASSERT_EQ(dialog->printAttempts(), 1);

  pickAnswer = QStringLiteral("  Counter POS-58 ");
  QTest::mouseClick(dialog->selectPrinterButton(), Qt::LeftButton);
  EXPECT_EQ(picks, 1);
  // The name is kept trimmed, and that form goes to the label and to the script.
  EXPECT_EQ(dialog->chosenPrinter(), QStringLiteral("Counter POS-58"));
  EXPECT_EQ(dialog->printAttempts(), 0);
  EXPECT_EQ(dialog->lastPrinterMessage(), std::nullopt);
  EXPECT_EQ(shownMessage(dialog), QString());
  EXPECT_EQ(dialog->printButton()->text(), QStringLiteral("Print"));
  EXPECT_EQ(printerLine(dialog), QStringLiteral("Printer: Counter POS-58"));
  EXPECT_EQ(messageBarText(), QStringLiteral("Receipt printer selected:   Counter POS-58 "));

  // A cancelled pick keeps the chosen printer.
  pickAnswer = QStringLiteral("   ");
  // A blank answer is taken as a cancelled pick, like the empty one after it. Accepting it would
  // switch to the default printer without the user asking for that.
  QTest::mouseClick(dialog->selectPrinterButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->chosenPrinter(), QStringLiteral("Counter POS-58"));
  EXPECT_EQ(messageBarText(), QStringLiteral("Printer selection cancelled. Velmorant will keep "
                                             "the current receipt printer."));
  pickAnswer.reset();
  QTest::mouseClick(dialog->selectPrinterButton(), Qt::LeftButton);
  EXPECT_EQ(printerLine(dialog), QStringLiteral("Printer: Counter POS-58"));

  // The next failure counts as the first again, on the chosen printer.
  runner.scriptExit(3, {}, QStringLiteral("Paper out"));
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  // The chosen name replaces the request's empty printer name as the script's last argument.
  EXPECT_EQ(runner.calls().back().arguments.last(), QStringLiteral("Counter POS-58"));
  // Back at 1/3, although this is the dialog's second failed print.
  EXPECT_TRUE(dialog->lastPrinterMessage()->startsWith(QStringLiteral("Print retry 1/3: Paper out")));

  // A print that goes through closes the preview and names the printer.
  runner.scriptExit(0);
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  EXPECT_EQ(messageBarText(), QStringLiteral("Receipt sent to Counter POS-58."));
  QApplication::processEvents();
  EXPECT_TRUE(shown->isReady());
  // `processEvents()` does not deliver deferred deletions, so they are sent by hand. Without this
  // the closed dialog would still be a child of the host.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host.findChild<ReceiptPreviewDialog*>(), nullptr);
}

TEST_F(ReceiptPreviewTest, ClosedWhilePrintingTheLateAnswerChangesNothing) {
  const Sale sale = completedSale();
  ReceiptPreviewDialog* dialog = open(requestFor(sale));
  // Keeps the print unfinished, so the busy state can be looked at and the dialog closed before
  // the answer comes.
  runner.scriptHeld();
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  ASSERT_TRUE(runner.isHolding());
  EXPECT_TRUE(dialog->isBusy());
  EXPECT_EQ(dialog->printButton()->text(), QStringLiteral("Printing..."));
  // All three are disabled together: a second print, a change of printer or a close would each cut
  // across the running print.
  for (QPushButton* button :
       {dialog->printButton(), dialog->selectPrinterButton(), dialog->closeButton()}) {
    EXPECT_FALSE(button->isEnabled());
  }
  EXPECT_EQ(messageBarText(), QStringLiteral("Sending receipt to the selected printer..."));
  EXPECT_EQ(MessageBar::of(&host)->durationMs(), 2000);
  // Escape waits for the print, like the Close button.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  // A second print cannot start meanwhile.
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  EXPECT_EQ(runner.callsOf(QStringLiteral("powershell.exe")).size(), 1u);

  // Takes away the "Sending receipt" message, so that a bar showing at the end could only come
  // from the late answer.
  MessageBar::of(&host)->dismiss();
  // Escape was held back above, but a direct `reject()` is not, so the dialog closes while its
  // print is still waiting.
  dialog->reject();
  QApplication::processEvents();
  EXPECT_TRUE(shown->isReady());
  // The answer is a failure, which an open preview would count and show. Here its dialog is
  // closed, so it must neither bring up a message nor log an error.
  runner.release(ProcessResult::exited(5, {}, QStringLiteral("Printer offline")));
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(MessageBar::of(&host)->isShowing());
  EXPECT_EQ(crashEntries(), 0);

  // The page that opened it may go too while a print runs.
  auto page = std::make_unique<QWidget>(&host);
  // Opened over a page of its own instead of through `open()`, which uses the host, because the
  // page has to be destroyed without the host.
  shown.emplace(showReceiptPreviewDialog(page.get(), requestFor(sale),
                                         windowsReceiptPrinting(runner, dir.filePath("tmp"))));
  QApplication::processEvents();
  runner.scriptHeld();
  QTest::mouseClick(page->findChild<ReceiptPreviewDialog*>()->printButton(), Qt::LeftButton);
  // Destroys the page and the preview under it at once, without a close first. The waiting print
  // must not touch either of them when it goes on.
  page.reset();
  QApplication::processEvents();
  EXPECT_TRUE(shown->isReady());
  runner.release();
  // Other text may still stand in the bar; what must not appear is word of a sent receipt from a
  // page that no longer exists.
  EXPECT_FALSE(MessageBar::of(&host)->isShowing() &&
               MessageBar::of(&host)->text().startsWith(QStringLiteral("Receipt sent")));
  EXPECT_EQ(crashEntries(), 0);
}

TEST_F(ReceiptPreviewTest, ErrorsOfThePrintOrThePickerClearBusyAndAreLogged) {
  const Sale sale = completedSale();
  // The `co_return` after the throw is never reached, but it makes the lambda a coroutine. Without
  // it the error would leave the plain call itself instead of the awaited task.
  ReceiptPrintFunction throwing = [](std::optional<QString>, QString,
                                     QString) -> QCoro::Task<ReceiptPrintDialogResult> {
    throw StateError(QStringLiteral("Spooler gone (Bearer abc.def)"));
    co_return ReceiptPrintDialogResult{};
  };
  ReceiptPreviewDialog* dialog = open(requestFor(sale), throwing);
  QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
  QApplication::processEvents();
  // An error must clear the busy state like any other outcome, or the buttons would stay disabled
  // and Escape would be held back for good.
  EXPECT_FALSE(dialog->isBusy());
  EXPECT_TRUE(dialog->printButton()->isEnabled());
  EXPECT_EQ(dialog->printButton()->text(), QStringLiteral("Retry print"));
  EXPECT_EQ(messageBarText(), QStringLiteral("Spooler gone (Bearer [redacted])"));
  // The error is both shown, with its token redacted, and logged once; the picker's error below
  // brings the count to 2.
  EXPECT_EQ(crashEntries(), 1);

  pickError = QStringLiteral("Printer list unavailable");
  QTest::mouseClick(dialog->selectPrinterButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(dialog->isBusy());
  EXPECT_TRUE(dialog->selectPrinterButton()->isEnabled());
  // A picker that fails leaves the choice of printer as it was.
  EXPECT_EQ(dialog->chosenPrinter(), std::nullopt);
  EXPECT_EQ(messageBarText(), QStringLiteral("Printer list unavailable"));
  EXPECT_EQ(crashEntries(), 2);
  EXPECT_TRUE(dialog->isVisible());
}

// Feeds the preview ready-made results, so that its handling of each status can be tested without
// the bridge. A receipt saved without printing counts as done: it calls `onReprint` and closes.
// The others count as a failed attempt and keep the preview open, with wording that depends on
// whether a path or a message came with the result.
TEST_F(ReceiptPreviewTest, OutcomesTheBridgeDoesNotGiveAreShownToo) {
  const Sale sale = saleWith(20, 0, 3, 23);
  struct Case {
    ReceiptPrintDialogResult result;
    QString message;  // empty: the preview closes
    int reprints;
  };
  forEachCase<Case>(
      {
          {{.status = ReceiptPrintDialogStatus::savedOnly, .receiptPath = QStringLiteral("/r.txt")},
           {},
           1},
          {{.status = ReceiptPrintDialogStatus::cancelled, .receiptPath = QStringLiteral("/r.txt")},
           QStringLiteral("Print retry 1/3: Print cancelled. Receipt is still saved: /r.txt ") +
               kStayOpen,
           0},
          {{.status = ReceiptPrintDialogStatus::cancelled},
           QStringLiteral("Print retry 1/3: Print cancelled. Receipt is still saved. ") + kStayOpen,
           0},
          {{.status = ReceiptPrintDialogStatus::unsupportedPlatform},
           QStringLiteral("Print retry 1/3: Printing is available only on a Windows checkout "
                          "computer. ") +
               kStayOpen,
           0},
          {ReceiptPrintDialogResult::failed(QStringLiteral("Not saved.")),
           QStringLiteral("Print retry 1/3: Not saved. ") + kStayOpen, 0},
          {{.status = ReceiptPrintDialogStatus::printerUnavailable},
           QStringLiteral("Print retry 1/3: Receipt saved; ") + kUnavailableAdvice +
               QLatin1Char(' ') + kStayOpen,
           0},
      },
      [&](const Case& c) {
        // The counter belongs to the fixture and would otherwise carry over from one row to the
        // next.
        reprints = 0;
        // The inner lambda captures nothing and takes the result as a parameter. Coroutine
        // parameters are copied into the coroutine's own frame, whereas captures live in the
        // lambda object and would be lost if that went away first.
        ReceiptPrintFunction answer = [r = c.result](std::optional<QString>, QString, QString) {
          return [](ReceiptPrintDialogResult result) -> QCoro::Task<ReceiptPrintDialogResult> {
            co_return result;
          }(r);
        };
        ReceiptPreviewDialog* dialog = open(requestFor(sale), answer);
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(reprints, c.reprints);
        if (c.message.isEmpty()) {
          EXPECT_TRUE(shown->isReady());
          EXPECT_EQ(messageBarText(), QStringLiteral("Receipt saved without printing: /r.txt"));
        } else {
          EXPECT_EQ(dialog->lastPrinterMessage(), c.message);
          // A failed attempt leaves the preview open, so it is closed here before the next row
          // opens its own.
          dialog->reject();
          QApplication::processEvents();
        }
        // Deletes the closed dialog, so that `open()` finds the new one in the next row.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      });
}

TEST_F(ReceiptPreviewTest, ShowsTheSaleWithItsAmountRowsAndRendersAtThreeSizes) {
  const Sale sale = completedSale();
  // The 20 % is split into VAT at 15 %, NHIL at 2.5 % and GETFund at 2.5 %. The test stops if the
  // split is missing, since the rows below depend on it.
  ASSERT_EQ(sale.taxLines.size(), 3u);

  // Rows of the real sale: two lines, subtotal, discount, three taxes, total.
  ReceiptPreviewDialog* dialog = open(requestFor(sale));
  // Captures `dialog` by reference, so after the variable is given the second preview, the same
  // helper searches that one.
  const auto has = [&](const QString& key) {
    return dialog->findChild<QWidget*>(key) != nullptr;
  };
  for (const QString& key :
       {ReceiptPreviewDialogKeys::compactDialog, ReceiptPreviewDialogKeys::printAction,
        ReceiptPreviewDialogKeys::selectPrinterAction, ReceiptPreviewDialogKeys::closeAction,
        ReceiptPreviewDialogKeys::lineItemSplitRow(0), ReceiptPreviewDialogKeys::lineItemSplitRow(1),
        ReceiptPreviewDialogKeys::lineItemAmountWrap(1),
        ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("subtotal")),
        ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("discount")),
        ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("tax_vat")),
        ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("tax_nhil")),
        ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("tax_getfl")),
        ReceiptPreviewDialogKeys::totalSplitRow, QStringLiteral("receipt-preview-payments")}) {
    EXPECT_TRUE(has(key)) << key.toStdString();
  }
  QStringList texts;
  // `text()` is the full text of a label even where it is shown shortened, so these checks do not
  // depend on the width.
  for (const ElidedLabel* label : dialog->findChildren<ElidedLabel*>()) texts << label->text();
  for (const QString& expected :
       {QStringLiteral("2 x 30.00"), QStringLiteral("60.00"), QStringLiteral("GHS 100.00"),
        QStringLiteral("GHS -10.00"), QStringLiteral("VAT (15%)"), QStringLiteral("NHIL (2.5%)"),
        QStringLiteral("GETFund (2.5%)"), QStringLiteral("GHS 108.00"),
        QStringLiteral("Payments: Mobile money"), receiptLabelFor(sale)}) {
    // The amounts follow from the sale: 2 x 30.00 = 60.00 for the first line, and 100.00 - 10.00 +
    // 18.00 = 108.00 for the total.
    EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
  }
  // The sale's notes (its discount and tax summary) are only mentioned.
  ASSERT_FALSE(isBlank(sale.notes));
  EXPECT_TRUE(has(QStringLiteral("receipt-preview-notes")));
  EXPECT_FALSE(texts.contains(*sale.notes));
  // Closed and deleted before the next preview opens, for otherwise the search under the host
  // could return this one.
  dialog->reject();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A stored tax without lines, a discount too small to show, notes.
  Sale derived = saleWith(20, 0.004, 3, 23);
  derived.notes = QStringLiteral("Customer asked for a gift box");
  dialog = open(requestFor(derived));
  // The key comes from the code "TAX" of the row derived for a sale that has a tax amount but no
  // tax lines.
  EXPECT_TRUE(has(ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("tax_tax"))));
  // A discount of 0.004 would read 0.00, so its row is left out, as a tax of that size is.
  EXPECT_FALSE(has(ReceiptPreviewDialogKeys::amountSplitRow(QStringLiteral("discount"))));
  EXPECT_TRUE(has(QStringLiteral("receipt-preview-notes")));
  EXPECT_FALSE(has(QStringLiteral("receipt-preview-payments")));
  // Drops the first preview's labels; the checks below must not pass on a text left over from
  // them.
  texts.clear();
  for (const ElidedLabel* label : dialog->findChildren<ElidedLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Tax")));
  EXPECT_TRUE(texts.contains(QStringLiteral("GHS 3.00")));
  EXPECT_FALSE(texts.contains(QStringLiteral("Customer asked for a gift box")));
  dialog->reject();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  struct Size {
    int width;
    int height;
    // Whether the item rows are expected side by side, with name and amount on one row, or
    // stacked.
    bool wideLines;
  };
  // The two window sizes the shop uses, and one narrower than the program's
  // window ever gets, for the stacked line rows (not rendered).
  forEachCase<Size>({{1366, 768, true}, {800, 600, true}, {420, 560, false}}, [&](const Size& s) {
    host.resize(s.width, s.height);
    const QString size = QStringLiteral("%1x%2").arg(s.width).arg(s.height);
    // Lets the layout settle over several event rounds before taking a picture. The narrow size
    // returns early, so it gets the checks but no image.
    const auto render = [&](ReceiptPreviewDialog* shownDialog, const QString& state) {
      for (int round = 0; round < 4; ++round) QApplication::processEvents();
      if (!s.wideLines) return;
      EXPECT_TRUE(shownDialog->grab().save(testing::screenshotPath(
          QStringLiteral("receipt_preview_") + state + QLatin1Char('_') + size +
          QStringLiteral(".png"))));
    };
    ReceiptPreviewDialog* preview = open(requestFor(sale));
    for (int round = 0; round < 4; ++round) QApplication::processEvents();
    // The second line, with the long name, is either a split row or a stack. Both are checked, so
    // a dialog that built the two at once would fail.
    EXPECT_EQ(preview->findChild<QWidget*>(ReceiptPreviewDialogKeys::lineItemSplitRow(1)) !=
                  nullptr,
              s.wideLines);
    EXPECT_EQ(preview->findChild<QWidget*>(ReceiptPreviewDialogKeys::lineItemCompactStack(1)) !=
                  nullptr,
              !s.wideLines);
    // The content has a height limit of its own, which holds at all three sizes; longer receipts
    // scroll inside it.
    EXPECT_LE(preview->content()->height(), 520);
    render(preview, QStringLiteral("with_tax"));

    runner.scriptExit(5, {}, QStringLiteral("Printer offline"));
    QTest::mouseClick(preview->printButton(), Qt::LeftButton);
    render(preview, QStringLiteral("after_failure"));
    // Grown by the message, the dialog still fits the window it opened over.
    EXPECT_LE(preview->height(), s.height);
    // The message box is brought into view under the receipt.
    const QWidget* box =
        preview->findChild<QWidget*>(QStringLiteral("receipt-preview-printer-message"));
    // The box is mapped into the viewport's coordinates, because its own position is relative to
    // the scrolled content and says nothing about what is in view.
    const QWidget* viewport = preview->content()->scrollArea()->viewport();
    EXPECT_TRUE(viewport->rect().contains(
        QRect(box->mapTo(viewport, QPoint(0, 0)), box->size()).bottomLeft()));

    // Held, so the picture shows the busy state after an earlier failure; the release with exit
    // code 0 then lets the print succeed.
    runner.scriptHeld();
    QTest::mouseClick(preview->printButton(), Qt::LeftButton);
    render(preview, QStringLiteral("while_printing"));
    runner.release(ProcessResult::exited(0));
    QApplication::processEvents();
    // A successful retry closes the preview even after a failed attempt, which also leaves the
    // host free for the next size.
    EXPECT_TRUE(shown->isReady());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

}  // namespace
}  // namespace velmorant
