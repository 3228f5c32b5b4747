#pragma once
// The hosting side of a control: the client site the container gives it (and the ambient
// UserMode read through the site), its verbs, a simple in-place activation that hands the
// control its parent window, its one event connection point and the persistence of the
// properties a host stores with its form.
//
// A control class:
//
//   class TThingCtl : public ControlObject<TThingCtl, IThingCtl> { ... };
//
// with ClassSpec kind Control, `control` (misc status, toolbox bitmap, verbs, persisted
// property names) and `sourceInterface` (the event interface) filled in. It fires events with
// FireEvent(dispid, {args...}) and overrides the hooks it needs: EventSinkChanged, PerformVerb,
// SetParentWindowHook, SetObjectRectsHook and Loaded.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/autoobject.h"
#include "platform/com/connection.h"

namespace vyn::com {

// The container's site for one control. Ambient properties are read through the site's
// IDispatch.
struct IOleClientSite : IUnknown {
    static constexpr IID iid = GuidLiteral("{8E2D4B61-3C0A-4F7E-9A15-6B3D0C2E7F41}");
    static constexpr const char* interfaceName = "IOleClientSite";

protected:
    ~IOleClientSite() = default;
};

struct IOleObject : IUnknown {
    static constexpr IID iid = GuidLiteral("{8E2D4B62-3C0A-4F7E-9A15-6B3D0C2E7F41}");
    static constexpr const char* interfaceName = "IOleObject";
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    // The site, or null (S_OK) when there is none.
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    // A listed verb or a standard one (OLEIVERB_*); OLEOBJ_E_INVALIDVERB for others.
    virtual HRESULT DoVerb(std::int32_t verb) = 0;
    // The class's verb list (static; valid while the library is loaded).
    virtual HRESULT EnumVerbs(const VerbDesc** verbs, std::uint32_t* count) = 0;
    virtual HRESULT GetMiscStatus(std::uint32_t* status) = 0;
    // Lets go of the site and the event sink (which may hold the control).
    virtual HRESULT Close() = 0;

protected:
    ~IOleObject() = default;
};

// The window of the host a control is placed in: an opaque handle of the window layer.
using WindowHandle = std::uintptr_t;

struct IInPlaceObject : IUnknown {
    static constexpr IID iid = GuidLiteral("{8E2D4B63-3C0A-4F7E-9A15-6B3D0C2E7F41}");
    static constexpr const char* interfaceName = "IInPlaceObject";
    // Puts the control's window inside the host's window (0: takes it out again).
    virtual HRESULT SetParentWindow(WindowHandle parent) = 0;
    // Places the control's window in its parent, in pixels.
    virtual HRESULT SetObjectRects(std::int32_t left, std::int32_t top, std::int32_t width,
                                   std::int32_t height) = 0;

protected:
    ~IInPlaceObject() = default;
};

// How a container that knows nothing of a control's tables learns its events: the type
// information of the control's event interface (its iid for FindConnectionPoint, and the names
// and arguments of the events). A control without events answers CONNECT_E_NOCONNECTION.
struct IProvideSourceTypeInfo : IUnknown {
    static constexpr IID iid = GuidLiteral("{8E2D4B65-3C0A-4F7E-9A15-6B3D0C2E7F41}");
    static constexpr const char* interfaceName = "IProvideSourceTypeInfo";
    // One reference returned.
    virtual HRESULT GetSourceTypeInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideSourceTypeInfo() = default;
};

// The properties a host stores with its form, as text: one "Name=Value" line per property
// (CR LF ends), values in the text form of their type; '\', CR and LF in values are written
// as "\\", "\r" and "\n".
struct IPersistText : IUnknown {
    static constexpr IID iid = GuidLiteral("{8E2D4B64-3C0A-4F7E-9A15-6B3D0C2E7F41}");
    static constexpr const char* interfaceName = "IPersistText";
    // A new control with its defaults (nothing to read).
    virtual HRESULT InitNew() = 0;
    // Sets every stored property the class persists (names in any case, others ignored), then
    // runs the control's Loaded hook. The first failure is returned after all lines are tried.
    virtual HRESULT Load(BSTR text) = 0;
    // Reads every persisted property; the first failure is returned and no text made.
    virtual HRESULT Save(BSTR* text) = 0;

protected:
    ~IPersistText() = default;
};

// The container's ambient UserMode as the control sees it: through the control's IOleObject,
// its client site and the site's IDispatch (DISPID_AMBIENT_USERMODE, read as a boolean). True
// (run mode) when any step fails or there is no site.
bool QueryAmbientUserMode(IUnknown* control);

// The persisted-text format (see IPersistText).
std::u16string FormatPropertyText(const std::vector<std::pair<std::u16string, std::u16string>>& props);
std::vector<std::pair<std::u16string, std::u16string>> ParsePropertyText(std::u16string_view text);

template <class Derived, class Interface>
class ControlObject
    : public AutoObject<Derived, Interface, IOleObject, IConnectionPointContainer, IInPlaceObject, IPersistText,
                        IProvideSourceTypeInfo> {
    using Base = AutoObject<Derived, Interface, IOleObject, IConnectionPointContainer, IInPlaceObject, IPersistText,
                            IProvideSourceTypeInfo>;

public:
    // IOleObject
    HRESULT SetClientSite(IOleClientSite* site) override {
        return this->Boundary([&] { site_ = site; });
    }
    HRESULT GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        CopyOut(site_.get(), site);
        return S_OK;
    }
    HRESULT DoVerb(std::int32_t verb) override {
        return this->Boundary([&]() -> HRESULT {
            if (!KnownVerb(verb)) return OLEOBJ_E_INVALIDVERB;
            return PerformVerb(verb);
        });
    }
    HRESULT EnumVerbs(const VerbDesc** verbs, std::uint32_t* count) override {
        if (!verbs || !count) return E_POINTER;
        const ControlInfo* c = this->classInfo().control;
        *verbs = c ? c->verbs.data() : nullptr;
        *count = c ? std::uint32_t(c->verbs.size()) : 0;
        return S_OK;
    }
    HRESULT GetMiscStatus(std::uint32_t* status) override {
        if (!status) return E_POINTER;
        const ControlInfo* c = this->classInfo().control;
        *status = (c ? c->miscStatus : 0) | kFrameworkMiscStatus;
        return S_OK;
    }
    HRESULT Close() override {
        return this->Boundary([&] {
            ComPtr<IOleClientSite> site = std::move(site_);
            if (events_.sink()) {
                events_.Disconnect();
                EventSinkChanged(nullptr);
            }
        });
    }

