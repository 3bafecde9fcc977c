// Recycled<T>: an allocator for the short-lived objects of the engine (the range a
// Cells(row, column) use makes, through its class's operator new). Freed blocks of one type are
// kept on a list and handed out again, so a long run of member uses allocates nothing
// after its first few. Like the objects themselves, used from one thread.
#pragma once

#include <cstddef>
#include <new>

namespace wb {

template <class T>
class Recycled {
 public:
  using value_type = T;
  Recycled() = default;
  template <class U>
  Recycled(const Recycled<U>&) {}

  T* allocate(size_t n) {
    List& list = Free();
    if (n == 1 && list.head != nullptr) {
      Block* b = list.head;
      list.head = b->next;
      --list.count;
      return reinterpret_cast<T*>(b);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    List& list = Free();
    if (n != 1 || list.count >= kKept) {
      ::operator delete(p);
      return;
    }
    Block* b = reinterpret_cast<Block*>(p);
    b->next = list.head;
    list.head = b;
    ++list.count;
  }
  template <class U>
  bool operator==(const Recycled<U>&) const {
    return true;
  }

 private:
  static_assert(sizeof(T) >= sizeof(void*), "a freed block holds the link to the next");
  static constexpr size_t kKept = 64;
  struct Block {
    Block* next;
  };
  struct List {
    Block* head = nullptr;
    size_t count = 0;
  };
  // Never destroyed: objects may be released by exit procedures.
  static List& Free() {
    static List* list = new List();
    return *list;
  }
};

}  // namespace wb
