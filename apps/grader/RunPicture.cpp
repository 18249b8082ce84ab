#include "apps/grader/RunPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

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
constexpr int kCaptionHeight = 40;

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
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e5f || std::fabs(y) > 1e5f) {
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return minX > maxX; }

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
    return std::isfinite(column) && std::isfinite(row) && std::fabs(column) < 1e6f &&
           std::fabs(row) < 1e6f;
}

}  // namespace

std::string runCaption(const std::string& name, bool passed, int goalsMet, int goalCount,
                       double simulatedSeconds) {
    return name + ": " + (passed ? "pass" : "FAIL") + ", " + std::to_string(goalsMet) + "/" +
           std::to_string(goalCount) + " goals, " + shortNumber(simulatedSeconds, 1) + " s";
}

bool drawRunPicture(RasterCanvas& canvas, const formats::RunRecord& record,
                    const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                    const std::string& caption, const std::string& problem, std::string& error) {
    formats::RecordScene scene(record);
    if (!scene.build(error)) {
        return false;
    }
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
    const float usableHeight = static_cast<float>(kPictureHeight - kCaptionHeight);
    const float scale = std::min(static_cast<float>(kPictureWidth) / spanX, usableHeight / spanY);

    canvas.clear(0, 0, 0);
    // The caption band sits above the view's middle.
    canvas.setView((bounds.minX + bounds.maxX) / 2,
                   (bounds.minY + bounds.maxY) / 2 + kCaptionHeight / 2.0f / scale, scale);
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

    // The caption band.
    canvas.setColor(0.15f, 0.15f, 0.15f, 1);
    for (int row = 0; row < kCaptionHeight; ++row) {
        canvas.pixelLine(0, static_cast<float>(row) + 0.5f, static_cast<float>(kPictureWidth),
                         static_cast<float>(row) + 0.5f);
    }
    const bool passed = problem.empty() && std::all_of(goals.begin(), goals.end(),
                                                       [](const GoalOutcome& g) { return g.met; });
    canvas.setColor(passed ? 0.4f : 1.0f, passed ? 1.0f : 0.45f, passed ? 0.4f : 0.45f, 1);
    canvas.screenText(8, 17, caption.substr(0, kPictureWidth / 8 - 2));
    canvas.setColor(0.85f, 0.85f, 0.85f, 1);
    canvas.screenText(8, 34,
                      (problem.empty() ? exercise.name : problem).substr(0, kPictureWidth / 8 - 2));
    canvas.setColor(1, 1, 1, 1);
    return true;
}

}  // namespace ORVEX::grader
