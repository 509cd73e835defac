// Every dialog of the desktop program answers Enter the same way: through
// DialogEnterKeys, which the program's dialog card (layOutDialogCard) gives
// a dialog, or which a dialog of its own make asks for itself. This test
// reads the program's sources, lists every class made directly on QDialog,
// and names each whose constructor's file does neither, and each plain
// QDialog made on the spot.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace velmorant {
namespace {

// The text with its comments turned to spaces.
QString withoutComments(const QString& text) {
  static const QRegularExpression comments(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                           QRegularExpression::DotMatchesEverythingOption);
  QString code = text;
  for (const QRegularExpressionMatch& match : comments.globalMatch(text)) {
    code.replace(match.capturedStart(), match.capturedLength(),
                 QString(match.capturedLength(), u' '));
  }
  return code;
}

bool givesEnterKeys(const QString& code) {
  return code.contains(QStringLiteral("layOutDialogCard(")) ||
         code.contains(QStringLiteral("DialogEnterKeys::of("));
}

TEST(DialogEnterKeysRuleTest, EveryDialogOfTheProgramAnswersEnterThroughTheSharedKeys) {
  const QString root = QStringLiteral(VELMORANT_SOURCE_DIR "/apps/velmorant_desktop/src");
  std::map<QString, QString> sources;  // path → code
  QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    sources[path] = withoutComments(QString::fromUtf8(file.readAll()));
  }
  ASSERT_GT(sources.size(), 100u);

  static const QRegularExpression dialogClass(
      QStringLiteral("\\bclass\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+QDialog\\b"));
  static const QRegularExpression plainDialog(
      QStringLiteral("\\bnew\\s+QDialog\\b|\\bQDialog\\s+\\w+\\s*[({;]"));
  std::vector<std::string> dialogs;
  std::vector<std::string> faults;
  for (const auto& [path, code] : sources) {
    const QString relative = path.mid(root.size() + 1);
    if (plainDialog.match(code).hasMatch()) {
      faults.push_back(relative.toStdString() + ": a plain QDialog");
    }
    for (const QRegularExpressionMatch& match : dialogClass.globalMatch(code)) {
      const QString name = match.captured(1);
      dialogs.push_back(name.toStdString());
      // The file that defines the constructor: Name::Name( in a source, or
      // the header itself (an inline constructor) with its source beside it.
      const QString defined = name + QStringLiteral("::") + name + u'(';
      bool keyed = false;
      bool found = false;
      for (const auto& [other, otherCode] : sources) {
        if (!otherCode.contains(defined)) continue;
        found = true;
        keyed = keyed || givesEnterKeys(otherCode);
      }
      if (!found) {
        const QFileInfo header(path);
        const QString source = header.path() + u'/' + header.completeBaseName() + ".cpp";
        keyed = givesEnterKeys(code) ||
                (sources.count(source) != 0 && givesEnterKeys(sources.at(source)));
      }
      if (!keyed) faults.push_back(relative.toStdString() + ": " + name.toStdString());
    }
  }
  // The program has many dialogs; a reading that finds few has gone wrong.
  EXPECT_GE(dialogs.size(), 20u);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace velmorant
