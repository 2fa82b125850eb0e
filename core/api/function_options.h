#pragma once
// The values of the option texts that the protein and formula functions take, and the check of
// their function codes. Every value is checked whole: an integer option is one integer within
// the int range ("2O" and "99999999999" are refused), a switch is on, yes, off or no.

#include <string>

namespace quorvane {

// "on" and "yes" are true, "off" and "no" false; std::runtime_error naming the key otherwise.
bool option_bool_value(const std::string& key, const std::string& value);

// The whole value as an int; std::runtime_error naming the key for anything else.
int option_int_value(const std::string& key, const std::string& value);

// std::runtime_error "<name> out of range (<value>). Must be <lowest>..<highest>." outside the
// range.
void check_function_code(int value, int lowest, int highest, const std::string& name);

}  // namespace quorvane
