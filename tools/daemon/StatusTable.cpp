/*
 * Builds the status text from the published hashes: it picks the keys, fetches them in one
 * pipelined batch, measures the columns and prints the daemon's state above the aligned rows. The
 * batch must be read in full before the state is fetched with command(), which would otherwise
 * receive a row's reply.
 */
#include "tools/daemon/StatusTable.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "platform/model/LightSetting.h"
#include "tools/daemon/Daemon.h"
#include "tools/daemon/LedStatus.h"

namespace Lumivar::Daemon {
std::string statusTable(Redis& redis, std::string const& led) {
  std::vector<std::string> keys;
  if (!led.empty()) {
    keys.push_back(kLedStatusPrefix + led);
  } else {
    keys = scanKeys(redis, globEscaped(kLedStatusPrefix) + "*");
  }
  // The columns, in the order the daemon publishes them.
  std::vector<std::string> columns{"led"};
  // A default setting serves only to yield the field names; its values are dropped.
  for (auto const& [f, v] : statusFieldsOf(Led::LightSetting{}, nullptr)) columns.push_back(f);

  std::vector<std::vector<std::string>> rows{columns};
  for (auto const& key : keys) redis.appendViews(std::vector<std::string_view>{"HGETALL", key});
  auto replies = redis.replies(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto h = fieldsOf(replies[i]);
    // sizeof counts the terminating zero, hence the -1.
    std::string name = keys[i].substr(sizeof kLedStatusPrefix - 1);
    // A listed key can vanish between the scan and its HGETALL; it is skipped, while a named LED
    // raises.
    if (h.empty()) {
      if (!led.empty()) throw std::runtime_error("no " + keys[i]);
      continue;
    }
    std::vector<std::string> row{name};
    for (std::size_t c = 1; c < columns.size(); ++c) {
      auto it = h.find(columns[c]);
      row.push_back(it == h.end() || it->second.empty() ? "-" : it->second);
    }
    rows.push_back(std::move(row));
  }
  std::vector<std::size_t> width(columns.size(), 0);
  for (auto const& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());

  std::ostringstream out;
  auto state = fieldsOf(redis.command({"HGETALL", kStatusKey}));
  out << "lumivard: " << (state.count("state") ? state["state"] : "not running");
  if (state.count("reason")) out << " (" << state["reason"] << ")";
  out << '\n';
  for (auto const& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      out << row[c];
      // A 3-character cell in a column of width 6 gets 5 spaces; the last column gets none.
      if (c + 1 < row.size()) out << std::string(width[c] - row[c].size() + 2, ' ');
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace Lumivar::Daemon
