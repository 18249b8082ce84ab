#include "sim/world/TrackFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <streambuf>

#include "sim/graphics/BoldLine.h"
#include "sim/graphics/Circle.h"
#include "sim/graphics/Line.h"
#include "sim/graphics/Triangle.h"
#include "util/Tokenizer.h"

namespace ORVEX::world {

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
int drawInRange(Random& random, int low, int high) {
    const int64_t span = static_cast<int64_t>(high) - static_cast<int64_t>(low) + 1;
    const int64_t r = random.next();
    if (span <= 0) {
        return low;
    }
    return static_cast<int>(static_cast<int64_t>(low) + r % span);
}

ClusterLine takeCluster(Tokenizer& fields) {
    ClusterLine c;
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

// Appends the cluster's entities, or none at all when they would take the world past
// kMaxEntities (reported once per world).
void addCluster(World& world, const ClusterLine& c) {
    if (c.count <= 0) {
        return;
    }
    const size_t room =
        world.entities.size() < kMaxEntities ? kMaxEntities - world.entities.size() : 0;
    if (static_cast<size_t>(c.count) > room) {
        if (!world.entityLimitReported && world.warnings != nullptr) {
            *world.warnings << "Entity cluster of " << c.count
                            << " left out: a world holds at most " << kMaxEntities << " entities\n";
        }
        world.entityLimitReported = true;
        return;
    }
    const float h = c.halfSize;
    for (int i = 0; i < c.count; ++i) {
        const int p = world.random.next() % 100;
        const int q = world.random.next() % 100;
        Entity entity;
        entity.value = drawInRange(world.random, c.valueMin, c.valueMax);
        entity.lifetime = drawInRange(world.random, c.lifeMin, c.lifeMax);
        const int respawn = drawInRange(world.random, c.respawnMin, c.respawnMax);
        entity.x = c.x - h + 2 * (static_cast<float>(q) * h / 100);
        entity.y = c.y - h + 2 * (static_cast<float>(p) * h / 100);
        entity.alive = true;
        entity.lifeTimer = DeadlineTimer(entity.lifetime);
        entity.lifeTimer.start(world.clock());
        entity.respawnTimer = DeadlineTimer(respawn);
        entity.respawnTimer.start(world.clock());
        world.entities.push_back(entity);
    }
}

// The shape line `fields` describes, or false for a kind that is not one.
bool takeShape(Tokenizer& fields, ShapeLine& shape) {
    const std::string kind = fields.token(1);
    if (kind == "line") {
        shape.kind = ShapeLine::Kind::Line;
    } else if (kind == "bold_line") {
        shape.kind = ShapeLine::Kind::BoldLine;
    } else if (kind == "circle") {
        shape.kind = ShapeLine::Kind::Circle;
    } else if (kind == "tri") {
        shape.kind = ShapeLine::Kind::Triangle;
    } else {
        return false;
    }
    // A circle has three fields; its fourth value is read and never used.
    for (int i = 0; i < 4; ++i) {
        shape.values[i] = toFloat(fields.token(2 + i));
    }
    return true;
}

std::unique_ptr<graphics::Shape> makeShape(const ShapeLine& shape) {
    const auto& v = shape.values;
    switch (shape.kind) {
        case ShapeLine::Kind::Line:
            return std::make_unique<graphics::Line>(v[0], v[1], v[2], v[3]);
        case ShapeLine::Kind::BoldLine:
            return std::make_unique<graphics::BoldLine>(v[0], v[1], v[2], v[3]);
        case ShapeLine::Kind::Circle:
            return std::make_unique<graphics::Circle>(v[0], v[1], v[2]);
        case ShapeLine::Kind::Triangle:
            return std::make_unique<graphics::Triangle>(v[0], v[1], v[2], v[3]);
    }
    return nullptr;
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

ShapeFile readShapeLines(const std::string& fileName, size_t shapeLimit) {
    ShapeFile result;
    const ReadResult read = forEachLine(
        fileName, kSecondPassLineLimit, [&](const std::string& keyword, Tokenizer& fields) {
            if (keyword == "shape") {
                ShapeLine shape;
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

void applyShapeFile(World& world, const ShapeFile& file, ShapeList& target) {
    target.reserve(target.size() + file.shapes.size());
    for (const ShapeLine& shape : file.shapes) {
        target.push_back(makeShape(shape));
    }
    for (const ClusterLine& cluster : file.clusters) {
        addCluster(world, cluster);
    }
}

bool loadTrack(World& world, const std::string& fileName) {
    std::vector<Light> lights;
    std::vector<StartPoint> startPoints;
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
    const ShapeFile second = readShapeLines(fileName);
    if (!second.opened || second.readError) {
        return false;
    }
    world.lights.insert(world.lights.end(), lights.begin(), lights.end());
    world.startPoints.insert(world.startPoints.end(), startPoints.begin(), startPoints.end());
    world.shapes.clear();
    applyShapeFile(world, second, world.shapes);
    return true;
}

bool readShapeFile(World& world, const std::string& fileName, ShapeList& target) {
    const ShapeFile file = readShapeLines(fileName);
    applyShapeFile(world, file, target);
    return file.opened && !file.readError;
}

}  // namespace ORVEX::world
