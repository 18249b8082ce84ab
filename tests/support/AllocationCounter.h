#pragma once

namespace ORVEX::support {

// Heap allocations made through the global operator new since the process started. Linking
// orvex_allocation_counter replaces the global operator new and delete with counting
// versions, so an executable that links it should contain nothing else that replaces them.
long allocationCount();

}  // namespace ORVEX::support
