/*
 * Deletes only the spares still held; payloads already taken stay with their values.
 */
#include "script/PayloadPool.h"

namespace ORVEX::script {

PayloadPool::~PayloadPool() {
    integers_.freeAll();
    doubles_.freeAll();
}

}  // namespace ORVEX::script
