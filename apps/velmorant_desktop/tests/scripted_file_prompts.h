#pragma once

// File prompts that answer from a script instead of showing a dialog:
// each save or open takes the next answer queued for its kind (a path, or
// none for a cancelled dialog) and records what was asked.
//
//   ScriptedFilePrompts prompts;
//   prompts.answerSave(dir.filePath("stock.csv"));
//   ... click "Export" ...
//   EXPECT_EQ(prompts.saveRequests().front().suggestedName, "velmorant-stock-list-2026-12-15.csv");

#include "features/common/file_prompts.h"

#include <QList>

#include <deque>
#include <optional>

namespace velmorant::testing {

class ScriptedFilePrompts : public FilePrompts {
 public:
  ScriptedFilePrompts() : m_override(*this) {}

  void answerSave(std::optional<QString> path) { m_saves.push_back(std::move(path)); }
  void answerOpen(std::optional<QString> path) { m_opens.push_back(std::move(path)); }

  const QList<FilePromptRequest>& saveRequests() const { return m_saveRequests; }
  const QList<FilePromptRequest>& openRequests() const { return m_openRequests; }

  QCoro::Task<std::optional<QString>> savePath(QWidget*, FilePromptRequest request) override {
    m_saveRequests << request;
    co_return next(m_saves);
  }
  QCoro::Task<std::optional<QString>> openPath(QWidget*, FilePromptRequest request) override {
    m_openRequests << request;
    co_return next(m_opens);
  }

 private:
  // An unscripted prompt counts as cancelled.
  static std::optional<QString> next(std::deque<std::optional<QString>>& queue) {
    if (queue.empty()) return std::nullopt;
    std::optional<QString> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }

  std::deque<std::optional<QString>> m_saves;
  std::deque<std::optional<QString>> m_opens;
  QList<FilePromptRequest> m_saveRequests;
  QList<FilePromptRequest> m_openRequests;
  FilePrompts::Override m_override;
};

}  // namespace velmorant::testing
