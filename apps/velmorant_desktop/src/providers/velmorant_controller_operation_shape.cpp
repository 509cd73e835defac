// The two shapes of the controller's operations: busy-guarded coroutines and
// plain synchronous calls.

#include "providers/operation_status_text.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include "core_domain/errors.h"
#include "data_local/sqlite_local_store.h"

#include <QPointer>

namespace velmorant {

QCoro::Task<BusyOperationOutcome> VelmorantController::runBusyOperation(QString label,
                                                                        BusyOperationBody body) {
  if (m_state->busy) co_return BusyOperationOutcome::refusedWhileBusy;

  // Ends the operation on every path out of this frame, the frame's own
  // destruction included: the final status, busy cleared, one notification.
  struct Ending {
    QPointer<VelmorantController> controller;
    QString status;
    ~Ending() {
      if (!controller) return;
      controller->m_state->statusMessage = status;
      controller->m_state->busy = false;
      controller->notifyListeners();
    }
  };

  m_state->busy = true;
  notifyListeners();
  Ending ending{this, operationFailureText(label)};
  BusyOperationOutcome outcome = BusyOperationOutcome::failed;
  try {
    ending.status = co_await body();
    outcome = BusyOperationOutcome::succeeded;
  } catch (const std::exception& error) {
    ending.status = operationFailureText(label, operationErrorText(error));
  } catch (...) {
    ending.status = operationFailureText(label);
  }
  co_return outcome;
}

void VelmorantController::rethrowStoreFailureTold() const { m_state->store->rethrowTold(); }

QString VelmorantController::operationErrorText(const std::exception& error) const {
  if (!m_state->store) return errorPlainText(error);
  return m_state->store->failureText(error);
}

void VelmorantController::finishPlainOperation(const QString& statusMessage) {
  m_state->statusMessage = statusMessage;
  notifyListeners();
}

void VelmorantController::notifyListeners() {
  if (m_state->disposed) return;
  // Until the restart, the disk's refusal stays on the status line (or the
  // failed restore's, which asks for the same restart).
  if (m_state->store) {
    if (const std::optional<QString>& diskFailure = m_state->store->diskFailure()) {
      m_state->statusMessage = m_state->restoreReopeningFailure.value_or(*diskFailure);
    }
  }
  Q_EMIT changed();
}

}  // namespace velmorant
