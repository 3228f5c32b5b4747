#pragma once
// Class information: what a class factory is bound to and every object of the class with it
// (type information, dispatch ids, the error interface and ProgID come from here however the
// object was made), and what registration writes.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

namespace vyn::com {

// A type library: its identifier, name (the ProgID prefix), version and locale.
struct TypeLibInfo {
    GUID libid;
    const char* name;  // "VynMapCtl"
    std::uint16_t major;
    std::uint16_t minor;
    LCID lcid;
    const char* help;
};

// Internal classes have a factory (their objects are bound to it) but clients cannot reach it:
// they are not registered and DllGetClassObject refuses them. In process, single- and
// multi-instance classes both make a new object for every creation request.
enum class Instancing { Internal, SingleInstance, MultiInstance };
enum class ThreadingModel { None, Single, Apartment };
enum class ClassKind { Automation, Control, PropertyPage };

// A verb of a control: its number, caption, menu flags and attributes (registered as
// "caption,flags,attribs").
struct VerbDesc {
    std::int32_t verb;
    const char* caption;
    std::uint32_t flags = 0;
    std::uint32_t attribs = 2;  // shown on the container's menu
};

// Standard verbs a container may send to any control.
constexpr std::int32_t OLEIVERB_PRIMARY = 0;
constexpr std::int32_t OLEIVERB_SHOW = -1;
constexpr std::int32_t OLEIVERB_OPEN = -2;
constexpr std::int32_t OLEIVERB_HIDE = -3;
constexpr std::int32_t OLEIVERB_UIACTIVATE = -4;
constexpr std::int32_t OLEIVERB_INPLACEACTIVATE = -5;

// Misc-status flags the control framework adds to every control: recompose on resize, can't
// link inside, inside-out, activate when visible, set client site first.
constexpr std::uint32_t kFrameworkMiscStatus = 0x20191;

struct ControlInfo {
    std::uint32_t miscStatus;          // the control's own flags; the framework's are added
    std::int32_t toolboxBitmap;        // resource number of the toolbox bitmap
    std::span<const VerbDesc> verbs;   // as listed to containers
    std::span<const char* const> persisted;  // property names a host stores with its form
};

// Makes a new object of the class and returns its interface iid (one reference).
using CreateFunction = HRESULT (*)(const IID& iid, void** out);

struct ClassSpec {
    CLSID clsid;
    const char* className;             // the coclass name: "VynMapX", "ZLPaint"
    const char* help;                  // "VynMapX Control"
    const TypeLibInfo* lib;
    const InterfaceDesc* defaultInterface;
    const InterfaceDesc* sourceInterface = nullptr;  // the event interface, if any
    ClassKind kind = ClassKind::Automation;
    Instancing instancing = Instancing::Internal;
    ThreadingModel threading = ThreadingModel::Single;
    const ControlInfo* control = nullptr;
    CreateFunction create = nullptr;   // null: clients can never create it
};

class ClassInfo : public ClassSpec {
public:
    explicit ClassInfo(const ClassSpec& spec);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    // The library name, a point and the class name: "VynMapCtl.VynMapX".
    const std::string& progId() const { return progId_; }
    const std::u16string& progIdW() const { return progIdW_; }
    // The interface failures are reported against (the default interface).
    const IID& errorIid() const { return defaultInterface ? defaultInterface->iid : IID_NULL; }

    // Objects of this class alive in this library now.
    long liveObjects() const { return live_.load(); }
    void objectCreated() const { ++live_; }
    void objectDestroyed() const { --live_; }

private:
    std::string progId_;
    std::u16string progIdW_;
    mutable std::atomic<long> live_{0};
};

}  // namespace vyn::com
