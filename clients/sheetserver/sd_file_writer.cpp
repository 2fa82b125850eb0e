/*
 * Writes SD records into a "<name>.part" file through a stdio stream and renames it over "<name>"
 * on Close. The constructor creates the part file exclusively. WriteMol, WriteField and EndRecord
 * append text through write, which refuses once the writer is closed. Close flushes, syncs, closes
 * and renames. System errors come as std::system_error built by fail from errno, and content
 * errors as SDFileWriterError.
 */
#include "clients/sheetserver/sd_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "clients/shared/utf8_text.h"
#include "clients/sheetserver/server_files.h"

namespace quorvane::sheetserver {

namespace {

void require_field_text(std::string_view text, std::string_view what) {
    // The length is counted in bytes; the checks run in order: length, UTF-8, line breaks.
    if (text.size() > SDFileWriter::max_part_length) {
        throw SDFileWriterError("The SD field " + std::string(what) + " is longer than " +
                                std::to_string(SDFileWriter::max_part_length) + " characters.");
    }
    if (!client::is_clean_utf8(text)) {
        throw SDFileWriterError("The SD field " + std::string(what) + " is not UTF-8 text.");
    }
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        throw SDFileWriterError("The SD field " + std::string(what) +
                                " must not hold a line break.");
    }
}

}  // namespace

std::string SDFieldValueText(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Text passes unchanged here; WriteField checks it afterwards.
        return *text;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        // An automation Boolean as text.
        return *flag ? "True" : "False";
    }
    char buffer[64];
    std::to_chars_result end{};
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        // to_chars without a format gives the shortest text that reads back the same, with '.'
        // whatever the locale; 64 bytes hold any int32 or double.
        end = std::to_chars(buffer, buffer + sizeof buffer, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        end = std::to_chars(buffer, buffer + sizeof buffer, *real);
    } else {
        // Any other alternative of the value counts as missing.
        throw SDFileWriterError("The SD field value is missing.");
    }
    return std::string(buffer, end.ptr);
}

SDFileWriter::SDFileWriter(std::string name) : name_(std::move(name)), part_name_(name_ + ".part") {
    // O_EXCL fails when the part file exists, O_NOFOLLOW refuses a symbolic link at that name, and
    // 0666 is reduced by the umask.
    const int fd =
        open(part_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        // Named as it is on disk: a ".part" file left by a writer that did not finish blocks
        // the name until the user has looked at it.
        throw std::system_error(errno, std::generic_category(),
                                "Cannot create the file \"" + part_name_ + "\"");
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        close(fd);
        // The file just created is removed, so the name is free again; errno is restored so fail
        // reports the fdopen error.
        unlink(part_name_.c_str());
        errno = error;
        fail("Cannot create the file");
    }
}

SDFileWriter::~SDFileWriter() {
    if (file_ != nullptr) {
        try {
            Close();
        } catch (const std::exception&) {
            // The records stay in the ".part" file for the user to find.
        }
    }
}

void SDFileWriter::WriteMol(std::string_view molfile) {
    write(JoinCrLf(molfile));
    // The flush makes a stream error show on this call, not on a later one.
    if (std::fflush(file_) != 0) {
        fail("Cannot write the file");
    }
}

void SDFileWriter::WriteField(std::string_view name, const Value& value) {
    require_field_text(name, "name");
    const std::string text = SDFieldValueText(value);
    require_field_text(text, "value");
    // These checks run on the text form, after the line-break checks have passed.
    if (text.empty() || text == "$$$$") {
        throw SDFileWriterError("The SD field value must not be empty or \"$$$$\".");
    }
    write(">  <" + std::string(name) + ">\r\n" + text + "\r\n\r\n");
}

void SDFileWriter::EndRecord() {
    write("$$$$\r\n");
}

void SDFileWriter::Close() {
    std::FILE* file = file_;
    // file_ is cleared first, so after any outcome the writer counts as closed and the destructor
    // does not try again.
    file_ = nullptr;
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // errno is saved after flush and fsync, so fclose cannot overwrite the cause when the flush
    // failed.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        errno = flushed ? errno : error;
        fail("Cannot write the file");
    }
    // The rename comes only after the data has been synced, and it replaces any file of that name.
    if (std::rename(part_name_.c_str(), name_.c_str()) != 0) {
        fail("Cannot replace the file");
    }
}

void SDFileWriter::write(std::string_view text) {
    if (file_ == nullptr) {
        // Any write after Close ends here.
        throw SDFileWriterError("The SD file \"" + name_ + "\" is closed.");
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail("Cannot write the file");
    }
}

void SDFileWriter::fail(const std::string& what) const {
    throw std::system_error(errno, std::generic_category(), what + " \"" + name_ + "\"");
}

}  // namespace quorvane::sheetserver
