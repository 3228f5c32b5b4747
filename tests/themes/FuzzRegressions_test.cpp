// Inputs the fuzz targets found (tests/data/fuzz/, one file per finding, named after what it
// shows), read by the readers they broke.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/stream.h"
#include "themes/ShpReader.h"
#include "themes/TScratchTable.h"

namespace vyn {
namespace {

const std::string kFuzz = std::string(VYN_TEST_DATA) + "/fuzz/";

std::string ReadFixture(const std::string& name) {
    std::ifstream in(kFuzz + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A polygon whose counts contradict its length is passed over as damaged; the file then ends
// where it should. The end is End, and it stays End on every later call (the reader used to answer
// Damaged from the second call on, as if the reading had stopped at a broken record).
TEST(FuzzRegressions, ShpEndAfterARecordPassedOverStaysTheEnd) {
    const std::string bytes = ReadFixture("shp_damaged_record_then_end.shp");
    for (const bool geometry : {true, false}) {
        SCOPED_TRACE(geometry);
        TMemoryStream stream{bytes};
        TScratchTable table;
        TShpReader reader(stream, table);
        ASSERT_TRUE(reader.ReadHeader());
        reader.Geometry = geometry;
        TShpRecord record;
        ASSERT_EQ(reader.Next(record), TShpRead::Record);
        EXPECT_EQ(record.ShapeType, kShpPolygon);
        EXPECT_EQ(record.Kind, 0);
        EXPECT_EQ(record.Damaged, geometry);
        for (int call = 0; call < 3; ++call) EXPECT_EQ(reader.Next(record), TShpRead::End) << call;
        EXPECT_EQ(reader.Damaged(), geometry);
    }
}

}  // namespace
}  // namespace vyn
