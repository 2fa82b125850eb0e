#pragma once
// The fixture of the tests that call the library's exports: a new modification database, and
// the library as a new process has it before and after each test, so that no test sees what an
// earlier one registered, prepared or limited.

#include "core/api/library_state.h"
#include "core/api/vantrel_desktop.h"
#include "testlib/modification_database_fixture.h"

namespace quorvane::test {

class LibraryFixture : public ModificationDatabaseFixture {
  protected:
    void SetUp() override {
        ModificationDatabaseFixture::SetUp();
        VntlDsk_reset();
    }
    void TearDown() override {
        // Statements prepared on the connection would keep it from closing.
        library_state().sql_statements.clear();
        VntlDsk_set_result_limit(0);
        VntlDsk_reset();
        ModificationDatabaseFixture::TearDown();
    }
};

}  // namespace quorvane::test
