// The "orvex::Event" value type on its own.

#include <gtest/gtest.h>

#include <sstream>

#include "robotlib/EventType.h"
#include "script/api/Object.h"
#include "script/api/ScriptError.h"

namespace ORVEX::robotlib {
namespace {

TEST(EventType, DirectionWordsAtEveryBoundary) {
    struct Case {
        int32_t direction;
        const char* word;
    };
    // The table holds both sides of each change: 44 is Forward and 45 Left, 134 Left and 135 Back,
    // 224 Back and 225 Right. The last sector includes its upper end, so 315 is still Right and
    // 316 is Forward again. A negative direction such as -1 also counts as Forward.
    const Case cases[] = {
        {-1, "Forward"}, {0, "Forward"}, {44, "Forward"},  {45, "Left"},     {90, "Left"},
        {134, "Left"},   {135, "Back"},  {180, "Back"},    {224, "Back"},    {225, "Right"},
        {270, "Right"},  {315, "Right"}, {316, "Forward"}, {359, "Forward"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(directionWord(c.direction), c.word) << c.direction;
    }
}

TEST(EventType, PrintsItsTypeNameWithoutLineEnd) {
    ORVEX::script::Object value;
    value.setUserObject(new EventType());
    std::ostringstream out;
    value.print(out, false);
    EXPECT_EQ(out.str(), "orvex::Event");
    std::ostringstream labelled;
    // The labelled form puts type, interpreter and name in front of the same text that the plain
    // form prints.
    value.print(labelled, true);
    EXPECT_EQ(labelled.str(), "orvex::Event (vesk::interpreter)temp = orvex::Event");
}

TEST(EventType, ArithmeticAndComparisonKeepTheDefaultErrors) {
    ORVEX::script::Object first;
    first.setUserObject(new EventType());
    ORVEX::script::Object second;
    second.setUserObject(new EventType());
    ORVEX::script::Object result;
    try {
        ORVEX::script::add(first, second, result);
        FAIL() << "adding two events must throw";
    } catch (const ORVEX::script::ScriptError& error) {
        EXPECT_STREQ(error.what(), "Cannot add this type.");
    }
    // A failed addition leaves the result as it was, still null.
    EXPECT_TRUE(result.isNull());
    EXPECT_THROW(ORVEX::script::equal(first, second), ORVEX::script::ScriptError);
}

TEST(EventType, CopiesOnlyFromAnotherEvent) {
    EventType source;
    source.data.x = 1.5f;
    source.data.type = 3;
    // Creators can be negative: the wire's byte 200 arrives as 200 - 256 = -56.
    source.data.creator = -56;
    source.data.direction = 270;
    source.data.snapshot.push_back({"front", 40, 12});
    EventType target;
    target.copyFrom(source);
    EXPECT_FLOAT_EQ(target.data.x, 1.5f);
    EXPECT_EQ(target.data.type, 3);
    EXPECT_EQ(target.data.creator, -56);
    EXPECT_EQ(target.data.direction, 270);
    ASSERT_EQ(target.data.snapshot.size(), 1u);
    EXPECT_EQ(target.data.snapshot[0].name, "front");

    // A user value with another type name is ignored without an error: the target keeps its
    // default type 0 and its own type name.
    ORVEX::script::UserObject other("other::Thing");
    EventType untouched;
    untouched.copyFrom(other);
    EXPECT_EQ(untouched.data.type, 0);
    EXPECT_EQ(untouched.typeName, "orvex::Event");
}

}  // namespace
}  // namespace ORVEX::robotlib
