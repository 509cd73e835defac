#pragma once

// Standard inputs of the gold trade for tests and benchmarks: plain, valid
// values a test changes where it needs to.

#include "gold_domain/buying/gold_buying_input.h"
#include "gold_domain/expenses/gold_capital_movement_input.h"
#include "gold_domain/expenses/gold_expense_input.h"
#include "gold_domain/party/gold_customer.h"
#include "gold_domain/party/gold_supplier.h"
#include "gold_domain/payments/gold_account_movement_input.h"
#include "gold_domain/reports/gold_receipt_report_action_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_data_command_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_exception_disposition.h"
#include "gold_domain/reports/gold_receipt_report_output_descriptor.h"
#include "gold_domain/selling/gold_selling_input.h"

#include <QString>

namespace velmorant::testing {

// A buy of the given figures by customer "C-001" at 2024-03-05T10:15:00.000Z,
// receipt "R-1001", paid in "Cash", with no optional texts.
GoldBuyingInput::Fields buyFields(GoldBuyingTransactionType type, double gross, double water,
                                  double rate, double particles, double transfer, double opening);

// A sale of the given figures to supplier "S-010" at 2024-03-06 09:00:00,
// paid by "Cheque", with no optional values.
GoldSellingInput::Fields sellFields(GoldSellingTransactionType type, double gross, double water,
                                    double rate, double transfer, double opening);

// A payment or debit of `amount` by party `code` at 2024-03-07T11:00:00.000Z
// in "Cash", opening balance 100, no transfer or snapshots; a type that
// states its balance after states 40.
GoldAccountMovementInput::Fields movementFields(GoldAccountMovementType type, const QString& code,
                                                double amount);

// An expense of `amount` under `category` on 2024-03-05 09:15:00, entered
// by "kofi" in "March".
GoldExpenseInput::Fields expenseFields(const QString& category, double amount);

// A capital movement on `date` in "March" 2024 from an opening capital of
// 1000: an initialisation sets 5000; a deduction pays out 200 and buys 300;
// an addition takes 150 in payment, 400 in sales and 50 in profit.
GoldCapitalMovementInput::Fields capitalFields(GoldCapitalMovementType type, const QString& date);

// A customer or supplier master of the given name and code, with a town and
// a telephone, a balance of 250 and no other optional values.
GoldCustomer::Fields customerFields(const QString& name, const QString& code);
GoldSupplier::Fields supplierFields(const QString& name, const QString& code);

// Catalogue descriptors with every required text filled in.
GoldReceiptReportOutputDescriptor::Fields outputDescriptorFields(const QString& contract);
GoldReceiptReportActionDescriptor::Fields actionDescriptorFields(const QString& procedure);
GoldReceiptReportDataCommandDescriptor::Fields dataCommandDescriptorFields(const QString& command);
GoldReceiptReportExceptionDisposition::Fields exceptionDispositionFields(const QString& entity);

}  // namespace velmorant::testing
