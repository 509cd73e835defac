#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace velmorant {

// What a file dialog asks: its title, the proposed file name (save only),
// the extensions it offers ("csv", "json", "png" ...; none = any file) and
// the folder it opens in (empty: where the dialog last was). The dialog
// goes anywhere from there: other folders and drives stay in reach.
struct FilePromptRequest {
  QString title;
  QString suggestedName;
  QStringList extensions;
  QString startFolder = {};
};

// The program's one way to ask the user for a file: a save or an open
// dialog that gives a path, or none when the user cancels. The real prompts
// are Qt's file dialogs, opened window-modal over `parent` and awaited
// without a nested event loop; tests put a scripted set in their place
// with `FilePrompts::Override`.
class FilePrompts {
 public:
  virtual ~FilePrompts() = default;

  virtual QCoro::Task<std::optional<QString>> savePath(QWidget* parent,
                                                       FilePromptRequest request) = 0;
  virtual QCoro::Task<std::optional<QString>> openPath(QWidget* parent,
                                                       FilePromptRequest request) = 0;

  // The prompts in use: the override while one stands, else Qt's dialogs.
  static FilePrompts& current();

  // Puts `prompts` in place for its own lifetime (tests).
  class Override {
   public:
    explicit Override(FilePrompts& prompts);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    FilePrompts* m_previous;
  };

 private:
  static FilePrompts*& overrideSlot();
};

// Qt's own file dialogs.
class QtFilePrompts : public FilePrompts {
 public:
  QCoro::Task<std::optional<QString>> savePath(QWidget* parent,
                                               FilePromptRequest request) override;
  QCoro::Task<std::optional<QString>> openPath(QWidget* parent,
                                               FilePromptRequest request) override;

  // "CSV files (*.csv)" for {"csv"}; "All files (*)" for none.
  static QString nameFilter(const QStringList& extensions);
};

// Writes `bytes` as the whole file at `path`, replacing it only once all is
// written; throws PlainError naming the path when that fails.
void writeWhole(const QString& path, const QByteArray& bytes);

}  // namespace velmorant
