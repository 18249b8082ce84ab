#include "script/PayloadPool.h"

namespace ORVEX::script {

PayloadPool::~PayloadPool() {
    for (int32_t* payload : integers_) {
        delete payload;
    }
    for (double* payload : doubles_) {
        delete payload;
    }
}

}  // namespace ORVEX::script
