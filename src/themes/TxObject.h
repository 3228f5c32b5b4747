#pragma once
// The geometry of one theme object as the automation interface hands it to hosts: degrees, every
// part's points one after the other. The arrays belong to whoever filled the record: the theme's
// GetObjectGeometry keeps them until its next call; the automation member gives the record
// blocks of its own, shared by the record's copies (com::NewSharedBlock).
#include <cstdint>

namespace vyn {

struct ZLPoint {
    double x = 0;  // longitude, degrees
    double y = 0;  // latitude, degrees
};

struct TxObject {
    std::int32_t index = 0;
    std::int32_t StyleNum = 0;
    const ZLPoint* Points = nullptr;
    const std::int32_t* Counts = nullptr;  // points of each part
    std::int32_t Num = 0;                  // parts
    std::int32_t Tp = 0;                   // 1 point set, 2 polyline, 3 polygon, 5 text
};

}  // namespace vyn
