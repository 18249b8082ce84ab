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

class RasterCanvas;

// Draws a picture of a graded run on `canvas`: the track as the window draws it (with the
// entities as the last frame had them), each robot's path as a coloured line with its start (a
// ring) and end pose (its outline and a dot) marked, each item collected ringed in yellow and
// each wall contact crossed in red where it began, the goal areas outlined in green when met
// and red when not, and at the top `caption`, under it `problem` (when there is one) and
// each failed goal with its reason (the exercise's name when the run had neither). False with
// one line in `error` when the record's texts cannot be read back.
bool drawRunPicture(RasterCanvas& canvas, const formats::RunRecord& record,
                    const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                    const std::string& caption, const std::string& problem, std::string& error);

// The picture of drawRunPicture, kPictureWidth x kPictureHeight, written as a PNG file. The
// same record gives the same file. False with one line in `error` when it cannot be drawn or
// written.
bool writeRunPicture(const std::string& fileName, const formats::RunRecord& record,
                     const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                     const std::string& caption, const std::string& problem, std::string& error);

}  // namespace ORVEX::grader
