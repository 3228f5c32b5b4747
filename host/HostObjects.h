#pragma once
// The objects the container hands the control: its client site (ambient properties), the
// event sink that prints events, and the message-box handler that prints boxes.
#include <atomic>
#include <functional>
#include <span>
#include <string>

#include "platform/com/control.h"
#include "platform/core/msgbox.h"

namespace vynhost {

// The client site: answers the ambient UserMode (run mode) through its IDispatch.
class ClientSite final : public vyn::com::IOleClientSite, public vyn::com::IDispatch {
public:
    explicit ClientSite(bool userMode) : userMode_(userMode) {}
    vyn::com::HRESULT QueryInterface(const vyn::com::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override;
    vyn::com::HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    vyn::com::HRESULT GetTypeInfo(std::uint32_t, vyn::com::LCID, vyn::com::ITypeInfo** info) override;
    vyn::com::HRESULT GetIDsOfNames(const vyn::com::IID&, const char16_t* const*, std::uint32_t count,
                                    vyn::com::LCID, vyn::com::DISPID* ids) override;
    vyn::com::HRESULT Invoke(vyn::com::DISPID id, const vyn::com::IID& riid, vyn::com::LCID, std::uint16_t flags,
                             vyn::com::DISPPARAMS* params, vyn::com::VARIANT* result, vyn::com::EXCEPINFO*,
                             std::uint32_t*) override;

private:
    ~ClientSite() = default;
    std::atomic<std::uint32_t> refs_{1};
    bool userMode_;
};

// The event sink: every event becomes a line "event Name(arg, ...)" handed to `print`, then
// goes to `observe` (the window's status bar) with its arguments in natural order. The event
// names come from the control's description of its event interface; an event it does not
// describe is printed by its dispatch id. Objects among the arguments print with their names
// (NamedValueText).
class EventPrinter final : public vyn::com::IDispatch {
public:
    using Print = std::function<void(const std::string&)>;
    using Observe = std::function<void(const std::string& name, std::span<const vyn::com::VARIANT> args)>;
    // `events` may be null (then only `iid` is answered and events print by number); it lives
    // as long as the control's library, which stays loaded.
    EventPrinter(const vyn::com::IID& iid, const vyn::com::InterfaceDesc* events, Print print,
                 Observe observe = {});
    vyn::com::HRESULT QueryInterface(const vyn::com::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override;
    vyn::com::HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    vyn::com::HRESULT GetTypeInfo(std::uint32_t, vyn::com::LCID, vyn::com::ITypeInfo** info) override;
    vyn::com::HRESULT GetIDsOfNames(const vyn::com::IID&, const char16_t* const*, std::uint32_t count,
                                    vyn::com::LCID, vyn::com::DISPID* ids) override;
    vyn::com::HRESULT Invoke(vyn::com::DISPID id, const vyn::com::IID& riid, vyn::com::LCID, std::uint16_t flags,
                             vyn::com::DISPPARAMS* params, vyn::com::VARIANT* result, vyn::com::EXCEPINFO*,
                             std::uint32_t*) override;

    // The line of one event, arguments in natural order.
    static std::string EventLine(const std::string& name, std::span<const vyn::com::VARIANT> args);

private:
    ~EventPrinter() = default;
    std::atomic<std::uint32_t> refs_{1};
    vyn::com::IID iid_;
    const vyn::com::InterfaceDesc* events_;
    Print print_;
    Observe observe_;
};

// Prints every box as `msgbox "caption": text`, then either answers its default button (script
// mode) or asks `show` for the answer (the window shows a real box).
class MessagePrinter final : public vyn::TMessageHandler {
public:
    using Asker = std::function<int(const std::string& text, const std::string& caption, std::uint32_t flags)>;
    MessagePrinter(EventPrinter::Print print, Asker ask = {}) : print_(std::move(print)), ask_(std::move(ask)) {}
    int Show(const std::string& text, const std::string& caption, std::uint32_t flags) override;
    void Beep(std::uint32_t) override {}

    static std::string BoxLine(const std::string& caption, const std::string& text);

private:
    EventPrinter::Print print_;
    Asker ask_;
};

}  // namespace vynhost
