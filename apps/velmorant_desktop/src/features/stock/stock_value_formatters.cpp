/*
 * Normalizes and checks colour texts, both through the same trimming and hash removal, so
 * surrounding blanks and one leading hash never affect validity.
 */
#include "features/stock/stock_value_formatters.h"

#include "core_domain/text_utils.h"

#include <QRegularExpression>

namespace velmorant {
namespace {

QString withoutHash(const QString& text) {
  QString rest = trimText(text);
  // Only one hash goes: "##E8F5E9" keeps its second and fails the check.
  if (rest.startsWith(QLatin1Char('#'))) rest.remove(0, 1);
  return rest;
}

}  // namespace

QString stockNormalizeHexColor(const QString& text) {
  if (trimText(text).isEmpty()) return {};
  return QLatin1Char('#') + withoutHash(text).toUpper();
}

bool stockIsValidHexColor(const QString& text) {
  static const QRegularExpression sixHexDigits(QStringLiteral("^[0-9a-fA-F]{6}$"));
  return sixHexDigits.match(withoutHash(text)).hasMatch();
}

}  // namespace velmorant
