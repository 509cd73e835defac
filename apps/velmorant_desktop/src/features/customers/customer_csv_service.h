#pragma once

#include "core_domain/sales/customer.h"

#include <QString>

#include <vector>

namespace velmorant {

// The retail customer list as a CSV text, for the customers page to save.
class CustomerCsvService {
 public:
  CustomerCsvService() = delete;

  // The header line "name,phone,email,address,notes" and one line per
  // customer, in the order given, every line ending with a line feed. Every
  // cell of a customer line is quoted (an absent value as ""), inner double
  // quotes doubled, line breaks kept inside the quotes; a value a
  // spreadsheet would run as a formula gets a leading "'".
  static QString exportCustomers(const std::vector<Customer>& customers);
};

}  // namespace velmorant
