// The classes created in the run, each once, numbered from 1 in order of creation.
#pragma once

#include <string>

namespace xb {

int RegisterClassName(const std::string& name);  // its number; the same number on a repeat
int ClassCount();
std::string ClassName(int number);  // empty outside 1..ClassCount()

}  // namespace xb

// Notes that an object of class `name` was created; the registry is asked once per call
// site, so this costs nothing on paths that create many objects.
#define XB_CLASS_CREATED(name)                                         \
  do {                                                                 \
    static const int xb_class_number_ = ::xb::RegisterClassName(name); \
    (void)xb_class_number_;                                            \
  } while (0)
