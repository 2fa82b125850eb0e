/*
 * Turns option texts into bools and ints and checks function codes against a range, each failure
 * raised as std::runtime_error whose text names the key or name and the bad value.
 */
#include "core/api/function_options.h"

#include <stdexcept>

#include "core/base/errors.h"
#include "core/base/text_utils.h"

namespace quorvane {

bool option_bool_value(const std::string& key, const std::string& value) {
    // The match is exact and case-sensitive, so "On" or " yes" falls through to the throw.
    if (value == "on" || value == "yes") {
        return true;
    }
    if (value == "off" || value == "no") {
        return false;
    }
    throw std::runtime_error("Invalid '" + key + "' parameter value '" + value +
                             "'. Expected 'on'/'yes' or 'off'/'no'.");
}

int option_int_value(const std::string& key, const std::string& value) {
    try {
        return str2int(value);
    } catch (const BadConversion&) {
        throw std::runtime_error("Invalid '" + key + "' parameter value '" + value +
                                 "'. Expected an integer.");
    }
}

void check_function_code(int value, int lowest, int highest, const std::string& name) {
    // Both bounds are inclusive: with lowest 3000 and highest 3002, 3002 passes and 3003 throws.
    if (value < lowest || value > highest) {
        throw std::runtime_error(name + " out of range (" + std::to_string(value) + "). Must be " +
                                 std::to_string(lowest) + ".." + std::to_string(highest) + ".");
    }
}

}  // namespace quorvane
