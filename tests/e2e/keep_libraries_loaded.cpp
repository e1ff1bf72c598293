// Preloaded into the game by the window test alone: a dlclose that keeps every
// library loaded. A library that the system loads at run time and unloads
// before the program ends (Mesa's GL driver, for one) may keep an allocation
// for the whole run in one of its own globals. Once the library is gone the
// leak check no longer sees that global, reports the allocation as lost and
// cannot name where it came from. Kept loaded, the library's globals are
// seen, and whatever it does lose is reported under its own name.
#include <dlfcn.h>

extern "C" int dlclose(void* /*handle*/) noexcept { return 0; }
