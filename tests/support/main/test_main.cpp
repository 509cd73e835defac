#include <gtest/gtest.h>

#include <QCoreApplication>

// Shared entry of the test programs: one Qt application object for the
// whole run, so that Qt's event loop, timers and sockets are available.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
