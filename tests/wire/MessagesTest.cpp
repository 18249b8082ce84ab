/*
 * Tests the encoding and decoding of message records without any socket. A message works like a
 * stack: values are pushed at the end and decode pops them from there, so a payload written out by
 * hand has to be read from right to left. Some tests send a record through encode and decode and
 * compare the fields; others feed decode raw bytes with counts that cannot be true. The rest check
 * sizes, the largest reports and reading a request number in advance.
 */
#include "wire/Messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace ORVEX::wire {
namespace {

// A message as a receiver holds it after taking the tail byte.
template <typename Record>
NetMessage received(const Record& record) {
    // encode leaves the tail byte at the end, and decode expects it to be gone already.
    NetMessage m;
    encode(record, m);
    m.popByte();
    return m;
}

// No tail byte is added, so the last payload byte is the first that decode takes.
NetMessage withPayload(MessageType type, const std::vector<uint8_t>& payload) {
    NetMessage m;
    m.begin(type);
    for (uint8_t b : payload) {
        m.pushByte(b);
    }
    return m;
}

TEST(Messages, AddSensorParametersDependOnTheKind) {
    for (int kind = 1; kind <= 5; ++kind) {
        AddSensorRequest sent;
        sent.robotId = 7;
        sent.kind = static_cast<SensorKind>(kind);
        sent.angle = 12.5f;
        sent.range = 0.75f;
        sent.distance = 0.25f;
        sent.sweeping = true;
        sent.sector = 3;
        NetMessage m = received(sent);
        AddSensorRequest got;
        decode(m, got);
        EXPECT_EQ(got.robotId, 7);
        EXPECT_EQ(got.kind, sent.kind);
        // Only the header may remain. Leftover bytes would mean that the encoder and decoder
        // disagree on the parameters of this kind.
        EXPECT_EQ(m.length, NetMessage::kHeaderSize) << "kind " << kind << " left bytes";
        // Kinds 1 and 2 carry angle and range, 3 and 5 angle and distance, 4 range and sector;
        // kind 2 adds the sweeping flag. A field that is not carried keeps its default in the
        // decoded record. The float values are exact in binary, so comparing them with == is
        // sound.
        const bool ray = kind == 1 || kind == 2;
        const bool spot = kind == 3 || kind == 5;
        EXPECT_EQ(got.angle, ray || spot ? 12.5f : 0.0f) << kind;
        EXPECT_EQ(got.range, ray || kind == 4 ? 0.75f : 0.0f) << kind;
        EXPECT_EQ(got.distance, spot ? 0.25f : 0.0f) << kind;
        EXPECT_EQ(got.sweeping, kind == 2) << kind;
        EXPECT_EQ(got.sector, kind == 4 ? 3 : 0) << kind;
    }
}

TEST(Messages, AnUnknownSensorKindTakesNoParameters) {
    // From the right: robot id 1 in four bytes, then kind 9. The byte 0xAA is not touched, which
    // accounts for the one byte above the header size.
    NetMessage m = withPayload(MessageType::AddSensor, {0xAA, 9, 0, 0, 0, 1});
    AddSensorRequest got;
    decode(m, got);
    EXPECT_EQ(got.robotId, 1);
    EXPECT_EQ(static_cast<int>(got.kind), 9);
    EXPECT_EQ(m.length, NetMessage::kHeaderSize + 1);
}

TEST(Messages, StoreListsNeverTakesHeaderBytesAsElements) {
    // List B claims 50 elements but only two bytes follow the header; list A is then empty.
    NetMessage m = withPayload(MessageType::StoreLists, {5, 6, 0, 0, 0, 50, 0, 0, 0, 1});
    StoreListsRequest got;
    // Filled beforehand, to show that decode empties a list for which it finds no elements.
    got.listA = {9, 9};
    decode(m, got);
    EXPECT_EQ(got.robotId, 1);
    EXPECT_EQ(got.listB, (std::vector<int>{6, 5}));
    EXPECT_TRUE(got.listA.empty());
}

TEST(Messages, ReportsWithImpossibleCountsAreRefused) {
    struct Case {
        const char* name;
        NetMessage message;
        bool (*decodes)(NetMessage&);
    };
    // These lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Case.
    auto sensorReport = [](NetMessage& m) {
        SensorReport r;
        return decode(m, r);
    };
    auto eventReport = [](NetMessage& m) {
        EventReport r;
        return decode(m, r);
    };
    auto scanCells = [](NetMessage& m) {
        ScanCellsAnswer r;
        return decode(m, r);
    };
    const std::vector<uint8_t> pose(12 + 4, 0);  // x, y, heading, request number
    // The pose bytes are popped first, so the sensor count is the first byte here, with nothing in
    // front of it to supply readings.
    std::vector<uint8_t> sixtySensors{60, 0, 0};
    sixtySensors.insert(sixtySensors.end(), pose.begin(), pose.end());
    // 0x80 is -128 as a signed byte. A check for too large a count alone would let it through.
    std::vector<uint8_t> negativeSensors{0x80, 0, 0};
    negativeSensors.insert(negativeSensors.end(), pose.begin(), pose.end());
    // In the event reports the last four bytes are popped first and the event count lies before
    // them: 0x3B9ACA00 is 1,000,000,000 and four 0xFF bytes are -1. In the last case the form byte
    // 1 is popped, then a count of 9, and no payload is left for the cells.
    const Case cases[] = {
        {"60 sensors", withPayload(MessageType::PollSensors, sixtySensors), sensorReport},
        {"-128 sensors", withPayload(MessageType::PollSensors, negativeSensors), sensorReport},
        {"a billion events",
         withPayload(MessageType::PollEvents, {0x3B, 0x9A, 0xCA, 0, 0, 0, 0, 8}), eventReport},
        {"-1 events", withPayload(MessageType::PollEvents, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8}),
         eventReport},
        {"an event with more pairs than bytes",
         withPayload(MessageType::PollEvents,
                     {0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 1, 0, 0, 0, 1, 0,
                      0, 0, 0, 0, 0, 0, 0, 0x0E, 4, 0, 0, 0, 1, 0, 0, 0, 8}),
         eventReport},
        {"cells form 7", withPayload(MessageType::GetScanCells, {7}), scanCells},
        {"more cells than bytes", withPayload(MessageType::GetScanCells, {0, 0, 0, 9, 1}),
         scanCells},
    };
    for (const Case& c : cases) {
        // Decoding takes bytes off the message, so it works on a copy of the constant case.
        NetMessage m = c.message;
        EXPECT_FALSE(c.decodes(m)) << c.name;
    }
}