    // IConnectionPointContainer
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (!this->classInfo().sourceInterface || !(iid == events_.events().iid))
            return CONNECT_E_NOCONNECTION;
        CopyOut(static_cast<IConnectionPoint*>(&events_), point);
        return S_OK;
    }

    // IProvideSourceTypeInfo
    HRESULT GetSourceTypeInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (!this->classInfo().sourceInterface) return CONNECT_E_NOCONNECTION;
        *info = NewTypeInfo(events_.events());
        return *info ? S_OK : E_OUTOFMEMORY;
    }

    // IInPlaceObject
    HRESULT SetParentWindow(WindowHandle parent) override {
        return this->Boundary([&]() -> HRESULT {
            parent_ = parent;
            return SetParentWindowHook(parent);
        });
    }
    HRESULT SetObjectRects(std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height) override {
        return this->Boundary([&] { return SetObjectRectsHook(left, top, width, height); });
    }

    // IPersistText
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(BSTR text) override {
        return this->Boundary([&]() -> HRESULT {
            HRESULT first = S_OK;
            for (auto& [name, value] : ParsePropertyText(BstrView(text))) {
                if (!Persisted(name)) continue;
                Variant v(value);
                HRESULT hr = PutProperty(static_cast<Interface*>(this), name, v);
                if (FAILED(hr) && SUCCEEDED(first)) first = hr;
            }
            Loaded();
            return first;
        });
    }
    HRESULT Save(BSTR* text) override {
        if (!text) return E_POINTER;
        *text = nullptr;
        return this->Boundary([&]() -> HRESULT {
            std::vector<std::pair<std::u16string, std::u16string>> props;
            const ControlInfo* c = this->classInfo().control;
            for (const char* n : c ? c->persisted : std::span<const char* const>{}) {
                std::u16string name(n, n + std::char_traits<char>::length(n));
                Variant v;
                if (HRESULT hr = GetProperty(static_cast<Interface*>(this), name, &v); FAILED(hr)) return hr;
                if (HRESULT hr = v.changeType(VT_BSTR); FAILED(hr)) return hr;
                props.emplace_back(std::move(name), std::u16string(v.text()));
            }
            *text = SysAllocString(FormatPropertyText(props));
            return *text ? S_OK : E_OUTOFMEMORY;
        });
    }

protected:
    ControlObject()
        : events_(*static_cast<Interface*>(this), EventsDesc(),
                  // A hook that throws must not break Advise: its error is reported, the
                  // connection stands.
                  [this](IDispatch* sink) { this->Boundary([&] { EventSinkChanged(sink); }); }) {}
    ~ControlObject() override { events_.Disconnect(); }

    // Sends an event to the connected sink (nothing without one; the sink's result is ignored).
    void FireEvent(DISPID id, std::initializer_list<Variant> args) { events_.Fire(id, args); }
    IDispatch* EventSink() const { return events_.sink(); }
    bool AmbientUserMode() { return QueryAmbientUserMode(static_cast<Interface*>(this)); }
    WindowHandle ParentWindow() const { return parent_; }

    // Hooks. A sink connected or disconnected (null).
    virtual void EventSinkChanged(IDispatch*) {}
    // A listed verb or a standard one. The standard ones need nothing more here; a listed verb
    // does nothing until the control says what it does.
    virtual HRESULT PerformVerb(std::int32_t verb) { return verb < 0 ? S_OK : E_NOTIMPL; }
    virtual HRESULT SetParentWindowHook(WindowHandle) { return S_OK; }
    virtual HRESULT SetObjectRectsHook(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return S_OK; }
    // After Load has set the stored properties.
    virtual void Loaded() {}

private:
    static const InterfaceDesc& EventsDesc() {
        static const InterfaceDesc none{IID_NULL, "", "", false, {}};
        const InterfaceDesc* d = Derived::Class().sourceInterface;
        return d ? *d : none;
    }
    bool KnownVerb(std::int32_t verb) const {
        if (verb <= OLEIVERB_SHOW && verb >= OLEIVERB_INPLACEACTIVATE) return true;
        const ControlInfo* c = this->classInfo().control;
        if (!c) return false;
        for (const VerbDesc& v : c->verbs)
            if (v.verb == verb) return true;
        return false;
    }
    bool Persisted(std::u16string_view name) const {
        const ControlInfo* c = this->classInfo().control;
        if (!c) return false;
        for (const char* n : c->persisted)
            if (SameName(name, n)) return true;
        return false;
    }

    ConnectionPoint events_;
    ComPtr<IOleClientSite> site_;
    WindowHandle parent_ = 0;
};

}  // namespace vyn::com
