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
  RunSummary summary;
  const int status = runProgram(arguments, std::cout, std::cerr, &summary);
  // Started by a double-click, the window would close with the program and
  // take the outcome with it.
  if (consoleClosesWithProgram())
    waitForEnter(closingText(summary, status));
  endConsoleText();
  return status;
}
