/*
 * Turns lights or entities into one list of discs and sorts them into the cells of a uniform grid.
 * A refresh copies the input to discs_, and build() runs only if that differs from built_. The
 * build measures the extent of the discs it can place, picks a cell size, then fills cellStart_
 * and cellItems_, where the items of cell c lie from cellStart_[c] up to cellStart_[c + 1]. When
 * the listing would grow too large, hasGrid_ stays false and queries are declined.
 */
#include "engine/contact/DiscIndex.h"

#include <cstring>

#include "engine/World.h"

namespace ORVEX::engine {

namespace {

// visitNear holds its own limit of the same value, and its rounding allowance counts on
// coordinates within it, so change both together.
constexpr double kLimit = 1e6;
constexpr long long kMinCells = 1024;

}  // namespace

void DiscIndex::refresh(const std::vector<Light>& lights) {
    discs_.resize(lights.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        discs_[i] = {lights[i].x, lights[i].y, lights[i].radius};
    }
    rebuildIfChanged();
}

void DiscIndex::refresh(const std::vector<Entity>& entities) {
    discs_.resize(entities.size());
    for (size_t i = 0; i < entities.size(); ++i) {
        discs_[i] = {entities[i].x, entities[i].y, 0};
    }
    rebuildIfChanged();
}

// A Disc is three floats without padding, so comparing bytes is enough. A NaN with unchanged bits
// counts as equal this way and does not force a rebuild on every refresh.
void DiscIndex::rebuildIfChanged() {
    if (hasBuilt_ && built_.size() == discs_.size() &&
        (discs_.empty() ||
         std::memcmp(built_.data(), discs_.data(), discs_.size() * sizeof(Disc)) == 0)) {
        return;
    }
    built_ = discs_;
    hasBuilt_ = true;
    build();
}

void DiscIndex::build() {
    others_.clear();
    cellItems_.clear();
    cellStart_.clear();
    // How far from its centre a disc is listed: a float distance test at its radius passes
    // for exact distances up to this.
    const auto listedReach = [](const Disc& d) {
        return static_cast<double>(d.radius) * (1 + 1e-6) + 2e-9;
    };
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (uint32_t i = 0; i < discs_.size(); ++i) {
        const Disc& d = discs_[i];
        // The tests are negated so that NaN, which fails every <=, lands in others_ too.
        if (!(std::fabs(d.x) <= kLimit) || !(std::fabs(d.y) <= kLimit) ||
            !(std::fabs(d.radius) <= kLimit)) {
            others_.push_back(i);
            continue;
        }
        if (d.radius < 0) {
            continue;  // a negative radius reaches nothing, however near
        }
        const double reach = listedReach(d);
        minX = std::min(minX, d.x - reach);
        maxX = std::max(maxX, d.x + reach);
        minY = std::min(minY, d.y - reach);
        maxY = std::max(maxY, d.y + reach);
    }
    hasGrid_ = minX <= maxX;
    if (!hasGrid_) {
        // Only discs that are visited always, or none: queries walk or visit the others.
        hasGrid_ = true;
        // One empty cell, with offsets 0 and 0, lets visitNear take its normal path and go on to
        // others_.
        originX_ = originY_ = 0;
        cellSize_ = 1;
        columns_ = rows_ = 1;
        cellStart_.assign(2, 0);
        return;
    }
    // Cells of 0.5 or coarser, at most about four per disc; the whole listing within a few
    // times the discs and cells, or the grid is not worth having.
    const long long cap = std::max<long long>(kMinCells, 4 * static_cast<long long>(discs_.size()));
    cellSize_ = 0.5;
    // For 10 discs spread over 100 x 100 the cap is 1024: sizes 0.5, 1 and 2 give 40401, 10201 and
    // 2601 cells, and size 4 gives 26 * 26 = 676, which fits.
    for (;;) {
        columns_ = static_cast<long long>(std::floor((maxX - minX) / cellSize_)) + 1;
        rows_ = static_cast<long long>(std::floor((maxY - minY) / cellSize_)) + 1;
        if (columns_ * rows_ <= cap) {
            break;
        }
        cellSize_ *= 2;
    }
    originX_ = minX;
    originY_ = minY;
    const size_t cells = static_cast<size_t>(columns_ * rows_);
    std::vector<uint32_t> counts(cells + 1, 0);
    const double slack = 1e-9;
    size_t listed = 0;
    // The first pass counts the entries of each cell and the second writes them. Both must accept
    // exactly the same cells, or the second would write outside a cell's share.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < discs_.size(); ++i) {
            const Disc& d = discs_[i];
            if (!(std::fabs(d.x) <= kLimit) || !(std::fabs(d.y) <= kLimit) ||
                !(std::fabs(d.radius) <= kLimit) || d.radius < 0) {
                continue;
            }
            const double reach = listedReach(d) + slack;
            const auto cellOf = [&](double v, double origin, long long count) {
                return std::clamp(static_cast<long long>(std::floor((v - origin) / cellSize_)), 0LL,
                                  count - 1);
            };
            const long long c0 = cellOf(d.x - reach, originX_, columns_);
            const long long c1 = cellOf(d.x + reach, originX_, columns_);
            const long long r0 = cellOf(d.y - reach, originY_, rows_);
            const long long r1 = cellOf(d.y + reach, originY_, rows_);
            for (long long r = r0; r <= r1; ++r) {
                for (long long c = c0; c <= c1; ++c) {
                    // Distance from the centre to the nearest point of the cell.
                    const double x0 = originX_ + static_cast<double>(c) * cellSize_;
                    const double y0 = originY_ + static_cast<double>(r) * cellSize_;
                    // Zero when the centre lies within the cell's span on this axis; for a cell
                    // from 1 to 1.5 and a centre at 0.2 it is 0.8. This drops corner cells of the
                    // bounding box that the disc does not reach.
                    const double ex = std::max({x0 - d.x, 0.0, d.x - (x0 + cellSize_)});
                    const double ey = std::max({y0 - d.y, 0.0, d.y - (y0 + cellSize_)});
                    if (ex * ex + ey * ey > reach * reach) {
                        continue;
                    }
                    const size_t cell = static_cast<size_t>(r * columns_ + c);
                    if (pass == 0) {
                        ++counts[cell + 1];
                        ++listed;
                    } else {
                        cellItems_[counts[cell]++] = i;
                    }
                }
            }
        }
        if (pass == 0) {
            if (listed > 16 * discs_.size() + cells) {
                hasGrid_ = false;  // huge discs: the walk is cheaper
                others_.clear();
                return;
            }
            // Running sums turn counts into offsets: cells with 2, 0 and 3 entries give 0, 2, 2,
            // 5. cellStart_ needs its copy now, because the second pass advances `counts` as it
            // writes.
            for (size_t c = 0; c < cells; ++c) {
                counts[c + 1] += counts[c];
            }
            cellStart_ = counts;
            cellItems_.assign(counts[cells], 0);
        }
    }
}

}  // namespace ORVEX::engine
