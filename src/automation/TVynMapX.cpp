// The control object: its class, the panel it hosts, the panel's events turned into events of
// the outgoing interface, the design-mode answer and the verbs. The members of IVynMapX are in
// TVynMapXMembers.cpp, the window embedding in TVynMapXWindow.cpp.
#include "automation/TVynMapX.h"

#include "dialogs/PropDlg1.h"
#include "map/VynMap.h"
#include "platform/com/bstr.h"
#include "platform/win/gui.h"

namespace vyn {

namespace {

constexpr com::VerbDesc kVerbs[] = {{0, "Properties"}, {100, "&About VynMapX"}};

// The published panel properties that IVynMapX exposes, in the order a stored form sets them
// back (the scale last but one: it depends on the datum; the mode last).
constexpr const char* kPersisted[] = {
    "BorderStyle", "BevelInner",  "BevelOuter",   "BevelWidth",   "BorderWidth", "BorderColor", "Visible",
    "Enabled",     "Units",       "ToolBarMode",  "AlignBar",     "AutoPaint",   "RestoreView", "AutoQuery",
    "Config",      "Filename",    "MapName",      "Grid",         "Tolerance",   "OverExtend",  "PaintOrder",
    "MinZoomScale", "MaxZoomScale", "ScaleDatum", "Scale",        "Angle",       "MapMode",
};

// Misc status: the control's own flags (the framework adds its standard ones).
constexpr com::ControlInfo kControl{0x12000, 1234, kVerbs, kPersisted};

// The shift bits that cross to the host: Shift, Alt, Ctrl, left and right button.
constexpr std::uint32_t kShiftMask = 0x1F;

}  // namespace

const com::ClassInfo& TVynMapX::Class() {
    static const com::ClassInfo info({.clsid = CLSID_VynMapX,
                                      .className = "VynMapX",
                                      .help = "VynMapX Control",
                                      .lib = &kVynMapCtlLib,
                                      .defaultInterface = &IVynMapX::Desc(),
                                      .sourceInterface = &IVynMapXEvents::Desc(),
                                      .kind = com::ClassKind::Control,
                                      .instancing = com::Instancing::MultiInstance,
                                      .threading = com::ThreadingModel::Apartment,
                                      .control = &kControl,
                                      .create = &com::CreateObject<TVynMapX>});
    return info;
}
VYN_COM_REGISTER_CLASS(TVynMapX)

namespace {
// The control's one property page, by its class identifier (registered as "TPropDlg1 property
// page"); the page itself is shown in process by verb 0.
struct TPropDlg1Page {
    static const com::ClassInfo& Class() {
        static const com::ClassInfo info({.clsid = CLSID_PropDlg1,
                                          .className = "TPropDlg1",
                                          .help = "Options",
                                          .lib = &kVynMapCtlLib,
                                          .defaultInterface = nullptr,
                                          .kind = com::ClassKind::PropertyPage,
                                          .threading = com::ThreadingModel::None});
        return info;
    }
};
}  // namespace
VYN_COM_REGISTER_CLASS(TPropDlg1Page)

TVynMapX::TVynMapX() {
    EnsureGuiApplication();
    map_ = std::make_unique<TVynMap>();
    InitializeControl();
}

TVynMapX::~TVynMapX() {
    // The panel's handlers call back into this object: none may run once it is going.
    TVynMap& m = *map_;
    m.OnClick = nullptr;
    m.OnDblClick = nullptr;
    m.OnMessage = nullptr;
    m.OnPaintAfter = nullptr;
    m.OnPaintBefore = nullptr;
    m.OnThemeChange = nullptr;
    m.OnDistance = nullptr;
    m.OnResize = nullptr;
    m.OnDesignModeQuery = nullptr;
    m.OnMouseMove = nullptr;
    m.OnMouseDown = nullptr;
    m.OnMouseUp = nullptr;
    m.OnFind = nullptr;
    m.OnFindUserObject = nullptr;
    EmbedPanel(0);
    map_.reset();
}

void TVynMapX::InitializeControl() {
    TVynMap& m = *map_;
    m.OnClick = [this](TWinControl*) { Fire(DISPID_Click, {}); };
    m.OnDblClick = [this](TWinControl*) { Fire(DISPID_DblClick, {}); };
    m.OnMessage = [this](std::int32_t code, const AnsiString& msg) {
        if (!EventSink()) return;
        com::Variant text;
        text.vt = com::VT_BSTR;
        text.bstrVal = com::AnsiToBstr(msg);
        Fire(DISPID_Message, {com::Variant(code), text});
    };
    m.OnPaintAfter = [this](std::int32_t dc, std::int32_t w, std::int32_t h) {
        Fire(DISPID_PaintAfter, {com::Variant(dc), com::Variant(w), com::Variant(h)});
    };
    m.OnPaintBefore = [this](std::int32_t dc, std::int32_t w, std::int32_t h) {
        Fire(DISPID_PaintBefore, {com::Variant(dc), com::Variant(w), com::Variant(h)});
    };
    m.OnThemeChange = [this](TWinControl*) { Fire(DISPID_ThemeList, {}); };
    m.OnDistance = [this](double seg, double sum) { Fire(DISPID_distance, {com::Variant(seg), com::Variant(sum)}); };
    m.OnResize = [this](TWinControl*) { Fire(DISPID_Resize, {}); };
    m.OnDesignModeQuery = [this](TWinControl*) { OnDesignModeQuery(); };
    m.OnMouseMove = [this](TWinControl*, TShiftState shift, std::int32_t x, std::int32_t y) {
        FireMouse(DISPID_MouseMove, 0, shift, x, y);
    };
    m.OnMouseDown = [this](TWinControl*, TMouseButton b, TShiftState shift, std::int32_t x, std::int32_t y) {
        FireMouse(DISPID_MouseDown, b, shift, x, y);
    };
    m.OnMouseUp = [this](TWinControl*, TMouseButton b, TShiftState shift, std::int32_t x, std::int32_t y) {
        FireMouse(DISPID_MouseUp, b, shift, x, y);
    };
    m.OnFind = [this](Tdwg* theme, std::int32_t index, AnsiString& query) { FireFind(theme, index, query); };
    // The user drawing and its object wrapper come with a later version: no user object can be
    // hit yet, so there is nothing to pass on.
    m.OnFindUserObject = [](TWinControl*, TUserObj*) {};
}

void TVynMapX::OnDesignModeQuery() { map_->SetDesignMode(!AmbientUserMode()); }

void TVynMapX::EventSinkChanged(com::IDispatch*) {
    if (map_) map_->QueryUserMode();
}

void TVynMapX::Fire(com::DISPID id, std::initializer_list<com::Variant> args) noexcept {
    try {
        if (EventSink()) FireEvent(id, args);
    } catch (...) {
        // A sink's failure stays with the sink.
    }
}

void TVynMapX::FireMouse(com::DISPID id, std::int32_t button, std::uint32_t shift, std::int32_t x,
                         std::int32_t y) noexcept {
    if (!EventSink()) return;
    double X = 0, Y = 0;
    map_->ScreenToMap(x, y, X, Y);
    const std::int32_t s = std::int32_t(shift & kShiftMask);
    if (id == DISPID_MouseMove)
        Fire(id, {com::Variant(s), com::Variant(x), com::Variant(y), com::Variant(X), com::Variant(Y)});
    else
        Fire(id, {com::Variant(button), com::Variant(s), com::Variant(x), com::Variant(y), com::Variant(X),
                  com::Variant(Y)});
}

void TVynMapX::FireFind(Tdwg* theme, std::int32_t index, const AnsiString& query) noexcept {
    if (!EventSink()) return;
    try {
        // The slot goes to the sink by reference: whatever object is in it afterwards (ours, or
        // one the sink put there) is released here, so only what the sink kept lives on.
        com::IDispatch* slot = NewZLTheme(map_.get(), theme).detach();
        com::Variant text;
        text.vt = com::VT_BSTR;
        text.bstrVal = com::AnsiToBstr(query);
        Fire(DISPID_FindObject, {com::Variant::ByRef(&slot), com::Variant(index), text});
        if (slot) slot->Release();
    } catch (...) {
    }
}

com::HRESULT TVynMapX::PerformVerb(std::int32_t verb) {
    if (verb < 0) return com::S_OK;  // the framework's standard verbs need nothing more here
    if (verb == 100) ThrowNotAvailable("The about box");
    // Verb 0, the primary verb: the property page, modal, working on this control by name.
    ShowPropertyPage(static_cast<IVynMapX*>(this));
    return com::S_OK;
}

com::HRESULT TVynMapX::SetParentWindowHook(com::WindowHandle parent) {
    EmbedPanel(parent);
    return com::S_OK;
}

com::HRESULT TVynMapX::SetObjectRectsHook(std::int32_t left, std::int32_t top, std::int32_t width,
                                          std::int32_t height) {
    if (width < 0 || height < 0) throw com::ComError(com::E_INVALIDARG, "The size must not be negative");
    PlacePanel(left, top, width, height);
    return com::S_OK;
}

void TVynMapX::Loaded() { map_->Loaded(); }

void ThrowNotAvailable(const char* member) {
    throw com::ComError(com::E_NOTIMPL, std::string(member) + " is not available in this version");
}

}  // namespace vyn
