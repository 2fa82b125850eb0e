#pragma once
// Error classes of the protein model and of the modification registry.

#include <stdexcept>
#include <string>

#include "core/base/errors.h"

namespace quorvane {

QUORVANE_ERROR_CLASS(ResidueTableError);
// Raised by the checks of modification structures before they are registered.
QUORVANE_ERROR_CLASS(StructureCheckError);
// Chains, residues and crosslinks refused by the protein model.
QUORVANE_ERROR_CLASS(ProteinError);
// Bad arguments to the registry and refused deletions. Deliberately not a
// ModificationTranslatorError: callers that reload unknown names from the database must not
// take a bad call for a missing name.
QUORVANE_ERROR_CLASS(ModificationTranslatorParameterError);

// A name the registry does not know, or a registration its rules refuse. The exported
// interface recognises registry failures by this class name in the error text, so the name
// is part of the interface.
class ModificationTranslatorError : public std::runtime_error {
  public:
    explicit ModificationTranslatorError(const std::string& message, const std::string& name = "")
        : std::runtime_error(message), name_(name) {}

    // The name the failing operation was given.
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

}  // namespace quorvane
