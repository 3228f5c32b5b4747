// The great-circle distance checked against PROJ's geod, an independent geodesic solver, on a
// sphere of 3960 statute miles (a = b = 3960 x 1609.344 m; geod's "mi" is the statute mile).
// Skipped when geod is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "styles/DistanceAndHitTest.h"

using namespace vyn;

namespace {

// geod on the PATH, or "" when there is none.
std::string FindGeod() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/geod";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

struct Pair {
    double lon1, lat1, lon2, lat2;  // degrees
};

// The distances in miles that geod's inverse problem gives for the pairs, in order; empty when it
// could not be run or answered something else.
std::vector<double> GeodMiles(const std::string& geod, const std::vector<Pair>& pairs) {
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("vyn_geod_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        out.precision(17);
        for (const Pair& p : pairs) out << p.lat1 << ' ' << p.lon1 << ' ' << p.lat2 << ' ' << p.lon2 << '\n';
    }
    // -I: inverse problem on "lat1 lon1 lat2 lon2" lines; -f/-F: plain decimals, full precision.
    const std::string command = geod + " -I -f %.17g -F %.17g +a=6373002.24 +b=6373002.24 +units=mi < " +
                                input.string() + " 2>/dev/null";
    std::vector<double> miles;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            double az1 = 0, az2 = 0, d = 0;
            if (std::sscanf(line, "%lf %lf %lf", &az1, &az2, &d) == 3) miles.push_back(d);
        }
        ::pclose(f);
    }
    std::filesystem::remove(input);
    if (miles.size() != pairs.size()) miles.clear();
    return miles;
}

TEST(GreatCircleGeod, AgreesWithGeodOnA3960MileSphere) {
    const std::string geod = FindGeod();
    if (geod.empty()) GTEST_SKIP() << "geod (PROJ) is not installed";

    // From a tenth of a degree to nearly half the globe. Much shorter spans are left out: the law
    // of cosines loses relative precision there (cos d is within 1e-6 of 1), by design.
    const std::vector<Pair> pairs = {
        {0, 0, 1, 0},               // one degree along the equator: 69.115 mi
        {0, 45, 1, 45},             // one degree along the 45th parallel: 48.871 mi
        {0, 0, 0, 1},
        {-122.4194, 37.7749, -74.0060, 40.7128},
        {-122, 18, -65, 49},        // the diagonal of the default view box
        {2.3522, 48.8566, -0.1276, 51.5072},
        {139.6917, 35.6895, -58.3816, -34.6037},
        {151.2093, -33.8688, -0.1276, 51.5072},
        {179.5, 0.5, -179.5, -0.5},  // across the antimeridian
        {100, 89, -80, 89},          // over the pole
        {-45, -89.5, 135, -89.5},
        {0, 0, 0.1, 0.1},
        {10.25, -60.5, -170, 30},
        {0, 0, 90, 0},
        {0, 0, 179, 0},
        {12.5, 41.9, -167.5, -40.9},  // one degree short of antipodal
        {-3.7038, 40.4168, 174.7633, -36.8485},
    };
    const std::vector<double> want = GeodMiles(geod, pairs);
    ASSERT_EQ(want.size(), pairs.size()) << "geod gave no usable answer";

    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        SCOPED_TRACE(::testing::Message() << p.lon1 << "," << p.lat1 << " -> " << p.lon2 << "," << p.lat2
                                          << " geod " << want[i]);
        ASSERT_GT(want[i], 0);
        EXPECT_NEAR(GreatCircleMiles(p.lon1, p.lat1, p.lon2, p.lat2), want[i], want[i] * 1e-9);
        EXPECT_NEAR(GreatCircleMiles6(p.lon1 * 1e6, p.lat1 * 1e6, p.lon2 * 1e6, p.lat2 * 1e6), want[i],
                    want[i] * 1e-9);
    }
}

TEST(GreatCircleGeod, NearlyAntipodalPointsAgreeWithGeod) {
    const std::string geod = FindGeod();
    if (geod.empty()) GTEST_SKIP() << "geod (PROJ) is not installed";

    // Where rounding can push the cosine past -1: the distance must be half the circumference,
    // never the failure value.
    const std::vector<Pair> pairs = {
        {0, 0, 180, 1e-9}, {10, 20, -170, -20}, {-45, 33, 135, -33}, {0, 0, 180, 0}, {0.5, 0, -179.5, 1e-6},
    };
    const std::vector<double> want = GeodMiles(geod, pairs);
    ASSERT_EQ(want.size(), pairs.size()) << "geod gave no usable answer";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        SCOPED_TRACE(::testing::Message() << p.lon1 << "," << p.lat1 << " -> " << p.lon2 << "," << p.lat2);
        EXPECT_NEAR(GreatCircleMiles(p.lon1, p.lat1, p.lon2, p.lat2), want[i], want[i] * 1e-9);
    }
}

}  // namespace
