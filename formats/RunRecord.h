#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/World.h"

namespace ORVEX::formats {

// The run record: what a simulator run did, frame by frame, as the simulator's --record
// writes it (RunRecorder) and the grader and the replay read it (readRunRecord). The layout
// is described in docs/exercises.md ("The run record"); in short, all numbers little-endian:
//
//   "ORVEXREC"  uint16 version  uint16 0
//   then chunks: uint8 kind, uint32 payload length, payload
//
// A reader skips chunks of kinds it does not know, and the frame chunk states the size of
// its robot and happening entries, so a reader of this version reads later records (fields
// added at the end of an entry are skipped) and later readers read this one. A record cut off
// in the middle of a chunk reads up to the last whole chunk.
namespace record {

constexpr char kMagic[8] = {'O', 'R', 'V', 'E', 'X', 'R', 'E', 'C'};
constexpr uint16_t kVersion = 1;

enum ChunkKind : uint8_t {
    kInfoChunk = 1,       // "key=value" lines: rate, seed, track, exercise, ...
    kTrackChunk = 2,      // the track file's text as it was read
    kRobotFileChunk = 3,  // int32 type, then the robot definition file's text ("" if none)
    kRobotChunk = 4,      // int32 id, int32 type: a robot appeared before this frame
    kEntitiesChunk = 5,   // uint32 first index, uint32 count, count x (f32 x, f32 y, i32 value)
    kFrameChunk = 6,      // see RecordedFrame
    kEndChunk = 7,        // the reason the run ended, as text
};

// Bits of a robot's flags in a frame.
constexpr uint8_t kWallContact = 1;    // the frame's step touched a wall
constexpr uint8_t kRobotContact = 2;   // the frame's step touched another robot
constexpr uint8_t kHasLineSensor = 4;  // the robot carries at least one line sensor
constexpr uint8_t kOnLine = 8;         // one of its line sensors reads the floor line

// The largest magnitude of a coordinate or heading a reader accepts; a record with a larger
// one, or with a NaN or an infinity, is refused. A signal's reach is clamped to it.
constexpr double kMaxMagnitude = 1e9;

// Entry sizes of this version in a frame chunk.
constexpr uint8_t kRobotEntrySize = 17;      // i32 id, f32 x, y, heading, u8 flags
constexpr uint8_t kHappeningEntrySize = 21;  // u8 kind, i32 robot, i32 code, f32 x, y, reach

}  // namespace record

// One robot in one frame.
struct RecordedRobot {
    int id = 0;
    float x = 0;
    float y = 0;
    float heading = 0;
    uint8_t flags = 0;  // record::kWallContact, ...
};

// One frame: the state after the frame's advance and the controllers' requests.
struct RecordedFrame {
    int64_t frame = 0;   // frames advanced since the simulator started, this one included
    double seconds = 0;  // simulated seconds at the end of the frame
    std::vector<RecordedRobot> robots;          // in the world's order
    std::vector<bool> entitiesAlive;            // one per entity known at this frame
    std::vector<engine::Happening> happenings;  // what happened during the frame
};

struct RecordedEntity {
    float x = 0;
    float y = 0;
    int value = 0;
};

// A whole record, read back.
struct RunRecord {
    int version = 0;
    std::map<std::string, std::string> info;
    std::string trackText;
    std::map<int, std::string> robotFiles;  // type -> definition file text
    std::map<int, int> robotTypes;          // robot id -> type
    std::vector<RecordedEntity> entities;
    std::vector<RecordedFrame> frames;
    bool complete = false;  // the end chunk was read: the simulator closed the record itself
    std::string endReason;  // its text

    // The info value of `key`, or `fallback`.
    std::string infoValue(const std::string& key, const std::string& fallback = "") const;
};

// Reads the record in `fileName`. False with one line in `error` when the file cannot be
// read (it must be a regular file of at most kRecordFileLimit bytes), does not start like a
// record, breaks the layout inside a whole chunk or holds a position, heading or time that is
// not finite or is beyond record::kMaxMagnitude. A file cut
// off inside a chunk is no error: everything before that chunk is read and `complete` stays
// false.
bool readRunRecord(const std::string& fileName, RunRecord& record, std::string& error);
// The same from the bytes of a record.
bool parseRunRecord(const std::string& bytes, RunRecord& record, std::string& error);

}  // namespace ORVEX::formats
