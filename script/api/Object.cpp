/*
 * Holds a script value as an untyped payload pointer plus a type tag, and does the arithmetic,
 * comparison, assignment and printing on it. The name doubles as the ownership mark: an Object
 * with the temporary name frees its payload, while one with another name merely borrows it.
 * Setters drop the old payload, install a new one and then mark the Object temporary, in that
 * order. The free operators at the end funnel into one arithmetic and one comparison routine,
 * which try library types first, then Integer pairs, then mixed numbers as doubles.
 */
#include "script/api/Object.h"

#include <climits>
#include <ostream>

#include "script/api/ScriptError.h"
#include "script/api/UserObject.h"

namespace ORVEX::script {

// The tag must match the type the payload was allocated as, since it alone selects the delete. A
// tag outside the enumeration throws, so callers that may not throw check validTag first.
void releasePayload(ObjectType type, void* payload) {
    switch (type) {
        case ObjectType::String:
            delete static_cast<std::string*>(payload);
            return;
        case ObjectType::Integer:
            delete static_cast<int32_t*>(payload);
            return;
        case ObjectType::Double:
            delete static_cast<double*>(payload);
            return;
        case ObjectType::UserType:
            delete static_cast<UserObject*>(payload);
            return;
    }
    throw ScriptError("Unrecognized type");
}

namespace {
// Relies on UserType having the highest value in the enumeration. The unsigned cast turns a
// negative tag into a large number, so one comparison rejects both ends.
bool validTag(ObjectType type) {
    return static_cast<uint32_t>(type) <= static_cast<uint32_t>(ObjectType::UserType);
}
}  // namespace

// Widens an Integer or reads a Double, so Integer 3 gives 3.0; every int32_t fits a double
// exactly. For other types it returns false and leaves `out` untouched.
bool numberValue(const Object& value, double& out) {
    if (value.is(ObjectType::Integer)) {
        out = static_cast<double>(*static_cast<const int32_t*>(value.payload));
        return true;
    }
    if (value.is(ObjectType::Double)) {
        out = *static_cast<const double*>(value.payload);
        return true;
    }
    return false;
}

Object::~Object() {
    // releasePayload throws on an unknown tag, and an exception leaving a destructor ends the
    // program. A payload with such a tag is therefore left alone.
    if (payload != nullptr && isTemporary() && validTag(type)) {
        releasePayload(type, payload);
    }
}

Object::Object(Object&& other) noexcept
    : name(std::move(other.name)), type(other.type), payload(other.payload) {
    // Both Objects may now carry the temporary name, so without this the payload would be deleted
    // twice.
    other.payload = nullptr;
}

Object& Object::operator=(Object&& other) noexcept {
    // Moving an Object onto itself would otherwise free the payload and then keep the dangling
    // pointer.
    if (this != &other) {
        if (payload != nullptr && isTemporary() && validTag(type)) {
            releasePayload(type, payload);
        }
        name = std::move(other.name);
        type = other.type;
        payload = other.payload;
        other.payload = nullptr;
    }
    return *this;
}

// From here on the Object owns its payload and loses any variable name it had. Call it only once a
// borrowed payload has been let go, or the next release deletes something that belongs to another
// Object.
void Object::makeTemporary() {
    if (!isTemporary()) {
        name = kTemporaryName;
    }
}

void Object::release() {
    void* owned = payload;
    // Cleared before the delete, so that the Object holds no dangling pointer even if
    // releasePayload throws. A borrowed payload is just forgotten here.
    payload = nullptr;
    if (owned != nullptr && isTemporary()) {
        releasePayload(type, owned);
    }
}

void Object::setString(const std::string& value) {
    // The new payload is made first: `value` may be this Object's own text.
    auto* text = new std::string(value);
    release();
    payload = text;
    type = ObjectType::String;
    makeTemporary();
}

// Replaces the payload instead of writing through it, so an Object that borrowed a variable's
// value detaches and the variable keeps its old number. Use set to change the shared value.
void Object::setInteger(int32_t value) {
    release();
    payload = new int32_t(value);
    type = ObjectType::Integer;
    makeTemporary();
}

void Object::setDouble(double value) {
    release();
    payload = new double(value);
    type = ObjectType::Double;
    makeTemporary();
}

// Takes ownership of `value`, which must come from new and must not be the payload this Object
// already owns, because release would delete it first.
void Object::setUserObject(UserObject* value) {
    release();
    payload = value;
    type = ObjectType::UserType;
    makeTemporary();
}

std::string& Object::getString() {
    if (!is(ObjectType::String)) {
        throw ScriptError("getString error - type is NULL or not string");
    }
    return *static_cast<std::string*>(payload);
}

const std::string& Object::getString() const {
    // The cast lets both overloads share one type check; the non-const version modifies nothing
    // itself.
    return const_cast<Object*>(this)->getString();
}

int32_t& Object::getInteger() {
    if (!is(ObjectType::Integer)) {
        throw ScriptError("getInteger error - type is NULL or not int");
    }
    return *static_cast<int32_t*>(payload);
}

const int32_t& Object::getInteger() const {
    return const_cast<Object*>(this)->getInteger();
}

double& Object::getDouble() {
    if (!is(ObjectType::Double)) {
        throw ScriptError("getDouble error - type is NULL or not double");
    }
    return *static_cast<double*>(payload);
}

const double& Object::getDouble() const {
    return const_cast<Object*>(this)->getDouble();
}

UserObject& Object::getUserObject() {
    if (!is(ObjectType::UserType)) {
        throw ScriptError("getUserObject error - type is NULL or not UserType");
    }
    return *static_cast<UserObject*>(payload);
}

const UserObject& Object::getUserObject() const {
    return const_cast<Object*>(this)->getUserObject();
}

// Assigns into the existing payload, so its address stays the same and every Object that refers to
// it sees the new value. Nothing is converted: setting a Double from an Integer, or either side
// being NULL, silently changes nothing.
void Object::set(const Object& source) {
    if (source.payload == nullptr || source.type != type || payload == nullptr) {
        return;
    }
    switch (type) {
        case ObjectType::String:
            *static_cast<std::string*>(payload) = *static_cast<const std::string*>(source.payload);
            return;
        case ObjectType::Integer:
            *static_cast<int32_t*>(payload) = *static_cast<const int32_t*>(source.payload);
            return;
        case ObjectType::Double:
            *static_cast<double*>(payload) = *static_cast<const double*>(source.payload);
            return;
        case ObjectType::UserType: {
            auto* target = static_cast<UserObject*>(payload);
            const auto* from = static_cast<const UserObject*>(source.payload);
            // Two library values share the UserType tag, so their type names are compared too;
            // copyFrom is reached only when they agree.
            if (target->typeName == from->typeName) {
                target->copyFrom(*from);
            }
            return;
        }
    }
    throw ScriptError("Object::set unkown type");
}

// Shares the source's payload without copying it. The source needs a name other than the temporary
// one, since the name is copied and two temporaries would both delete the payload. The payload
// must also outlive this Object's use of it.
void Object::referTo(const Object& source) {
    release();
    name = source.name;
    type = source.type;
    payload = source.payload;
}

void Object::print(std::ostream& out, bool withLabel) const {
    if (withLabel) {
        switch (type) {
            case ObjectType::String:
                out << "String";
                break;
            case ObjectType::Integer:
                out << "Integer";
                break;
            case ObjectType::Double:
                out << "Double";
                break;
            case ObjectType::UserType:
                if (payload != nullptr) {
                    out << static_cast<const UserObject*>(payload)->typeName;
                }
                break;
        }
        out << " " << name << " = ";
    }
    // A NULL value still gets its label, so an empty String x prints as "String x = " with nothing
    // after it.
    if (payload == nullptr) {
        return;
    }
    switch (type) {
        case ObjectType::String:
            out << *static_cast<const std::string*>(payload);
            break;
        case ObjectType::Integer:
            out << *static_cast<const int32_t*>(payload);
            break;
        case ObjectType::Double:
            out << *static_cast<const double*>(payload);
            break;
        case ObjectType::UserType:
            static_cast<const UserObject*>(payload)->printValue(out);
            break;
    }
}

namespace {

enum class Operation { Add, Subtract, Multiply, Divide };

// Two's-complement arithmetic on 32 bits; overflow wraps instead of being undefined.
int32_t integerResult(Operation op, int32_t a, int32_t b) {
    // Unsigned overflow is defined, so 2147483647 + 1 becomes 2147483648 as unsigned and
    // -2147483648 when cast back.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (op) {
        case Operation::Add:
            return static_cast<int32_t>(ua + ub);
        case Operation::Subtract:
            return static_cast<int32_t>(ua - ub);
        case Operation::Multiply:
            return static_cast<int32_t>(ua * ub);
        case Operation::Divide:
            break;
    }
    if (b == 0) {
        throw ScriptError("Division by zero.");
    }
    // The quotient would be 2147483648, one more than an int32_t can hold, and the division itself
    // would be undefined.
    if (a == INT32_MIN && b == -1) {
        throw ScriptError("Integer overflow in division.");
    }
    // Truncates toward zero: 7 / 2 gives 3 and -7 / 2 gives -3.
    return a / b;
}

double doubleResult(Operation op, double a, double b) {
    switch (op) {
        case Operation::Add:
            return a + b;
        case Operation::Subtract:
            return a - b;
        case Operation::Multiply:
            return a * b;
        case Operation::Divide:
            break;
    }
    // No zero check as for Integers: with IEEE doubles, 1 / 0.0 gives infinity and 0 / 0.0 gives
    // NaN.
    return a / b;
}

// `user` is one of the two operands and only selects the implementation. Both operands are passed
// on in their written order, which matters for subtraction and division.
void userOperation(Operation op, const UserObject& user, const Object& first, const Object& second,
                   Object& result) {
    switch (op) {
        case Operation::Add:
            user.add(first, second, result);
            return;
        case Operation::Subtract:
            user.subtract(first, second, result);
            return;
        case Operation::Multiply:
            user.multiply(first, second, result);
            return;
        case Operation::Divide:
            user.divide(first, second, result);
            return;
    }
}

void arithmetic(Operation op, const Object& first, const Object& second, Object& result) {
    // Empties the result before the operands are read, so `result` must not be the same Object as
    // `first` or `second`.
    result.release();
    result.makeTemporary();
    if (first.is(ObjectType::UserType)) {
        userOperation(op, first.getUserObject(), first, second, result);
        return;
    }
    if (second.is(ObjectType::UserType)) {
        userOperation(op, second.getUserObject(), first, second, result);
        return;
    }
    if (first.is(ObjectType::Integer) && second.is(ObjectType::Integer)) {
        result.setInteger(integerResult(op, first.getInteger(), second.getInteger()));
        return;
    }
    double a = 0;
    double b = 0;
    // Reached with at most one Integer, so 7 / 2.0 is computed as 7.0 / 2.0 and gives the Double
    // 3.5. If either operand is no number, such as a String, nothing is thrown and the result
    // stays NULL.
    if (numberValue(first, a) && numberValue(second, b)) {
        result.setDouble(doubleResult(op, a, b));
    }
}

enum class Comparison { Equal, Greater, Less };

bool userComparison(Comparison cmp, const Object& self, const Object& other) {
    const UserObject& user = self.getUserObject();
    switch (cmp) {
        case Comparison::Equal:
            return user.equals(self, other);
        case Comparison::Greater:
            return user.greaterThan(self, other);
        case Comparison::Less:
            break;
    }
    return user.lessThan(self, other);
}

bool compare(Comparison cmp, const Object& first, const Object& second) {
    if (first.is(ObjectType::UserType)) {
        return userComparison(cmp, first, second);
    }
    if (second.is(ObjectType::UserType)) {
        return userComparison(cmp, second, first);
    }
    // Integer pairs are compared directly; a mixed pair goes through doubles below, so Integer 2
    // equals Double 2.0.
    if (first.is(ObjectType::Integer) && second.is(ObjectType::Integer)) {
        const int32_t a = first.getInteger();
        const int32_t b = second.getInteger();
        return cmp == Comparison::Equal ? a == b : cmp == Comparison::Greater ? a > b : a < b;
    }
    double a = 0;
    double b = 0;
    if (numberValue(first, a) && numberValue(second, b)) {
        return cmp == Comparison::Equal ? a == b : cmp == Comparison::Greater ? a > b : a < b;
    }
    // Strings have equality only. Asking whether one is greater or less falls through to false, as
    // does comparing a String with a number.
    if (cmp == Comparison::Equal && first.is(ObjectType::String) && second.is(ObjectType::String)) {
        return first.getString() == second.getString();
    }
    return false;
}

}  // namespace

void add(const Object& first, const Object& second, Object& result) {
    arithmetic(Operation::Add, first, second, result);
}
void subtract(const Object& first, const Object& second, Object& result) {
    arithmetic(Operation::Subtract, first, second, result);
}
void multiply(const Object& first, const Object& second, Object& result) {
    arithmetic(Operation::Multiply, first, second, result);
}
void divide(const Object& first, const Object& second, Object& result) {
    arithmetic(Operation::Divide, first, second, result);
}

bool equal(const Object& first, const Object& second) {
    return compare(Comparison::Equal, first, second);
}
bool greater(const Object& first, const Object& second) {
    return compare(Comparison::Greater, first, second);
}
bool less(const Object& first, const Object& second) {
    return compare(Comparison::Less, first, second);
}

}  // namespace ORVEX::script
