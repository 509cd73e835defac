#pragma once

#include "core_domain/catalog/product.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace velmorant {

// A product list read once and then only read: a page, its table and its
// search hold the same list instead of copies of it. A new read is a new
// list, so two holders of the same pointer hold the same products.
using SharedProductList = std::shared_ptr<const std::vector<Product>>;

// Some products of a shared list, in the list's order: the list itself and
// the positions in it of the products the view holds (the whole list when
// no positions were given). Copying or handing on a view never copies a
// product.
class SharedProductView {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Product;
    using difference_type = std::ptrdiff_t;
    using pointer = const Product*;
    using reference = const Product&;

    const_iterator() = default;
    const_iterator(const SharedProductView* view, std::size_t at) : m_view(view), m_at(at) {}

    reference operator*() const { return (*m_view)[m_at]; }
    pointer operator->() const { return &(*m_view)[m_at]; }
    reference operator[](difference_type n) const {
      return (*m_view)[static_cast<std::size_t>(static_cast<difference_type>(m_at) + n)];
    }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++m_at;
      return before;
    }
    const_iterator& operator--() {
      --m_at;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator before = *this;
      --m_at;
      return before;
    }
    const_iterator& operator+=(difference_type n) {
      m_at = static_cast<std::size_t>(static_cast<difference_type>(m_at) + n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.m_at) - static_cast<difference_type>(b.m_at);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.m_at == b.m_at;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.m_at <=> b.m_at;
    }

   private:
    const SharedProductView* m_view = nullptr;
    std::size_t m_at = 0;
  };

  SharedProductView() = default;
  // The whole of a list of its own (so a plain vector can be handed where a
  // view is asked for).
  SharedProductView(std::vector<Product> products)  // NOLINT(google-explicit-constructor)
      : m_list(std::make_shared<const std::vector<Product>>(std::move(products))) {}
  SharedProductView(std::initializer_list<Product> products)
      : SharedProductView(std::vector<Product>(products)) {}
  // The whole of a shared list.
  explicit SharedProductView(SharedProductList list) : m_list(std::move(list)) {}
  // The products of a shared list at `rows` (positions in the list, rising).
  SharedProductView(SharedProductList list, std::vector<std::uint32_t> rows)
      : m_list(std::move(list)), m_rows(std::move(rows)), m_whole(false) {}

  std::size_t size() const {
    if (!m_list) return 0;
    return m_whole ? m_list->size() : m_rows.size();
  }
  bool empty() const { return size() == 0; }
  const Product& operator[](std::size_t at) const { return (*m_list)[listRow(at)]; }
  const Product& front() const { return (*this)[0]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // The position in the shared list of the view's product at `at`.
  std::size_t listRow(std::size_t at) const { return m_whole ? at : m_rows[at]; }
  const SharedProductList& list() const { return m_list; }
  // Every product of the list, in its order.
  bool isWhole() const { return m_whole; }

  // Whether both show the same products of the same list read.
  bool sameAs(const SharedProductView& other) const {
    if (m_list != other.m_list) return false;
    if (m_whole && other.m_whole) return true;
    if (size() != other.size()) return false;
    for (std::size_t at = 0; at < size(); ++at) {
      if (listRow(at) != other.listRow(at)) return false;
    }
    return true;
  }

  void clear() {
    m_list.reset();
    m_rows.clear();
    m_whole = true;
  }

  // The products as a list of their own.
  std::vector<Product> toVector() const { return {begin(), end()}; }

 private:
  SharedProductList m_list;
  std::vector<std::uint32_t> m_rows;
  bool m_whole = true;
};

}  // namespace velmorant
