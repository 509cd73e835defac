#include "app/app_start.h"
#include "app/process_memory.h"
#include "app/velmorant_application.h"
#include "hardware/process_runner.h"
#include "hardware/program_exit.h"

int main(int argc, char* argv[]) {
  velmorant::keepFreedMemoryForReuse();
  velmorant::VelmorantApplication app(argc, argv);
  velmorant::QtProgramExit programExit;
  velmorant::QtProcessRunner processRunner;
  // Holds the single-instance lock and the window until the event loop ends.
  velmorant::AppStart start({.programExit = programExit, .processRunner = processRunner});
  start.run();
  return velmorant::VelmorantApplication::exec();
}
