#pragma once
// Points the reporter log at a scratch file for one test and reads back its
// messages without their time prefix.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "crashreporter/log/reporter_log.h"
#include "support/files/temp_dir.h"

namespace tsr::test {

// The reporter log's lines in `path`; a line that lacks the time prefix is
// reported as a failure.
inline std::vector<std::string> ReadReporterLogMessages(const std::string& path) {
  // Only the prefix goes through the pattern: std::regex recurses per character.
  static const std::regex kPrefix(R"(\d\d:\d\d:\d\d:\d\d\d CRASH REPORT : )");
  constexpr size_t kPrefixLength = 28;
  std::vector<std::string> messages;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (std::regex_match(line.substr(0, kPrefixLength), kPrefix)) {
      messages.push_back(line.substr(kPrefixLength));
    } else {
      ADD_FAILURE() << "not a reporter log line: " << line;
    }
  }
  return messages;
}

class ReporterLogCapture {
 public:
  ReporterLogCapture() : path_(dir_.path() + "/reporter.log") { ReporterLogPath = path_.c_str(); }
  ~ReporterLogCapture() { ReporterLogPath = DynStringBase(); }
  ReporterLogCapture(const ReporterLogCapture&) = delete;
  ReporterLogCapture& operator=(const ReporterLogCapture&) = delete;

  std::vector<std::string> Messages() const { return ReadReporterLogMessages(path_); }

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace tsr::test
