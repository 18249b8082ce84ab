#include "tests/wire/ProtocolVectors.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "wire/ControlMessage.h"
#include "wire/MessageExamples.h"
#include "wire/MessageFields.h"
#include "wire/Messages.h"

namespace ORVEX::wire::vectors {

namespace {

// `value` as a JSON string (the texts here hold no control characters).
std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

std::string arrayOf(const std::vector<std::string>& items) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    return text + "]";
}

// A JSON object written key by key, in the order the keys are added; the visitor of
// wire/MessageFields.h, so that a record's fields come out named and ordered as the
// description has them.
class Fields {
  public:
    void integer(const char* key, long long value) { raw(key, std::to_string(value)); }
    void flag(const char* key, bool value) { raw(key, value ? "true" : "false"); }
    // The shortest fixed-point text with at least one decimal that reads back as the same
    // single-precision value; exponent form only where none does.
    void number(const char* key, float value) {
        char text[64];
        for (int decimals = 1; decimals <= 9; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value) {
                raw(key, text);
                return;
            }
        }
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        raw(key, text);
    }
    void text(const char* key, const std::string& value) { raw(key, quoted(value)); }
    template <typename At>
    void integers(const char* key, int32_t count, At at) {
        std::vector<std::string> items;
        for (int32_t i = 0; i < count; ++i) {
            items.push_back(std::to_string(at(i)));
        }
        raw(key, arrayOf(items));
    }
    template <typename Each>
    void records(const char* key, int32_t count, Each each) {
        std::vector<std::string> items;
        for (int32_t i = 0; i < count; ++i) {
            Fields item;
            each(item, i);
            items.push_back(item.json());
        }
        raw(key, arrayOf(items));
    }
    std::string json() const { return "{" + text_ + "}"; }

  private:
    void raw(const char* key, const std::string& json) {
        text_ += (text_.empty() ? "" : ", ") + std::string("\"") + key + "\": " + json;
    }

    std::string text_;
};

template <typename Record>
std::string fieldsOf(const Record& record) {
    Fields fields;
    visitFields(record, fields);
    return fields.json();
}

// Whether a record is shared by several message types, its encoder then taking the type.
template <typename Record, typename = void>
struct TakesType : std::false_type {};
template <typename Record>
struct TakesType<Record, std::void_t<decltype(encode(MessageType{}, std::declval<const Record&>(),
                                                     std::declval<NetMessage&>()))>>
    : std::true_type {};

template <typename Record>
void encodeAs(MessageType type, const Record& record, NetMessage& out) {
    if constexpr (TakesType<Record>::value) {
        encode(type, record, out);
    } else {
        encode(record, out);
    }
}

// A decode that cannot fail counts as accepted.
template <typename Record>
bool decodeRecord(NetMessage& in, Record& record) {
    if constexpr (std::is_void_v<decltype(decode(in, record))>) {
        decode(in, record);
        return true;
    } else {
        return decode(in, record);
    }
}

// Collects the examples of wire/MessageExamples.h as vectors.
struct Collector {
    std::vector<ProtocolVector>& out;

    template <typename Record>
    void operator()(const char* message, const char* direction, const char* note, MessageType type,
                    const Record& record) {
        ProtocolVector vector;
        vector.message = message;
        vector.direction = direction;
        vector.note = note;
        vector.fields = fieldsOf(record);
        encodeAs(type, record, vector.encoded);
        writeLength(vector.encoded);
        vector.reencode = [type](NetMessage wire, NetMessage& again, std::string& fields) {
            if (wire.popByte() != NetMessage::kTail) {
                return false;
            }
            Record decoded{};
            if (!decodeRecord(wire, decoded)) {
                return false;
            }
            fields = fieldsOf(decoded);
            encodeAs(type, decoded, again);
            writeLength(again);
            return true;
        };
        out.push_back(std::move(vector));
    }
};

std::string fileOf(const std::vector<ProtocolVector>& all, const std::string& about) {
    std::string text = "{\n  \"about\": " + quoted(about) + ",\n  \"vectors\": [\n";
    for (size_t i = 0; i < all.size(); ++i) {
        const ProtocolVector& v = all[i];
        text += "    {\"message\": \"" + v.message + "\", \"direction\": \"" + v.direction +
                "\",\n     \"note\": " + quoted(v.note) + ",\n     \"fields\": " + v.fields +
                ",\n     \"hex\": \"" + hexOf(v.encoded) + "\"}" + (i + 1 < all.size() ? "," : "") +
                "\n";
    }
    return text + "  ]\n}\n";
}

}  // namespace

std::string hexOf(const NetMessage& message) {
    std::string text;
    char byte[4];
    for (int32_t i = 0; i < message.length; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", message.data[i]);
        text += byte;
    }
    return text;
}

void writeLength(NetMessage& message) {
    const uint32_t length = static_cast<uint32_t>(message.length);
    message.data[1] = static_cast<uint8_t>(length >> 24);
    message.data[2] = static_cast<uint8_t>(length >> 16);
    message.data[3] = static_cast<uint8_t>(length >> 8);
    message.data[4] = static_cast<uint8_t>(length);
}

// The vector of a control message of one byte, `kind`, built by `make`.
ProtocolVector controlVector(const char* message, const char* note, NetMessage (*make)(),
                             ControlKind kind) {
    ProtocolVector vector;
    vector.message = message;
    vector.direction = "control";
    vector.note = note;
    vector.fields = "{}";
    vector.encoded = make();
    writeLength(vector.encoded);
    vector.reencode = [make, kind](NetMessage wire, NetMessage& out, std::string& fields) {
        out = make();
        writeLength(out);
        fields = "{}";
        return wire.popByte() == static_cast<uint8_t>(kind);
    };
    return vector;
}

std::vector<ProtocolVector> protocolVectors() {
    std::vector<ProtocolVector> all;
    all.push_back(controlVector("KeepAlive", "keep-alive, every two seconds", keepAliveMessage,
                                ControlKind::KeepAlive));
    all.push_back(controlVector("Lockstep", "sent once on connecting by a lockstep simulator",
                                lockstepMessage, ControlKind::Lockstep));

    Collector collector{all};
    forEachExample(collector);
    return all;
}

std::vector<ProtocolVector> distinctVectors() {
    std::vector<ProtocolVector> all;
    Collector collector{all};
    forEachDistinctExample(collector);
    return all;
}

std::string vectorsFile() {
    return fileOf(protocolVectors(),
                  "Examples of the Orvex controller protocol, written by the message encoders of "
                  "the simulator and the robot library from the examples of the message "
                  "description (wire/messages.json). Fields are listed in writing order; hex is "
                  "the whole message as it goes on the wire. Generated by protocol_vectors "
                  "(tests/wire); do not edit by hand.");
}

std::string distinctVectorsFile() {
    return fileOf(distinctVectors(),
                  "One message per type, direction and choice of the description, every field "
                  "holding a value of its own, written by the message encoders.");
}

}  // namespace ORVEX::wire::vectors
