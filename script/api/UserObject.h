#pragma once

#include <iosfwd>
#include <string>

namespace ORVEX::script {

class Object;

// Base of every value type a command library adds (for example "orvex::Event"). The
// default operations throw their message texts; a subclass overrides what it supports and
// stores results in `result` with the Object setters.
//
// Objects of this type cross the boundary to loaded command libraries in both directions
// and are always destroyed through the virtual destructor, so the code of the library that
// made one must stay loaded while it lives.
class UserObject {
  public:
    explicit UserObject(std::string typeName);
    virtual ~UserObject();

    // Copies the value of `other` (same typeName) into this object.
    // Default: throws "Cannot copy this type."
    virtual void copyFrom(const UserObject& other);
    // Writes the value. Default: typeName followed by "\n". Returns `out`.
    virtual std::ostream& printValue(std::ostream& out) const;
    // Arithmetic with the operands as the script wrote them (this object is one of them).
    // Defaults throw "Cannot add this type." and so on.
    virtual void add(const Object& first, const Object& second, Object& result) const;
    virtual void subtract(const Object& first, const Object& second, Object& result) const;
    virtual void multiply(const Object& first, const Object& second, Object& result) const;
    virtual void divide(const Object& first, const Object& second, Object& result) const;
    // Comparisons; `self` holds this object. Defaults throw "Cannot compare this type."
    virtual bool equals(const Object& self, const Object& other) const;
    virtual bool greaterThan(const Object& self, const Object& other) const;
    virtual bool lessThan(const Object& self, const Object& other) const;

    std::string typeName;
};

}  // namespace ORVEX::script
