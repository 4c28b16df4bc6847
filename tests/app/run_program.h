// Runs a built ripla executable headless with a script and settings, and
// collects its exit status and standard error.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    int exit_status;    // 0..255, or -1 when it did not exit normally
    std::string error;  // everything written to standard error
    long peak_rss_kb = 0;  // the most memory it held at once
};

// A run that has not ended by then is killed (with everything it started)
// and the test fails saying so, well before the ctest time limit.
inline constexpr int RUN_DEADLINE_SECONDS = 60;

// env entries are "NAME=value"; script is the text of the input script ("" for none).
ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& script,
                       int deadline_seconds = RUN_DEADLINE_SECONDS);
