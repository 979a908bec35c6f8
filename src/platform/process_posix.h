// What the POSIX files that start programs share (process_posix.cpp, browser_posix.cpp): the
// child's side of giving a program none of our descriptors.
#pragma once

// Marks every descriptor from `first` up close-on-exec, in a child between fork and exec, so that
// the program gets none of ours: only async-signal-safe calls.
void close_other_descriptors_on_exec(int first);
