// A stand-in for the task manager ending a program: starts the command line
// it is given (program and arguments), says "started" on standard output,
// and when a line arrives on its standard input ends the program with
// TerminateProcess, which runs none of the program's own code. Once Windows
// reports the program gone (its handles closed) it says "ended".
//   end_process.exe Z:\build\qmxexport.exe -o out.csv
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int, wchar_t**) {
  // The command line after this program's own name, as it was given.
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
    if (*line == L'"')
      quoted = !quoted;
    ++line;
  }
  while (*line == L' ' || *line == L'\t')
    ++line;
  std::wstring command = line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (command.empty() || !CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                         nullptr, &startup, &process)) {
    std::printf("not started: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("started\n");
  std::fflush(stdout);
  char c = 0;
  DWORD count = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &count, nullptr);
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, INFINITE);
  std::printf("ended\n");
  std::fflush(stdout);
  return 0;
}
