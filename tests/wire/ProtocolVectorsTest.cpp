#include <fstream>
#include <sstream>
#include <string>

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

TEST(ProtocolVectors, EveryVectorDecodesAndEncodesToTheSameBytes) {
    for (const ProtocolVector& vector : protocolVectors()) {
        NetMessage again;
        ASSERT_TRUE(vector.reencode(vector.encoded, again))
            << vector.message << ": " << vector.note;
        EXPECT_EQ(hexOf(again), hexOf(vector.encoded)) << vector.message << ": " << vector.note;
    }
}

// The length field of every vector is its real length, and application messages end with 2.
TEST(ProtocolVectors, FramingOfEveryVector) {
    for (const ProtocolVector& vector : protocolVectors()) {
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
