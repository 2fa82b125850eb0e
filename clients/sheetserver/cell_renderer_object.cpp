/*
 * The server's cell renderer object: a table of renderer methods, each with one letter per
 * parameter, checks every call's argument count and kinds before a switch hands it to a
 * rendering::CellRenderer and its redraw timer. make_cell_renderer first makes sure a headless Qt
 * GUI application exists and sets the result limit on rendering::cell_rendering(), from which the
 * object's renderer is then built. Timer callbacks become named events sent through
 * RendererEvents, and any error the renderer throws leaves invoke as a MethodFailure.
 */
#include "clients/sheetserver/cell_renderer_object.h"

#include <QGuiApplication>
#include <array>
#include <string_view>

#include "clients/rendering/cell_renderer.h"
#include "clients/rendering/scaled_font.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {

namespace {

struct RendererMethod {
    std::int32_t dispid;
    const char* name;
    std::string_view kinds;    // one letter per parameter: t text, i integer
    std::size_t optional = 0;  // how many of the last parameters a call may leave out
};

using namespace renderer_dispid;

// knows() and invoke() both look dispids up here; if a dispid were listed twice, only its first
// entry would ever be found.
constexpr std::array kMethods{
    RendererMethod{Start, "Start", "iiit"},
    RendererMethod{Stop, "Stop", ""},
    RendererMethod{Pause, "Pause", ""},
    RendererMethod{Resume, "Resume", ""},
    RendererMethod{GetInvalidatedGuids, "GetInvalidatedGuids", "t"},
    RendererMethod{SetVBACallback, "SetVBACallback", "i"},
    // The last two: the most detail in pixels that the picture is shown with, when known.
    RendererMethod{GetCellGraphicsMaxRes, "GetCellGraphicsMaxRes", "ttttii", 2},
    RendererMethod{RequestUpdate, "RequestUpdate", ""},
    RendererMethod{ClearInvalidatedGuids, "ClearInvalidatedGuids", "t"},
    RendererMethod{SetVBAInvalidateGuidsCallback, "SetVBAInvalidateGuidsCallback", "i"},
    RendererMethod{VANTREL_IMAGE, "VANTREL_IMAGE", "ttt"},
};

// A linear search that returns null for an unknown dispid; invoke dereferences the result, so it
// must only get dispids that knows() accepts.
const RendererMethod* find(std::int32_t dispid) {
    for (const RendererMethod& method : kMethods) {
        if (method.dispid == dispid) {
            return &method;
        }
    }
    return nullptr;
}

void check_arguments(const RendererMethod& method, std::span<const Value> arguments) {
    const auto wrong = [&](const std::string& what) {
        throw MethodFailure(std::string(method.name) + ": " + what);
    };
    // For example, GetCellGraphicsMaxRes has six kinds and two optional, so least is 4, and three
    // arguments fail with "takes 4 to 6 arguments, not 3."; a method with none optional reads
    // "takes 4 arguments, not 3.".
    const std::size_t least = method.kinds.size() - method.optional;
    if (arguments.size() < least || arguments.size() > method.kinds.size()) {
        wrong("takes " + (method.optional == 0 ? "" : std::to_string(least) + " to ") +
              std::to_string(method.kinds.size()) + " arguments, not " +
              std::to_string(arguments.size()) + ".");
    }
    // Only the arguments given are checked, so optional parameters that were left out are never
    // read.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const ValueKind expected = method.kinds[i] == 't' ? ValueKind::Text : ValueKind::Integer;
        if (kind_of(arguments[i]) != expected) {
            wrong("argument " + std::to_string(i + 1) + " must be " +
                  (expected == ValueKind::Text ? "a text." : "an integer."));
        }
    }
}

// The detail that a call gives: its width and height together, or none. A side below one
// pixel says no more than a detail left out, and is drawn as the call without one is: a picture
// call fails only when no picture can be written at all.
QSize detail_of(std::span<const Value> arguments) {
    // Only GetCellGraphicsMaxRes comes here, after check_arguments, so at least four arguments are
    // present; exactly four means the detail was left out.
    if (arguments.size() <= 4) {
        return {};
    }
    // Five arguments: a width without its height.
    if (arguments.size() != 6) {
        throw MethodFailure(
            "GetCellGraphicsMaxRes: the detail takes its width and its height, not the width "
            "alone; leave both out when the detail is not known.");
    }
    const QSize detail(std::get<std::int32_t>(arguments[4]), std::get<std::int32_t>(arguments[5]));
    // For example, a detail of 0 by 300 gives an empty QSize, the same as leaving the detail out.
    return detail.width() >= 1 && detail.height() >= 1 ? detail : QSize();
}

