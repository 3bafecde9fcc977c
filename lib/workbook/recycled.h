// Recycled<T>: the blocks of the engine's short-lived objects (the range a
// Cells(row, column) use makes), for T's own operator new and delete. Freed blocks are
// kept on a list and handed out again, so a long run of member uses allocates nothing
// after its first few. Like the objects themselves, used from one thread.
#pragma once

#include <cstddef>
#include <new>

namespace wb {

template <class T>
class Recycled {
 public:
  static void* Take() {
    List& list = Free();
    if (list.head == nullptr) return ::operator new(sizeof(T));
    Block* b = list.head;
    list.head = b->next;
    --list.count;
    return b;
  }
  static void Give(void* p) {
    List& list = Free();
    if (list.count >= kKept) {
      ::operator delete(p);
      return;
    }
    Block* b = static_cast<Block*>(p);
    b->next = list.head;
    list.head = b;
    ++list.count;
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
