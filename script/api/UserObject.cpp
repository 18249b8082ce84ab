/*
 * These are the fallbacks for value types that do not override an operation: printing writes the
 * type name, while copying, arithmetic and comparison throw a ScriptError, so an unsupported
 * operation ends in an error rather than a made-up result.
 */
#include "script/api/UserObject.h"

#include <ostream>
#include <utility>

#include "script/api/ScriptError.h"

namespace ORVEX::script {

// In the initializer typeName means the parameter, which hides the member, so the string is moved
// into place instead of copied again.
UserObject::UserObject(std::string typeName) : typeName(std::move(typeName)) {}

UserObject::~UserObject() = default;

void UserObject::copyFrom(const UserObject&) {
    throw ScriptError("Cannot copy this type.");
}

std::ostream& UserObject::printValue(std::ostream& out) const {
    return out << typeName << "\n";
}

void UserObject::add(const Object&, const Object&, Object&) const {
    throw ScriptError("Cannot add this type.");
}

void UserObject::subtract(const Object&, const Object&, Object&) const {
    throw ScriptError("Cannot subtract this type.");
}

void UserObject::multiply(const Object&, const Object&, Object&) const {
    throw ScriptError("Cannot multiply this type.");
}

void UserObject::divide(const Object&, const Object&, Object&) const {
    throw ScriptError("Cannot divide this type.");
}

bool UserObject::equals(const Object&, const Object&) const {
    throw ScriptError("Cannot compare this type.");
}

bool UserObject::greaterThan(const Object&, const Object&) const {
    throw ScriptError("Cannot compare this type.");
}

bool UserObject::lessThan(const Object&, const Object&) const {
    throw ScriptError("Cannot compare this type.");
}

}  // namespace ORVEX::script
