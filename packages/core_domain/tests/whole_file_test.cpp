#include "core_domain/whole_file.h"

#include "support/file_permissions.h"
#include "support/file_size_limit.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <optional>

namespace velmorant {
namespace {

TEST(WholeFile, ReplacesTheFileWholeInAFolderMadeForIt) {
  testing::TempDataDir dir;
  const QString path = dir.filePath(QStringLiteral("made/for/it/settings.json"));
  EXPECT_EQ(saveWholeFile(path, "first", {.createFolder = true}), std::nullopt);
  EXPECT_EQ(saveWholeFile(path, "second",
                          {.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner}),
            std::nullopt);
  EXPECT_EQ(dir.readFile(QStringLiteral("made/for/it/settings.json")), "second");
  EXPECT_EQ(testing::permissionBits(path), 0600);
}

// Where the disk refuses the file, its old content stays whole (and nothing
// is left beside it), and the reason names the file or its folder, and the
// system's own reason for the refusal: also when the disk took part of the
// bytes first. The disk is filled by a file-size limit, whose reason is
// "File too large".
TEST(WholeFile, AFileTheDiskRefusesKeepsItsOldContent) {
  testing::TempDataDir dir;
  const QString path = dir.writeFile(QStringLiteral("kept/settings.json"), "old");
  struct Case {
    const char* name;
    QString path;
    std::optional<rlim_t> bytesAllowed;  // the file-size limit, if any
    QString failure;
  };
  const QString blocked = dir.writeFile(QStringLiteral("blocked"), "a file");
  const QString tooLarge = QStringLiteral("Could not write ") + QDir::toNativeSeparators(path) +
                           QStringLiteral(": File too large");
  const QByteArray bytes = QByteArray("new ") + QByteArray(64 * 1024, 'x');
  for (const Case& c : {Case{"a folder that cannot be made",
                             blocked + QStringLiteral("/settings.json"), std::nullopt,
                             QStringLiteral("Could not create the folder ") +
                                 QDir::toNativeSeparators(blocked) + QLatin1Char('.')},
                        Case{"a limit that refuses the first byte", path, 0, tooLarge},
                        // The disk takes part of the bytes, then refuses the rest.
                        Case{"a limit reached after a few bytes", path, 3, tooLarge},
                        Case{"a limit reached inside the bytes", path, 40000, tooLarge}}) {
    SCOPED_TRACE(c.name);
    std::optional<QString> failure;
    {
      std::optional<testing::FullDiskForFiles> full;
      if (c.bytesAllowed) full.emplace(*c.bytesAllowed);
      failure = saveWholeFile(c.path, bytes, {.createFolder = true});
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(dir.readFile(QStringLiteral("kept/settings.json")), "old");
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("kept"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("settings.json")});
  }
}

}  // namespace
}  // namespace velmorant
