#pragma once

#include <string>
#include <vector>

#include "apps/grader/GoalCheck.h"
#include "formats/Exercise.h"
#include "formats/RunRecord.h"

namespace ORVEX::grader {

// Picture size, pixels.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 640;

// Draws a picture of a graded run and writes it as a PNG file: the track as the window draws
// it (with the entities as the last frame had them), each robot's path as a coloured line with
// its start (a ring) and end pose (its outline and a dot) marked, the goal areas outlined in
// green when met and red when not, and `caption` (and `problem`, when there is one) at the
// top. The same record gives the same file. False with one line in `error` when it cannot
// be written.
bool writeRunPicture(const std::string& fileName, const formats::RunRecord& record,
                     const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                     const std::string& caption, const std::string& problem, std::string& error);

}  // namespace ORVEX::grader
