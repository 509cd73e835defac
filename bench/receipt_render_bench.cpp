// The receipt text of a ten-line sale, as the counter renders it for the
// preview and the printer: shop details, ten item lines, a discount, the
// three-component tax split, notes and footer, a staff list of twenty to
// find the cashier in, and the creation time on the local clock. A second
// case renders the same sale stored without tax lines, so the tax lines come
// from the current settings. Target: 10,000 receipts a second or more
// (items_per_second).
#include "core_domain/identity/store_profile.h"
#include "core_domain/sales/sale.h"
#include "sales/receipt_text.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace velmorant;

constexpr int kLines = 10;
// Must stay above 17, because the sale's operator is user-17 and the staff ids run from user-0 to
// kStaff - 1.
constexpr int kStaff = 20;
// Also the prefix of the line and payment ids, so those are longer still.
const QString kSaleId = QStringLiteral("sale_tenant_1_store_1_device_1_user_17_1773531000123456");

// Builds everything the renderer needs besides the sale. The default rate of 20 equals the sum of
// the stored tax lines' rates, 15 + 2.5 + 2.5.
SaleReceiptContext shopContext() {
  SaleReceiptContext context;
  context.storeProfile.id = QStringLiteral("store-1");
  context.storeProfile.name = QStringLiteral("Asante Gold & Retail");
  context.storeProfile.countryCode = QStringLiteral("GH");
  context.storeProfile.phone = QStringLiteral("024 555 0101");
  context.storeProfile.address = QStringLiteral("12 Market Road, Kumasi");
  context.storeProfile.receiptFooter = QStringLiteral("Thank you for shopping with us!");
  context.storeProfile.taxDisplayName = QStringLiteral("VAT");
  context.terminalLabel = QStringLiteral("Front counter");
  context.deviceId = QStringLiteral("device-1");
  context.settings.defaultTaxRate = 20;
  context.settings.receiptPrinterMode = QStringLiteral("escpos_network");
  context.settings.receiptPrinterHost = QStringLiteral("192.168.1.50");
  // Every third account, from user-0 to user-18, is inactive. The cashier, user-17, is active (17
  // % 3 is 2) and sits near the end, so a search from the front passes 17 others first.
  for (int i = 0; i < kStaff; ++i) {
    context.staff.push_back(UserAccount{.id = QStringLiteral("user-%1").arg(i),
                                        .displayName = QStringLiteral("Staff member %1").arg(i),
                                        .isActive = i % 3 != 0});
  }
  // Someone other than the sale's cashier, whose display name is "Staff member 17".
  context.signedInDisplayName = QStringLiteral("Staff member 2");
  return context;
}

// Builds the sale with amounts that follow from its lines, so changing kLines or the prices
// carries through to the tax, total and payment. The creation time is 23:30 UTC, which is already
// the next day on a local clock half an hour or more ahead.
Sale tenLineSale() {
  Sale sale{.id = kSaleId,
            .storeId = QStringLiteral("store-1"),
            .operatorId = QStringLiteral("user-17"),
            .createdAt = UtcDateTime::fromUtcFields(2026, 3, 14, 23, 30, 0, 125, 456),
            .status = SaleStatus::completed,
            .sessionId = QStringLiteral("session_tenant_1_user_17_1773500000000000"),
            .customerName = QStringLiteral("Yaw Darko")};
  double subtotal = 0;
  for (int i = 0; i < kLines; ++i) {
    // Prices run from 4.75 to 36.25 and quantities cycle through 1, 2 and 3, giving a subtotal of
    // 394.75 for ten lines.
    const double price = 4.75 + i * 3.5;
    const std::int64_t quantity = 1 + i % 3;
    sale.lines.push_back(SaleLine{.id = kSaleId + QStringLiteral("_product_%1").arg(i),
                                  .saleId = kSaleId,
                                  .productId = QStringLiteral("product_%1").arg(i),
                                  .productName = QStringLiteral("Catalogue item %1").arg(i),
                                  .quantity = quantity,
                                  .unitPrice = price});
    subtotal += price * static_cast<double>(quantity);
  }
  sale.subtotalAmount = subtotal;
  sale.discountAmount = subtotal * 0.1;
  const double taxable = subtotal - sale.discountAmount;
  // Taxable amount times percent is already the tax in hundredths, so rounding that product and
  // dividing by 100 gives two decimals. For the 15 percent line, 355.275 * 15 is 5329.125, which
  // rounds to 5329 and is stored as 53.29.
  sale.taxAmount = std::round(taxable * 20) / 100;
  const double vat = std::round(taxable * 15) / 100;
  const double nhil = std::round(taxable * 2.5) / 100;
  // The last component is the remainder rather than a rounded share of its own, so the three lines
  // add up to taxAmount whatever the rounding of the other two did.
  sale.taxLines = {SaleTaxLine{.code = QStringLiteral("VAT"),
                               .label = QStringLiteral("VAT"),
                               .ratePercent = 15,
                               .amount = vat},
                   SaleTaxLine{.code = QStringLiteral("NHIL"),
                               .label = QStringLiteral("NHIL"),
                               .ratePercent = 2.5,
                               .amount = nhil},
                   SaleTaxLine{.code = QStringLiteral("GETFL"),
                               .label = QStringLiteral("GETFund"),
                               .ratePercent = 2.5,
                               .amount = sale.taxAmount - vat - nhil}};
  // The discounted amount can have three decimals (355.275), so the sum is rounded again. The
  // single payment below takes this same value and settles the sale in full.
  sale.totalAmount = std::round((taxable + sale.taxAmount) * 100) / 100;
  sale.payments.push_back(Payment{.id = kSaleId + QStringLiteral("_payment"),
                                  .saleId = kSaleId,
                                  .method = PaymentMethod::mobileMoney,
                                  .amount = sale.totalAmount});
  sale.notes = QStringLiteral("Discount GHS 18.63; VAT/NHIL/GETFund GHS 33.53");
  return sale;
}

// Shared body of both cases. The context is built before the loop, so only rendering is timed.
void renderReceipts(benchmark::State& state, const Sale& sale) {
  const SaleReceiptContext context = shopContext();
  for (auto _ : state) {
    const QString text = renderSaleReceipt(sale, std::nullopt, context);
    // Keeps the compiler from discarding a text that nothing else reads.
    benchmark::DoNotOptimize(text.constData());
  }
  // One iteration renders one receipt, so the item rate is receipts per second.
  state.SetItemsProcessed(state.iterations());
}

// The temporary sale lives until renderReceipts returns, so passing it by reference holds for the
// whole loop.
void BM_RenderTenLineSaleReceipt(benchmark::State& state) { renderReceipts(state, tenLineSale()); }
BENCHMARK(BM_RenderTenLineSaleReceipt)->Unit(benchmark::kMicrosecond);

void BM_RenderTenLineSaleReceiptWithoutStoredTaxLines(benchmark::State& state) {
  Sale sale = tenLineSale();
  // Only the split is removed; taxAmount and totalAmount stay, so both cases render a sale with
  // the same amounts.
  sale.taxLines.clear();
  renderReceipts(state, sale);
}
// The unit changes how times are printed, not the item rate.
BENCHMARK(BM_RenderTenLineSaleReceiptWithoutStoredTaxLines)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it stands outside the unnamed namespace and may appear only once in the
// program.
BENCHMARK_MAIN();
