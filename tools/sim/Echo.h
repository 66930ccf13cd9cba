// Lumivar::Sim::clippedEchoes: a message about a line, with what it echoes of the line cut
// short.
//
//   clippedEchoes("unknown command 'xxxx...(a million x)'", line)
//     // "unknown command 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…' (column 1)"
//
// A message names the token it complains about; a token of a megabyte would make a message
// of a megabyte. Every run of the message without white space that is longer than
// kLongEcho bytes and that comes from the line (its first kShownEcho bytes, after at most a
// quote or bracket, occur in the line) is cut to kShownEcho bytes (never inside a UTF-8
// character) followed by "…", its closing quote or bracket if it had one, and " (column N)",
// the byte column in the line where the echoed text starts. Everything else is kept as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Lumivar::Sim {

inline constexpr std::size_t kLongEcho = 64;
inline constexpr std::size_t kShownEcho = 48;

std::string clippedEchoes(std::string_view message, std::string_view line);

}  // namespace Lumivar::Sim
