// Runs two commands in pairs, alternating which of the two starts a pair,
// and prints for each the median wall time in milliseconds and the largest
// peak resident memory in KiB, then the median of the paired ratios first /
// second, then for each the median processor time (user and system) in
// milliseconds, from the kernel's accounting of each finished child.
// Pairing puts both commands under nearly the same load of a shared
// machine; the median of the ratios then shrugs off the pairs it disturbed.
//
//   measure PAIRS STDOUT COMMAND... -- COMMAND...
// STDOUT is the file the commands' standard output goes to, or "|" for a
// pipe that this program reads to its end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double toMilliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// One run: wall and processor time in milliseconds and peak memory in KiB;
// false when the program could not be run or did not end with status 0.
bool runOnce(const char* stdoutPath, char** command, double* milliseconds, double* cpu,
             long* peakKib) {
  const bool toPipe = std::strcmp(stdoutPath, "|") == 0;
  int pipeEnds[2] = {-1, -1};
  if (toPipe && pipe(pipeEnds) != 0)
    return false;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int out = toPipe ? pipeEnds[1] : open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
      _exit(127);
    if (toPipe)
      close(pipeEnds[0]);
    execv(command[0], command);
    _exit(127);
  }
  if (toPipe) {
    close(pipeEnds[1]);
    static char sink[1 << 16];
    while (read(pipeEnds[0], sink, sizeof sink) > 0) {
    }
    close(pipeEnds[0]);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child)
    return false;
  const auto end = std::chrono::steady_clock::now();
  *milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
  *cpu = toMilliseconds(usage.ru_utime) + toMilliseconds(usage.ru_stime);
  *peakKib = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  int split = 3;
  while (split < argc && std::strcmp(argv[split], "--") != 0)
    ++split;
  if (argc < 4 || split == 3 || split + 1 >= argc) {
    std::fprintf(stderr, "usage: measure PAIRS STDOUT COMMAND... -- COMMAND...\n");
    return 2;
  }
  argv[split] = nullptr;
  char** commands[2] = {argv + 3, argv + split + 1};
  const int pairs = std::max(1, std::atoi(argv[1]));
  std::vector<double> times[2], cpuTimes[2], ratios;
  long peakKib[2] = {0, 0};
  for (int pair = 0; pair < pairs; ++pair) {
    double milliseconds[2] = {0, 0};
    for (int step = 0; step < 2; ++step) {
      const int which = (pair + step) % 2;
      long runPeak = 0;
      double cpu = 0;
      if (!runOnce(argv[2], commands[which], &milliseconds[which], &cpu, &runPeak)) {
        std::fprintf(stderr, "measure: %s did not run to success\n", commands[which][0]);
        return 1;
      }
      times[which].push_back(milliseconds[which]);
      cpuTimes[which].push_back(cpu);
      peakKib[which] = std::max(peakKib[which], runPeak);
    }
    ratios.push_back(milliseconds[0] / milliseconds[1]);
  }
  std::printf("%.1f %ld %.1f %ld %.2f %.1f %.1f\n", median(times[0]), peakKib[0], median(times[1]),
              peakKib[1], median(ratios), median(cpuTimes[0]), median(cpuTimes[1]));
  return 0;
}
