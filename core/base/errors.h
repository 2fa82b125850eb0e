#pragma once
// The error-class convention, the errors of the ground utilities and the checks every
// component uses to build its messages.

#include <concepts>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane {

// Declares a component error class: a std::runtime_error carrying only its message.
#define QUORVANE_ERROR_CLASS(Name)                                                 \
    class Name : public std::runtime_error {                                       \
      public:                                                                      \
        explicit Name(const std::string& message) : std::runtime_error(message) {} \
    }

QUORVANE_ERROR_CLASS(Base64DecoderError);
QUORVANE_ERROR_CLASS(BadConversion);
QUORVANE_ERROR_CLASS(KeyValueReaderError);

// The failure of check_range, kept out of line so that the check itself inlines.
template <class E>
[[noreturn, gnu::cold, gnu::noinline]] void throw_out_of_range(long long value, long long lower,
                                                               long long upper,
                                                               std::string_view subject) {
    throw E(std::string(subject) + " out of range (" + std::to_string(value) + "). " + "Must be " +
            std::to_string(lower) + ".." + std::to_string(upper) + ".");
}

// Throws E unless lower <= value <= upper, naming the subject and the bounds. The subject is
// a view, so that a literal costs nothing when the value is in range.
template <class E>
void check_range(long long value, long long lower, long long upper, std::string_view subject) {
    if (value < lower || value > upper) [[unlikely]] {
        throw_out_of_range<E>(value, lower, upper, subject);
    }
}

// A message held already.
template <class E>
void throw_unless(bool condition, const std::string& message) {
    if (!condition) {
        throw E(message);
    }
}

// A message put together for the call would be put together on every check that passes, the
// cost of which a writer pays for every field it writes: give the function that makes it
// instead (the deferred form below).
template <class E>
void throw_unless(bool condition, std::string&& message) = delete;

// A literal message is made into a string only when the check fails: checks on every line of
// a file would otherwise allocate their message for each line.
template <class E>
void throw_unless(bool condition, const char* message) {
    if (!condition) {
        throw E(message);
    }
}

// The same with the message made only when the check fails, for checks that run on every
// record of a large input.
template <class E, std::invocable MakeMessage>
void throw_unless(bool condition, MakeMessage&& make_message) {
    if (!condition) {
        throw E(std::forward<MakeMessage>(make_message)());
    }
}

// "class " followed by the namespace-qualified name of the exception's dynamic
// type, as in "class quorvane::BadConversion" or "class std::out_of_range".
std::string exception_type_text(const std::exception& error);

// The type text, ": " and the message: how a foreign error is wrapped into ours
// and how the exported interface reports a failure.
std::string describe_exception(const std::exception& error);

}  // namespace quorvane
