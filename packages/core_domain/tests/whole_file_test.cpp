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
// is left beside it), and the reason names the file or its folder.
TEST(WholeFile, AFileTheDiskRefusesKeepsItsOldContent) {
  testing::TempDataDir dir;
  const QString path = dir.writeFile(QStringLiteral("kept/settings.json"), "old");
  struct Case {
    const char* name;
    QString path;
    bool fullDisk;
    QString failure;
  };
  const QString blocked = dir.writeFile(QStringLiteral("blocked"), "a file");
  for (const Case& c :
       {Case{"a folder that cannot be made", blocked + QStringLiteral("/settings.json"), false,
             QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(blocked) +
                 QLatin1Char('.')},
        // QSaveFile takes the bytes into its buffer and reports its commit
        // done although the flush inside it failed: the file would be empty.
        Case{"a full disk", path, true,
             QStringLiteral("Could not write ") + QDir::toNativeSeparators(path) +
                 QStringLiteral(": File too large")}}) {
    SCOPED_TRACE(c.name);
    std::optional<QString> failure;
    {
      std::optional<testing::FullDiskForFiles> full;
      if (c.fullDisk) full.emplace();
      failure = saveWholeFile(c.path, "new", {.createFolder = true});
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(dir.readFile(QStringLiteral("kept/settings.json")), "old");
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("kept"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("settings.json")});
  }
}

}  // namespace
}  // namespace velmorant
