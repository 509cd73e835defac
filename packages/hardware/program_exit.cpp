/*
 * Asks Qt to leave its event loops; the call itself returns.
 */
#include "hardware/program_exit.h"

#include <QCoreApplication>

namespace velmorant {

void QtProgramExit::exit(int exitCode) { QCoreApplication::exit(exitCode); }

}  // namespace velmorant
