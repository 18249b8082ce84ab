#pragma once

#include <cstdint>
#include <vector>

#include "script/api/Object.h"

namespace ORVEX::script {

// Spare number payloads for the values statements make and drop all the time (literals,
// sums, comparisons): a released Integer or Double payload is kept here and handed to the
// next value of its type instead of going back to the allocator. Every payload is allocated
// with plain `new`, as Object's setters do, so a value may leave for anyone who releases it
// by its tag (the shell, a command library) like any other.
class PayloadPool {
  public:
    PayloadPool() {
        integers_.reserve(kMaxSpares);
        doubles_.reserve(kMaxSpares);
    }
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
        value.payload = take<int32_t>(integers_, number);
        value.type = ObjectType::Integer;
        markTemporary(value);
    }
    void setDouble(Object& value, double number) {
        release(value);
        value.payload = take<double>(doubles_, number);
        value.type = ObjectType::Double;
        markTemporary(value);
    }

    // Keeps a payload that was owned by a temporary of tag `type` as a spare when it is a
    // number, or frees it as releasePayload does (which throws for an invalid tag).
    void keep(ObjectType type, void* payload) {
        if (type == ObjectType::Integer && integers_.size() < kMaxSpares) {
            integers_.push_back(static_cast<int32_t*>(payload));
        } else if (type == ObjectType::Double && doubles_.size() < kMaxSpares) {
            doubles_.push_back(static_cast<double*>(payload));
        } else {
            releasePayload(type, payload);
        }
    }

  private:
    // Object::makeTemporary, without a call when the name is the marker already.
    static void markTemporary(Object& value) {
        if (!value.isTemporary()) {
            value.name = kTemporaryName;
        }
    }

    // Enough for the values of deeply nested arithmetic; more go back to the allocator.
    static constexpr size_t kMaxSpares = 64;

    template <typename T>
    static T* take(std::vector<T*>& spares, T number) {
        if (spares.empty()) {
            return new T(number);
        }
        T* payload = spares.back();
        spares.pop_back();
        *payload = number;
        return payload;
    }

    std::vector<int32_t*> integers_;
    std::vector<double*> doubles_;
};

}  // namespace ORVEX::script
