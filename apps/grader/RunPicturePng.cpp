/*
 * Draws a graded run on an in-memory canvas, then hands the finished pixels to the PNG writer.
 */
#include "apps/grader/PngFile.h"
#include "apps/grader/RunPicture.h"

namespace ORVEX::grader {

bool writeRunPicture(const std::string& fileName, const formats::RunRecord& record,
                     const formats::Exercise& exercise, const std::vector<GoalOutcome>& goals,
                     const std::string& caption, const std::string& problem, std::string& error) {
    RasterCanvas canvas(kPictureWidth, kPictureHeight);
    if (!drawRunPicture(canvas, record, exercise, goals, caption, problem, error)) {
        // Leaving before writePng keeps the drawing's own reason in `error` and a partly drawn
        // canvas out of the file.
        return false;
    }
    return writePng(fileName, canvas.width(), canvas.height(), canvas.pixels(), error);
}

}  // namespace ORVEX::grader
