#pragma once
// The error classes of the two render-info readers. A failure shown to the user names the
// class, so every class carries the name it is shown with.

#include <stdexcept>
#include <string>

namespace quorvane::rendering {

// A failure with the name it is shown with in a picture; errors of no renderer class (such as
// a hydrogen alignment the reader does not know) are shown as plain "Exception"s.
class RenderInfoError : public std::runtime_error {
  public:
    explicit RenderInfoError(const std::string& message) : std::runtime_error(message) {}
    virtual const char* class_name() const noexcept { return "Exception"; }
};

// A bad molecule render-info text.
class EMoleculeRenderer : public RenderInfoError {
  public:
    using RenderInfoError::RenderInfoError;
    const char* class_name() const noexcept override { return "EMoleculeRenderer"; }
};

// A bad sequence render-info text.
class EProteinRenderer : public RenderInfoError {
  public:
    using RenderInfoError::RenderInfoError;
    const char* class_name() const noexcept override { return "EProteinRenderer"; }
};

// The name a failure is shown with: the renderer class, else "Exception".
const char* error_class_name(const std::exception& error) noexcept;

}  // namespace quorvane::rendering
