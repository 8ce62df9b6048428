// A plain reader of the Value Change Dumps the simulated card writes, for tests: every
// signal by "scope.name" with its changes in file order (time in ns, the value as text:
// "0", "1", "x", "z" for a line, the bits for a vector, the number for a real). Lines
// named "X[n]" are also put together into the vector "X" (bits from the highest down),
// as GTKWave does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace viradav::testing {

struct VcdChange {
  uint64_t Time;
  size_t Order;  // position in the file, to tell apart changes at one instant
  std::string Value;
};

struct VcdFile {
  std::map<std::string, std::vector<VcdChange>> Signals;  // "socket1_2764./PGM"
  std::map<std::string, std::string> Kinds;               // "wire" or "real"
  std::vector<std::string> Comments;                      // after the definitions
  std::vector<std::string> Errors;                        // what the reader did not understand
  std::string Timescale;

  bool Has(const std::string& name) const { return Signals.count(name) != 0; }
  // The value the signal has just after the change at `order` (file position).
  std::string At(const std::string& name, size_t order) const {
    std::string value;
    for (const VcdChange& c : Signals.at(name)) {
      if (c.Order > order) break;
      value = c.Value;
    }
    return value;
  }
};

inline VcdFile ParseVcd(const std::string& text) {
  VcdFile vcd;
  std::map<std::string, std::string> byCode;
  std::vector<std::string> scopes;
  std::istringstream in(text);
  std::string word;
  bool definitions = true;
  uint64_t time = 0;
  size_t order = 0;
  auto until_end = [&](std::vector<std::string>* words) {
    std::string w;
    while (in >> w && w != "$end") words->push_back(w);
  };
  auto change = [&](const std::string& code, std::string value) {
    auto it = byCode.find(code);
    if (it == byCode.end()) {
      vcd.Errors.push_back("change of undeclared " + code);
      return;
    }
    vcd.Signals[it->second].push_back({time, order++, std::move(value)});
  };
  while (in >> word) {
    std::vector<std::string> words;
    if (word == "$scope") {
      until_end(&words);
      scopes.push_back(words.size() == 2 ? words[1] : "?");
    } else if (word == "$upscope") {
      until_end(&words);
      if (!scopes.empty()) scopes.pop_back();
    } else if (word == "$var") {
      until_end(&words);
      if (words.size() < 4) {
        vcd.Errors.push_back("short $var");
        continue;
      }
      std::string name = scopes.empty() ? words[3] : scopes.back() + "." + words[3];
      if (scopes.size() == 1) name = words[3];  // the card's own signals
      byCode[words[2]] = name;
      vcd.Kinds[name] = words[0];
      vcd.Signals[name];
    } else if (word == "$timescale") {
      until_end(&words);
      for (const std::string& w : words) vcd.Timescale += w;
    } else if (word == "$comment") {
      until_end(&words);
      std::string c;
      for (const std::string& w : words) c += (c.empty() ? "" : " ") + w;
      if (!definitions) vcd.Comments.push_back(c);
    } else if (word == "$enddefinitions") {
      until_end(&words);
      definitions = false;
    } else if (word == "$dumpvars" || word == "$end") {
    } else if (word[0] == '$') {
      until_end(&words);
    } else if (word[0] == '#') {
      const uint64_t t = std::stoull(word.substr(1));
      if (t < time) vcd.Errors.push_back("time runs backwards at " + word);
      time = t;
    } else if (word[0] == 'b' || word[0] == 'r') {
      std::string code;
      in >> code;
      change(code, word.substr(1));
    } else if (word[0] == '0' || word[0] == '1' || word[0] == 'x' || word[0] == 'z') {
      change(word.substr(1), word.substr(0, 1));
    } else {
      vcd.Errors.push_back("unknown word " + word);
    }
  }
  // Bit-blasted buses back into vectors.
  std::map<std::string, std::map<int, std::string>> buses;  // vector -> bit -> line
  for (const auto& [name, changes] : vcd.Signals) {
    const size_t open = name.rfind('[');
    if (open == std::string::npos || name.back() != ']') continue;
    buses[name.substr(0, open)][std::stoi(name.substr(open + 1))] = name;
  }
  for (const auto& [bus, bits] : buses) {
    std::vector<std::pair<int, const VcdChange*>> all;
    for (const auto& [bit, line] : bits) {
      for (const VcdChange& c : vcd.Signals[line]) all.push_back({bit, &c});
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.second->Order < b.second->Order; });
    const int low = bits.begin()->first, high = bits.rbegin()->first;
    std::string value(static_cast<size_t>(high - low + 1), 'x');
    std::vector<VcdChange>& out = vcd.Signals[bus];
    for (const auto& [bit, c] : all) {
      value[static_cast<size_t>(high - bit)] = c->Value[0];
      // Changes at one instant that follow each other make one change of the vector.
      if (!out.empty() && out.back().Time == c->Time && out.back().Order + 1 == c->Order) {
        out.back().Value = value;
        out.back().Order = c->Order;
      } else {
        out.push_back({c->Time, c->Order, value});
      }
    }
    vcd.Kinds[bus] = "vector";
  }
  return vcd;
}

}  // namespace viradav::testing
