/*
 * Counts in a plain static without a lock, so calls from several threads must not overlap.
 */
#include "util/NextId.h"

namespace ORVEX {

int nextId() {
    static int last = 0;
    return ++last;
}

}  // namespace ORVEX
