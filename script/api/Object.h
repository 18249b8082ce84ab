#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ORVEX::script {

class UserObject;

// The name that marks an Object as a temporary: such an Object owns its payload.
inline constexpr std::string_view kTemporaryName = "(vesk::interpreter)temp";

// Type tag of an Object. Stored as a 32-bit signed number; a tag outside 0 .. 3 is invalid
// and makes releasing ("Unrecognized type") and `set` ("Object::set unkown type") throw.
enum class ObjectType : int32_t { String = 0, Integer = 1, Double = 2, UserType = 3 };

// A script value or a reference to a variable's value: a name, a type tag and a pointer to
// separately allocated storage (the payload: std::string, int32_t, double or UserObject).
//
// Ownership: an Object owns its payload exactly when its name equals kTemporaryName. Any
// other Object only refers to storage that belongs to someone else (normally an entry of a
// StateList). An Object without payload is NULL, whatever its tag.
//
// The layout (name, type, payload) is shared with command libraries loaded at run time;
// both sides compile this header. Objects are not copyable: copying a temporary would give
// its payload two owners. Moving transfers the fields and leaves the source NULL.
class Object {
  public:
    Object() = default;
    // Releases the payload if this Object is a temporary (an invalid tag leaks, never throws).
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Object(Object&& other) noexcept;
    Object& operator=(Object&& other) noexcept;

    // Compared as a fixed number of bytes, which compilers do without a call.
    bool isTemporary() const {
        return name.size() == kTemporaryName.size() &&
               std::memcmp(name.data(), kTemporaryName.data(), kTemporaryName.size()) == 0;
    }
    bool isNull() const { return payload == nullptr; }
    // True when the Object has a payload and the given tag (a NULL value matches no tag).
    bool is(ObjectType tag) const { return payload != nullptr && type == tag; }

    // Drops the payload: frees it when this Object owns it. Afterwards the Object is NULL;
    // its name is unchanged. Throws "Unrecognized type" for an owned payload of invalid tag.
    void release();

    // Gives the Object the temporary marker as its name (it then owns its payload).
    void makeTemporary();

    // Setters: release an owned payload, store a new one, set the tag and make the Object a
    // temporary. Applied to an Object that refers to a variable, they detach it and never
    // write into the variable. setUserObject takes ownership of `value`.
    void setString(const std::string& value);
    void setInteger(int32_t value);
    void setDouble(double value);
    void setUserObject(UserObject* value);

    // Accessors: the payload itself, so a variable can be changed in place through an
    // Object that refers to it. Each throws its message when the Object is NULL or has
    // another tag.
    std::string& getString();
    const std::string& getString() const;
    int32_t& getInteger();
    const int32_t& getInteger() const;
    double& getDouble();
    const double& getDouble() const;
    UserObject& getUserObject();
    const UserObject& getUserObject() const;

    // Copies the value of `source` into the storage this Object refers to (assignment to a
    // variable). Does nothing when `source` is NULL, the tags differ, this Object is NULL,
    // or two user objects have different type names. Throws "Object::set unkown type" for
    // an invalid tag.
    void set(const Object& source);

    // Makes this Object refer to the payload of `source` (copies name, tag and pointer)
    // after releasing what it owned. `source` must not be a temporary.
    void referTo(const Object& source);

    // Writes the value; with `withLabel`, first the label ("String", "Integer", "Double" or
    // the user type's name), " ", the name and " = ". The caller handles NULL.
    void print(std::ostream& out, bool withLabel) const;

    std::string name;
    ObjectType type = ObjectType::String;
    void* payload = nullptr;
};

// Frees `payload` according to `type`. Throws "Unrecognized type" for an invalid tag.
void releasePayload(ObjectType type, void* payload);

// The value of an Integer or a Double as a double into `out`; false, `out` untouched, for an
// Object of any other type.
bool numberValue(const Object& value, double& out);

// Arithmetic on script values. `result` (which must be another Object than the operands)
// is emptied and becomes a temporary; it stays NULL unless the operand types support the
// operation. A UserType operand (the first one if both are) performs the operation.
// Integers wrap on overflow; integer division truncates toward zero and throws
// "Division by zero." for a zero divisor and "Integer overflow in division." for the
// smallest integer divided by -1.
void add(const Object& first, const Object& second, Object& result);
void subtract(const Object& first, const Object& second, Object& result);
void multiply(const Object& first, const Object& second, Object& result);
void divide(const Object& first, const Object& second, Object& result);

// Comparisons: numbers compare by value (an Integer converted to double against a Double),
// Strings only for equality; a UserType operand is always asked as `self`. Any other
// combination, NULL included, is false.
bool equal(const Object& first, const Object& second);
bool greater(const Object& first, const Object& second);
bool less(const Object& first, const Object& second);

}  // namespace ORVEX::script
