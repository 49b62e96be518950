// Times builds of goboard against each other on one board, each build in
// turn, RUNS times, so that the machine's drift falls on all of them
// alike, and prints each build's median, mean and slowest time in
// seconds, and its mean time to the first build's.
//
// usage: compare RUNS BOARD INTO NAME=GOBOARD...
//
// BOARD is LENGTHxWIDTH, a custom board, or defaults:N, a session of N
// default boards; INTO is cat, pv, file or null; each NAME is what the
// table calls the build of goboard at the path GOBOARD.

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "timing.h"

namespace {

[[noreturn]] void usage() {
  fprintf(stderr,
          "usage: compare RUNS LENGTHxWIDTH|defaults:N cat|pv|file|null "
          "NAME=GOBOARD...\n");
  exit(2);
}

// goboard's answers for board, as BOARD says.
std::string answers_for(const std::string& board) {
  const std::string defaults = "defaults:";
  if (board.compare(0, defaults.size(), defaults) == 0) {
    const long n = atol(board.c_str() + defaults.size());
    if (n < 1) usage();
    std::string answers;
    for (long i = 0; i < n; ++i) answers += "1\n";
    return answers + "0\n";
  }
  char* end;
  const long length = strtol(board.c_str(), &end, 10);
  if (*end != 'x') usage();
  const long width = strtol(end + 1, &end, 10);
  if (*end != '\0' || length < 1 || width < 1) usage();
  return "2\n" + std::to_string(length) + " " + std::to_string(width) + "\n0\n";
}

Sink sink_for(const std::string& into) {
  const char* tmp = getenv("TMPDIR");
  if (into == "cat") return {"cat", {"cat"}, ""};
  if (into == "pv") return {"pv -q", {"pv", "-q"}, ""};
  if (into == "file")
    return {"a regular file",
            {},
            std::string(tmp ? tmp : "/tmp") + "/goboard-compare"};
  if (into == "null") return {"/dev/null", {}, "/dev/null"};
  usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) usage();
  const int runs = atoi(argv[1]);
  if (runs < 1) usage();
  const int answers = file_with(answers_for(argv[2]));
  const Sink sink = sink_for(argv[3]);
  std::vector<std::string> names;
  std::vector<Command> builds;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) usage();
    names.push_back(arg.substr(0, equals));
    builds.push_back({arg.substr(equals + 1)});
  }
  // Builds that write different bytes are not the same work.
  const unsigned long long bytes = bytes_written(builds[0], answers);
  for (const Command& build : builds)
    if (bytes_written(build, answers) != bytes)
      die(build[0] + " writes another count of bytes than " + builds[0][0]);
  std::vector<std::vector<double>> seconds(builds.size());
  for (int run = 0; run < runs; ++run)
    for (std::size_t i = 0; i < builds.size(); ++i)
      seconds[i].push_back(time_run(builds[i], answers, sink));
  printf("%s into %s, %.2f GB, %d runs of each in turn; seconds\n\n", argv[2],
         sink.name.c_str(), static_cast<double>(bytes) / 1e9, runs);
  printf(
      "| goboard | median | mean | slowest | slow runs | mean to the "
      "first's |\n");
  printf("|---|---|---|---|---|---|\n");
  const double first = summarize(seconds[0]).mean;
  for (std::size_t i = 0; i < builds.size(); ++i) {
    const Times t = summarize(seconds[i]);
    printf("| %s | %.3f | %.3f | %.3f | %d of %d | %.2f |\n", names[i].c_str(),
           t.median, t.mean, t.slowest, t.slow_runs, t.runs, t.mean / first);
  }
  if (std::string(argv[3]) == "file") remove(sink.path.c_str());
  return 0;
}
