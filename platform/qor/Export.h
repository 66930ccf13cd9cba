// QOR_EXPORT: default visibility for a class whose identity must be one per process.
//
//   class QOR_EXPORT NotifieeConst : public NotifieeBase { ... };
//
// Libraries built with hidden visibility (the agent unit) would otherwise keep their own copy
// of a class's type information and inline static data members. Marked classes export them, so
// the dynamic linker binds every library to a single object, and a type check across libraries
// sees one class.
#pragma once

#define QOR_EXPORT __attribute__((visibility("default")))
