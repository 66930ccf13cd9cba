// Fuzzes the object-reference text reader and the value reader: any text, read from its start
// and from a column the input picks, over a wired chassis (the root "lumivar").
//
// Promises checked beyond "no crash, no leak, no sanitizer report":
// - reading stops within the text, never before where it started; a problem comes with no object;
// - an object read back from what the writer writes for it is the same object, read whole;
// - a value other than an object reads back from its written form as the same value;
// - building a wrapper from text either gives one (or null for a text naming nothing) or raises
//   the framework's range exception ("junk at column ...") or a generic-access exception.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzWorld.h"
#include "platform/qor/Exception.h"
#include "platform/qor/GenericIf.h"
#include "platform/qor/ObjectText.h"

namespace {

using Lumivar::Fuzz::check;

Lumivar::Fuzz::FuzzWorld& world() {
  static auto* w = new Lumivar::Fuzz::FuzzWorld(true);  // read only: one world for every input
  return *w;
}

void roundTripObject(Qor::PtrInterface const* obj) {
  Qor::String8 const written = Qor::writeObject(obj);
  if (written.empty()) return;  // unreachable from the roots: nothing to read back
  Qor::ObjectReadResult const again = Qor::readObject(written);
  check(again.object.ptr() == obj, "an object reads back from its written form");
  check(again.column == written.size(), "a written reference is read whole");
  check(again.problem.empty(), "a written reference reads without a problem");
}

bool sameValue(Qor::GenericValue const& a, Qor::GenericValue const& b) {
  using K = Qor::GenericValue::Kind;
  auto integer = [](K k) { return k == K::signedInt || k == K::unsignedInt; };
  if (integer(a.kind()) && integer(b.kind())) {
    // "-0" reads as a signed zero and is written "0": the same number.
    bool const aNeg = a.kind() == K::signedInt && a.signedInt() < 0;
    bool const bNeg = b.kind() == K::signedInt && b.signedInt() < 0;
    if (aNeg != bNeg) return false;
    auto u = [](Qor::GenericValue const& v) {
      return v.kind() == K::unsignedInt ? v.unsignedInt()
                                        : static_cast<std::uint64_t>(v.signedInt());
    };
    return u(a) == u(b);
  }
  return a == b;
}

void readAt(Qor::String8 const& text, std::size_t column) {
  Qor::ObjectReadResult const r = Qor::readObject(text, column);
  check(r.column >= column || column > text.size(), "reading never goes back");
  check(r.column <= text.size() || r.column == column, "reading stops within the text");
  check(r.problem.empty() || !r.object, "a problem comes with no object");
  if (r.object) roundTripObject(r.object.ptr());

  Qor::ValueReadResult const v = Qor::readValue(text, column);
  check(v.column <= text.size() || v.column == column, "a value is read within the text");
  if (v.problem.empty() && v.value.kind() != Qor::GenericValue::Kind::object) {
    Qor::String8 const written = Qor::writeValue(v.value);
    Qor::ValueReadResult const again = Qor::readValue(written);
    check(again.problem.empty(), "a written value reads without a problem");
    check(sameValue(again.value, v.value), "a value reads back from its written form");
    check(again.column == written.size(), "a written value is read whole");
  }
  if (v.value.kind() == Qor::GenericValue::Kind::object) roundTripObject(v.value.object().ptr());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Lumivar::Fuzz::schemaLoaded();
  world();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a column to start a second reading at, the rest is the text.
  std::size_t const pick = data[0];
  Qor::String8 const text(std::string(reinterpret_cast<char const*>(data + 1), size - 1));
  readAt(text, 0);
  readAt(text, text.size() ? pick % (text.size() + 2) : pick % 2);

  for (bool readOnly : {false, true}) {
    try {
      Qor::Ptr<Qor::GenericIf> g = Qor::genericIfOfText(text, readOnly);
      if (g) {
        check(g->objBase().ptr() != nullptr, "a wrapper from text wraps the object named");
        check(!readOnly || g->readOnly(), "a wrapper asked for read-only is read-only");
      }
    } catch (Qor::RangeException const&) {
    } catch (Qor::GenericIfException const&) {
    }
  }
  return 0;
}
