#include "formats/TrackFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <streambuf>

#include "util/FileAccess.h"
#include "util/Tokenizer.h"

namespace ORVEX::formats {

namespace {

// Reads one line (without its line feed, and without a carriage return just before it)
// into `line`. Characters past `limit` are read and thrown away, never kept, so a very long
// line costs no memory; `tooLong` tells whether that happened. Returns false at the end of
// the input when no character was read.
bool readLine(std::streambuf& in, size_t limit, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    bool any = false;
    size_t length = 0;  // characters of the line so far, a pending carriage return included
    bool pendingCr = false;
    for (;;) {
        const int c = in.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (pendingCr) {
            // The carriage return was not the one before the line feed: it is line text.
            if (line.size() < limit) {
                line.push_back('\r');
            }
            pendingCr = false;
        }
        ++length;
        if (c == '\r') {
            pendingCr = true;
            continue;
        }
        if (line.size() < limit) {
            line.push_back(static_cast<char>(c));
        }
    }
    if (pendingCr) {
        --length;  // a carriage return just before the line feed (or the end) is no text
    }
    tooLong = length > limit;
    return any;
}

// Text to number as the C library's atoi does it, but clamped to the int range instead of
// undefined on overflow.
int toInt(const std::string& field) {
    const long v = std::strtol(field.c_str(), nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

float toFloat(const std::string& field) {
    return static_cast<float>(std::strtod(field.c_str(), nullptr));
}

// A draw from [low, high]: low + rand mod (high - low + 1). A range whose maximum is below
// its minimum gives the minimum; the draw is still taken, so later draws stay in order.
engine::ClusterLine takeCluster(Tokenizer& fields) {
    engine::ClusterLine c;
    c.x = toFloat(fields.token(2));
    c.y = toFloat(fields.token(3));
    c.halfSize = toFloat(fields.token(4));
    c.count = toInt(fields.token(5));
    c.lifeMin = toInt(fields.token(6));
    c.lifeMax = toInt(fields.token(7));
    c.respawnMin = toInt(fields.token(8));
    c.respawnMax = toInt(fields.token(9));
    c.valueMin = toInt(fields.token(10));
    c.valueMax = toInt(fields.token(11));
    return c;
}

// The shape line `fields` describes, or false for a kind that is not one.
bool takeShape(Tokenizer& fields, engine::ShapeLine& shape) {
    const std::string kind = fields.token(1);
    if (kind == "line") {
        shape.kind = engine::ShapeLine::Kind::Line;
    } else if (kind == "bold_line") {
        shape.kind = engine::ShapeLine::Kind::BoldLine;
    } else if (kind == "circle") {
        shape.kind = engine::ShapeLine::Kind::Circle;
    } else if (kind == "tri") {
        shape.kind = engine::ShapeLine::Kind::Triangle;
    } else {
        return false;
    }
    // A circle has three fields; its fourth value is read and never used.
    for (int i = 0; i < 4; ++i) {
        shape.values[i] = toFloat(fields.token(2 + i));
    }
    return true;
}

}  // namespace

namespace {

enum class ReadResult { Read, CannotOpen, ReadError };

// Calls `handle` with the data-file fields of each line of `fileName` that fits in `limit`
// characters, until the end of the file or a line whose keyword is "EOF". The file is read
// whole first, as a regular file of at most `byteLimit` bytes (util/FileAccess.h): anything
// else (a folder, a FIFO, a device, a larger file, an input error) ends with ReadError and
// `status` says why, before any line is handled. A UTF-8 byte-order mark at the start is no
// part of the first line.
template <typename Handler>
ReadResult forEachLine(const std::string& fileName, size_t byteLimit, size_t limit,
                       FileStatus& status, Handler handle) {
    std::string text;
    status = readRegularFile(fileName, byteLimit, text);
    if (status == FileStatus::Missing) {
        return ReadResult::CannotOpen;
    }
    if (status != FileStatus::Read) {
        return ReadResult::ReadError;
    }
    stripByteOrderMark(text);
    std::stringbuf file(std::move(text), std::ios::in);
    Tokenizer fields = Tokenizer::forDataFile();
    std::string line;
    bool tooLong = false;
    while (readLine(file, limit, line, tooLong)) {
        if (tooLong) {
            continue;
        }
        fields.setText(line);
        const std::string keyword = fields.token(0);
        if (keyword == "EOF") {
            break;
        }
        handle(keyword, fields);
    }
    return ReadResult::Read;
}

// readShapeLines with the byte limit of the file and the reason it could not be read.
engine::ShapeFile readShapes(const std::string& fileName, size_t byteLimit, size_t shapeLimit,
                             FileStatus& status) {
    engine::ShapeFile result;
    const ReadResult read =
        forEachLine(fileName, byteLimit, kSecondPassLineLimit, status,
                    [&](const std::string& keyword, Tokenizer& fields) {
                        if (keyword == "shape") {
                            engine::ShapeLine shape;
                            if (takeShape(fields, shape)) {
                                if (result.shapes.size() < shapeLimit) {
                                    result.shapes.push_back(shape);
                                } else {
                                    result.outlineCut = true;
                                }
                            }
                        } else if (keyword == "entity" && fields.token(1) == "cluster") {
                            result.clusters.push_back(takeCluster(fields));
                        }
                    });
    result.opened = read != ReadResult::CannotOpen;
    result.readError = read == ReadResult::ReadError;
    return result;
}

}  // namespace

engine::ShapeFile readShapeLines(const std::string& fileName, size_t shapeLimit) {
    FileStatus status = FileStatus::Read;
    return readShapes(fileName, kTrackFileLimit, shapeLimit, status);
}

bool loadTrack(engine::World& world, const std::string& fileName, std::string* why) {
    readRobotFiles(world);
    std::vector<engine::Light> lights;
    std::vector<engine::StartPoint> startPoints;
    FileStatus status = FileStatus::Read;
    const ReadResult first = forEachLine(
        fileName, kTrackFileLimit, kFirstPassLineLimit, status,
        [&](const std::string& keyword, Tokenizer& fields) {
            if (keyword == "Light") {
                lights.push_back(
                    {toFloat(fields.token(1)), toFloat(fields.token(2)), toFloat(fields.token(3))});
            } else if (keyword == "create") {
                startPoints.push_back({toFloat(fields.token(1)), toFloat(fields.token(2))});
            }
        });
    if (first == ReadResult::Read) {
        const engine::ShapeFile second = readShapes(fileName, kTrackFileLimit, SIZE_MAX, status);
        if (second.opened && !second.readError) {
            world.lights.insert(world.lights.end(), lights.begin(), lights.end());
            world.startPoints.insert(world.startPoints.end(), startPoints.begin(),
                                     startPoints.end());
            world.shapes.clear();
            engine::applyShapeFile(world, second, world.shapes);
            return true;
        }
    }
    if (why != nullptr) {
        *why = status == FileStatus::Missing || status == FileStatus::Read
                   ? ""
                   : fileStatusText(status, kTrackFileLimit);
    }
    return false;
}

void readRobotFiles(engine::World& world) {
    world.robotFiles = [](const std::string& fileName) {
        FileStatus status = FileStatus::Read;
        return readShapes(fileName, kRobotFileLimit, engine::kMaxOutlineShapes, status);
    };
}

bool readShapeFile(engine::World& world, const std::string& fileName, engine::ShapeList& target) {
    const engine::ShapeFile file = readShapeLines(fileName);
    engine::applyShapeFile(world, file, target);
    return file.opened && !file.readError;
}

}  // namespace ORVEX::formats
