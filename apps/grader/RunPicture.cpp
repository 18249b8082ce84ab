#include "apps/grader/RunPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "apps/grader/PngFile.h"
#include "apps/grader/RasterCanvas.h"
#include "formats/RecordScene.h"
#include "scene/RobotDrawing.h"
#include "scene/ScenePasses.h"

namespace ORVEX::grader {

namespace {

// Colours of the robots' paths, by the order the robots appeared.
constexpr float kPathColours[][3] = {
    {1.0f, 0.55f, 0.0f}, {0.2f, 0.6f, 1.0f}, {1.0f, 0.3f, 0.8f}, {1.0f, 1.0f, 0.2f},
    {0.6f, 0.4f, 1.0f},  {0.2f, 1.0f, 1.0f}, {1.0f, 0.4f, 0.4f}, {0.7f, 1.0f, 0.4f},
};
// The caption band: a line of 17 pixels for the caption, one for the run's problem and one
// for each failed goal, at most kCaptionLines in all.
constexpr int kCaptionLineHeight = 17;
constexpr size_t kCaptionLines = 6;
constexpr size_t kCaptionColumns = kPictureWidth / 8 - 2;
// The marks of what happened on the way.
constexpr float kContactColour[3] = {1.0f, 0.15f, 0.15f};
constexpr float kCollectedColour[3] = {1.0f, 0.85f, 0.1f};

// A canvas that draws nothing and notes the extent of what would be drawn.
class BoundsCanvas final : public scene::Canvas {
  public:
    void setColor(float, float, float, float) override {}
    void setLineWidth(float) override {}
    void begin(scene::Primitive) override {}
    void end() override {}
    void vertex(float x, float y) override { include(x, y); }
    void text(float, float, const std::string&) override {}
    void screenText(int, int, const std::string&) override {}

    void include(float x, float y) {
        // A NaN or a far-off point is dropped here, since one of them would spoil the extent and
        // shrink everything else to a speck.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e5f || std::fabs(y) > 1e5f) {
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return minX > maxX; }

