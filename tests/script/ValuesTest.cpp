// Objects, their ownership, arithmetic, comparisons and printing; StateList scopes.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>

#include "script/Syntax.h"
#include "script/api/Object.h"
#include "script/api/ScriptError.h"
#include "script/api/StateList.h"
#include "script/api/UserObject.h"

namespace ORVEX::script {
namespace {

// A user type that counts how many of its objects are alive.
class Counted : public UserObject {
  public:
    // The type name is a parameter so that a test can make two objects of this class that count as
    // different script types.
    explicit Counted(int value = 0, const char* type = "test.Counted")
        : UserObject(type), value(value) {
        // The tests compare this count with exact numbers: too high means a leak, too low an early
        // or double release.
        ++alive;
    }
    ~Counted() override { --alive; }
    // The cast is unchecked, so the caller must have compared the type names first, as Object::set
    // does.
    void copyFrom(const UserObject& other) override {
        value = static_cast<const Counted&>(other).value;
    }
    std::ostream& printValue(std::ostream& out) const override { return out << "#" << value; }
    // Records the operand order it was called with: 10 * first + second (non-user = 0).
    void add(const Object& first, const Object& second, Object& result) const override {
        result.setInteger(10 * valueOf(first) + valueOf(second));
    }
    // Deliberately lopsided: true only when self is a user object of value 1 and other is an
    // Integer. Swapped arguments would give false.
    bool equals(const Object& self, const Object& other) const override {
        return valueOf(self) == 1 && other.is(ObjectType::Integer);
    }
    // Checks the type first, since getUserObject throws for anything but a user type.
    static int valueOf(const Object& o) {
        return o.is(ObjectType::UserType) ? static_cast<const Counted&>(o.getUserObject()).value
                                          : 0;
    }