// The simulator cuts an event report where the next event no longer fits; eventSize and the
// overhead say exactly how much one takes.
TEST(Messages, EventSizesMatchTheEncoder) {
    NetMessage m;
    beginEventReport(m);
    const SensorReading pairs[3] = {{1, 1}, {2, 0}, {3, 1}};
    appendEvent(m, ReportedEvent{}, pairs, 3);
    appendEvent(m, ReportedEvent{}, pairs, 0);
    finishEventReport(m, 2, 5);
    // The overhead is counted once per report, while each event adds a size that depends on its
    // number of pairs, here 3 and 0.
    EXPECT_EQ(m.length, kEventReportOverhead + eventSize(3) + eventSize(0));
}

TEST(Messages, FullReportsFitIntoOneMessage) {
    SensorReport report;
    report.count = kMaxReportedSensors;
    for (int32_t i = 0; i < report.count; ++i) {
        // Ids start at 1, so the last reading's id equals the count. If the message were too small
        // for a full report, this reading would not survive the round trip.
        report.readings[i] = {i + 1, i % 2};
    }
    report.requestNumber = 77;
    NetMessage m = received(report);
    SensorReport got;
    ASSERT_TRUE(decode(m, got));
    EXPECT_EQ(got.requestNumber, 77);
    EXPECT_EQ(got.readings[kMaxReportedSensors - 1].sensorId, kMaxReportedSensors);

    ScanCellsAnswer cells;
    cells.count = kMaxScanCells;
    for (int32_t k = 0; k < cells.count; ++k) {
        cells.cells[k] = k;
    }
    NetMessage c = received(cells);
    ScanCellsAnswer gotCells;
    ASSERT_TRUE(decode(c, gotCells));
    EXPECT_EQ(gotCells.count, kMaxScanCells);
    EXPECT_EQ(gotCells.cells[kMaxScanCells - 1], kMaxScanCells - 1);
}

// A waiting reader looks at the request number before deciding to decode; the look must leave
// the report whole. Status flags follow the collision flags: only byte 1 sets one.
TEST(Messages, RequestNumberIsReadWithoutTakingIt) {
    SensorReport report;
    report.requestNumber = 4242;
    report.count = 1;
    // The value 9 has to come back as 9; a reading is not reduced to a flag.
    report.readings[0] = {40, 9};
    NetMessage m = received(report);
    const int32_t before = m.length;
    EXPECT_EQ(answerRequestNumber(m), 4242);
    EXPECT_EQ(m.length, before);
    SensorReport got;
    ASSERT_TRUE(decode(m, got));
    EXPECT_EQ(got.readings[0].value, 9);

    // Popped from the right: 1 sets idle, and 2 leaves blocked unset because it is not 1.
    NetMessage status = withPayload(MessageType::GetScanStatus, {2, 1});
    ScanStatusAnswer flags;
    decode(status, flags);
    EXPECT_TRUE(flags.idle);
    EXPECT_FALSE(flags.blocked);
}

}  // namespace
}  // namespace ORVEX::wire
