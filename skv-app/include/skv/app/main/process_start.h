#pragma once
// What the process sets up about itself before the program proper runs.

namespace skv {

// Runs the program again, once, with the C library's allocator asked to
// back its heap with huge pages where the system offers them, and returns
// only when that is already so or cannot be done. The heap holds the frame
// store's records and the XML trees of Blizzard's UI, tens of megabytes
// filled in one go: page faults of 4 KB cost about a sixth of a test run
// with Blizzard's UI on. The allocator reads the setting only as the
// process starts, hence the second start; `argv` is main's, its end null.
void restart_with_huge_page_heap(char** argv);

}  // namespace skv
