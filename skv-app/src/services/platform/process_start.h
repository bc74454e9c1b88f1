#pragma once
// What the process sets up about itself before the program proper runs.

namespace skv {

// Runs the program again, once, with the C library's allocator asked to
// back its heap with huge pages where the system offers them, and returns
// only when that is already so or cannot be done. With Blizzard's UI on the
// heap takes the frame store's records and the XML trees of Blizzard's UI,
// tens of megabytes filled in one go, and page faults of 4 KB cost about a
// fifth of such a test run. The allocator reads the setting only as the
// process starts, hence the second start; `argv` is main's, its end null.
void restart_with_huge_page_heap(char** argv);

// In the second start, puts the environment back as the first was given
// it, so the programs this one starts don't inherit the allocator setting;
// answers whether this is the second start.
bool finish_huge_page_restart();

}  // namespace skv
