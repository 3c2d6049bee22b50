// What sim-vt shows, read from its shadow through the control socket: an object's children, whether
// it is hidden, the texts below it and the buttons of a pop-up whose ids the program chose at run time.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

namespace corrimale2e {

struct TVtChild {
  uint16_t id = 0;
  int x = 0;
  int y = 0;
};

// The dump line of an object; empty when the VT has no such object.
inline std::string vtDumpLine(TRoad& road, uint16_t id) {
  const std::vector<std::string> answer = road.vtAsk("dump " + std::to_string(id));
  return answer.empty() ? std::string() : answer[0];
}

// The children of a dump line ("children=[id@x,y ...]") in their order.
inline std::vector<TVtChild> vtChildren(const std::string& line) {
  std::vector<TVtChild> out;
  const size_t open = line.find("children=[");
  if (open == std::string::npos) return out;
  const size_t close = line.find(']', open);
  std::string list = line.substr(open + 10, close == std::string::npos ? std::string::npos : close - open - 10);
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const size_t sign = item.find('@');
    const size_t comma = item.find(',', sign == std::string::npos ? 0 : sign);
    if (sign != std::string::npos && comma != std::string::npos) {
      TVtChild c;
      c.id = static_cast<uint16_t>(std::strtoul(item.c_str(), nullptr, 10));
      c.x = std::atoi(item.c_str() + sign + 1);
      c.y = std::atoi(item.c_str() + comma + 1);
      out.push_back(c);
    }
    at = end + 1;
  }
  return out;
}

inline bool vtHidden(TRoad& road, uint16_t id) { return vtDumpLine(road, id).find(" hidden=1") != std::string::npos; }

// The dump lines of an object and everything below it (children and referenced string
// variables), each object once.
inline std::vector<std::string> vtSubtree(TRoad& road, uint16_t root) {
  std::vector<std::string> lines;
  std::vector<uint16_t> queue{root};
  std::set<uint16_t> seen;
  while (!queue.empty()) {
    const uint16_t id = queue.back();
    queue.pop_back();
    if (!seen.insert(id).second) continue;
    const std::string line = vtDumpLine(road, id);
    if (line.empty()) continue;
    lines.push_back(line);
    for (const TVtChild& c : vtChildren(line)) queue.push_back(c.id);
    const size_t ref = line.find("variable=");
    if (ref != std::string::npos && std::isdigit(static_cast<unsigned char>(line[ref + 9])))
      queue.push_back(static_cast<uint16_t>(std::strtoul(line.c_str() + ref + 9, nullptr, 10)));
  }
  return lines;
}

// Every quoted value below an object, joined by new lines.
inline std::string vtTextsBelow(TRoad& road, uint16_t root) {
  std::string texts;
  for (const std::string& line : vtSubtree(road, root)) {
    const size_t at = line.find("value=\"");
    if (at == std::string::npos) continue;
    const size_t end = line.find('"', at + 7);
    texts += line.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7) + "\n";
  }
  return texts;
}

// The Button objects below an object, with the x of the child of root that holds each.
inline std::vector<std::pair<int, uint16_t>> vtButtonsBelow(TRoad& road, uint16_t root) {
  std::vector<std::pair<int, uint16_t>> buttons;
  for (const TVtChild& child : vtChildren(vtDumpLine(road, root)))
    for (const std::string& line : vtSubtree(road, child.id))
      if (line.find(" Button:") != std::string::npos)
        buttons.emplace_back(child.x, static_cast<uint16_t>(std::strtoul(line.c_str(), nullptr, 10)));
  std::sort(buttons.begin(), buttons.end());
  return buttons;
}

}  // namespace corrimale2e
