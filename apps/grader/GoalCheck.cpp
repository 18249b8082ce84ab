/*
 * Decides for each goal of an exercise whether a recorded run met it, and words the reason when it
 * did not. checkGoals wraps the record in Frames, which hides what lies past the time limit, and
 * hands each goal to the function for its kind. Those functions walk the frames once, keep their
 * tallies in local variables and compare them with the goal at the end. When a goal is not met,
 * most of them first ask missingRobot, so that a robot that never existed is named as the cause
 * before a distance or a count is. Nothing is shared between goals, so their order does not affect
 * the outcomes.
 */
#include "apps/grader/GoalCheck.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

namespace ORVEX::grader {

namespace {

using engine::Happening;
using formats::Goal;
using formats::GoalArea;
using formats::RecordedFrame;
using formats::RecordedRobot;
using formats::RunRecord;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string point(double x, double y) {
    return "(" + shortNumber(x) + ", " + shortNumber(y) + ")";
}

std::string areaText(const GoalArea& area) {
    return point(area.x, area.y);
}

std::string plural(long count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The frames a goal looks at: those within the time limit.
class Frames {
  public:
    // Keeps a reference, so the record must outlive this object.
    Frames(const RunRecord& record, double limit) : record_(record), limit_(limit) {}

    template <typename Visit>
    void each(Visit visit) const {
        for (const RecordedFrame& frame : record_.frames) {
            // The small margin keeps a last frame whose time is above the limit only by rounding,
            // such as 10.0000000001 for a limit of 10. Stopping at the first later frame relies on
            // the frames being in order of time.
            if (frame.seconds > limit_ + 1e-9) {
                break;
            }
            visit(frame);
        }
    }

    // The robot ids seen within the limit, in the order they appeared.
    std::vector<int> robots() const {
        std::vector<int> ids;
        std::set<int> seen;
        each([&](const RecordedFrame& frame) {
            for (const RecordedRobot& robot : frame.robots) {
                // insert reports true only for an id not seen before, so a robot present in a
                // thousand frames is listed once.
                if (seen.insert(robot.id).second) {
                    ids.push_back(robot.id);
                }
            }
        });
        return ids;
    }

    double limit() const { return limit_; }

  private:
    const RunRecord& record_;
    double limit_;
};

// A negative robot number in a goal stands for any robot.
bool selected(const Goal& goal, int robotId) {
    return goal.robot < 0 || goal.robot == robotId;
}

// "no robot was created" / "robot 2 was never created": empty when the goal's robot exists.
std::string missingRobot(const Goal& goal, const std::vector<int>& robots) {
    if (robots.empty()) {
        return "no robot was created";
    }
    if (goal.robot >= 0) {
        for (int id : robots) {
            if (id == goal.robot) {
                return "";
            }
        }
        return "robot " + std::to_string(goal.robot) + " was never created";
    }
    return "";
}

double distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// Where a robot came closest to an area.
struct Approach {
    double distance = kInfinity;  // from the area's edge; 0 or less inside
    double x = 0;
    double y = 0;
};

void approach(Approach& best, const RecordedRobot& robot, const GoalArea& area) {
    // Measured from the edge: a robot at (3, 4) is 5 from an area at (0, 0), so with a radius of 2
    // the gap is 3. On the edge it is 0, which counts as inside.
    const double gap = distance(robot.x, robot.y, area.x, area.y) - area.radius;
    // Strictly less, so of several equally close positions the earliest is the one reported.
    if (gap < best.distance) {
        best = {gap, robot.x, robot.y};
    }
}

// How far outside an area a closest approach stayed, as the reasons say it: never "0", which
// would read as a hit.
std::string gapText(double gap) {
    // A gap of 0.004 is printed as 0.00, which shortNumber cuts to "0".
    const std::string text = shortNumber(gap);
    return text == "0" ? "less than 0.01" : text;
}

// Met when a selected robot is inside the area in at least one frame. Only recorded positions
// count, not the path between them.
GoalOutcome reach(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    // The goal must have at least one area; further ones are not looked at.
    const GoalArea& area = goal.areas[0];
    Approach best;
    frames.each([&](const RecordedFrame& frame) {
        for (const RecordedRobot& robot : frame.robots) {
            if (selected(goal, robot.id)) {
                approach(best, robot, area);
            }
        }
    });
    outcome.met = best.distance <= 0;
    if (!outcome.met) {
        // best is still infinite when no selected robot appeared. missingRobot gives a text in
        // just that case, so the infinite distance does not reach the reason.
        const std::string missing = missingRobot(goal, frames.robots());
        outcome.reason = !missing.empty() ? missing
                                          : "came closest at " + point(best.x, best.y) + ", " +
                                                gapText(best.distance) +
                                                " outside the goal area at " + areaText(area);
    }
    return outcome;
}

// Met when a single robot enters all the areas in the given order. Progress is kept per robot, so
// two robots that each visit half of the areas do not meet the goal together.
GoalOutcome visit(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    // Per robot: the next area to visit and its closest approach to it so far.
    std::map<int, std::pair<size_t, Approach>> progress;
    frames.each([&](const RecordedFrame& frame) {
        for (const RecordedRobot& robot : frame.robots) {
            if (!selected(goal, robot.id)) {
                continue;
            }
            // A robot seen for the first time gets a new entry: area 0 is next and its closest
            // approach is infinite.
            auto& [next, best] = progress[robot.id];
            if (next < goal.areas.size()) {
                approach(best, robot, goal.areas[next]);
                // A robot moves on by at most one area in a frame; where two areas overlap, the
                // second is counted in a later frame. The approach starts afresh, since the old
                // one was measured to the area just reached.
                if (best.distance <= 0) {
                    ++next;
                    best = Approach();
                }
            }
        }
    });
    size_t most = 0;
    Approach closest;
    for (const auto& [id, state] : progress) {
        const auto& [next, best] = state;
        // The reason describes the robot that got furthest. If two robots have both visited 2
        // areas and their gaps to the third are 0.5 and 0.3, the one at 0.3 is taken.
        if (next > most || (next == most && best.distance < closest.distance)) {
            most = next;
            closest = best;
        }
    }
    outcome.met = most == goal.areas.size();
    // Here most is below the number of areas, so areas[most] exists and is the next one that robot
    // had to visit.
    if (!outcome.met) {
        const std::string missing = missingRobot(goal, frames.robots());
        if (!missing.empty()) {
            outcome.reason = missing;
        } else {
            outcome.reason = "visited " + std::to_string(most) + " of " +
                             std::to_string(goal.areas.size()) +
                             " areas in order; then came closest at " +
                             point(closest.x, closest.y) + ", " + gapText(closest.distance) +
                             " outside the next area at " + areaText(goal.areas[most]);
        }
    }
    return outcome;
}

// Adds up the happenings of one kind over all selected robots; a goal for any robot is thus met by
// their joint total.
long countHappenings(const Goal& goal, const Frames& frames, Happening::Kind kind) {
    long count = 0;
    frames.each([&](const RecordedFrame& frame) {
        for (const Happening& happening : frame.happenings) {
            if (happening.kind == kind && selected(goal, happening.robotId)) {
                ++count;
            }
        }
    });
    return count;
}

GoalOutcome collect(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    const long count = countHappenings(goal, frames, Happening::Kind::Collected);
    // amount is a lower bound and may be reached exactly: 3 collected meets an amount of 3.
    outcome.met = static_cast<double>(count) >= goal.amount;
    if (!outcome.met) {
        const std::string missing = missingRobot(goal, frames.robots());
        outcome.reason = !missing.empty() ? missing
                                          : "collected " + plural(count, "entity", "entities") +
                                                ", " + shortNumber(goal.amount) + " needed";
    }
    return outcome;
}

GoalOutcome signals(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    // Counts signals by the robot the happening names, in the same way as collect.
    const long count = countHappenings(goal, frames, Happening::Kind::Signal);
    outcome.met = static_cast<double>(count) >= goal.amount;
    if (!outcome.met) {
        const std::string missing = missingRobot(goal, frames.robots());
        outcome.reason = !missing.empty() ? missing
                                          : "sent " + plural(count, "signal", "signals") + ", " +
                                                shortNumber(goal.amount) + " needed";
    }
    return outcome;
}

// A contact is a run of frames in which the robot touches a wall; pushing against a wall for
// a second is one contact.
GoalOutcome walls(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    // Whether each robot touched a wall in the last frame it appeared in.
    std::map<int, bool> touching;
    long contacts = 0;
    double firstAt = 0;
    double firstX = 0;
    double firstY = 0;
    frames.each([&](const RecordedFrame& frame) {
        for (const RecordedRobot& robot : frame.robots) {
            if (!selected(goal, robot.id)) {
                continue;
            }
            const bool now = (robot.flags & formats::record::kWallContact) != 0;
            // A new entry starts as false, so a robot that already touches a wall in its first
            // frame has made one contact. Frames with touch, touch, free, touch give two contacts.
            bool& before = touching[robot.id];
            if (now && !before) {
                // Contacts are added up over all selected robots, so this keeps the first one made
                // by any of them.
                if (contacts == 0) {
                    firstAt = frame.seconds;
                    firstX = robot.x;
                    firstY = robot.y;
                }
                ++contacts;
            }
            before = now;
        }
    });
    // "At most N contacts" holds for a robot that never existed; it earns nothing then.
    const std::string missing = missingRobot(goal, frames.robots());
    if (!missing.empty()) {
        outcome.reason = missing;
        return outcome;
    }
    // Here amount is an upper bound, unlike in collect and signals: 2 contacts pass an amount of
    // 2, and 3 do not.
    outcome.met = static_cast<double>(contacts) <= goal.amount;
    if (!outcome.met) {
        outcome.reason = "touched a wall " + plural(contacts, "time", "times") + ", first at " +
                         shortNumber(firstAt, 1) + " s at " + point(firstX, firstY) + "; " +
                         (goal.amount == 0 ? std::string("none allowed")
                                           : "at most " + shortNumber(goal.amount) + " allowed");
    }
    return outcome;
}

// The time from the frame before a robot first carries a line sensor up to the time limit;
// a run that ends early counts the rest as off the line.
GoalOutcome line(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    struct Share {
        double from = -1;  // simulated seconds when its line sensor appeared
        double on = 0;     // seconds over the line since
    };
    std::map<int, Share> shares;
    double previous = 0;
    frames.each([&](const RecordedFrame& frame) {
        for (const RecordedRobot& robot : frame.robots) {
            if (!selected(goal, robot.id) || (robot.flags & formats::record::kHasLineSensor) == 0) {
                continue;
            }
            Share& share = shares[robot.id];
            // Set once, in the first frame with the sensor. If that frame is at 2.1 s and the one
            // before at 2.0 s, the share starts at 2.0 s, so the step that ends in this frame is
            // part of the span.
            if (share.from < 0) {
                share.from = previous;
            }
            if (robot.flags & formats::record::kOnLine) {
                // The whole step since the previous frame counts as on the line when the robot is
                // on it at the end of the step.
                share.on += frame.seconds - previous;
            }
        }
        // Updated after the loop over the robots, so that all robots of a frame are credited with
        // the same step.
        previous = frame.seconds;
    });
    // Stays -1 when no selected robot ever carried a line sensor, which the reasons below tell
    // apart from a share of 0.
    double best = -1;
    double bestFrom = 0;
    for (const auto& [id, share] : shares) {
        // With a limit of 20 s, a sensor that appeared at 2 s and 9 s on the line, the span is 18
        // s and the share 0.5. The end is the limit and not the last frame, so ending the run
        // early does not raise the share.
        const double span = frames.limit() - share.from;
        // A span of 0 or less would make the division meaningless and earns nothing. The cap at 1
        // also takes off what rounding adds to the summed steps.
        const double fraction = span > 0 ? std::min(share.on / span, 1.0) : 0;
        if (fraction > best) {
            best = fraction;
            bestFrom = share.from;
        }
    }
    // The share is built from many small steps, so the margin forgives a sum that rounding left
    // just below the amount.
    outcome.met = best >= goal.amount - 1e-9;
    if (!outcome.met) {
        const std::string missing = missingRobot(goal, frames.robots());
        if (!missing.empty()) {
            outcome.reason = missing;
        } else if (best < 0) {
            outcome.reason =
                goal.robot < 0 ? "no robot carries a line sensor"
                               : "robot " + std::to_string(goal.robot) + " carries no line sensor";
        } else {
            outcome.reason = "a line sensor was over the line " + shortNumber(best * 100, 0) +
                             "% of the time from " + shortNumber(bestFrom, 1) + " s to " +
                             shortNumber(frames.limit(), 1) + " s; " +
                             shortNumber(goal.amount * 100, 0) + "% needed";
        }
    }
    return outcome;
}

// Counts the different robots seen within the limit, even if they were never there at the same
// time. The goal's robot number plays no part.
GoalOutcome robots(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    const long count = static_cast<long>(frames.robots().size());
    outcome.met = static_cast<double>(count) >= goal.amount;
    if (!outcome.met) {
        outcome.reason = "created " + plural(count, "robot", "robots") + ", " +
                         shortNumber(goal.amount) + " needed";
    }
    return outcome;
}

// Looks for the smallest distance between two robots in the same frame; passing the same place at
// different times does not count. The goal's robot number is not used.
GoalOutcome meet(const Goal& goal, const Frames& frames) {
    GoalOutcome outcome;
    double closest = kInfinity;
    frames.each([&](const RecordedFrame& frame) {
        for (size_t i = 0; i < frame.robots.size(); ++i) {
            // Starting at i + 1 takes each pair once and never compares a robot with itself: three
            // robots give the pairs 0-1, 0-2 and 1-2.
            for (size_t k = i + 1; k < frame.robots.size(); ++k) {
                const RecordedRobot& a = frame.robots[i];
                const RecordedRobot& b = frame.robots[k];
                closest = std::min(closest, distance(a.x, a.y, b.x, b.y));
            }
        }
    });
    outcome.met = closest <= goal.amount;
    if (!outcome.met) {
        // Still infinite means that no frame within the limit held two robots.
        outcome.reason = closest == kInfinity
                             ? "there were never two robots on the track"
                             : "the robots came no closer than " + shortNumber(closest) +
                                   " to each other; " + shortNumber(goal.amount) + " needed";
    }
    return outcome;
}

}  // namespace

std::string shortNumber(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // Only digits after a point may be cut: 2.50 becomes "2.5" and 3.00 becomes "3", while 100
    // with no decimals has no point and must keep its zeros.
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') {
            out.pop_back();
        }
        if (!out.empty() && out.back() == '.') {
            out.pop_back();
        }
    }
    // A small negative value such as -0.001 is rounded to -0.00 and cut to "-0" by the steps
    // above, so this test has to follow them.
    if (out == "-0") {
        out = "0";
    }
    return out;
}

std::vector<GoalOutcome> checkGoals(const formats::Exercise& exercise,
                                    const formats::RunRecord& record) {
    const Frames frames(record, exercise.timeLimit);
    std::vector<GoalOutcome> outcomes;
    for (const Goal& goal : exercise.goals) {
        GoalOutcome outcome;
        switch (goal.kind) {
            case Goal::Kind::Reach:
                outcome = reach(goal, frames);
                break;
            case Goal::Kind::Visit:
                outcome = visit(goal, frames);
                break;
            case Goal::Kind::Collect:
                outcome = collect(goal, frames);
                break;
            case Goal::Kind::Walls:
                outcome = walls(goal, frames);
                break;
            case Goal::Kind::Line:
                outcome = line(goal, frames);
                break;
            case Goal::Kind::Robots:
                outcome = robots(goal, frames);
                break;
            case Goal::Kind::Meet:
                outcome = meet(goal, frames);
                break;
            case Goal::Kind::Signals:
                outcome = signals(goal, frames);
                break;
        }
        // Set after the switch, because each check returns a whole new outcome that would
        // overwrite the text.
        outcome.goal = formats::describeGoal(goal);
        outcomes.push_back(outcome);
    }
    return outcomes;
}

}  // namespace ORVEX::grader
