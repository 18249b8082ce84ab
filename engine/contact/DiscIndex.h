#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Entity.h"

namespace ORVEX::engine {

struct Light;

// A static grid over discs (the world's lights, or its entities as discs of radius 0) for the
// contact tests that ask "which of them lie near this point": each cell lists the discs that
// come within their radius (widened by the float error of the tests) of it, so a query looks
// at the cells within its reach of the point only. Discs with coordinates or radii it cannot
// place (not finite, beyond 1e6) are listed apart and visited by every query. The index
// answers nothing by itself: the caller tests each visited disc exactly as the plain walk does.
class DiscIndex {
  public:
    // Makes the index describe the lights (centre and glow radius) or the entities (their
    // corner point, radius 0). Compares with the last build first (O(n)) and rebuilds only
    // when a position, radius or the count changed.
    void refresh(const std::vector<Light>& lights);
    void refresh(const std::vector<Entity>& entities);

    // Calls visit(i) for the index i of every disc that may come within `reach` of (x, y)
    // (a disc of radius r whose centre lies within r + reach of the point, as float tests
    // measure it, is always visited; a few others may be too; some more than once), and
    // returns true; stops early, returning true, when visit returns false. Returns false
    // without visiting anything when the index cannot answer (a point or reach it does not
    // cover, a reach so wide that walking the list is cheaper).
    template <class Visit>
    bool visitNear(float x, float y, double reach, Visit&& visit) const;

  private:
    struct Disc {
        float x, y, radius;
    };

    void rebuildIfChanged();
    void build();

    std::vector<Disc> discs_;  // of the latest refresh
    std::vector<Disc> built_;  // of the latest build
    bool hasBuilt_ = false;
    bool hasGrid_ = false;
    double originX_ = 0;
    double originY_ = 0;
    double cellSize_ = 0.5;
    long long columns_ = 0;
    long long rows_ = 0;
    std::vector<uint32_t> cellStart_;  // cells + 1 offsets into cellItems_
    std::vector<uint32_t> cellItems_;  // disc indices
    std::vector<uint32_t> others_;     // discs visited by every query
};

template <class Visit>
bool DiscIndex::visitNear(float x, float y, double reach, Visit&& visit) const {
    constexpr double kLimit = 1e6;
    if (!hasGrid_ || !(reach >= 0) || !(reach <= kLimit) || !(std::fabs(x) <= kLimit) ||
        !(std::fabs(y) <= kLimit)) {
        return false;
    }
    // A float distance test passing at `reach` holds for an exact distance up to this; the
    // widening also covers the rounding of the cell bounds for coordinates below 1e6.
    const double w = reach * (1 + 1e-6) + 2e-9;
    const auto column = [&](double v) {
        return static_cast<long long>(std::floor((v - originX_) / cellSize_));
    };
    const auto row = [&](double v) {
        return static_cast<long long>(std::floor((v - originY_) / cellSize_));
    };
    const long long c0 = std::max(column(x - w), 0LL), c1 = std::min(column(x + w), columns_ - 1);
    const long long r0 = std::max(row(y - w), 0LL), r1 = std::min(row(y + w), rows_ - 1);
    const long long cells = std::max(0LL, c1 - c0 + 1) * std::max(0LL, r1 - r0 + 1);
    if (cells > 64 && cells > static_cast<long long>(discs_.size() / 4)) {
        return false;
    }
    for (long long r = r0; r <= r1; ++r) {
        for (long long c = c0; c <= c1; ++c) {
            const size_t cell = static_cast<size_t>(r * columns_ + c);
            for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                if (!visit(cellItems_[k])) {
                    return true;
                }
            }
        }
    }
    for (uint32_t i : others_) {
        if (!visit(i)) {
            return true;
        }
    }
    return true;
}

}  // namespace ORVEX::engine
