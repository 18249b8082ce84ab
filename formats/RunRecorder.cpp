/*
 * Serialises a simulator run into length-prefixed chunks, one batch per frame. A successful open
 * comes first: it writes the header, info and track text, and only then makes the world keep its
 * happenings. Later chunks gather in buffer_ and go to the file together, with new robots and
 * entities ahead of the frame that refers to them. A null file_ means nothing is being recorded,
 * and recordFrame and finish then return at once.
 */
#include "formats/RunRecorder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/sensors/Sensor.h"
#include "formats/RunRecord.h"
#include "util/FileAccess.h"

namespace ORVEX::formats {

namespace {

// Appends the low `bytes` bytes of `value`, lowest first, whatever the machine's own byte order:
// 0x0102 in 2 bytes becomes 02 01. Higher bits are dropped.
void put(std::string& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Copies the bit pattern, since passing the float straight to put would convert it to an integer
// and lose the fraction.
void putF32(std::string& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put(out, bits, 4);
}

void putF64(std::string& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put(out, bits, 8);
}

// The whole regular file as text, at most `limit` bytes; empty when it cannot be read.
std::string fileText(const std::string& fileName, size_t limit) {
    std::string text;
    readRegularFile(fileName, limit, text);
    return text;
}

// Null sensors are skipped. All line sensors share one kOnLine bit, set as soon as one of them
// reads nonzero: a robot touching a wall with such a sensor gets 1 + 4 + 8 = 13.
uint8_t robotFlags(const engine::Robot& robot) {
    uint8_t flags = 0;
    if (robot.wallContact) {
        flags |= record::kWallContact;
    }
    if (robot.robotContact) {
        flags |= record::kRobotContact;
    }
    for (const auto& sensor : robot.sensors) {
        if (sensor && sensor->kind() == engine::SensorKind::Line) {
            flags |= record::kHasLineSensor;
            if (sensor->value() != 0) {
                flags |= record::kOnLine;
            }
        }
    }
    return flags;
}

}  // namespace

RunRecorder::~RunRecorder() {
    close();
}

// Runs from both finish and the destructor; the null check makes the second call harmless. The
// file is closed before the rename so that its buffered bytes are out when the final name appears.
// The error_code overloads report a failure instead of throwing, which matters inside a
// destructor.
void RunRecorder::close() {
    if (file_ == nullptr) {
        return;
    }
    std::fclose(file_);
    file_ = nullptr;
    std::error_code error;
    std::filesystem::rename(temporary_, fileName_, error);
    if (error) {
        std::filesystem::remove(temporary_, error);
    }
}

bool RunRecorder::open(const std::string& fileName, engine::World& world, const InfoLines& info,
                       const std::string& trackFile, std::string& error) {
    fileName_ = fileName;
    temporary_ = temporaryNameFor(fileName);
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) {
        error = "Cannot write record file '" + fileName + "'";
        return false;
    }
    buffer_.assign(record::kMagic, sizeof record::kMagic);
    put(buffer_, record::kVersion, 2);
    put(buffer_, 0, 2);
    std::string lines;
    for (const auto& [key, value] : info) {
        lines += key + "=" + value + "\n";
    }
    writeChunk(record::kInfoChunk, lines);
    writeChunk(record::kTrackChunk, fileText(trackFile, kTrackFileLimit));
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
    // Flushing pushes the buffered header out now, so a failure here is reported to the caller
    // before any frame is recorded. The world has not been touched yet at this point.
    if (std::fflush(file_) != 0) {
        error = "Cannot write record file '" + fileName + "'";
        std::fclose(file_);
        file_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        return false;
    }
    world.keepHappenings = true;
    // Happenings from before the recording must not show up in its first frame.
    world.happenings.clear();
    return true;
}

// Only appends to buffer_; the caller writes that out. The kind and length take 5 bytes, so the
// 8-byte payload of a robot chunk occupies 13.
void RunRecorder::writeChunk(uint8_t kind, const std::string& payload) {
    put(buffer_, kind, 1);
    put(buffer_, payload.size(), 4);
    buffer_ += payload;
}

void RunRecorder::recordFrame(engine::World& world) {
    if (file_ == nullptr) {
        return;
    }
    std::string payload;
    for (const auto& robot : world.robots) {
        // insert tells whether the id is new, so each robot id is announced once, in the first
        // recorded frame that has it.
        if (!robot || !knownRobots_.insert(robot->id).second) {
            continue;
        }
        // The type's file text goes out before the first robot of that type, and later robots of
        // the type reuse it.
        if (knownTypes_.insert(robot->type).second) {
            payload.clear();
            put(payload, static_cast<uint32_t>(robot->type), 4);
            payload += fileText(world.robotFileName(robot->type), kRobotFileLimit);
            writeChunk(record::kRobotFileChunk, payload);
        }
        payload.clear();
        put(payload, static_cast<uint32_t>(robot->id), 4);
        put(payload, static_cast<uint32_t>(robot->type), 4);
        writeChunk(record::kRobotChunk, payload);
    }
    if (world.entities.size() > knownEntities_) {
        payload.clear();
        // Only the added tail is written: with 3 entities known and 5 in the world, the chunk
        // holds first index 3, count 2 and entries 3 and 4.
        put(payload, knownEntities_, 4);
        put(payload, world.entities.size() - knownEntities_, 4);
        for (size_t i = knownEntities_; i < world.entities.size(); ++i) {
            putF32(payload, world.entities[i].x);
            putF32(payload, world.entities[i].y);
            put(payload, static_cast<uint32_t>(world.entities[i].value), 4);
        }
        writeChunk(record::kEntitiesChunk, payload);
        knownEntities_ = world.entities.size();
    }

    payload.clear();
    put(payload, static_cast<uint64_t>(world.frameCount), 8);
    putF64(payload, world.simulatedSeconds);
    put(payload, record::kRobotEntrySize, 1);
    put(payload, record::kHappeningEntrySize, 1);
    size_t robots = 0;
    for (const auto& robot : world.robots) {
        robots += robot ? 1 : 0;
    }
    // The count field has 2 bytes. The loop below stops at the same cap and skips the same null
    // slots, so count and entries agree.
    put(payload, std::min<size_t>(robots, 0xFFFF), 2);
    size_t written = 0;
    for (const auto& robot : world.robots) {
        if (!robot || written == 0xFFFF) {
            continue;
        }
        put(payload, static_cast<uint32_t>(robot->id), 4);
        putF32(payload, robot->x);
        putF32(payload, robot->y);
        putF32(payload, robot->heading);
        put(payload, robotFlags(*robot), 1);
        ++written;
    }
    put(payload, world.entities.size(), 4);
    // One bit per entity, lowest bit first, with the last byte padded by zeros: entity 10 is bit 2
    // of the second byte.
    for (size_t i = 0; i < world.entities.size(); i += 8) {
        uint8_t bits = 0;
        for (size_t k = 0; k < 8 && i + k < world.entities.size(); ++k) {
            bits |= world.entities[i + k].alive ? (1u << k) : 0u;
        }
        put(payload, bits, 1);
    }
    const size_t happenings = std::min<size_t>(world.happenings.size(), 0xFFFF);
    put(payload, happenings, 2);
    for (size_t i = 0; i < happenings; ++i) {
        const engine::Happening& happening = world.happenings[i];
        put(payload, happening.kind == engine::Happening::Kind::Signal ? 2 : 1, 1);
        put(payload, static_cast<uint32_t>(happening.robotId), 4);
        put(payload, static_cast<uint32_t>(happening.code), 4);
        putF32(payload, happening.x);
        putF32(payload, happening.y);
        putF32(payload, happening.reach);
    }
    // Emptied once copied, so the next frame holds only what happens after this one.
    world.happenings.clear();
    writeChunk(record::kFrameChunk, payload);

    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    std::fflush(file_);
    buffer_.clear();
}

void RunRecorder::finish(const std::string& reason) {
    if (file_ == nullptr) {
        return;
    }
    // Closing through the destructor skips this chunk, which is how a reader tells an unfinished
    // run: `complete` stays false.
    writeChunk(record::kEndChunk, reason);
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
    close();
}

}  // namespace ORVEX::formats
