#include <iostream>
#include <string>
#include <vector>

#include "frontend/platform.h"
#include "frontend/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = programArguments(argc, argv);
  if (arguments.empty())
    arguments.emplace_back("qmxexport");
  beginConsoleText();
  const int status = runProgram(arguments, std::cout, std::cerr);
  endConsoleText();
  return status;
}
