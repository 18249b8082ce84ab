/*
 * Parses the bytes of a run record: a 12-byte header, then chunks of one kind byte, a 32-bit
 * length and that many bytes. parseRunRecord walks the file with one ByteReader and gives each
 * chunk its own, so a bad chunk can't read into the next. All chunks write to the same RunRecord
 * in file order. A file that stops early is still accepted, while wrong contents in a full chunk
 * fail the parse and leave the record partly filled. readRunRecord adds the reading from disk.
 */
#include "formats/RunRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/FileAccess.h"

namespace ORVEX::formats {

namespace {

// Reads little-endian fields off a byte range; every read past the end gives 0 and marks
// the reader as overrun, so a chunk that is shorter than it claims is found once at the end.
class ByteReader {
  public:
    ByteReader(const char* data, size_t size) : data_(data), size_(size) {}

    uint64_t unsignedField(size_t bytes) {
        // pos_ never passes size_, so this subtraction can't wrap, whereas pos_ + bytes could for
        // a very large count.
        if (size_ - pos_ < bytes) {
            pos_ = size_;
            overrun_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            // The first byte is the lowest: 34 12 in the file gives 0x1234. The cast to unsigned
            // char keeps bytes from 0x80 up from being sign-extended.
            value |= static_cast<uint64_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
        }
        pos_ += bytes;
        return value;
    }
    uint8_t u8() { return static_cast<uint8_t>(unsignedField(1)); }
    uint16_t u16() { return static_cast<uint16_t>(unsignedField(2)); }
    uint32_t u32() { return static_cast<uint32_t>(unsignedField(4)); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(unsignedField(8)); }
    float f32() {
        const uint32_t bits = u32();
        float value;
        // memcpy takes over the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double f64() {
        const uint64_t bits = unsignedField(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void skip(size_t bytes) {
        if (size_ - pos_ < bytes) {
            pos_ = size_;
            overrun_ = true;
            return;
        }
        pos_ += bytes;
    }
    std::string rest() {
        std::string text(data_ + pos_, size_ - pos_);
        pos_ = size_;
        return text;
    }
    size_t left() const { return size_ - pos_; }
    bool overrun() const { return overrun_; }

  private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

// Splits at the first equals sign, so "a=b=c" stores "b=c" under a. Lines without one are passed
// over, and a key given again, even in a later info chunk, replaces the earlier value.
void readInfo(const std::string& text, std::map<std::string, std::string>& info) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            info[line.substr(0, equals)] = line.substr(equals + 1);
        }
        start = end + 1;
    }
}

// True for a coordinate, heading or reach a record may hold: finite and within
// record::kMaxMagnitude, so that whoever uses it (goal checks, pictures) can compute with it.
bool sane(double value) {
    return std::isfinite(value) && std::fabs(value) <= record::kMaxMagnitude;
}

// Reads one frame chunk; false when it breaks the layout or holds a value that is not sane
// (then `what` says which).
bool readFrame(ByteReader& in, RecordedFrame& frame, std::string& what) {
    frame.frame = in.i64();
    frame.seconds = in.f64();
    if (!std::isfinite(frame.seconds) || frame.seconds < 0 || frame.frame < 0) {
        what = ": its frame number or simulated time is out of range";
        return false;
    }
    const size_t robotSize = in.u8();
    const size_t happeningSize = in.u8();
    // The file says how long its entries are. Longer ones are allowed and their extra bytes
    // skipped below; shorter ones are refused, or the subtractions passed to skip would wrap
    // around.
    if (robotSize < record::kRobotEntrySize || happeningSize < record::kHappeningEntrySize) {
        return false;
    }
    const size_t robots = in.u16();
    // The count is checked against the bytes left before resize, so a false count fails here and
    // reserves no memory. The product is at most 65535 * 255 and can't overflow.
    if (robots * robotSize > in.left()) {
        return false;
    }
    frame.robots.resize(robots);
    for (RecordedRobot& robot : frame.robots) {
        robot.id = in.i32();
        robot.x = in.f32();
        robot.y = in.f32();
        robot.heading = in.f32();
        robot.flags = in.u8();
        in.skip(robotSize - record::kRobotEntrySize);
        if (!sane(robot.x) || !sane(robot.y) || !sane(robot.heading)) {
            what = ": robot " + std::to_string(robot.id) +
                   " has a position or heading that is "
                   "not a finite number within 1e9";
            return false;
        }
    }
    const size_t entities = in.u32();
    // One bit for each entity, rounded up to whole bytes: 10 entities take (10 + 7) / 8 = 2 bytes.
    if ((entities + 7) / 8 > in.left()) {
        return false;
    }
    frame.entitiesAlive.resize(entities);
    for (size_t i = 0; i < entities; i += 8) {
        const uint8_t bits = in.u8();
        // Lowest bit first, so entity 9 is bit 1 of the second byte. The second test stops at the
        // last entity and ignores the padding bits.
        for (size_t k = 0; k < 8 && i + k < entities; ++k) {
            frame.entitiesAlive[i + k] = (bits >> k) & 1;
        }
    }
    const size_t happenings = in.u16();
    if (happenings * happeningSize > in.left()) {
        return false;
    }
    frame.happenings.resize(happenings);
    for (engine::Happening& happening : frame.happenings) {
        happening.kind =
            in.u8() == 2 ? engine::Happening::Kind::Signal : engine::Happening::Kind::Collected;
        happening.robotId = in.i32();
        happening.code = in.i32();
        happening.x = in.f32();
        happening.y = in.f32();
        happening.reach = in.f32();
        in.skip(happeningSize - record::kHappeningEntrySize);
        // An infinite reach passes and is cut to the bound below. NaN has to be refused here,
        // because clamp would hand it on unchanged.
        if (!sane(happening.x) || !sane(happening.y) || std::isnan(happening.reach)) {
            what = ": a happening has a place that is not a finite number within 1e9";
            return false;
        }
        // A signal's reach is what the script asked for: kept, but within the bound.
        happening.reach = std::clamp(happening.reach, static_cast<float>(-record::kMaxMagnitude),
                                     static_cast<float>(record::kMaxMagnitude));
    }
    // Bytes left over at the end of the chunk are no error.
    return !in.overrun();
}

}  // namespace

std::string RunRecord::infoValue(const std::string& key, const std::string& fallback) const {
    const auto it = info.find(key);
    return it == info.end() ? fallback : it->second;
}

bool parseRunRecord(const std::string& bytes, RunRecord& record, std::string& error) {
    record = RunRecord();
    ByteReader file(bytes.data(), bytes.size());
    // The size test comes first, so memcmp never reads beyond a short input.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), record::kMagic, 8) != 0) {
        error = "not a run record";
        return false;
    }
    file.skip(8);
    record.version = file.u16();
    file.u16();
    for (;;) {
        // Five bytes make one chunk header: the kind and the length. complete stays false unless
        // an end chunk was read, which is how a caller tells a cut-off record from a finished one.
        if (file.left() < 5) {
            return true;  // the end, or a chunk header cut off
        }
        const uint8_t kind = file.u8();
        const uint32_t length = file.u32();
        if (length > file.left()) {
            return true;  // a chunk cut off: the record ends before it
        }
        // Offset of the chunk's contents, used in the messages: the first chunk header covers
        // bytes 12 to 16, so this gives 17.
        const size_t chunkStart = bytes.size() - file.left();
        ByteReader chunk(bytes.data() + chunkStart, length);
        // The file reader moves on before the contents are parsed, so a kind the switch doesn't
        // know is skipped whole.
        file.skip(length);
        switch (kind) {
            case record::kInfoChunk:
                readInfo(chunk.rest(), record.info);
                break;
            case record::kTrackChunk:
                record.trackText = chunk.rest();
                break;
            case record::kRobotFileChunk: {
                const int type = chunk.i32();
                record.robotFiles[type] = chunk.rest();
                break;
            }
            case record::kRobotChunk: {
                const int id = chunk.i32();
                record.robotTypes[id] = chunk.i32();
                break;
            }
            case record::kEntitiesChunk: {
                const uint32_t first = chunk.u32();
                const uint32_t count = chunk.u32();
                // first must equal the number of entities so far, so lists join without gap or
                // overlap. Each entity takes 12 bytes; dividing the bytes left avoids the overflow
                // that count * 12 could have in 32 bits.
                if (first != record.entities.size() || count > chunk.left() / 12) {
                    error = "entity list out of order at byte " + std::to_string(chunkStart);
                    return false;
                }
                for (uint32_t i = 0; i < count; ++i) {
                    RecordedEntity entity;
                    entity.x = chunk.f32();
                    entity.y = chunk.f32();
                    entity.value = chunk.i32();
                    if (!sane(entity.x) || !sane(entity.y)) {
                        error = "entity at byte " + std::to_string(chunkStart) +
                                " has a place that is not a finite number within 1e9";
                        return false;
                    }
                    record.entities.push_back(entity);
                }
                break;
            }
            case record::kFrameChunk: {
                RecordedFrame frame;
                // Stays empty when the layout itself is broken; the message then gives only the
                // offset.
                std::string what;
                if (!readFrame(chunk, frame, what)) {
                    error = "broken frame at byte " + std::to_string(chunkStart) + what;
                    return false;
                }
                record.frames.push_back(std::move(frame));
                break;
            }
            case record::kEndChunk:
                record.complete = true;
                record.endReason = chunk.rest();
                break;
            default:
                break;  // a kind of a later version
        }
        // One test after the switch covers the kinds that don't check their own size, such as a
        // robot chunk under 8 bytes, whose missing fields were read as 0.
        if (chunk.overrun()) {
            error = "chunk of kind " + std::to_string(kind) + " too short at byte " +
                    std::to_string(chunkStart);
            return false;
        }
    }
}

bool readRunRecord(const std::string& fileName, RunRecord& record, std::string& error) {
    std::string bytes;
    const FileStatus status = readRegularFile(fileName, kRecordFileLimit, bytes);
    if (status != FileStatus::Read) {
        error = "cannot read '" + fileName + "'";
        if (status != FileStatus::Missing) {
            error += ": " + fileStatusText(status, kRecordFileLimit);
        }
        return false;
    }
    // The parser doesn't know the file name, so it is put in front of the message here.
    if (!parseRunRecord(bytes, record, error)) {
        error = fileName + ": " + error;
        return false;
    }
    return true;
}

}  // namespace ORVEX::formats
