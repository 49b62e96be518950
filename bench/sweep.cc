// Finds the fastest settings of the reference writers: for a pipe read by
// cat and by pv -q, the bytes of a vmsplice(2) call and of the region of
// whole rows that the calls are cut from, and, at the default region,
// small pages against a huge one and the pipe at its default size against
// 1 MiB; for a regular file, the buffer's size and how many copies of it
// one writev(2) takes; for an AF_UNIX socket pair that keeps to messages
// (SOCK_SEQPACKET, SOCK_DGRAM), read 4 MiB at a time, the bytes of a
// message and the send buffer.  Each setting runs RUNS times, the settings in
// turn, so that the machine's drift falls on all of them alike.  The
// fastest is the one with the least mean time: a setting that is slow in
// some of its runs loses, whatever its median.
//
// usage: sweep REFERENCE [RUNS [pipe|file|socket]]

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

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

// 2 GiB into the socket, in lines as long as the pipe's.
constexpr unsigned long long kSocketBytes = 2ULL << 30;

struct Setting {
  std::string label;
  Command writer;
  std::vector<double> seconds;
};

// Times every setting runs times, in turn.
void time_in_turn(std::vector<Setting>& settings, const Sink& sink, int runs) {
  const int in = file_with("");
  for (int i = 0; i < runs; ++i)
    for (Setting& s : settings)
      s.seconds.push_back(time_run(s.writer, in, sink));
}

