// The floor of a script run: read a line, write a line, through buffered
// streams, with nothing done between. Copies the file named by its argument
// (or standard input) to standard output line by line.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  std::FILE* in = argc > 1 ? std::fopen(argv[1], "rb") : stdin;
  if (in == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  static char inBuffer[1 << 16];
  static char outBuffer[1 << 16];
  std::setvbuf(in, inBuffer, _IOFBF, sizeof inBuffer);
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
  static char line[1 << 16];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    std::fwrite(line, 1, std::strlen(line), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
