#include "wire/Messages.h"

namespace ORVEX::wire {

int32_t answerRequestNumber(const NetMessage& in) {
    NetMessage copy = in;  // a plain value; taking the field off the copy keeps `in` whole
    return copy.popInt();
}

}  // namespace ORVEX::wire