// Prints the settings' times as a table under title, its first columns
// named by head, the fastest by mean marked.
void print_table(const std::vector<Setting>& settings, unsigned long long bytes,
                 const std::string& title, const char* head) {
  std::vector<Times> times;
  std::size_t best = 0;
  for (const Setting& s : settings) {
    times.push_back(summarize(s.seconds));
    if (times.back().mean < times[best].mean) best = times.size() - 1;
  }
  printf("%s, %.2f GB, %d runs\n\n", title.c_str(),
         static_cast<double>(bytes) / 1e9, times[0].runs);
  printf(
      "| %s | median | mean | slowest | two-valued | mean time to the "
      "fastest's |\n",
      head);
  for (const char* c = head; *c != '\0'; ++c)
    if (*c == '|') printf("|---");
  printf("|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < settings.size(); ++i)
    printf("| %s %s %.2f |%s\n", settings[i].label.c_str(),
           times_cells(times[i], bytes).c_str(),
           times[i].mean / times[best].mean, i == best ? " fastest" : "");
  printf("\n");
  fflush(stdout);
}

void sweep_pipe(const std::string& reference, int runs) {
  const char* calls[] = {"16384",  "32768",  "65536",  "98304",   "131072",
                         "196608", "262144", "524288", "1048576", "2097152"};
  for (const Sink& sink :
       {Sink{"cat", {"cat"}, ""}, Sink{"pv -q", {"pv", "-q"}, ""}}) {
    std::vector<Setting> settings;
    auto add = [&](const char* call, unsigned long long region,
                   const char* pages, const char* pipe) {
      const unsigned long long rows = region / kPipeRow;
      settings.push_back({std::string(call) + " | " + std::to_string(rows) +
                              " (" + std::to_string(rows * kPipeRow) + ") | " +
                              pages + " | " +
                              (strcmp(pipe, "0") == 0 ? "default" : "1 MiB"),
                          {reference, "splice", std::to_string(kPipeBytes),
                           std::to_string(kPipeRow), call,
                           std::to_string(region), pages, pipe},
                          {}});
    };
    // A call longer than its region is the whole region, as another
    // setting has it already.
    for (const unsigned long long region :
         {128ULL << 10, 256ULL << 10, 512ULL << 10, 2ULL << 20})
      for (const char* call : calls)
        if (strtoull(call, nullptr, 10) <= region)
          add(call, region, "huge", "1048576");
    for (const char* call : calls)
      if (strtoull(call, nullptr, 10) <= 256 << 10) {
        add(call, 256 << 10, "small", "1048576");
        add(call, 256 << 10, "huge", "0");
      }
    time_in_turn(settings, sink, runs);
    print_table(settings, kPipeBytes,
                "vmsplice(2) into a pipe read by " + sink.name + ", lines of " +
                    std::to_string(kPipeRow) + " bytes",
                "bytes a call | region, rows (bytes) | pages | pipe");
  }
}

void sweep_file(const std::string& reference, int runs) {
  const char* tmp = getenv("TMPDIR");
  const Sink file{
      "file", {}, std::string(tmp ? tmp : "/tmp") + "/goboard-sweep"};
  std::vector<Setting> settings;
  for (const unsigned long long buffer :
       {64ULL << 10, 256ULL << 10, 1ULL << 20, 4ULL << 20})
    for (const unsigned copies : {1U, 2U, 4U, 8U, 16U}) {
      const unsigned long long call = buffer / kFileRow * kFileRow * copies;
      settings.push_back({std::to_string(buffer) + " | " +
                              std::to_string(copies) + " | " +
                              std::to_string(call),
                          {reference, "plain", std::to_string(kFileBytes),
                           std::to_string(kFileRow), std::to_string(buffer),
                           std::to_string(copies)},
                          {}});
    }
  time_in_turn(settings, file, runs);
  print_table(
      settings, kFileBytes,
      "writev(2) into a regular file, removed and the page cache synced "
      "before each run, lines of " +
          std::to_string(kFileRow) + " bytes",
      "buffer bytes | copies a call | bytes a call");
  remove(file.path.c_str());
}

void sweep_socket(const std::string& reference, int runs) {
  struct Type {
    int type;
    const char* name;
  };
  for (const Type t : {Type{SOCK_SEQPACKET, "SOCK_SEQPACKET"},
                       Type{SOCK_DGRAM, "SOCK_DGRAM"}}) {
    const Sink sink{
        t.name, {reference, "read", std::to_string(kSocketBytes)}, "", t.type};
    std::vector<Setting> settings;
    auto add = [&](unsigned long long size, const char* buffer) {
      settings.push_back(
          {std::to_string(size) + " | " +
               (strcmp(buffer, "0") == 0 ? "default" : buffer),
           {reference, "message", std::to_string(kSocketBytes),
            std::to_string(kPipeRow), std::to_string(size), buffer},
           {}});
    };
    // The default buffer, 208 KiB, takes no message above 212960 bytes;
    // 53248 and 106496 are a quarter and a half of it.  Linux doubles
    // the buffer asked for, and any user may ask for 4 MiB.
    for (const unsigned long long size :
         {16384ULL, 32768ULL, 53248ULL, 65536ULL, 106496ULL, 131072ULL})
      add(size, "0");
    for (const unsigned long long size : {131072ULL, 262144ULL, 524288ULL})
      add(size, "524288");
    for (const unsigned long long size :
         {262144ULL, 524288ULL, 1048576ULL, 2097152ULL})
      add(size, "4194304");
    time_in_turn(settings, sink, runs);
    print_table(settings, kSocketBytes,
                std::string("messages into an AF_UNIX ") + t.name +
                    " pair read 4 MiB at a time",
                "bytes a message | send buffer asked for");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sweep REFERENCE [RUNS [pipe|file|socket]]\n");
    return 2;
  }
  const std::string reference = argv[1];
  const int runs = argc > 2 ? atoi(argv[2]) : 5;
  const std::string only = argc > 3 ? argv[3] : "";
  if (runs < 1 ||
      (only != "" && only != "pipe" && only != "file" && only != "socket")) {
    fprintf(stderr, "usage: sweep REFERENCE [RUNS [pipe|file|socket]]\n");
    return 2;
  }
  print_times_legend();
  if (only == "" || only == "pipe") sweep_pipe(reference, runs);
  if (only == "" || only == "file") sweep_file(reference, runs);
  if (only == "" || only == "socket") sweep_socket(reference, runs);
  return 0;
}
