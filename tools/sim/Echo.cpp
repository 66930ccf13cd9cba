/*
 * Copies a message run by run, a run being the text between blanks and tabs, and shortens the long
 * runs that begin with text from the line.
 */
#include "tools/sim/Echo.h"

namespace Lumivar::Sim {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool opens(char c) { return c == '\'' || c == '"' || c == '[' || c == '('; }
bool closes(char c) { return c == '\'' || c == '"' || c == ']' || c == ')'; }

// The run cut short, or the run itself when it does not come from the line.
std::string clipped(std::string_view run, std::string_view line) {
  std::size_t skip = 0;
  while (skip < 3 && skip < run.size() && opens(run[skip])) ++skip;
  std::string_view const text = run.substr(skip);
  auto const at = line.find(text.substr(0, kShownEcho));
  if (at == std::string_view::npos) return std::string(run);
  // The index stays in range: a run here has at least 65 bytes and at most 3 are skipped, which
  // leaves 62. If byte 48 continues a UTF-8 character (10xxxxxx), the cut moves back to that
  // character's first byte.
  std::size_t cut = kShownEcho;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  std::string out(run.substr(0, skip + cut));
  out += "\xe2\x80\xa6";  // …
  if (closes(run.back())) out += run.back();
  return out + " (column " + std::to_string(at + 1) + ")";
}

}  // namespace

std::string clippedEchoes(std::string_view message, std::string_view line) {
  std::string out;
  std::size_t i = 0;
  while (i < message.size()) {
    std::size_t j = i;
    while (j < message.size() && !isSpace(message[j])) ++j;
    std::string_view const run = message.substr(i, j - i);
    if (run.size() > kLongEcho)
      out += clipped(run, line);
    else
      out += run;
    while (j < message.size() && isSpace(message[j])) out += message[j++];
    i = j;
  }
  return out;
}

}  // namespace Lumivar::Sim
