#include <iostream>
#include <string>
#include <vector>

#include "frontend/platform.h"
#include "frontend/run.h"

int main(int argc, char** argv) {
  // Standard output through its own buffer rather than C's: each CSV line
  // goes out in one write when it is flushed, without a second copy.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> arguments = programArguments(argc, argv);
  if (arguments.empty())
    arguments.emplace_back("qmxexport");
  beginConsoleText();
  const int status = runProgram(arguments, std::cout, std::cerr);
  endConsoleText();
  return status;
}
