// The framework's exceptions. Failures of the framework and of the agents on it are raised as
// Qor::Exception subclasses carrying a fixed text; callers and tests compare the text.
//
//   Qor::throwRangeException("null ValidPtr");
//   try { ... } catch (Qor::RangeException const& e) { e.text(); }
#pragma once

#include <stdexcept>
#include <string>

#include "platform/qor/String8.h"

namespace Qor {

class Exception : public std::runtime_error {
 public:
  explicit Exception(String8 const& text) : std::runtime_error(text.stringValue()), text_(text) {}
  String8 const& text() const { return text_; }

 private:
  String8 text_;
};

// A value, index or object outside what an operation accepts (null arguments among them).
class RangeException : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void throwRangeException(String8 const& text);

}  // namespace Qor
