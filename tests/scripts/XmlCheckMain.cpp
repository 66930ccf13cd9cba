// lumivar_xml_check FILE NAME...: exits 0 when FILE is well-formed XML holding a text node
// equal to each NAME; otherwise says what is wrong and exits 1. NAME[ATTR=VALUE]... asks in
// addition that the element holding the text, or one around it, has attribute ATTR equal to
// VALUE, for each bracket: `Ethernet3/1[data-ports=Ethernet3/][data-mark=lamptest]`.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "tests/sim/XmlCheck.h"

namespace {

struct Wanted {
  std::string text;
  std::vector<std::pair<std::string, std::string>> attrs;
};

// "NAME[A=V][B=W]"; nullopt when a bracket is malformed.
std::optional<Wanted> wanted(std::string const& arg) {
  Wanted w;
  auto open = arg.find('[');
  w.text = arg.substr(0, open);
  while (open != std::string::npos) {
    auto close = arg.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    std::string cond = arg.substr(open + 1, close - open - 1);
    auto eq = cond.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    w.attrs.emplace_back(cond.substr(0, eq), cond.substr(eq + 1));
    open = close + 1;
    if (open == arg.size()) break;
    if (arg[open] != '[') return std::nullopt;
  }
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Lumivar::Sim::Test;
  if (argc < 2) {
    std::cerr << "usage: lumivar_xml_check FILE NAME[ATTR=VALUE]...\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  std::ostringstream doc;
  doc << in.rdbuf();
  std::string error;
  auto root = xmlParse(doc.str(), error);
  if (!root) {
    std::cerr << argv[1] << ": not well formed: " << error << '\n';
    return 1;
  }
  int missing = 0;
  for (int i = 2; i < argc; ++i) {
    auto w = wanted(argv[i]);
    if (!w) {
      std::cerr << "lumivar_xml_check: " << argv[i] << ": expected NAME[ATTR=VALUE]...\n";
      return 2;
    }
    auto found = xmlFind(*root, [&](XmlElement const& e, XmlPath const& path) {
      if (e.text != w->text) return false;
      return std::all_of(w->attrs.begin(), w->attrs.end(), [&](auto const& a) {
        return std::any_of(path.begin(), path.end(),
                           [&](XmlElement const* p) { return p->attr(a.first) == a.second; });
      });
    });
    if (found.empty()) {
      std::cerr << argv[1] << ": names no " << argv[i] << '\n';
      ++missing;
    }
  }
  return missing ? 1 : 0;
}
