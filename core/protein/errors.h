#pragma once
// Error classes of the protein model and of the modification registry.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/base/errors.h"

namespace quorvane {

QUORVANE_ERROR_CLASS(ResidueTableError);
// A fingerprint text that holds other characters than '0' and '1'.
QUORVANE_ERROR_CLASS(FingerprintError);
// Raised by the checks of modification structures before they are registered.
QUORVANE_ERROR_CLASS(StructureCheckError);
// Proteins the all-atom builder cannot build or lay out, and bad builder requests. Declared with
// the protein model because the check of a stored record that every use of a residue's
// structure makes (residue_record.h) refuses a residue as the builder would place it.
QUORVANE_ERROR_CLASS(MoleculeBuilderError);
// Chains, residues and crosslinks refused by the protein model.
QUORVANE_ERROR_CLASS(ProteinError);
// How the protein model and the protein texts raise a ProteinError.
[[noreturn]] inline void throw_protein_error(const std::string& message) {
    throw ProteinError(message);
}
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

// A refused HVK text. The message starts with where the reader stood: "[near character " +
// (position + 1) + "]", or "[at end-of-input]" for position -1, then a blank and the reason.
class HvkReaderError : public std::runtime_error {
  public:
    HvkReaderError(std::int64_t position, const std::string& reason)
        : std::runtime_error(position_text(position) + " " + reason), position_(position) {}

    // Characters taken from the stream before the fault, line breaks included; -1 once the
    // input had ended.
    std::int64_t position() const { return position_; }

    static std::string position_text(std::int64_t position) {
        return position < 0 ? "[at end-of-input]"
                            : "[near character " + std::to_string(position + 1) + "]";
    }

  private:
    std::int64_t position_;
};

}  // namespace quorvane
