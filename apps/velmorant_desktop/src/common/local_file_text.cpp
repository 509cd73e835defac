/*
 * Turns typed text into a local path by peeling off blanks, quotes and a file: address in that
 * order, and tests the result last, so a network path inside any of these wrappings is refused
 * too.
 */
#include "common/local_file_text.h"

#include "core_domain/text_utils.h"

#include <QUrl>

namespace velmorant {

bool namesAnotherComputer(const QString& path) {
  const auto separator = [&path](qsizetype at) {
    return path.size() > at &&
           (path.at(at) == QLatin1Char('/') || path.at(at) == QLatin1Char('\\'));
  };
  return separator(0) && separator(1);
}

std::optional<QString> typedLocalFilePath(const QString& text) {
  QString path = trimText(text);
  if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"'))) {
    path = trimText(path.mid(1, path.size() - 2));
  }
  if (path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
    QUrl address(path);
    if (address.isLocalFile()) {
      const QString host = address.host();
      if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
      }
      // With the host left in, toLocalFile would give "//localhost/..." and the check below would
      // refuse a file of this computer.
      address.setHost(QString());
      path = address.toLocalFile();
    }
  }
  if (namesAnotherComputer(path)) return std::nullopt;
  return path;
}

}  // namespace velmorant
