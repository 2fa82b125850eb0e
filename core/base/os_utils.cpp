#include "core/base/os_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string_view>

#include "core/base/text_utils.h"

namespace quorvane {
namespace {

// Room for the result, one guard character and the terminating NUL.
constexpr std::size_t kTimeBufferSize = 200;
constexpr std::size_t kErrorTextBufferSize = 1024;

// Number of UTF-16 units the text needs, or nothing when it is not strictly valid UTF-8
// (overlong forms, surrogates and code points above U+10FFFF are refused).
std::optional<std::size_t> utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_char_length(text, at);
        if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
            return std::nullopt;
        }
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

// The system text for an errno code in the locale given (or the current one), or nothing
// when the system does not know the code.
std::optional<std::string> system_error_text(int code, locale_t locale) {
    if (strerrorname_np(code) == nullptr) {
        return std::nullopt;
    }
    if (locale != nullptr) {
        return std::string(strerror_l(code, locale));
    }
    char buffer[kErrorTextBufferSize] = {};
    // glibc's strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text);
}

// Messages in the language of no particular user.
locale_t neutral_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// The bytes of an open file descriptor, which it owns, as a stream buffer.
class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorBuffer() override { ::close(descriptor_); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  protected:
    int_type underflow() override {
        ssize_t got;
        do {
            got = ::read(descriptor_, buffer_, sizeof buffer_);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
    }

  private:
    int descriptor_;
    char buffer_[65536];
};

class DescriptorStream : public std::istream {
  public:
    explicit DescriptorStream(int descriptor) : std::istream(nullptr), buffer_(descriptor) {
        rdbuf(&buffer_);
    }

  private:
    DescriptorBuffer buffer_;
};

}  // namespace

std::string format_time(const std::string& format, const std::tm& time) {
    // A guard character makes an empty result tell apart from a failure, which strftime
    // reports with the same length 0.
    const std::string guarded = format + ' ';
    char buffer[kTimeBufferSize];
    const std::size_t length = std::strftime(buffer, sizeof buffer, guarded.c_str(), &time);
    if (length == 0) {
        throw std::runtime_error("strftime() failed. Format string was probably too long ('" +
                                 format + "'). Max length is " + to_string(kTimeBufferSize) + ".");
    }
    return std::string(buffer, length - 1);
}

bool file_exists(const std::string& utf8_name) {
    const auto units = utf16_length(utf8_name);
    if (!units || *units > kMaxFileNameLength) {
        const int code = units ? ENAMETOOLONG : EILSEQ;
        throw std::runtime_error("Failed to translate UTF-8 filename '" + utf8_name +
                                 "' to UTF-16, error code " + to_string(code) + ".");
    }
    // No file name holds a NUL; stat would see only the part before it.
    if (utf8_name.find('\0') != std::string::npos) {
        return false;
    }
    struct stat status {};
    return stat(utf8_name.c_str(), &status) == 0;
}

bool file_name_too_long(const std::string& utf8_name) {
    const auto units = utf16_length(utf8_name);
    return units && *units > kMaxFileNameLength;
}

std::string os_error_message(int code) {
    const auto text = system_error_text(code, nullptr);
    if (!text) {
        return "Unknown OS error (" + to_string(code) + ").";
    }
    if (!utf16_length(*text)) {
        throw std::runtime_error("Unable to convert wide string to UTF8 string (" +
                                 to_string(EILSEQ) + ").");
    }
    return *text + "\n";
}

std::string last_os_error_text() {
    const int code = errno;
    const auto text = system_error_text(code, neutral_locale());
    errno = code;
    if (!text) {
        throw std::runtime_error("Unable to retrieve OS error message");
    }
    return *text + "\n";
}

std::unique_ptr<std::istream> open_regular_file(const std::string& name) {
    // Without waiting for a writer, should the name be a pipe.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw std::runtime_error("Cannot open \"" + name + "\": it is not a regular file.");
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DescriptorStream>(descriptor);
}

}  // namespace quorvane
