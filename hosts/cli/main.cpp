/*
 * Prepares the process, then lets RunProgram turn arguments, streams and a terminal check into the
 * exit code.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "hosts/cli/program.hpp"

int main(int argc, char** argv) {
  cli::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli::RunProgram(args, {std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1});
}
