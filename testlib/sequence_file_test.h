#pragma once
// Test fixture of the sequence file formats: the registry filled as for real entries, and the
// list of unmapped names empty before and after each test (readers append to it).

#include <gtest/gtest.h>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/sequence_file_modifications.h"

namespace quorvane::test {

class SequenceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        register_sequence_file_modifications();
        unmapped_modification_names().clear();
    }
    void TearDown() override {
        clear_known_modifications();
        unmapped_modification_names().clear();
    }

    Protein protein;
};

}  // namespace quorvane::test
