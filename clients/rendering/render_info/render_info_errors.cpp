/*
 * Gives the name a failure is shown with: a RenderInfoError reports its own class name, and any
 * other exception is shown as "Exception".
 */
#include "clients/rendering/render_info/render_info_errors.h"

namespace quorvane::rendering {

const char* error_class_name(const std::exception& error) noexcept {
    if (const auto* known = dynamic_cast<const RenderInfoError*>(&error)) {
        return known->class_name();
    }
    return "Exception";
}

}  // namespace quorvane::rendering
