// The stock list with 100,000 products, offscreen in a 1366 x 768 window:
// - from the table's construction to its first painted frame (the window
//   is made, the table built over the products and shown, and the event
//   loop runs until the list has been painted once);
// - a filtered view of 50,000 of those products handed to the shown table,
//   to the repainted frame.
// The products are made once, outside the timing; some name real picture
// files, so the rows in sight decode their thumbnails as in a shop.
#include "features/stock/stock_table.h"

#include "core_domain/catalog/product.h"
#include "design_system/app_theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace velmorant;

constexpr int kProducts = 100000;

// The products hold paths into the temporary directory, so both are kept in one object that lives
// until the program ends.
struct Catalogue {
  QTemporaryDir pictures;
  std::vector<Product> products;
  std::vector<Product> filtered;  // every second product
};

Catalogue& catalogue() {
  static std::unique_ptr<Catalogue> made;
  if (made) return *made;
  made = std::make_unique<Catalogue>();
  QStringList pictures;
  for (int n = 0; n < 24; ++n) {
    QImage image(480, 360, QImage::Format_RGB32);
    // Steps of 15 degrees give the 24 pictures hues from 0 to 345, each different.
    image.fill(QColor::fromHsv((n * 15) % 360, 120, 220));
    const QString path = made->pictures.filePath(QStringLiteral("item-%1.png").arg(n));
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "stock_table_bench: could not write %s\n", qPrintable(path));
      std::abort();
    }
    pictures << path;
  }
  const QStringList categories = {QStringLiteral("groceries"), QStringLiteral("drinks"),
                                  QStringLiteral("household"), QStringLiteral("phones")};
  made->products.reserve(kProducts);
  for (int n = 0; n < kProducts; ++n) {
    Product product;
    product.id = QStringLiteral("prod_%1").arg(n, 6, 10, QLatin1Char('0'));
    product.sku = QStringLiteral("SKU-%1").arg(n, 6, 10, QLatin1Char('0'));
    product.name = QStringLiteral("Stock item number %1 in a longer shop name").arg(n);
    product.categoryId = categories[n % categories.size()];
    product.unitPrice = 5 + (n % 97) * 1.25;
    product.costPrice = product.unitPrice * 0.7;
    product.stockOnHand = n % 23;
    product.reorderLevel = 4;
    if (n % 3 == 0) product.barcode = QStringLiteral("600%1").arg(n, 9, 10, QLatin1Char('0'));
    // Only even numbers get a picture, taken in turn: product 26 has pictures[2].
    if (n % 2 == 0) product.imageUrl = pictures[n % pictures.size()];
    // Months stay within 1 to 12 and days within 1 to 28, so every combination is a real date,
    // February included. Product 35 expires on 8 December.
    if (n % 5 == 0) product.expiryDate = UtcDateTime::fromUtcFields(2026, 1 + n % 12, 1 + n % 28);
    product.updatedAt = UtcDateTime::fromUtcFields(2026, 2, 1 + n % 28, 10);
    product.isAvailable = n % 11 != 0;
    made->products.push_back(product);
    // The odd numbers make up the filtered view, so none of its rows has a picture.
    if (n % 2 == 1) made->filtered.push_back(product);
  }
  return *made;
}

// The list is taken by value so that a caller can move in a copy it made while the clock was
// stopped. The callbacks do nothing, since neither benchmark acts on a row.
StockTableInputs inputsOver(std::vector<Product> products) {
  return StockTableInputs{
      .products = std::move(products),
      .categoryLabelFor = [](const Product& p) { return p.categoryId; },
      .canManage = true,
      .isBusy = false,
      .onRestock = [](Product) -> QCoro::Task<> { co_return; },
      .onEdit = [](Product) -> QCoro::Task<> { co_return; },
      .onSelect = [](const Product&) {},
      .expiryWarningDays = 30};
}

// Counts the list's paints.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  // Returning false lets the event go on to the viewport; true would swallow it and the list would
  // not be drawn.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The table belongs to the window through Qt's parent link, so the plain pointer is valid only
// until window is reset.
struct Window {
  std::unique_ptr<QWidget> window;
  StockTable* table = nullptr;
};

Window openTable(std::vector<Product> products, PaintCounter& counter) {
  Window shown;
  shown.window = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(shown.window.get());
  column->setContentsMargins(16, 16, 16, 16);
  shown.table = new StockTable(inputsOver(std::move(products)));
  // A QListView receives its paint events on its viewport, so the filter is installed there, and
  // before show() so that the first paint is counted.
  shown.table->listView()->viewport()->installEventFilter(&counter);
  column->addWidget(shown.table);
  shown.window->resize(1366, 768);
  shown.window->show();
  return shown;
}

// The caller passes the paint count it saw before its change, so a paint that already happened
// during the change also ends the wait. Event rounds are capped at 200, after which a list that
// was not painted gives false instead of a hang.
bool runUntilPainted(const PaintCounter& counter, int before) {
  for (int round = 0; round < 200 && counter.paints == before; ++round) {
    QCoreApplication::processEvents();
  }
  return counter.paints > before;
}

void BM_StockTable100kToFirstPaint(benchmark::State& state) {
  Catalogue& shop = catalogue();
  for (auto _ : state) {
    state.PauseTiming();
    // The copy is made while the clock is stopped and then moved on, so making it is not timed.
    std::vector<Product> products = shop.products;
    PaintCounter counter;
    state.ResumeTiming();
    Window shown = openTable(std::move(products), counter);
    const bool painted = runUntilPainted(counter, 0);
    state.PauseTiming();
    if (!painted || shown.table->model().rowCount() != kProducts) {
      state.SkipWithError("the table did not paint its 100,000 rows");
    }
    shown.window.reset();
    QCoreApplication::processEvents();
    // PauseTiming expects a running timer, so the clock is restarted before the next round.
    state.ResumeTiming();
  }
}

void BM_StockTableFilteredViewToRepaint(benchmark::State& state) {
  Catalogue& shop = catalogue();
  PaintCounter counter;
  Window shown = openTable(shop.products, counter);
  if (!runUntilPainted(counter, 0)) {
    state.SkipWithError("the table did not paint");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Each round starts from the whole list on screen.
    if (shown.table->model().rowCount() != kProducts) {
      const int shownBefore = counter.paints;
      shown.table->refresh(inputsOver(shop.products));
      runUntilPainted(counter, shownBefore);
    }
    std::vector<Product> next = shop.filtered;
    // Read the size now, because next is moved from below.
    const std::size_t expected = next.size();
    const int before = counter.paints;
    state.ResumeTiming();
    shown.table->refresh(inputsOver(std::move(next)));
    const bool painted = runUntilPainted(counter, before);
    state.PauseTiming();
    if (!painted || static_cast<std::size_t>(shown.table->model().rowCount()) != expected) {
      state.SkipWithError("the table did not repaint the new view");
    }
    state.ResumeTiming();
  }
}

BENCHMARK(BM_StockTable100kToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StockTableFilteredViewToRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // This must come before the application object, which picks its platform at construction.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
