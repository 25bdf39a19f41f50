// What a failed allocation does: the program ends with runtime error 7 through the normal finish.
//
// Working buffers of the runtime that cannot be had (a text too long for its 32-bit length, memory that is
// not there) end the program the way every runtime error does, with SetEndReason(7) and FinishProgram: the
// end report, the shutdown, "sync" and the launcher all still happen. Where a command has its own answer to
// a failed allocation (the picture store's "Out of memory", readers refusing a picture), that answer stays.
#pragma once

#include <cstddef>

// Ends the program with runtime error 7. Should a finish already be under way (an allocation failing inside
// the finish itself), it throws std::bad_alloc instead, as it cannot return to a caller that has no memory.
[[noreturn]] void EndOnFailedAllocation();
