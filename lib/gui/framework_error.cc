/*
 * Turns each of the four framework failures into a run-time error object and raises it. The three
 * text helpers build the operation string; FrameworkError pairs it with fixed fields, a
 * per-failure description and the subcode; RaiseFrameworkError passes the result to xb::Raise.
 */
#include "gui/framework_error.h"

#include <cstdio>

namespace gui {

namespace {

const char* Description(FrameworkFailure failure) {
  switch (failure) {
    case kNonDefinedId:
      return "Non defined Id";
    case kDuplicatedId:
      return "Duplicated Id";
    case kCannotCreateDialog:
      return "Cannot create Dialog Box";
    case kUnhandledException:
      return "Unhandled exception";
  }
  // A value outside the four named cases falls through the switch to here.
  return "";
}

}  // namespace

std::string IdOperation(int id) {
  char number[32];
  // "%6d" pads on the left to at least six characters, so 42 gives "No:     42"; a wider number is
  // printed whole, not cut.
  std::snprintf(number, sizeof number, "%6d", id);
  return std::string("No: ") + number;
}

std::string ResourceOperation(const std::string& resource) {
  return "\r\n" + std::string(22, ' ') + "Resource: " + resource;
}

std::string UnhandledOperation(const std::string& window_class, const std::string& message,
                               const std::string& exception_text) {
  return window_class + ", " + message + ": " + exception_text;
}

xb::Error FrameworkError(FrameworkFailure failure, const std::string& operation) {
  xb::Error e;
  e.gen_code = 0;
  e.sub_system = xb::Value::Text(kFrameworkSubsystem);
  e.sub_code = xb::Value::Number(failure);
  e.severity = 2;
  e.description = xb::Value::Text(Description(failure));
  e.operation = operation;
  e.can_retry = false;
  e.can_default = false;
  e.can_substitute = false;
  return e;
}

void RaiseFrameworkError(FrameworkFailure failure, const std::string& operation) {
  xb::Error e = FrameworkError(failure, operation);
  xb::Raise(e);
}

}  // namespace gui
