#include <gtest/gtest.h>

#include <QApplication>

// Entry of the test programs that drive widgets: one QApplication for the
// whole run (headless with QT_QPA_PLATFORM=offscreen).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
