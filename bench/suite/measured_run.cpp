// Runs a program and reports its wall time, peak resident size and processor
// time (user and system) on standard error as "SECONDS KILOBYTES CPU". Kept small so that the
// child, which starts as a copy of this process, brings no memory of its own into the peak (a child
// forked from the suite's Python driver would).
//
// -n COUNT runs the program COUNT times one after the other and reports the
// mean seconds of a run, the largest peak and the mean processor time; -q sends the program's own
// standard error to /dev/null, so that what it writes there (a trace, the
// findings of a check) stays apart from the report.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double secondsSince(const timespec& start) {
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) +
         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// One run: its exit status as a shell gives it; its peak in kilobytes and its
// processor seconds go to what the caller keeps.
int runOnce(char** argv, bool quiet, long* kilobytes, double* cpu) {
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  if (usage.ru_maxrss > *kilobytes) *kilobytes = usage.ru_maxrss;
  *cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1;
  bool quiet = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "-q") == 0) {
      quiet = true;
    } else if (std::strcmp(argv[first], "-n") == 0 && first + 1 < argc) {
      count = std::strtol(argv[++first], nullptr, 10);
    } else {
      break;
    }
  }
  if (first >= argc || count < 1) {
    std::fputs("usage: measured_run [-n COUNT] [-q] PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  long kilobytes = 0;
  double cpu = 0;
  int status = 0;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (long run = 0; run < count && status == 0; ++run) {
    status = runOnce(argv + first, quiet, &kilobytes, &cpu);
  }
  const auto runs = static_cast<double>(count);
  std::fprintf(stderr, "%.6f %ld %.6f\n", secondsSince(start) / runs, kilobytes, cpu / runs);
  return status;
}
