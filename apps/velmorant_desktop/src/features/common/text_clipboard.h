#pragma once

#include <QString>

namespace velmorant {

// The program's one way to put text on the clipboard. The real one is the
// system clipboard; tests put a recording one in its place with
// `TextClipboard::Override`.
class TextClipboard {
 public:
  virtual ~TextClipboard() = default;

  virtual void setText(const QString& text) = 0;

  // The clipboard in use: the override while one stands, else the system's.
  static TextClipboard& current();

  // Puts `clipboard` in place for its own lifetime (tests).
  class Override {
   public:
    explicit Override(TextClipboard& clipboard);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    TextClipboard* m_previous;
  };

 private:
  static TextClipboard*& overrideSlot();
};

// The system clipboard of the running application.
class SystemTextClipboard : public TextClipboard {
 public:
  void setText(const QString& text) override;
};

}  // namespace velmorant
