// What process_posix.cpp and process_windows.cpp share (process.cpp): the parts of a run that do
// not depend on the system.
#pragma once

#include <string>

#include "process.h"

// The result of a run that could not be started, for the reason `reason`.
RunResult not_started(const std::string& reason);

// The system's part of start_program: starts `run` as the found `program`, its standard input a
// pipe held open, into `started` (empty before). False, with `reason`, when it cannot start.
bool start_with_input(const ProgramRun& run, const std::filesystem::path& program, StartedProgram& started,
                      std::string& reason);
