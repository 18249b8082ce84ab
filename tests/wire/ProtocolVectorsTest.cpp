#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wire/ProtocolVectors.h"

namespace ORVEX::wire::vectors {
namespace {

const std::string kVectorsPath = std::string(ORVEX_SOURCE_DIR) + "/docs/protocol-vectors.json";

// The vectors file in the repository is exactly what the encoders write today, so neither the
// file nor the guide's examples taken from it can drift from the code.
TEST(ProtocolVectors, FileIsWhatTheEncodersWrite) {
    std::ifstream in(kVectorsPath);
    ASSERT_TRUE(in) << kVectorsPath;
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), vectorsFile())
        << "regenerate with: build/bin/protocol_vectors > docs/protocol-vectors.json";
}

// Decoding a vector gives back its fields and encodes to the same bytes; with the distinct
// vectors, where no two fields hold the same value, a decoder that takes a field off at the
// wrong place or as the wrong type cannot pass.
TEST(ProtocolVectors, EveryVectorDecodesToItsFieldsAndEncodesToTheSameBytes) {
    for (const auto& vectors : {protocolVectors(), distinctVectors()}) {
        for (const ProtocolVector& vector : vectors) {
            NetMessage again;
            std::string fields;
            ASSERT_TRUE(vector.reencode(vector.encoded, again, fields))
                << vector.message << ": " << vector.note;
            EXPECT_EQ(fields, vector.fields) << vector.message << ": " << vector.note;
            EXPECT_EQ(hexOf(again), hexOf(vector.encoded)) << vector.message << ": " << vector.note;
        }
    }
}

// The length field of every vector is its real length, and application messages end with 2.
TEST(ProtocolVectors, FramingOfEveryVector) {
    std::vector<ProtocolVector> all = protocolVectors();
    for (const ProtocolVector& vector : distinctVectors()) {
        all.push_back(vector);
    }
    for (const ProtocolVector& vector : all) {
        const NetMessage& m = vector.encoded;
        const uint32_t declared = uint32_t{m.data[1]} << 24 | uint32_t{m.data[2]} << 16 |
                                  uint32_t{m.data[3]} << 8 | uint32_t{m.data[4]};
        EXPECT_EQ(declared, static_cast<uint32_t>(m.length)) << vector.note;
        if (vector.direction != "control") {
            EXPECT_EQ(m.data[m.length - 1], NetMessage::kTail) << vector.note;
        }
    }
}

}  // namespace
}  // namespace ORVEX::wire::vectors
