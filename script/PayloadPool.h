#pragma once

#include <array>
#include <cstdint>

#include "script/api/Object.h"

namespace ORVEX::script {

// Spare number payloads for the values statements make and drop all the time (literals,
// sums, comparisons): a released Integer or Double payload is kept here and handed to the
// next value of its type instead of going back to the allocator. Every payload is allocated
// with plain `new`, as Object's setters do, so a value may leave for anyone who releases it
// by its tag (the shell, a command library) like any other.
class PayloadPool {
  public:
    PayloadPool() = default;
    // Frees the spare payloads.
    ~PayloadPool();
    PayloadPool(const PayloadPool&) = delete;
    PayloadPool& operator=(const PayloadPool&) = delete;

    // Object::release, keeping an owned number payload as a spare.
    void release(Object& value) {
        void* owned = value.payload;
        if (owned == nullptr) {
            return;
        }
        value.payload = nullptr;
        if (value.isTemporary()) {
            keep(value.type, owned);
        }
    }

    // Object::setInteger and Object::setDouble, with a spare payload when there is one.
    void setInteger(Object& value, int32_t number) {
        release(value);
        value.payload = integers_.take(number);
        value.type = ObjectType::Integer;
        markTemporary(value);
    }
    void setDouble(Object& value, double number) {
        release(value);
        value.payload = doubles_.take(number);
        value.type = ObjectType::Double;
        markTemporary(value);
    }

    // Keeps a payload that was owned by a temporary of tag `type` as a spare when it is a
    // number, or frees it as releasePayload does (which throws for an invalid tag).
    void keep(ObjectType type, void* payload) {
        if (type == ObjectType::Integer  ? integers_.keep(static_cast<int32_t*>(payload))
            : type == ObjectType::Double ? doubles_.keep(static_cast<double*>(payload))
                                         : false) {
            return;
        }
        releasePayload(type, payload);
    }

  private:
    // Object::makeTemporary, without a call when the name is the marker already.
    static void markTemporary(Object& value) {
        if (!value.isTemporary()) {
            value.name = kTemporaryName;
        }
    }

    // The spares of one number type: enough for the values of deeply nested arithmetic;
    // more go back to the allocator.
    template <typename T>
    struct Spares {
        static constexpr size_t kMax = 64;
        std::array<T*, kMax> payloads{};
        size_t count = 0;

        T* take(T number) {
            if (count == 0) {
                return new T(number);
            }
            T* payload = payloads[--count];
            *payload = number;
            return payload;
        }
        // Returns false when there is no room (the caller frees the payload).
        bool keep(T* payload) {
            if (count == kMax) {
                return false;
            }
            payloads[count++] = payload;
            return true;
        }
        void freeAll() {
            while (count > 0) {
                delete payloads[--count];
            }
        }
    };

    Spares<int32_t> integers_;
    Spares<double> doubles_;
};

}  // namespace ORVEX::script
