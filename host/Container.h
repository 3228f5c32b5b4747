#pragma once
// The container: creates the control by ProgID through the registry and its class factory,
// gives it a client site, connects the event printer and places the control's window inside a
// widget of ours.
#include <cstdint>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "platform/com/connection.h"

class QWidget;

namespace vynhost {

class Container {
public:
    explicit Container(EventPrinter::Print print) : print_(std::move(print)) {}
    ~Container() { Shutdown(); }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // The control of that ProgID (or braced CLSID), from the registry file `registryPath`.
    // False with the failure's line (`error 0x...: ...`) in *error and its code in *code.
    bool Create(const std::string& progId, const std::string& registryPath, std::string* error,
                vyn::com::HRESULT* code = nullptr);
    // Puts the control's window in `parent` (not owned; it must outlive Shutdown) at its size.
    bool Place(QWidget* parent, std::string* error);
    // The parent's new size.
    void Resize(int width, int height);

    vyn::com::IDispatch* Dispatch() const { return dispatch_.get(); }

    // Every event, after it is printed (may be set at any time; empty: none).
    void SetEventObserver(EventPrinter::Observe observe) { observe_ = std::move(observe); }

    // The verbs the control lists for a container's menu, in its order.
    struct Verb {
        std::int32_t verb;
        std::string caption;
    };
    std::vector<Verb> Verbs() const;
    // Runs a verb; its failure leaves the control's error information on the thread.
    vyn::com::HRESULT DoVerb(std::int32_t verb);
    // Disconnects the events, takes the window out of the parent and lets go of the control.
    void Shutdown();

private:
    EventPrinter::Print print_;
    EventPrinter::Observe observe_;
    vyn::com::ComPtr<vyn::com::IUnknown> control_;
    vyn::com::ComPtr<vyn::com::IDispatch> dispatch_;
    vyn::com::ComPtr<vyn::com::IConnectionPoint> point_;
    std::uint32_t cookie_ = 0;
    bool placed_ = false;
};

}  // namespace vynhost
