#pragma once

#include <algorithm>
#include <cmath>

namespace ORVEX::engine {

// Calls visit(column, row) once for every cell of a square grid that may hold a point within
// `reach` of the segment (ax, ay)-(bx, by), row by row: column c, row r is the cell
// [originX + c * cellSize, originX + (c + 1) * cellSize) x [originY + r * cellSize, ...).
// Only cells within the given column and row limits are visited. Every cell with such a
// point is visited (some cells near the ends or the band's edges may be visited without
// having one); a ray through a grid so visits the cells it crosses, not its bounding box.
// The caller keeps the coordinates below 1e6 and `reach` finite and not negative: the
// double rounding of the spans is covered by a widening far above it in that range.
// Returns false, as soon as it knows, when `visit` returns false.
template <class Visit>
bool visitCellsNearSegment(double ax, double ay, double bx, double by, double reach, double originX,
                           double originY, double cellSize, long long minColumn,
                           long long maxColumn, long long minRow, long long maxRow, Visit&& visit) {
    const double slack =
        1e-9 * (1 + std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by) + reach);
    const double w = reach + slack;
    // floor(v / cellSize); the reciprocal's rounding is covered by the widening too.
    const double perCell = 1 / cellSize;
    const auto cellIndex = [perCell](double v) {
        const double q = v * perCell;
        const long long i = static_cast<long long>(q);
        return q < static_cast<double>(i) ? i - 1 : i;
    };
    const double perY = ay != by ? 1 / (by - ay) : 0;
    const long long r0 = std::max(minRow, cellIndex(std::min(ay, by) - w - originY));
    const long long r1 = std::min(maxRow, cellIndex(std::max(ay, by) + w - originY));
    const long long c0 = std::max(minColumn, cellIndex(std::min(ax, bx) - w - originX));
    const long long c1 = std::min(maxColumn, cellIndex(std::max(ax, bx) + w - originX));
    if (c1 - c0 < 3 || r1 - r0 < 3) {
        // A box of three cells across or less: the band would leave out little.
        for (long long row = r0; row <= r1; ++row) {
            for (long long column = c0; column <= c1; ++column) {
                if (!visit(column, row)) {
                    return false;
                }
            }
        }
        return true;
    }
    for (long long row = r0; row <= r1; ++row) {
        // The part of the segment within the row's band widened by w, then its x extent
        // widened by w: every point within w of the segment that lies in the row is in it.
        double low = std::min(ax, bx), high = std::max(ax, bx);
        if (ay != by) {
            const double y0 = originY + static_cast<double>(row) * cellSize - w;
            const double y1 = y0 + cellSize + 2 * w;
            double t0 = (y0 - ay) * perY;
            double t1 = (y1 - ay) * perY;
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            t0 = std::clamp(t0, 0.0, 1.0);
            t1 = std::clamp(t1, 0.0, 1.0);
            const double x0 = ax + t0 * (bx - ax);
            const double x1 = ax + t1 * (bx - ax);
            low = std::min(x0, x1);
            high = std::max(x0, x1);
        }
        const long long first = std::max(c0, cellIndex(low - w - originX));
        const long long last = std::min(c1, cellIndex(high + w - originX));
        for (long long column = first; column <= last; ++column) {
            if (!visit(column, row)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace ORVEX::engine
