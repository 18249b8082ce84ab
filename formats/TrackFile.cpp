#include "formats/TrackFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <streambuf>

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
// characters, until the end of the file or a line whose keyword is "EOF". A file that opens
// but cannot be read (a folder, an input error) ends the reading with ReadError; the lines
// handled before stay handled.
template <typename Handler>
ReadResult forEachLine(const std::string& fileName, size_t limit, Handler handle) {
    std::filebuf file;
    if (!file.open(fileName, std::ios::in | std::ios::binary)) {
        return ReadResult::CannotOpen;
    }
    Tokenizer fields = Tokenizer::forDataFile();
    std::string line;
    bool tooLong = false;
    try {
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
    } catch (const std::ios_base::failure&) {
        // The file buffer reports a failed read (EISDIR, EIO, ...) only by throwing.
        return ReadResult::ReadError;
    }
    return ReadResult::Read;
}

}  // namespace

engine::ShapeFile readShapeLines(const std::string& fileName, size_t shapeLimit) {
    engine::ShapeFile result;
    const ReadResult read = forEachLine(
        fileName, kSecondPassLineLimit, [&](const std::string& keyword, Tokenizer& fields) {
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

bool loadTrack(engine::World& world, const std::string& fileName) {
    readRobotFiles(world);
    std::vector<engine::Light> lights;
    std::vector<engine::StartPoint> startPoints;
    const ReadResult first = forEachLine(
        fileName, kFirstPassLineLimit, [&](const std::string& keyword, Tokenizer& fields) {
            if (keyword == "Light") {
                lights.push_back(
                    {toFloat(fields.token(1)), toFloat(fields.token(2)), toFloat(fields.token(3))});
            } else if (keyword == "create") {
                startPoints.push_back({toFloat(fields.token(1)), toFloat(fields.token(2))});
            }
        });
    if (first != ReadResult::Read) {
        return false;
    }
    const engine::ShapeFile second = readShapeLines(fileName);
    if (!second.opened || second.readError) {
        return false;
    }
    world.lights.insert(world.lights.end(), lights.begin(), lights.end());
    world.startPoints.insert(world.startPoints.end(), startPoints.begin(), startPoints.end());
    world.shapes.clear();
    engine::applyShapeFile(world, second, world.shapes);
    return true;
}

void readRobotFiles(engine::World& world) {
    world.robotFiles = [](const std::string& fileName) {
        return readShapeLines(fileName, engine::kMaxOutlineShapes);
    };
}

bool readShapeFile(engine::World& world, const std::string& fileName, engine::ShapeList& target) {
    const engine::ShapeFile file = readShapeLines(fileName);
    engine::applyShapeFile(world, file, target);
    return file.opened && !file.readError;
}

}  // namespace ORVEX::formats