// Qt keeps references to argc and argv for the application's whole life, hence the statics; a new
// application is made only when none exists yet, on the offscreen platform.
void ensure_picture_application() {
    static int argc = 3;
    static char name[] = "VantrelComServer", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QGuiApplication(argc, argv);
        // Picture fonts are installed only alongside the application made here.
        rendering::install_picture_fonts();
    }
}

class CellRendererObject final : public RendererObject {
  public:
    explicit CellRendererObject(RendererEvents events)
        : events_(std::move(events)), renderer_(rendering::cell_rendering()) {}

    bool knows(std::int32_t dispid) const override { return find(dispid) != nullptr; }

    // Once check_arguments has passed, every std::get below matches its argument's kind and cannot
    // throw.
    Value invoke(std::int32_t dispid, std::span<const Value> arguments) override {
        const RendererMethod& method = *find(dispid);
        check_arguments(method, arguments);
        const auto text = [&](std::size_t i) { return std::get<std::string>(arguments[i]); };
        const auto integer = [&](std::size_t i) { return std::get<std::int32_t>(arguments[i]); };
        rendering::RedrawTimer& timer = renderer_.timer();
        try {
            switch (dispid) {
                case Start:
                    renderer_.Start(integer(1) != 0, integer(2) != 0, text(3));
                    return {};
                case Stop:
                    renderer_.Stop();
                    return {};
                case Pause:
                    timer.pause();
                    return {};
                case Resume:
                    timer.resume();
                    return {};
                case GetInvalidatedGuids:
                    return renderer_.GetInvalidatedGuids(text(0));
                case SetVBACallback:
                    timer.set_redraw_callback(callback(integer(0), "redraw"));
                    return {};
                case SetVBAInvalidateGuidsCallback:
                    timer.set_invalidate_callback(callback(integer(0), "invalidate"));
                    return {};
                case GetCellGraphicsMaxRes: {
                    const rendering::CellGraphics graphics = renderer_.GetCellGraphicsMaxRes(
                        text(0), text(1), text(2), text(3), detail_of(arguments));
                    // Only this method replaces outputs_, so other calls leave the previous file
                    // name, width and height readable through outputs().
                    outputs_ = {graphics.file_name.toStdString(), graphics.size.width(),
                                graphics.size.height()};
                    return outputs_[0];
                }
                case RequestUpdate:
                    timer.request_update();
                    return {};
                case ClearInvalidatedGuids:
                    renderer_.ClearInvalidatedGuids(text(0));
                    return {};
                default:
                    // After find and the cases above, only VANTREL_IMAGE can arrive here.
                    return renderer_.VANTREL_IMAGE(text(0), text(1), text(2));
            }
        } catch (const std::exception& error) {
            // Any standard exception from the renderer or timer is rethrown with its text as the
            // method's own failure.
            throw MethodFailure(error.what());
        }
    }

    const std::vector<Value>& outputs() const override { return outputs_; }

    // due and fire_due expose the redraw timer, so its owner can wait for the due time and then
    // have it fire.
    std::optional<std::chrono::steady_clock::time_point> due() const override {
        return renderer_.timer().due();
    }
    void fire_due() override { renderer_.timer().fire_due(); }

  private:
    // A callback is an event to the client; 0 sets none.
    rendering::RedrawTimer::Callback callback(std::int32_t set, const char* name) {
        // An argument of 0 clears the timer's callback.
        if (set == 0) {
            return nullptr;
        }
        // The events function is captured by copy, and name points to a string literal, so the
        // callback does not depend on this call's arguments.
        return [events = events_, name] { events(name); };
    }

    RendererEvents events_;
    rendering::CellRenderer renderer_;
    std::vector<Value> outputs_;
};

}  // namespace

std::unique_ptr<RendererObject> make_cell_renderer(RendererEvents events) {
    ensure_picture_application();
    // A picture takes no protein that its render-info function would refuse before the work.
    rendering::cell_rendering().result_limit =
        find_method("VANTREL_MOL_RENDER_INFO")->max_result_utf16;
    return std::make_unique<CellRendererObject>(std::move(events));
}

}  // namespace quorvane::sheetserver
