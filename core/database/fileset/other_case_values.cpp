/*
 * Fills a set once from the select's upper-case values, then answers has() and any() from it until
 * forget() empties it.
 */
#include "core/database/fileset/other_case_values.h"

#include "core/database/modification_database.h"
#include "core/database/sqlite3x.h"

namespace quorvane {

void OtherCaseValues::read() {
    if (read_) {
        return;
    }
    values_.clear();
    sqlite3x::SqlCommand select(modification_database().connection, select_);
    for (sqlite3x::SqlReader row = select.open_reader(); row.read();) {
        // Several rows with the same upper-case form leave one entry.
        values_.insert(row.get_text(0));
    }
    read_ = true;
}

bool OtherCaseValues::has(const std::string& upper_value) {
    // Each question reads first, so forget() only takes effect on the next call.
    read();
    return values_.count(upper_value) != 0;
}

bool OtherCaseValues::any() {
    read();
    return !values_.empty();
}

void OtherCaseValues::forget() {
    read_ = false;
    values_.clear();
}

}  // namespace quorvane
