#pragma once

// Bridge between GoldBigInt and Boost.Multiprecision, for the few files that
// need the library's full integer type. Include it only in .cpp files.

#include "gold_domain/value_objects/gold_big_int.h"

#include <boost/multiprecision/cpp_int.hpp>

namespace velmorant {

const boost::multiprecision::cpp_int& toCppInt(const GoldBigInt& value) noexcept;
GoldBigInt fromCppInt(boost::multiprecision::cpp_int value) noexcept;

}  // namespace velmorant
