#pragma once
// Connection points: how an object sends events to the one client sink connected to it.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace vyn::com {

struct IConnectionPoint;

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = GuidLiteral("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    static constexpr const char* interfaceName = "IConnectionPointContainer";
    // The connection point of that event interface, or CONNECT_E_NOCONNECTION.
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = GuidLiteral("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    static constexpr const char* interfaceName = "IConnectionPoint";
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // Connects a sink, which must answer the event interface's iid with an IDispatch. One sink
    // at a time: a second gives CONNECT_E_ADVISELIMIT.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

// The connection point of one event interface, living inside its container object: it shares
// the container's reference count (a client holding it keeps the container alive).
class ConnectionPoint final : public IConnectionPoint {
public:
    // `owner` is the container's IUnknown; `changed` runs after every Advise and Unadvise with
    // the new sink (null when disconnected).
    ConnectionPoint(IUnknown& owner, const InterfaceDesc& events, std::function<void(IDispatch*)> changed);
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override { return owner_.AddRef(); }
    std::uint32_t Release() override { return owner_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    const InterfaceDesc& events() const { return events_; }
    IDispatch* sink() const { return sink_.get(); }

    // Sends an event as a method call with positional arguments in natural order. Nothing
    // happens without a sink; whatever the sink returns or fails with is ignored. An event
    // the interface does not have, or the wrong number of arguments, sends nothing and
    // returns false.
    bool Fire(DISPID id, std::span<const VARIANT> args);
    bool Fire(DISPID id, std::initializer_list<Variant> args);

    // Drops the sink without telling anyone (the owner is going away).
    void Disconnect() { sink_ = nullptr; }

private:
    IUnknown& owner_;
    const InterfaceDesc& events_;
    std::function<void(IDispatch*)> changed_;
    ComPtr<IDispatch> sink_;
    std::uint32_t cookie_ = 0;
    std::uint32_t nextCookie_ = 1;
};

}  // namespace vyn::com
