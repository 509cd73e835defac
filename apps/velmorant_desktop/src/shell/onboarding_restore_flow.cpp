// The set-up's restore from a backup file.

#include "shell/first_run_onboarding_screen.h"

#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>

namespace velmorant {

QWidget* FirstRunOnboardingScreen::restoreStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(new ElidedLabel(QStringLiteral("Restore from Backup after manager login."),
                                    AppTypography::style(TypeRole::bodyMedium), box));
  return box;
}

QCoro::Task<> FirstRunOnboardingScreen::restoreBackup() {
  fail(QStringLiteral("Restore from Backup after manager login."));
  co_return;
}

}  // namespace velmorant
