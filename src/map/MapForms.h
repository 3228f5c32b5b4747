#pragma once
// What the map panel asks of the forms that work on it: its toolbar, the views dialog it keeps,
// and the theme manager's handling of files dropped on it. The forms are dialogs (src/dialogs),
// which the panel cannot see: the dialogs install their factory and handler here, and a panel
// built without them has no toolbar and ignores dropped files.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/ansi.h"

namespace vyn {

class TVynMap;

// A form the panel keeps and frees with itself (the views dialog) without knowing its class.
class IMapForm {
public:
    virtual ~IMapForm() = default;
};

class IMapToolbar {
public:
    virtual ~IMapToolbar() = default;
    // Anchored: the button strip moves into the top of the panel; otherwise it goes back to the
    // floating form, which shows when `show` (and the panel is not in design mode) and hides
    // otherwise.
    virtual void SetAnchored(bool anchored, bool show) = 0;
    virtual bool Anchored() const = 0;
    // The scale box shows miles as a whole number; not applied back to the map.
    virtual void SetScaleText(double miles) = 0;
    // The status strip's text (at most 255 characters shown).
    virtual void SetStatusText(const AnsiString& text) = 0;
    // The height of the button strip in pixels (the panel keeps the map below it when anchored).
    virtual std::int32_t StripHeight() const = 0;
    // The grid was switched (from anywhere): the grid button follows.
    virtual void GridChanged(bool on) = 0;
};

// Makes the toolbar of a panel; the panel owns what it gets. Empty: no toolbar.
using TToolbarFactory = std::function<std::unique_ptr<IMapToolbar>(TVynMap& map)>;
void SetToolbarFactory(TToolbarFactory factory);
const TToolbarFactory& ToolbarFactory();

// Takes the files dropped on a panel (their full names, in the order dropped). Empty: ignored.
using TDropFilesHandler = std::function<void(TVynMap& map, const std::vector<AnsiString>& files)>;
void SetDropFilesHandler(TDropFilesHandler handler);
const TDropFilesHandler& DropFilesHandler();

}  // namespace vyn
