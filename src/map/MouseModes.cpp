// The mouse modes of the map panel: zoom box, distance measuring and identify.
#include "map/VynMap.h"

namespace vyn {

bool TVynMap::FindInProgress = false;

bool TVynMap::SetActiveMode(std::int32_t m) {
    if (m < AmNone || m > AmDraw) return false;
    activeMode_ = TActiveMode(m);
    return true;
}

void TVynMap::MapMouseMove(TWinControl*, TShiftState, std::int32_t, std::int32_t) {}
void TVynMap::MapMouseDown(TWinControl*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TVynMap::MapMouseUp(TWinControl*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TVynMap::ToMapRectCoords(std::int32_t&, std::int32_t&) const {}
void TVynMap::FindObject(std::int32_t, std::int32_t) {}
void TVynMap::FireFind(Tdwg*, std::int32_t, AnsiString&) {}
void TVynMap::FireFindUserObject(TUserObj*) {}
void TVynMap::FireMessage(std::int32_t, const AnsiString&) {}
AnsiString TVynMap::XYString(std::string_view) const { return {}; }
void TVynMap::XorRubberBand(std::int32_t, std::int32_t) {}
void TVynMap::TintBox(HDC, std::int32_t, std::int32_t, std::int32_t, std::int32_t, COLORREF) {}

}  // namespace vyn