    // The limits start inverted, minimum above maximum, which is how empty() tells that no point
    // was accepted. A single point makes them equal and already counts as not empty.
    float minX = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float minY = std::numeric_limits<float>::max();
    float maxY = std::numeric_limits<float>::lowest();
};

// A circle of 48 segments, rounder than the track's circles at the size goal areas have.
void drawCircle(scene::Canvas& canvas, float x, float y, float radius) {
    constexpr int kSegments = 48;
    canvas.begin(scene::Primitive::Lines);
    for (int k = 0; k < kSegments; ++k) {
        const float a0 = 6.2831853f * static_cast<float>(k) / kSegments;
        const float a1 = 6.2831853f * static_cast<float>(k + 1) / kSegments;
        canvas.vertex(x + radius * std::cos(a0), y + radius * std::sin(a0));
        canvas.vertex(x + radius * std::cos(a1), y + radius * std::sin(a1));
    }
    canvas.end();
}

// True when a pixel position is finite and near enough the picture for whole-number pixel
// arithmetic (a label beside it).
bool onCanvas(float column, float row) {
    // The label position is cast to int, which is undefined for NaN or a value out of int's range,
    // so the check must come before the cast.
    return std::isfinite(column) && std::isfinite(row) && std::fabs(column) < 1e6f &&
           std::fabs(row) < 1e6f;
}

// The lines under the caption: the run's problem and each failed goal with its reason; the
// exercise's name when there is neither. At most kCaptionLines - 1, the last of them saying
// how many more there were.
std::vector<std::string> captionDetails(const formats::Exercise& exercise,
                                        const std::vector<GoalOutcome>& goals,
                                        const std::string& problem) {
    std::vector<std::string> lines;
    if (!problem.empty()) {
        lines.push_back("run: " + problem);
    }
    for (const GoalOutcome& goal : goals) {
        if (!goal.met) {
            lines.push_back(goal.goal + ": " + goal.reason);
        }
    }
    if (lines.empty()) {
        lines.push_back(exercise.name);
    }
    if (lines.size() > kCaptionLines - 1) {
        const size_t more = lines.size() - (kCaptionLines - 2);
        lines.resize(kCaptionLines - 2);
        lines.push_back("... and " + std::to_string(more) + " more");
    }
    return lines;
}

// Where each robot's wall contacts began: the first frame of each run of frames that touched
// a wall, as a contact is counted by the walls goal.
std::vector<std::pair<float, float>> wallContactStarts(const formats::RunRecord& record) {
    std::vector<std::pair<float, float>> starts;
    std::map<int, bool> touching;
    for (const formats::RecordedFrame& frame : record.frames) {
        for (const formats::RecordedRobot& robot : frame.robots) {
            const bool now = (robot.flags & formats::record::kWallContact) != 0;
            if (now && !touching[robot.id]) {
                starts.emplace_back(robot.x, robot.y);
            }
            touching[robot.id] = now;
        }
    }
    return starts;
}

// A cross of `half` pixels each way around a pixel position.
void pixelCross(RasterCanvas& canvas, float column, float row, float half) {
    canvas.pixelLine(column - half, row - half, column + half, row + half);
    canvas.pixelLine(column - half, row + half, column + half, row - half);
}

// A ring of `radius` pixels around a pixel position.
void pixelRing(RasterCanvas& canvas, float column, float row, float radius) {
    constexpr int kSegments = 16;
    for (int k = 0; k < kSegments; ++k) {
        const float a0 = 6.2831853f * static_cast<float>(k) / kSegments;
        const float a1 = 6.2831853f * static_cast<float>(k + 1) / kSegments;
        canvas.pixelLine(column + radius * std::cos(a0), row + radius * std::sin(a0),
                         column + radius * std::cos(a1), row + radius * std::sin(a1));
    }
}

}  // namespace

bool drawRunPicture(RasterCanvas& canvas, const formats::RunRecord& record,
                    const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                    const std::string& caption, const std::string& problem, std::string& error) {
    formats::RecordScene scene(record);
    if (!scene.build(error)) {
        return false;
    }
    const std::vector<std::string> details = captionDetails(exercise, goals, problem);
    const int captionHeight = 6 + kCaptionLineHeight * static_cast<int>(1 + details.size());
    if (!record.frames.empty()) {
        scene.showFrame(record.frames.size() - 1);
    }
    engine::World& world = scene.world();

    // The view: the track, the goal areas and the paths, with a margin.
    BoundsCanvas bounds;
    scene::worldPass(bounds, world);
    for (const formats::Goal& goal : exercise.goals) {
        for (const formats::GoalArea& area : goal.areas) {
            bounds.include(static_cast<float>(area.x - area.radius),
                           static_cast<float>(area.y - area.radius));
            bounds.include(static_cast<float>(area.x + area.radius),
                           static_cast<float>(area.y + area.radius));
        }
    }
    for (const formats::RecordedFrame& frame : record.frames) {
        for (const formats::RecordedRobot& robot : frame.robots) {
            bounds.include(robot.x, robot.y);
        }
    }
    if (bounds.empty()) {
        bounds.include(-2.4f, -1.9f);
        bounds.include(2.4f, 1.9f);
    }
    const float spanX = std::max(bounds.maxX - bounds.minX, 0.5f) * 1.08f;
    const float spanY = std::max(bounds.maxY - bounds.minY, 0.5f) * 1.08f;
    const float usableHeight = static_cast<float>(canvas.height() - captionHeight);
    const float scale = std::min(static_cast<float>(canvas.width()) / spanX, usableHeight / spanY);

    canvas.clear(0, 0, 0);
    // The caption band sits above the view's middle.
    canvas.setView((bounds.minX + bounds.maxX) / 2,
                   (bounds.minY + bounds.maxY) / 2 + captionHeight / 2.0f / scale, scale);
    scene::entityPass(canvas, world);
    scene::worldPass(canvas, world);

    // Goal areas, numbered in the order of the exercise file (visit areas by their place).
    canvas.setLineWidth(2);
    for (size_t g = 0; g < exercise.goals.size(); ++g) {
        const formats::Goal& goal = exercise.goals[g];
        const bool met = g < goals.size() && goals[g].met;
        for (size_t a = 0; a < goal.areas.size(); ++a) {
            const formats::GoalArea& area = goal.areas[a];
            canvas.setColor(met ? 0.2f : 1.0f, met ? 0.9f : 0.25f, met ? 0.3f : 0.25f, 1);
            drawCircle(canvas, static_cast<float>(area.x), static_cast<float>(area.y),
                       static_cast<float>(area.radius));
            const std::string label = goal.areas.size() > 1 ? std::to_string(a + 1) : goal.key;
            canvas.text(static_cast<float>(area.x - area.radius),
                        static_cast<float>(area.y + area.radius) + 4 / scale, label);
        }
    }

    // Paths, then the start and end marks on top.
    std::map<int, size_t> colourOf;
    std::map<int, std::pair<float, float>> last;
    std::map<int, formats::RecordedRobot> first;
    for (const formats::RecordedFrame& frame : record.frames) {
        for (const formats::RecordedRobot& robot : frame.robots) {
            if (colourOf.count(robot.id) == 0) {
                const size_t colour = colourOf.size() % std::size(kPathColours);
                colourOf[robot.id] = colour;
                first[robot.id] = robot;
            }
            const float* rgb = kPathColours[colourOf[robot.id]];
            const auto previous = last.find(robot.id);
            if (previous != last.end()) {
                canvas.setColor(rgb[0], rgb[1], rgb[2], 1);
                canvas.begin(scene::Primitive::Lines);
                canvas.vertex(previous->second.first, previous->second.second);
                canvas.vertex(robot.x, robot.y);
                canvas.end();
            }
            last[robot.id] = {robot.x, robot.y};
        }
    }
    // What happened on the way: each item collected (a ring around it) and each wall contact
    // (a cross where it began).
    canvas.setLineWidth(2);
    canvas.setColor(kCollectedColour[0], kCollectedColour[1], kCollectedColour[2], 1);
    bool anyCollected = false;
    for (const formats::RecordedFrame& frame : record.frames) {
        for (const engine::Happening& happening : frame.happenings) {
            if (happening.kind == engine::Happening::Kind::Collected) {
                drawCircle(canvas, happening.x + 0.05f, happening.y + 0.05f, 0.11f);
                anyCollected = true;
            }
        }
    }
    canvas.setColor(kContactColour[0], kContactColour[1], kContactColour[2], 1);
    const std::vector<std::pair<float, float>> contacts = wallContactStarts(record);
    for (const auto& [x, y] : contacts) {
        float column = 0;
        float row = 0;
        canvas.toPixel(x, y, column, row);
        if (onCanvas(column, row)) {
            pixelCross(canvas, column, row, 7);
        }
    }
    canvas.setLineWidth(1);
    scene::drawRobots(canvas, world);
    for (const auto& [id, start] : first) {
        const float* rgb = kPathColours[colourOf[id]];
        canvas.setColor(rgb[0], rgb[1], rgb[2], 1);
        canvas.setLineWidth(2);
        drawCircle(canvas, start.x, start.y, 0.125f);
        const float a = start.heading * 0.017453292f;
        canvas.begin(scene::Primitive::Lines);
        canvas.vertex(start.x, start.y);
        canvas.vertex(start.x + 0.2f * std::cos(a), start.y + 0.2f * std::sin(a));
        canvas.end();
        float column = 0;
        float row = 0;
        canvas.toPixel(last[id].first, last[id].second, column, row);
        canvas.pixelDisc(column, row, 4);
        canvas.toPixel(start.x, start.y, column, row);
        if (onCanvas(column, row)) {
            canvas.screenText(static_cast<int>(column) + 10, static_cast<int>(row) - 8,
                              "robot " + std::to_string(id));
        }
    }
    canvas.setLineWidth(1);

    // The caption band: the caption, then the problem and the failed goals.
    canvas.setColor(0.15f, 0.15f, 0.15f, 1);
    for (int row = 0; row < captionHeight; ++row) {
        canvas.pixelLine(0, static_cast<float>(row) + 0.5f, static_cast<float>(canvas.width()),
                         static_cast<float>(row) + 0.5f);
    }
    const bool passed = problem.empty() && std::all_of(goals.begin(), goals.end(),
                                                       [](const GoalOutcome& g) { return g.met; });
    canvas.setColor(passed ? 0.4f : 1.0f, passed ? 1.0f : 0.45f, passed ? 0.4f : 0.45f, 1);
    canvas.screenText(8, kCaptionLineHeight, caption.substr(0, kCaptionColumns));
    canvas.setColor(0.85f, 0.85f, 0.85f, 1);
    for (size_t i = 0; i < details.size(); ++i) {
        canvas.screenText(8, kCaptionLineHeight * static_cast<int>(i + 2),
                          details[i].substr(0, kCaptionColumns));
    }
    // The key to the marks there are, in the bottom corner.
    const float keyRow = static_cast<float>(canvas.height() - 6);
    if (!contacts.empty()) {
        canvas.setColor(kContactColour[0], kContactColour[1], kContactColour[2], 1);
        pixelCross(canvas, static_cast<float>(canvas.width() - 300), keyRow - 4, 4);
        canvas.screenText(canvas.width() - 290, static_cast<int>(keyRow), "wall contact");
    }
    if (anyCollected) {
        canvas.setColor(kCollectedColour[0], kCollectedColour[1], kCollectedColour[2], 1);
        pixelRing(canvas, static_cast<float>(canvas.width() - 170), keyRow - 4, 4);
        canvas.screenText(canvas.width() - 160, static_cast<int>(keyRow), "item collected");
    }
    canvas.setColor(1, 1, 1, 1);
    return true;
}

bool writeRunPicture(const std::string& fileName, const formats::RunRecord& record,
                     const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                     const std::string& caption, const std::string& problem, std::string& error) {
    RasterCanvas canvas(kPictureWidth, kPictureHeight);
    if (!drawRunPicture(canvas, record, exercise, goals, caption, problem, error)) {
        return false;
    }
    return writePng(fileName, canvas.width(), canvas.height(), canvas.pixels(), error);
}

}  // namespace ORVEX::grader
