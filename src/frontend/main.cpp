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
  RunSummary summary;
  const int status = runProgram(arguments, std::cout, std::cerr, &summary);
  // Started by a double-click, the window would close with the program and
  // take the outcome with it.
  if (consoleClosesWithProgram())
    waitForEnter(closingText(summary, status));
  endConsoleText();
  return status;
}
