#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "util/JsonText.h"

namespace ORVEX::grader {

// A parsed JSON value: just enough for reading the grader's own reports back.
struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;              // Array
    std::map<std::string, JsonValue> members;  // Object

    // The member `key` of an object, or a null value.
    const JsonValue& operator[](const std::string& key) const;
    std::string str(const std::string& fallback = "") const {
        return type == Type::String ? text : fallback;
    }
    double num(double fallback = 0) const { return type == Type::Number ? number : fallback; }
    bool flag(bool fallback = false) const { return type == Type::Bool ? boolean : fallback; }
};

// Parses a whole JSON text. False with a message naming the byte offset in `error` when it is
// not one JSON value.
bool parseJson(const std::string& text, JsonValue& value, std::string& error);

// `text` as a JSON string literal, quotes included (util/JsonText.h).
using ORVEX::jsonString;

}  // namespace ORVEX::grader
