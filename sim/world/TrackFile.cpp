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

void addCluster(World& world, Tokenizer& fields) {
    const float cx = toFloat(fields.token(2));
    const float cy = toFloat(fields.token(3));
    const float h = toFloat(fields.token(4));
    const int count = toInt(fields.token(5));
    const int lifeMin = toInt(fields.token(6));
    const int lifeMax = toInt(fields.token(7));
    const int respawnMin = toInt(fields.token(8));
    const int respawnMax = toInt(fields.token(9));
    const int valueMin = toInt(fields.token(10));
    const int valueMax = toInt(fields.token(11));
    for (int i = 0; i < count; ++i) {
        const int p = world.random.next() % 100;
        const int q = world.random.next() % 100;
        Entity entity;
        entity.value = drawInRange(world.random, valueMin, valueMax);
        entity.lifetime = drawInRange(world.random, lifeMin, lifeMax);
        const int respawn = drawInRange(world.random, respawnMin, respawnMax);
        entity.x = cx - h + 2 * (static_cast<float>(q) * h / 100);
        entity.y = cy - h + 2 * (static_cast<float>(p) * h / 100);
        entity.alive = true;
        entity.lifeTimer = DeadlineTimer(entity.lifetime);
        entity.lifeTimer.start(world.clock());
        entity.respawnTimer = DeadlineTimer(respawn);
        entity.respawnTimer.start(world.clock());
        world.entities.push_back(entity);
    }
}

std::unique_ptr<graphics::Shape> makeShape(Tokenizer& fields) {
    const std::string kind = fields.token(1);
    auto f = [&](int index) { return toFloat(fields.token(index)); };
    if (kind == "line") {
        return std::make_unique<graphics::Line>(f(2), f(3), f(4), f(5));
    }
    if (kind == "bold_line") {
        return std::make_unique<graphics::BoldLine>(f(2), f(3), f(4), f(5));
    }
    if (kind == "circle") {
        return std::make_unique<graphics::Circle>(f(2), f(3), f(4));
    }
    if (kind == "tri") {
        return std::make_unique<graphics::Triangle>(f(2), f(3), f(4), f(5));
    }
    return nullptr;
}

}  // namespace

namespace {

// Calls `handle` with the data-file fields of each line of `fileName` that fits in `limit`
// characters, until the end of the file or a line whose keyword is "EOF". Returns false
// when the file cannot be opened.
template <typename Handler>
bool forEachLine(const std::string& fileName, size_t limit, Handler handle) {
    std::filebuf file;
    if (!file.open(fileName, std::ios::in | std::ios::binary)) {
        return false;
    }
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
    return true;
}

}  // namespace

bool loadTrack(World& world, const std::string& fileName) {
    const bool opened = forEachLine(
        fileName, kFirstPassLineLimit, [&](const std::string& keyword, Tokenizer& fields) {
            if (keyword == "Light") {
                world.lights.push_back(
                    {toFloat(fields.token(1)), toFloat(fields.token(2)), toFloat(fields.token(3))});
            } else if (keyword == "create") {
                world.startPoints.push_back({toFloat(fields.token(1)), toFloat(fields.token(2))});
            }
        });
    if (!opened) {
        return false;
    }
    world.shapes.clear();
    return readShapeFile(world, fileName, world.shapes);
}

bool readShapeFile(World& world, const std::string& fileName, ShapeList& target) {
    return forEachLine(fileName, kSecondPassLineLimit,
                       [&](const std::string& keyword, Tokenizer& fields) {
                           if (keyword == "shape") {
                               if (auto shape = makeShape(fields)) {
                                   target.push_back(std::move(shape));
                               }
                           } else if (keyword == "entity" && fields.token(1) == "cluster") {
                               addCluster(world, fields);
                           }
                       });
}

}  // namespace ORVEX::world
