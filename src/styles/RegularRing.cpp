#include "styles/RegularRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vyn {

namespace {

class TRingBuilder {
public:
    TRingBuilder(TIntPoint c, TIntPoint e, std::int32_t n, double aspect, const TRingWindow* window)
        : cx_(c.X), cy_(c.Y), n_(n), window_(window) {
        aspect_ = aspect == 0 || !std::isfinite(aspect) ? 1 : aspect;
        const double dx = double(e.X) - c.X, dy = double(e.Y) - c.Y;
        r_ = std::sqrt(dx * dx + dy * dy);
        a0_ = std::atan2(dy, dx);
        step_ = 2 * std::numbers::pi / n;
        // What the cosine and sine of a computed angle, times the radius, can be off by.
        slack_ = 1e-12 * (r_ + std::fabs(r_ * aspect_) + std::fabs(cx_) + std::fabs(cy_)) + 1e-9;
    }

    std::vector<TIntPoint> Build() {
        const TVertex first = At(0), last = At(n_);
        out_.push_back(Rounded(first));
        Refine(0, first, n_, last);
        return std::move(out_);
    }

private:
    struct TVertex {
        double x, y;
    };

    double Angle(std::int64_t i) const { return a0_ + double(i) * step_; }
    TVertex At(std::int64_t i) const {
        const double a = Angle(i);
        return {std::cos(a) * r_ + cx_, std::sin(a) * r_ * aspect_ + cy_};
    }
    static TIntPoint Rounded(TVertex v) { return {RoundSaturated(v.x), RoundSaturated(v.y)}; }

    // Emits the vertices after i up to j (vertex i is out already).
    void Refine(std::int64_t i, TVertex vi, std::int64_t j, TVertex vj) {
        if (j - i >= 2 && Reducible(i, vi, j, vj)) {
            out_.push_back(Rounded(vj));
            return;
        }
        if (j - i < 2) {
            out_.push_back(Rounded(vj));
            return;
        }
        const std::int64_t m = i + (j - i) / 2;
        const TVertex vm = At(m);
        Refine(i, vi, m, vm);
        Refine(m, vm, j, vj);
    }

    // The whole units that the run's rounded vertices lie within: the box of the arc between
    // its ends (the ends and the arc's extreme points between them), widened by the slack.
    bool Reducible(std::int64_t i, TVertex vi, std::int64_t j, TVertex vj) const {
        double lx = std::min(vi.x, vj.x), gx = std::max(vi.x, vj.x);
        double ly = std::min(vi.y, vj.y), gy = std::max(vi.y, vj.y);
        const double quarter = std::numbers::pi / 2;
        const double ai = Angle(i), aj = Angle(j);
        const double ry = r_ * aspect_;
        for (double k = std::ceil(ai / quarter); k * quarter <= aj; ++k) {
            const std::int64_t q = ((std::int64_t(k) % 4) + 4) % 4;  // 0 east, 1 north, 2 west, 3 south
            const double x = q == 0 ? cx_ + r_ : q == 2 ? cx_ - r_ : cx_;
            const double y = q == 1 ? cy_ + ry : q == 3 ? cy_ - ry : cy_;
            lx = std::min(lx, x), gx = std::max(gx, x);
            ly = std::min(ly, y), gy = std::max(gy, y);
        }
        const std::int64_t ilx = RoundSaturated(lx - slack_), igx = RoundSaturated(gx + slack_);
        const std::int64_t ily = RoundSaturated(ly - slack_), igy = RoundSaturated(gy + slack_);
        if (ilx == igx && ily == igy) return true;  // one point
        return window_ && (igx < window_->left || ilx > window_->right || igy < window_->top ||
                           ily > window_->bottom);
    }

    double cx_, cy_;
    std::int32_t n_;
    const TRingWindow* window_;
    double aspect_ = 1, r_ = 0, a0_ = 0, step_ = 0, slack_ = 0;
    std::vector<TIntPoint> out_;
};

}  // namespace

std::vector<TIntPoint> RegularRing(TIntPoint centre, TIntPoint edge, std::int32_t n, double aspect,
                                   const TRingWindow* window) {
    if (n < 1) return {};
    return TRingBuilder(centre, edge, n, aspect, window).Build();
}

}  // namespace vyn
