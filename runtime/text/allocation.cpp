// The end of the program on a failed allocation.
#include "text/allocation.h"

#include <new>

#include "frame/program.h"

void EndOnFailedAllocation() {
    RaiseRuntimeError(kErrorChannelNumberOrAllocation);
    throw std::bad_alloc();
}
