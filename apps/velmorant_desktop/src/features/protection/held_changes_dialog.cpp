#include "features/protection/held_changes_dialog.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/desktop_date_time_formatters.h"
#include "features/common/dialog_card.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>

namespace velmorant {
namespace {

// The list's greatest width, as the card gives it.
constexpr int kHeldChangesListWidth = 620;

QString heldChangesIntro(std::size_t count) {
  return QString::number(count) +
         QStringLiteral(
             " change(s) of this shop never reached the cloud from the computer they were made "
             "on, and are held for a manager's review. \"Adopt and send\" sends them from this "
             "computer; a change the cloud already has is not applied twice.");
}

}  // namespace

HeldChangesDialog::HeldChangesDialog(
    const std::vector<VelmorantController::HeldSyncChange>& changes, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Held changes"));
  setModal(true);
  setWindowModality(Qt::WindowModal);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  m_intro = new ElidedLabel(heldChangesIntro(changes.size()),
                            AppTypography::style(TypeRole::bodyMedium), body);
  m_intro->setObjectName(QStringLiteral("heldChangesIntro"));
  m_intro->setMaxLines(0);
  column->addWidget(m_intro);

  // Kind, record and time in three columns, the record taking what is left.
  auto* table = new QWidget(body);
  table->setObjectName(QStringLiteral("heldChangesList"));
  auto* grid = new QGridLayout(table);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(1, 1);
  const TypeStyle heading =
      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText).withWeight(700);
  const QStringList headings{QStringLiteral("Kind"), QStringLiteral("Record"),
                             QStringLiteral("Time")};
  for (int c = 0; c < headings.size(); ++c) {
    grid->addWidget(new ElidedLabel(headings[c], heading, table), 0, c);
  }
  const TypeStyle cell = AppTypography::style(TypeRole::bodySmall);
  int row = 1;
  for (const VelmorantController::HeldSyncChange& change : changes) {
    const QString time = shortDateTime(change.madeAt);
    const QStringList texts{change.kind, change.record, time};
    for (int c = 0; c < texts.size(); ++c) {
      auto* label = new ElidedLabel(texts[c], c == 0 ? cell.withWeight(700) : cell, table);
      label->setObjectName(QStringLiteral("heldChangeCell"));
      label->setToolTip(c == 1 && change.record != change.recordId
                            ? change.record + QStringLiteral(" (") + change.recordId +
                                  QLatin1Char(')')
                            : texts[c]);
      grid->addWidget(label, row, c);
      m_cells << label;
    }
    m_rows << texts.join(QStringLiteral(" | "));
    ++row;
  }
  column->addWidget(table);
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = kHeldChangesListWidth;
  limits.minHeight = 160;
  limits.maxHeight = 440;
  // Room under the list for the refusal line and the buttons.
  limits.verticalReserve = 280;
  // Sized by the window it opens over, and again when that window changes.
  m_content = new AppCompactDialogContent(body, limits);

  auto* around = new QWidget;
  auto* aroundColumn = new QVBoxLayout(around);
  aroundColumn->setContentsMargins(0, 0, 0, 0);
  aroundColumn->setSpacing(10);
  aroundColumn->addWidget(m_content, 1);
  m_refusal = new ElidedLabel({}, AppTypography::style(TypeRole::bodySmall)
                                      .withColor(AppColors::dangerRed)
                                      .withWeight(700),
                              around);
  m_refusal->setObjectName(QStringLiteral("heldChangesRefusal"));
  m_refusal->setMaxLines(3);
  m_refusal->hide();
  aroundColumn->addWidget(m_refusal);

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, this);
  m_cancel->setObjectName(QStringLiteral("heldChangesCancel"));
  m_adopt = makeButton(ButtonVariant::filled, QStringLiteral("Adopt and send"),
                       QStringLiteral("cloud_upload"), this);
  m_adopt->setObjectName(QStringLiteral("heldChangesAdopt"));
  const DialogCardParts card = layOutDialogCard(
      this, QStringLiteral("Held changes"), QStringLiteral("Restored work waiting for a manager"),
      QStringLiteral("rule_folder"), around, {m_cancel, m_adopt});
  // Wide enough for the three columns; the frame keeps 19 on each side.
  card.frame->setMaxCardWidth(kHeldChangesListWidth + 2 * 19);

  // Enter adopts only once the person has moved to "Adopt and send": the
  // dialog opens on "Cancel", so a stray Enter changes nothing.
  m_cancel->setAutoDefault(true);
  m_adopt->setAutoDefault(true);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_adopt, &QPushButton::clicked, this, [this] {
    m_refusal->hide();
    Q_EMIT adoptRequested();
  });
  m_cancel->setFocus();
}

void HeldChangesDialog::setWaiting(bool waiting) {
  m_cancel->setEnabled(!waiting);
  m_adopt->setEnabled(!waiting);
  if (!waiting && !m_adopt->hasFocus() && !m_cancel->hasFocus()) m_adopt->setFocus();
}

void HeldChangesDialog::showRefusal(const QString& text) {
  m_refusal->setText(text);
  m_refusal->setToolTip(text);
  m_refusal->show();
}

}  // namespace velmorant
