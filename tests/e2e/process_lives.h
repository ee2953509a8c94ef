// How long processes are seen to run: each from its own start (the kernel's record)
// to the last time it was seen alive, for the tests of a decoder the program stops at
// its time limit.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tolvi::e2e {

class ProcessLives {
 public:
  // Notes the processes seen alive now.
  void look(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
      const std::optional<double> start = start_seconds(pid);
      if (start) lives_[pid] = {*start, uptime_seconds()};
    }
  }
  // The longest any of them has been seen to run, in seconds.
  double longest_seconds() const {
    double longest = 0;
    for (const auto& [pid, life] : lives_) longest = std::max(longest, life.second - life.first);
    return longest;
  }

 private:
  // Seconds since boot, the clock of a process's start time in /proc.
  static double uptime_seconds() {
    std::ifstream uptime("/proc/uptime");
    double seconds = 0;
    uptime >> seconds;
    return seconds;
  }
  // A live process's start in seconds since boot; nothing once it is gone or dead.
  static std::optional<double> start_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const std::size_t after_name = line.rfind(')');
    if (after_name == std::string::npos) return std::nullopt;
    // After the name: state, then 18 fields, then the start time in clock ticks.
    std::istringstream fields(line.substr(after_name + 1));
    char state = 0;
    std::string skipped;
    fields >> state;
    for (int i = 0; i < 18; ++i) fields >> skipped;
    double ticks = 0;
    if (!(fields >> ticks) || state == 'Z') return std::nullopt;
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  std::map<pid_t, std::pair<double, double>> lives_;  // start, last seen alive
};

}  // namespace tolvi::e2e
