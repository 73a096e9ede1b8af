// Writes a generated backup (tests/generated_backup.h) into a folder, for
// the scripts that feed random backups to real programs:
//   make_generated_backup FOLDER SEED COUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generated_backup.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_generated_backup FOLDER SEED COUNT\n");
    return 2;
  }
  const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int count = std::atoi(argv[3]);
  if (!writeGeneratedBackup(argv[1], seed, count)) {
    std::fprintf(stderr, "make_generated_backup: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
