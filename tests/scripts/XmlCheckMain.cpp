// lumivar_xml_check FILE NAME...: exits 0 when FILE is well-formed XML holding a text node
// equal to each NAME; otherwise says what is wrong and exits 1.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/sim/XmlCheck.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: lumivar_xml_check FILE NAME...\n";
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
  auto texts = Lumivar::Sim::Test::xmlCheck(doc.str(), error);
  if (!texts) {
    std::cerr << argv[1] << ": not well formed: " << error << '\n';
    return 1;
  }
  int missing = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::find(texts->begin(), texts->end(), argv[i]) == texts->end()) {
      std::cerr << argv[1] << ": names no " << argv[i] << '\n';
      ++missing;
    }
  }
  return missing ? 1 : 0;
}
