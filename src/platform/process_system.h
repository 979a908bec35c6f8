// What process_posix.cpp and process_windows.cpp share (process.cpp): the parts of a run that do
// not depend on the system.
#pragma once

#include <string>

#include "process.h"

// The result of a run that could not be started, for the reason `reason`.
RunResult not_started(const std::string& reason);
