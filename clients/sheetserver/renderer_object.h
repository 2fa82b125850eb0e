#pragma once
// A cell renderer object as the protocol server holds it: methods by DISPID and a redraw wait
// that the server's loop fires. The server itself has no Qt in it; the object that draws
// the pictures comes from a factory that the program supplies (cell_renderer_object.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

class RendererObject {
  public:
    virtual ~RendererObject() = default;

    // The method's result; throws MethodFailure. False from knows(): no such method.
    virtual bool knows(std::int32_t dispid) const = 0;
    virtual Value invoke(std::int32_t dispid, std::span<const Value> arguments) = 0;
    virtual const std::vector<Value>& outputs() const = 0;

    // When the redraw wait ends, and running the callbacks once it has.
    virtual std::optional<std::chrono::steady_clock::time_point> due() const = 0;
    virtual void fire_due() = 0;
};

// Called with the name of a due callback ("redraw", "invalidate").
using RendererEvents = std::function<void(const std::string& callback)>;
using RendererFactory = std::function<std::unique_ptr<RendererObject>(RendererEvents)>;

}  // namespace quorvane::sheetserver
