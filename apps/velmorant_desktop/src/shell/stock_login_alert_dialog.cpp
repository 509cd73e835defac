/*
 * Turns lists of product names into short alert lines and shows them in a dialog with two buttons.
 * The free functions build the text, and the constructor runs them once to fill m_lines. The
 * labels are made from that stored list, so lines() matches what is on screen. Both buttons accept
 * the dialog; the stock button also emits openStockRequested.
 */
#include "shell/stock_login_alert_dialog.h"

#include "features/common/dialog_card.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmorant {
namespace {

constexpr int kShownNames = 3;

// The wording brings its own leading space. Five names A to E with " low-stock item(s)" give "• 5
// low-stock item(s) — A, B, C +2 more".
QString line(qsizetype count, const QString& what, const QStringList& names) {
  return QStringLiteral("\u2022 ") + QString::number(count) + what + stockAlertSampleNames(names);
}

QLabel* alertWrappedText(const QString& text, TypeRole role, QRgb color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(AppTypography::font(role));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, argb(color));
  label->setPalette(palette);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

QString stockAlertSampleNames(const QStringList& names) {
  if (names.isEmpty()) return {};
  // mid() stops at the end of a shorter list, so one or two names need no case of their own.
  QString text = QStringLiteral(" \u2014 ") + names.mid(0, kShownNames).join(QStringLiteral(", "));
  // Exactly three names get no suffix; four give " +1 more".
  if (names.size() > kShownNames) {
    text += QStringLiteral(" +") + QString::number(names.size() - kShownNames) +
            QStringLiteral(" more");
  }
  return text;
}

QStringList stockLoginAlertLines(const StockLoginAlertLists& lists) {
  QStringList lines;
  if (!lists.outOfStock.isEmpty()) {
    lines << line(lists.outOfStock.size(), QStringLiteral(" out-of-stock item(s)"),
                  lists.outOfStock);
  }
  if (!lists.lowStock.isEmpty()) {
    lines << line(lists.lowStock.size(), QStringLiteral(" low-stock item(s)"), lists.lowStock);
  }
  if (!lists.expired.isEmpty()) {
    lines << line(lists.expired.size(), QStringLiteral(" expired item(s)"), lists.expired);
  }
  if (!lists.expiring.isEmpty()) {
    lines << line(lists.expiring.size(),
                  QStringLiteral(" item(s) expiring within ") +
                      QString::number(lists.expiryWarningDays) + QStringLiteral(" day(s)"),
                  lists.expiring);
  }
  return lines;
}

// Empty lists still build a dialog, with only the introduction and the settings hint, so a caller
// that wants none then has to ask isEmpty() first.
StockLoginAlertDialog::StockLoginAlertDialog(const StockLoginAlertLists& lists, QWidget* parent)
    : QDialog(parent), m_lines(stockLoginAlertLines(lists)) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Stock alerts"));
  setModal(true);
  // setModal(true) alone would block the whole application; this limits the block to the parent
  // window and those above it.
  setWindowModality(Qt::WindowModal);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(
      alertWrappedText(QStringLiteral("Review these stock risks before trading continues."),
                       TypeRole::bodyMedium, AppColors::ink, body));
  for (const QString& text : m_lines) {
    auto* label = alertWrappedText(text, TypeRole::bodyMedium, AppColors::ink, body);
    label->setObjectName(QStringLiteral("stockAlertLine"));
    column->addWidget(label);
  }
  column->addSpacing(4);
  column->addWidget(
      alertWrappedText(QStringLiteral("Change alert settings in Setup > Store & device."),
                       TypeRole::bodySmall, AppColors::mutedText, body));
  // Spare height goes below the text, so a short list stays at the top.
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 240;
  limits.maxHeight = 420;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  // The parent may be a widget inside a window, so the size of its top-level window is taken.
  // Without a parent no reference size is set.
  if (parent != nullptr) m_content->setReferenceSize(parent->window()->size());

  m_continue = makeButton(ButtonVariant::outlined, QStringLiteral("Continue"), {}, this);
  m_openStock = makeButton(ButtonVariant::filled, QStringLiteral("Open stock"),
                           QStringLiteral("inventory"), this);
  // The card floats on the page colour, its shadow visible around it.
  layOutDialogCard(this, QStringLiteral("Stock alerts"), {}, QStringLiteral("warning"), m_content,
                   {m_continue, m_openStock}, DialogCardSize::free);

  // Return presses "Continue", although "Open stock" is the filled button.
  m_continue->setDefault(true);
  connect(m_continue, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_openStock, &QPushButton::clicked, this, [this] {
    // Accepting first hides the modal dialog before the receivers of the signal run.
    accept();
    Q_EMIT openStockRequested();
  });
}

}  // namespace velmorant