    int value;
    static int alive;
};
// Shared by all tests in the process, so each test must bring it back to 0 for the next one's
// counts to hold.
int Counted::alive = 0;

Object literal(const std::string& text) {
    Object value;
    storeLiteral(text, value);
    return value;
}

// The Object takes over the new Counted and deletes it when it is released or destroyed as a
// temporary.
Object user(int value, const char* type = "test.Counted") {
    Object o;
    o.setUserObject(new Counted(value, type));
    return o;
}

// NULL is handled here, so print is only called on an Object that holds a value.
std::string printed(const Object& value) {
    std::ostringstream out;
    if (value.isNull()) {
        out << "NULL";
    } else {
        value.print(out, true);
    }
    return out.str();
}

// Only ScriptError is caught; any other exception reaches the test framework and fails the test.
// The fallback text equals no expected message, so a missing error shows up as a mismatch.
std::string thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (const ScriptError& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

#define TMP "(vesk::interpreter)temp"

TEST(Values, Arithmetic) {
    struct Case {
        const char* first;
        char op;
        const char* second;
        const char* result;
    };
    // Integer sums and differences wrap around at both ends of the 32-bit range, and a string on
    // either side makes the result NULL, even string + string.
    const Case cases[] = {
        {"7", '/', "2", "Integer " TMP " = 3"},
        {"-7", '/', "2", "Integer " TMP " = -3"},
        {"7", '/', "2.0", "Double " TMP " = 3.5"},
        {"2.5", '*', "2.5", "Double " TMP " = 6.25"},
        {"2147483647", '+', "1", "Integer " TMP " = -2147483648"},
        {"-2147483648", '-', "1", "Integer " TMP " = 2147483647"},
        {"a", '+', "1", "NULL"},
        {"1", '-', "b", "NULL"},
        {"a", '+', "b", "NULL"},
    };
    for (const Case& c : cases) {
        const Object first = literal(c.first);
        const Object second = literal(c.second);
        Object result;
        // An old value in the result shows that the NULL rows really clear it and do not just
        // leave it untouched.
        result.setString("old");
        switch (c.op) {
            case '+':
                add(first, second, result);
                break;
            case '-':
                subtract(first, second, result);
                break;
            case '*':
                multiply(first, second, result);
                break;
            default:
                divide(first, second, result);
        }
        EXPECT_EQ(printed(result), c.result) << c.first << c.op << c.second;
    }
    Object result;
    // Faults are thrown rather than stored in the result. The second one is the only quotient of
    // two 32-bit integers, apart from division by zero, that does not fit.
    EXPECT_EQ(thrown([&] { divide(literal("1"), literal("0"), result); }), "Division by zero.");
    EXPECT_EQ(thrown([&] { divide(literal("-2147483648"), literal("-1"), result); }),
              "Integer overflow in division.");
}

// A user object on either side takes over the operation, which then depends on what its class
// overrides.
TEST(Values, UserOperandsPerformTheOperation) {
    Object result;
    // 10 * 1 + 0, since the Integer counts as 0.
    add(user(1), literal("5"), result);
    EXPECT_EQ(result.getInteger(), 10);  // first is the user object
    // 10 * 0 + 2. Had the operands been swapped to put the user object first, this would be 20.
    add(literal("5"), user(2), result);
    EXPECT_EQ(result.getInteger(), 2);  // operands keep their order
    // The user object is always `self` in comparisons.
    EXPECT_TRUE(equal(user(1), literal("3")));
    // Holds only if the user object is passed as self although it stands second.
    EXPECT_TRUE(equal(literal("3"), user(1)));
    // Counted overrides add and equals but not these operations, so the base class throws its
    // messages.
    EXPECT_EQ(thrown([&] { subtract(user(1), user(2), result); }), "Cannot subtract this type.");
    EXPECT_EQ(thrown([&] { less(literal("3"), user(1)); }), "Cannot compare this type.");
    // Every user object above was a temporary, gone at the end of its expression or when the error
    // unwound it.
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Values, Comparisons) {
    struct Case {
        const char* first;
        const char* second;
        bool equal, greater, less;
    };
    // Integer and Double compare by value. Strings know only equality, so "abc" against "abd" is
    // neither equal, greater nor less, and a number against a string is false in all three.
    const Case cases[] = {
        {"2", "2.0", true, false, false},   {"2", "3", false, false, true},
        {"2.5", "2", false, true, false},   {"1.5", "1.5", true, false, false},
        {"abc", "abc", true, false, false}, {"abc", "abd", false, false, false},
        {"2", "x", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equal(literal(c.first), literal(c.second)), c.equal)
            << c.first << " " << c.second;
        EXPECT_EQ(greater(literal(c.first), literal(c.second)), c.greater) << c.first;
        EXPECT_EQ(less(literal(c.first), literal(c.second)), c.less) << c.first;
    }
    // Set by hand, because literal("2") would give an Integer. Text and number stay unequal even
    // when they look alike, and NULL equals nothing, not even another NULL.
    Object text;
    text.setString("2");
    EXPECT_FALSE(equal(text, literal("2")));
    EXPECT_FALSE(equal(Object(), Object()));
    EXPECT_FALSE(equal(literal("2"), Object()));
}

// The accessors never convert: an Integer read as a Double is an error, not 1.0.
TEST(Values, AccessorMessages) {
    Object none;
    const Object number = literal("1");
    EXPECT_EQ(thrown([&] { none.getString(); }), "getString error - type is NULL or not string");
    EXPECT_EQ(thrown([&] { number.getString(); }), "getString error - type is NULL or not string");
    EXPECT_EQ(thrown([&] { literal("x").getInteger(); }),
              "getInteger error - type is NULL or not int");
    EXPECT_EQ(thrown([&] { number.getDouble(); }), "getDouble error - type is NULL or not double");
    EXPECT_EQ(thrown([&] { number.getUserObject(); }),
              "getUserObject error - type is NULL or not UserType");
    // A tag without payload is NULL, not a value of that tag.
    Object tagged;
    tagged.type = ObjectType::Integer;
    EXPECT_EQ(thrown([&] { tagged.getInteger(); }), "getInteger error - type is NULL or not int");
}

TEST(Values, UserObjectDefaults) {
    // The base class can be used directly. Its operations throw, and only printValue has a working
    // default, which writes the type name and a line break.
    UserObject plain("test.Plain");
    const Object a = literal("1");
    Object r;
    EXPECT_EQ(thrown([&] { plain.copyFrom(plain); }), "Cannot copy this type.");
    EXPECT_EQ(thrown([&] { plain.add(a, a, r); }), "Cannot add this type.");
    EXPECT_EQ(thrown([&] { plain.multiply(a, a, r); }), "Cannot multiply this type.");
    EXPECT_EQ(thrown([&] { plain.divide(a, a, r); }), "Cannot divide this type.");
    EXPECT_EQ(thrown([&] { plain.equals(a, a); }), "Cannot compare this type.");
    EXPECT_EQ(thrown([&] { plain.greaterThan(a, a); }), "Cannot compare this type.");
    std::ostringstream out;
    plain.printValue(out);
    EXPECT_EQ(out.str(), "test.Plain\n");
}

TEST(Values, SetCopiesIntoTheVariableOnlyForMatchingTypes) {
    StateList scope;
    Object variable;
    // The name makes this Object a variable and no longer a temporary, so its destructor leaves
    // the payload alone and the list can own it.
    variable.name = "x";
    variable.type = ObjectType::Integer;
    variable.payload = new int32_t(1);
    scope.append(variable);
    Object x;
    // The lookup makes x refer to the payload held by the list, so a successful set through x
    // changes the variable itself.
    scope.lookup("x", x);
    x.set(literal("2.5"));  // another type: nothing
    x.set(Object());        // NULL: nothing
    EXPECT_EQ(x.getInteger(), 1);
    // Same type, so the 7 is written into the shared payload, which the second lookup confirms.
    x.set(literal("7"));
    Object again;
    scope.lookup("x", again);
    EXPECT_EQ(again.getInteger(), 7);
    // A setter detaches the Object from the variable.
    x.setInteger(9);
    EXPECT_TRUE(x.isTemporary());
    // The 9 went into a new payload of x's own, and the variable keeps its 7.
    EXPECT_EQ(again.getInteger(), 7);

    // User objects match by type name, after which copyFrom carries the value over.
    Object u = user(3);
    u.set(user(5));
    EXPECT_EQ(Counted::valueOf(u), 5);
    u.set(user(6, "test.Other"));  // other type name: nothing
    EXPECT_EQ(Counted::valueOf(u), 5);

    // Both Objects carry the same unknown tag, so set gets past its type comparison and fails at
    // choosing how to copy. Their names keep the destructors from releasing the address of a local
    // variable.
    Object bad;
    bad.name = "b";
    bad.type = static_cast<ObjectType>(7);
    bad.payload = &variable;  // never dereferenced
    Object source;
    source.name = "s";
    source.type = static_cast<ObjectType>(7);
    source.payload = &variable;
    EXPECT_EQ(thrown([&] { bad.set(source); }), "Object::set unkown type");
}

// A temporary owns its payload, a named Object only refers to one. The count must therefore drop
// to 0 exactly once, however many Objects point at the value.
TEST(Values, OwnershipFollowsTheMarker) {
    {
        Object temporary = user(1);
        EXPECT_EQ(Counted::alive, 1);
        Object named;
        named.referTo(temporary);  // refers, does not own
        named.name = "x";
    }
    EXPECT_EQ(Counted::alive, 0);  // freed once, by the temporary
    {
        Object moved = user(1);
        // The move empties its source, which leaves one owner and one object alive.
        Object target(std::move(moved));
        EXPECT_TRUE(moved.isNull());
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Values, PrintingWithAndWithoutLabel) {
    std::ostringstream out;
    const Object five = literal("5");
    five.print(out, true);
    out << "|";
    five.print(out, false);
    out << "|";
    // For a user type the label is its type name, and the value comes from printValue.
    user(4).print(out, true);
    out << "|";
    // The stream's default of six significant digits applies, so the value is rounded and shown
    // with an exponent.
    literal("1234567.5").print(out, false);
    EXPECT_EQ(out.str(), "Integer " TMP " = 5|5|test.Counted " TMP " = #4|1.23457e+06");
}

// Returns an Object that does not own its payload. The caller has to append it to a list that
// will, or the integer leaks.
Object variable(const std::string& name, int32_t value) {
    Object v;
    v.name = name;
    v.type = ObjectType::Integer;
    v.payload = new int32_t(value);
    return v;
}

// -999 stands for "not found", so no test may store that value.
int32_t valueIn(StateList& scope, const std::string& name) {
    Object out;
    return scope.lookup(name, out) ? out.getInteger() : -999;
}

TEST(StateLists, LaterEntriesWinAndAssignReachesAll) {
    StateList scope;
    scope.append(variable("x", 1));
    scope.append(variable("y", 2));
    scope.append(variable("x", 3));
    // The later x hides the first one, which nevertheless stays in the list.
    EXPECT_EQ(valueIn(scope, "x"), 3);
    Object out;
    out.setString("unchanged");
    EXPECT_FALSE(scope.lookup("none", out));
    EXPECT_EQ(out.getString(), "unchanged");
    scope.assign("x", literal("8"));
    // Read straight from the entries, because a lookup would only show the last x and could not
    // tell whether the first was changed too.
    EXPECT_EQ(*static_cast<int32_t*>(scope.entry(0).object.payload), 8);
    EXPECT_EQ(*static_cast<int32_t*>(scope.entry(2).object.payload), 8);
    std::ostringstream listed;
    scope.printStateList(listed);
    EXPECT_EQ(listed.str(), "State List:\n<1, x>\n<1, y>\n<1, x>\n");
}

TEST(StateLists, LocalScopeSeesTheEnclosingScopeAsItWas) {
    StateList outer;
    outer.append(variable("a", 1));
    // An empty list in the middle must not cut the local scope off from the outer variables.
    StateList empty(&outer);  // contributes nothing; the chain skips it
    StateList local(&empty);
    // The local scope sees only the entries its enclosing list had when it was made, so this one
    // stays hidden from it although the outer list finds it.
    outer.append(variable("late", 2));  // after the local scope was made
    local.append(variable("a", 5));
    EXPECT_EQ(valueIn(local, "a"), 5);
    EXPECT_EQ(valueIn(local, "late"), -999);
    EXPECT_EQ(valueIn(outer, "late"), 2);
    // Assignment goes up the chain, while a lookup would have stopped at the local a.
    local.assign("a", literal("6"));  // both entries called a
    EXPECT_EQ(valueIn(outer, "a"), 6);
    std::ostringstream listed;
    local.printStateList(listed);
    // The enclosing a comes first, then the local one; "late" is missing here as well.
    EXPECT_EQ(listed.str(), "State List:\n<1, a>\n<1, a>\n");
    // Also ends the view of the enclosing scope: a is no longer found from here, but the outer
    // list keeps it with its 6.
    local.clear();
    EXPECT_EQ(valueIn(local, "a"), -999);
    EXPECT_EQ(valueIn(outer, "a"), 6);
}

TEST(StateLists, ClearReleasesOnlyOwnedEntries) {
    {
        StateList owner;
        Object shared = user(1);
        shared.name = "u";  // no longer the owner
        // Appended without a flag, so this list becomes the owner and will delete the object.
        owner.append(shared);
        StateList borrower;
        // The flag marks the entry as borrowed, so clearing this list must leave the object alive
        // for its owner.
        borrower.append(shared, true);
        borrower.clear();
        EXPECT_EQ(Counted::alive, 1);
        owner.clear();
        EXPECT_EQ(Counted::alive, 0);
        owner.append(variable("n", 1));
    }  // destroying a list clears it (checked by the sanitizer build)

    StateList bad;
    Object odd;
    odd.name = "odd";
    odd.type = static_cast<ObjectType>(9);
    odd.payload = nullptr;
    bad.append(odd);
    bad.clear();  // no payload: nothing to release
    // With a payload there is something to release, and the unknown tag leaves no way to do it.
    // The address is never freed, since the Object is named and the list throws first.
    odd.payload = &odd;
    bad.append(odd);
    EXPECT_EQ(thrown([&] { bad.clear(); }), "Unrecognized type");
    // The list is empty even after the error, so its destructor finds nothing left to throw about.
    EXPECT_EQ(bad.size(), 0u);
}

TEST(StateLists, ClearKeepingHandsTheValueOver) {
    StateList scope;
    Object u = user(7);
    u.name = "u";
    scope.append(u);
    Object value;
    // So far value only refers to the object owned by the scope; an ordinary clear would leave it
    // dangling.
    scope.lookup("u", value);
    // Removes the entry without deleting the payload and turns value into a temporary, which makes
    // it the new owner.
    scope.clearKeeping(value);
    EXPECT_TRUE(value.isTemporary());
    EXPECT_EQ(Counted::valueOf(value), 7);
    EXPECT_EQ(Counted::alive, 1);
    // Deletes at once, without waiting for the destructor, which then has nothing left to free.
    value.release();
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
}  // namespace ORVEX::script
