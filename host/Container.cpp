#include "Container.h"

#include <QWidget>

#include "ValueText.h"
#include "platform/com/errorinfo.h"
#include "platform/com/host.h"

namespace vynhost {

using namespace vyn::com;

namespace {

std::string FailureLine(HRESULT hr, const std::string& what) {
    return "error " + HexCode(hr) + ": " + what + ": " + FailureText(hr);
}

}  // namespace

bool Container::Create(const std::string& progId, const std::string& registryPath, std::string* error,
                       HRESULT* code) {
    SetErrorInfo(0, nullptr);
    HRESULT hr = CreateInstance(progId, IUnknown::iid, control_.putVoid(), registryPath);
    if (FAILED(hr) || !control_) {
        if (!FAILED(hr)) hr = E_UNEXPECTED;
        *error = FailureLine(hr, "cannot create " + progId);
        if (code) *code = hr;
        return false;
    }
    dispatch_ = control_.as<IDispatch>();
    if (!dispatch_) {
        *error = FailureLine(E_NOINTERFACE, progId + " has no automation interface");
        return false;
    }
    // The host stores no properties for its control, and its scripts build the map themselves:
    // the profile policy starts off, so that no profile is loaded at the first paint (clearing
    // what a script added) or written when the host ends. A script sets Config to have them.
    PutProperty(dispatch_.get(), u"Config", Variant(0));  // other classes have none: ignored
    SetErrorInfo(0, nullptr);
    if (auto ole = control_.as<IOleObject>()) {
        ComPtr<ClientSite> site = ComPtr<ClientSite>::Attach(new ClientSite(true));
        ole->SetClientSite(site.get());
    }

    // The events: their interface comes from the control's own description of it.
    ComPtr<ITypeInfo> info;
    const InterfaceDesc* events = nullptr;
    if (auto provide = control_.as<IProvideSourceTypeInfo>())
        if (SUCCEEDED(provide->GetSourceTypeInfo(info.put())) && info) info->GetInterfaceDesc(&events);
    auto cpc = control_.as<IConnectionPointContainer>();
    if (events && cpc && SUCCEEDED(cpc->FindConnectionPoint(events->iid, point_.put())) && point_) {
        // The observer is looked up at each event, so that it may be set after the connection.
        auto observe = [this](const std::string& name, std::span<const VARIANT> args) {
            if (observe_) observe_(name, args);
        };
        ComPtr<EventPrinter> sink =
            ComPtr<EventPrinter>::Attach(new EventPrinter(events->iid, events, print_, observe));
        if (FAILED(point_->Advise(static_cast<IDispatch*>(sink.get()), &cookie_))) point_ = nullptr;
    }
    return true;
}

bool Container::Place(QWidget* parent, std::string* error) {
    auto inplace = control_.as<IInPlaceObject>();
    if (!inplace) {
        *error = FailureLine(E_NOINTERFACE, "the control cannot be placed in a window");
        return false;
    }
    SetErrorInfo(0, nullptr);
    if (auto ole = control_.as<IOleObject>()) ole->DoVerb(OLEIVERB_INPLACEACTIVATE);
    HRESULT hr = inplace->SetParentWindow(reinterpret_cast<WindowHandle>(parent));
    if (FAILED(hr)) {
        *error = FailureLine(hr, "cannot place the control");
        return false;
    }
    placed_ = true;
    Resize(parent->width(), parent->height());
    return true;
}

std::vector<Container::Verb> Container::Verbs() const {
    std::vector<Verb> out;
    auto ole = control_ ? control_.as<IOleObject>() : ComPtr<IOleObject>();
    const VerbDesc* verbs = nullptr;
    std::uint32_t count = 0;
    if (!ole || FAILED(ole->EnumVerbs(&verbs, &count)) || !verbs) return out;
    for (std::uint32_t i = 0; i < count; ++i)
        if (verbs[i].caption && (verbs[i].attribs & 2)) out.push_back({verbs[i].verb, verbs[i].caption});
    return out;
}

HRESULT Container::DoVerb(std::int32_t verb) {
    auto ole = control_ ? control_.as<IOleObject>() : ComPtr<IOleObject>();
    if (!ole) return E_NOINTERFACE;
    SetErrorInfo(0, nullptr);
    return ole->DoVerb(verb);
}

void Container::Resize(int width, int height) {
    if (!placed_) return;
    if (auto inplace = control_.as<IInPlaceObject>()) inplace->SetObjectRects(0, 0, width, height);
}

void Container::Shutdown() {
    if (point_) {
        point_->Unadvise(cookie_);
        point_ = nullptr;
    }
    if (control_) {
        if (placed_)
            if (auto inplace = control_.as<IInPlaceObject>()) inplace->SetParentWindow(0);
        if (auto ole = control_.as<IOleObject>()) ole->Close();
    }
    placed_ = false;
    dispatch_ = nullptr;
    control_ = nullptr;
}

}  // namespace vynhost
