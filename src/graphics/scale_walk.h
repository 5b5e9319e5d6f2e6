#pragma once

#include <cstdint>

namespace ch {

// The nearest-neighbour walk that both picture scalers share, of a sourceWidth x sourceHeight picture onto
// destWidth x destHeight pixels. A wider destination walks the source and repeats pixels and rows as the
// accumulators overflow; an equal or narrower one walks the destination and skips source pixels and rows.
// Either way exactly destHeight rows of destWidth pixels come out. rowVisible(destRow) says whether a row is
// written at all; put(destColumn, destRow, sourceColumn, sourceRow) writes one pixel.
template <typename RowVisible, typename Put>
void scaleWalk(int64_t sourceWidth, int64_t sourceHeight, int64_t destWidth, int64_t destHeight,
               RowVisible&& rowVisible, Put&& put) {
    if (destWidth > sourceWidth) {
        int64_t rowAccumulator = destHeight;
        int64_t destRow = 0;
        for (int64_t sourceRow = 0; sourceRow < sourceHeight; ++sourceRow) {
            while (rowAccumulator >= sourceHeight) {
                if (rowVisible(destRow)) {
                    int64_t columnAccumulator = destWidth;
                    int64_t destColumn = 0;
                    for (int64_t sourceColumn = 0; sourceColumn < sourceWidth; ++sourceColumn) {
                        while (columnAccumulator >= sourceWidth) {
                            put(destColumn++, destRow, sourceColumn, sourceRow);
                            columnAccumulator -= sourceWidth;
                        }
                        columnAccumulator += destWidth;
                    }
                }
                ++destRow;
                rowAccumulator -= sourceHeight;
            }
            rowAccumulator += destHeight;
        }
        return;
    }
    int64_t rowAccumulator = destHeight;
    int64_t sourceRow = 0;
    for (int64_t destRow = 0; destRow < destHeight; ++destRow) {
        while (sourceHeight > rowAccumulator) {
            ++sourceRow;
            rowAccumulator += destHeight;
        }
        if (rowVisible(destRow)) {
            int64_t columnAccumulator = destWidth;
            int64_t sourceColumn = 0;
            for (int64_t destColumn = 0; destColumn < destWidth; ++destColumn) {
                while (columnAccumulator < sourceWidth) {
                    ++sourceColumn;
                    columnAccumulator += destWidth;
                }
                put(destColumn, destRow, sourceColumn, sourceRow);
                columnAccumulator -= sourceWidth;
            }
        }
        rowAccumulator -= sourceHeight;
    }
}

}  // namespace ch
