#pragma once
// The scan-line polygon filler: fills the parts of one map object on a device context with
// whatever brush is selected there, combining the parts by the even-odd rule (holes and overlaps
// stay unpainted), so solid, hatch and pattern brushes all fill the same way.
//
// Coverage, in logical pixels of the device context:
// - rows: an edge crosses the rows from its upper end inclusive to its lower end exclusive;
//   horizontal edges cross none. A vertex that is the upper end of both its edges counts twice
//   (that one pixel is painted), one that is the lower end of both not at all.
// - columns: the edge's column on each row is found by an integer walk from its upper end (at k
//   rows below it, upper X + sign(dx) * floor((k * |dx| + ceil(dy / 2)) / dy)); a span runs from
//   one crossing to the next, both ends inclusive, so the square (10,10)-(20,20) paints columns
//   10 to 20 on rows 10 to 19.
// - bounds: rows 0 to Rows() - 1 and columns 0 to ClipWidth(). Both are at least the screen size
//   and grow to the logical bounds of the target's bitmap and clip region, re-read at every fill,
//   so an export bitmap larger than the screen is filled to its edges.
//
// Edges are walked in 64 bits and clipped at row 0 arithmetically, so far-off coordinates (up to
// the full 32-bit range) cost no more than the rows they cover on the surface. Memory grows with
// the number of edges only, never with the number of crossings.
//
// Spans are painted as PATCOPY (PatBlt) paints them in OPAQUE background mode, which paints hatch
// gaps in the background colour; in TRANSPARENT mode as the interior of a null-pen Rectangle of
// exactly the span, which leaves hatch gaps unpainted and follows the mix mode. They go straight
// into the bitmap's rows through one SpanFill a fill; spans of a row that touch are painted as
// one, and so are spans that share a pixel unless the mix mode inverts (a pixel XORed twice stays
// as it was, as with one call a span). The device context's selected objects and modes are as
// they were after a fill.
//
// Time: the edges are bucketed by their first row and walked down in an active list kept sorted
// from row to row (an insertion sort, which costs a pass while edges do not cross), so a fill
// costs about one step per crossing plus one paint per span, with no sort of a row's crossings.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"
#include "styles/Coordinates.h"

namespace vyn {

class TscanPoly {
public:
    // Binds dc (not owned); Rows and ClipWidth start at the screen size.
    explicit TscanPoly(HDC dc);
    TscanPoly(const TscanPoly&) = delete;
    TscanPoly& operator=(const TscanPoly&) = delete;

    HDC DC() const { return dc_; }
    void SetDC(HDC dc) { dc_ = dc; }

    // The bounds of the last fill (see the top of this file); the screen size before the first.
    std::int32_t Rows() const { return rows_; }
    std::int32_t ClipWidth() const { return clipWidth_; }

    // Fills the polygon set: `points` holds every part's points in order (pixels), `counts` the
    // number of points of each part. Each part is closed (an edge from its last point back to its
    // first when they differ). A count below 0 counts as 0; counts beyond the points given are cut
    // to the points that are left.
    void FillPolygon(std::span<const TIntPoint> points, std::span<const std::int32_t> counts);

private:
    // One edge on its way down the rows: an integer walk from its upper end.
    struct TScanEdge {
        std::int32_t FirstRow;
        std::int32_t LastRow;  // inclusive
        std::int64_t X;
        std::int64_t Step;     // dx div dy, truncated toward zero
        std::int64_t Sign;     // of dx
        std::int64_t Rem;      // |dx| mod dy
        std::int64_t Err;
        std::int64_t Dy;
    };

    void fitTarget();
    void addEdge(TIntPoint p, TIntPoint q);
    void sortEdgesByFirstRow();
    void sortActive();
    void fillSpans();

    HDC dc_;
    std::int32_t clipWidth_;
    std::int32_t rows_;
    std::int32_t minRow_ = 0;
    std::int32_t maxRow_ = 0;
    // Kept from fill to fill, so that filling allocates only when a polygon is larger than any
    // before it.
    std::vector<TScanEdge> edges_;    // by first row once the fill starts
    std::vector<TScanEdge> pending_;  // the bucket sort's output
    std::vector<std::size_t> rowStarts_;
    std::vector<TScanEdge> active_;   // the edges on the current row, by column
    std::vector<TScanEdge> merged_;
};

}  // namespace vyn
