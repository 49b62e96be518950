// Finds the fastest settings of the reference writers: vmsplice(2) call
// sizes, with and without a huge page, the pipe at 1 MiB and at its
// default size, read by cat and by pv -q; and for a regular file, the
// buffer's size and how many copies of it one writev(2) takes.  Each
// setting runs RUNS times, the settings in turn, so that the machine's
// drift falls on all of them alike; the tables give medians.
//
// usage: sweep REFERENCE [RUNS]

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "timing.h"

namespace {

// A 40000 x 40000 board into the pipe, half that side into the file,
// as bench/throughput measures them.
constexpr unsigned long long kPipeBytes = 40001ULL * 80003;
constexpr unsigned long long kPipeRow = 80003;
constexpr unsigned long long kFileBytes = 20001ULL * 40003;
constexpr unsigned long long kFileRow = 40003;

struct Setting {
  std::string label;
  Command writer;
  std::vector<double> seconds;
};

// Times every setting runs times, in turn, and returns the index of the
// fastest by median.
std::size_t sweep(std::vector<Setting>& settings, const Sink& sink,
                  int runs) {
  const int in = file_with("");
  for (int i = 0; i < runs; ++i)
    for (Setting& s : settings)
      s.seconds.push_back(time_run(s.writer, in, sink));
  std::size_t best = 0;
  for (std::size_t i = 0; i < settings.size(); ++i)
    if (median(settings[i].seconds) < median(settings[best].seconds)) best = i;
  return best;
}

void print(const std::vector<Setting>& settings, std::size_t best,
           unsigned long long bytes) {
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const double m = median(settings[i].seconds);
    printf("| %s | %.2f | %.2f |%s\n", settings[i].label.c_str(),
           static_cast<double>(bytes) / m / 1e9,
           m / median(settings[best].seconds), i == best ? " fastest" : "");
  }
  printf("\n");
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sweep REFERENCE [RUNS]\n");
    return 2;
  }
  const std::string reference = argv[1];
  const int runs = argc > 2 ? atoi(argv[2]) : 5;
  const char* calls[] = {"16384",  "32768",  "65536",   "98304",  "131072",
                         "196608", "262144", "524288", "1048576", "2097152"};
  for (const Sink& sink : {Sink{"cat", {"cat"}, ""},
                           Sink{"pv -q", {"pv", "-q"}, ""}}) {
    std::vector<Setting> settings;
    for (const char* pipe : {"1048576", "0"})
      for (const char* pages : {"huge", "small"})
        for (const char* call : calls)
          settings.push_back(
              {std::string(call) + " | " + pages + " | " +
                   (std::string(pipe) == "0" ? "default" : "1 MiB"),
               {reference, "splice", std::to_string(kPipeBytes),
                std::to_string(kPipeRow), call, pages, pipe},
               {}});
    const std::size_t best = sweep(settings, sink, runs);
    printf("vmsplice into a pipe read by %s, %.2f GB, medians of %d runs\n\n",
           sink.name.c_str(), static_cast<double>(kPipeBytes) / 1e9, runs);
    printf("| bytes a call | pages | pipe | GB/s | time to the fastest |\n");
    printf("|---|---|---|---|---|\n");
    print(settings, best, kPipeBytes);
  }

  const char* tmp = getenv("TMPDIR");
  const Sink file{"file", {}, std::string(tmp ? tmp : "/tmp") + "/goboard-sweep"};
  std::vector<Setting> settings;
  for (const char* buffer : {"65536", "131072", "262144", "524288", "1048576",
                             "2097152", "4194304"})
    for (const char* copies : {"1", "4", "16"})
      settings.push_back({std::string(buffer) + " | " + copies,
                          {reference, "plain", std::to_string(kFileBytes),
                           std::to_string(kFileRow), buffer, copies},
                          {}});
  const std::size_t best = sweep(settings, file, runs);
  remove(file.path.c_str());
  printf("writev(2) into a regular file, %.2f GB, medians of %d runs\n\n",
         static_cast<double>(kFileBytes) / 1e9, runs);
  printf("| buffer bytes | copies a call | GB/s | time to the fastest |\n");
  printf("|---|---|---|---|\n");
  print(settings, best, kFileBytes);
  return 0;
}
