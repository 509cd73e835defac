// The stock alert dialog on its own: its lines, its two actions, its size
// over windows of three sizes, and how it looks.

#include "shell/stock_login_alert_dialog.h"
#include "design_system/app_theme.h"
#include "design_system/components/app_compact_dialog_content.h"

#include "support/screenshot_dir.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;

// Sizes chosen for the line forms the first test expects: two out-of-stock names are listed in
// full, while five low-stock names show three and "+2 more" (5 - 3 = 2). The ice cream sits in two
// lists and counts in both lines.
StockLoginAlertLists sampleLists() {
  StockLoginAlertLists lists;
  lists.outOfStock = {QStringLiteral("Laundry Soap Bar"), QStringLiteral("Tomato Sardine 425g")};
  lists.lowStock = {QStringLiteral("Imported Rice 5kg"), QStringLiteral("Bottled Water 500ml"),
                    QStringLiteral("Vanilla Ice Cream 500ml"), QStringLiteral("Cooking Oil 1L"),
                    QStringLiteral("Sugar 1kg")};
  lists.expiring = {QStringLiteral("Vanilla Ice Cream 500ml")};
  lists.expiryWarningDays = 30;
  return lists;
}

class StockLoginAlertDialogTest : public ::testing::Test {
 protected:
  // Runs once before the tests of this suite. The cast gives null when the instance is missing or
  // is not a QApplication, and then the theme is skipped.
  static void SetUpTestSuite() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
  }
};

TEST_F(StockLoginAlertDialogTest, ShowsOneLinePerRiskAndItsActionsCloseIt) {
  QWidget window;
  window.resize(1024, 700);
  window.show();
  // Declared after its parent window, so it is destroyed first; otherwise the window would try to
  // delete a child that lives on the stack.
  StockLoginAlertDialog dialog(sampleLists(), &window);
  EXPECT_EQ(dialog.objectName(), QStringLiteral("stock_login_alert_compact_dialog"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Stock alerts"));
  EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
  QStringList shown;
  for (const QLabel* line : dialog.findChildren<QLabel*>(QStringLiteral("stockAlertLine"))) {
    shown << line->text();
  }
  // Compares the order as well as the text: out of stock, low stock, then expiring.
  EXPECT_EQ(shown, (QStringList{
                       QStringLiteral("\u2022 2 out-of-stock item(s) \u2014 Laundry Soap Bar, "
                                      "Tomato Sardine 425g"),
                       QStringLiteral("\u2022 5 low-stock item(s) \u2014 Imported Rice 5kg, "
                                      "Bottled Water 500ml, Vanilla Ice Cream 500ml +2 more"),
                       QStringLiteral("\u2022 1 item(s) expiring within 30 day(s) \u2014 Vanilla "
                                      "Ice Cream 500ml"),
                   }));

  QSignalSpy openStock(&dialog, &StockLoginAlertDialog::openStockRequested);
  dialog.open();
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(dialog.continueButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(openStock.count(), 0);

  // The same dialog is opened a second time under the same spy, so the count of 1 below comes from
  // this button alone.
  dialog.open();
  QTest::mouseClick(dialog.openStockButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(openStock.count(), 1);
}

TEST_F(StockLoginAlertDialogTest, FollowsTheWindowSizeWithinItsLimitsAndRenders) {
  struct Size {
    int width;
    int height;
    int bodyWidth;
  };
  // The expected widths fit a body 96 narrower than the window, held between 320 and 520: 1024 -
  // 96 = 928 gives 520, 560 - 96 = 464 stays, and 380 - 96 = 284 gives 320.
  forEachCase<Size>({{1366, 768, 520}, {1024, 700, 520}, {560, 480, 464}, {380, 400, 320}},
                    [](const Size& s) {
                      QWidget window;
                      window.resize(s.width, s.height);
                      window.show();
                      StockLoginAlertDialog dialog(sampleLists(), &window);
                      dialog.open();
                      // Layout work posted by open() has to run before the sizes are read.
                      for (int round = 0; round < 4; ++round) QApplication::processEvents();
                      EXPECT_EQ(dialog.content()->width(), s.bodyWidth);
                      EXPECT_LE(dialog.content()->height(), 420);
                      const QString name =
                          QStringLiteral("stock_login_alert_%1x%2.png").arg(s.width).arg(s.height);
                      EXPECT_TRUE(dialog.grab().save(testing::screenshotPath(name)));
                      dialog.reject();
                    });
}

}  // namespace
}  // namespace velmorant
