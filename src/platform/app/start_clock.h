#pragma once
// Time since the process started, for the start-up figures in the log ("First frame
// after N ms"). The kernel keeps a process's start in clock ticks (10 ms on Linux),
// so the figure counts the program's loading too, to within one tick.

namespace kestrel {

// Milliseconds since this process started; since the first call where the start
// cannot be read (no /proc). In the browser: since the page began to load.
double msSinceProcessStart();

}  // namespace kestrel
