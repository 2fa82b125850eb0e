/*
 * Implements the writer declared in its header on top of a POSIX temporary file. The constructor
 * creates that file with mkstemp beside the target. Each line, with its CR LF, goes through stdio
 * in write_line. Close flushes, syncs and closes the file, then renames it onto the target. Every
 * public write passes through write_line, which refuses once Close has taken the stream. The
 * destructor removes the temporary file of a writer that was never closed. Each failure throws
 * ClientError naming the target file and the system's error text.
 */
#include "clients/admin/sd_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "clients/shared/client_error.h"

namespace quorvane::admin {
namespace {

// True when the text holds a CR, an LF or the record end marker anywhere; a lone "$" or "$$$"
// passes.
bool breaks_record(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos ||
           text.find("$$$$") != std::string_view::npos;
}

}  // namespace

TSDFileWriter::TSDFileWriter(const std::string& file_name) : file_name_(file_name) {
    // mkstemp needs a writable, NUL-terminated buffer ending in six X characters, which it
    // overwrites with the name it picked. For "out.sdf" the pattern is "out.sdf.XXXXXX", in the
    // target's own folder, so the later rename stays on one file system.
    std::vector<char> pattern(file_name.begin(), file_name.end());
    const std::string suffix = ".XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        throw client::ClientError("Cannot create file \"" + file_name +
                                  "\": " + std::strerror(errno));
    }
    temp_name_ = pattern.data();
    // mkstemp makes the file private; the export gets the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    // From here on the FILE owns the descriptor, and fclose closes it.
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        // fdopen failed, so the descriptor is closed by hand and the empty temporary file removed
        // before throwing.
        close(descriptor);
        unlink(temp_name_.c_str());
        throw client::ClientError("Cannot create file \"" + file_name +
                                  "\": " + std::strerror(error));
    }
}

TSDFileWriter::~TSDFileWriter() {
    // Only a writer that was never closed still holds file_; Close clears it first, so a closed or
    // failed writer leaves the files alone here.
    if (file_ != nullptr) {
        std::fclose(file_);
        unlink(temp_name_.c_str());
    }
}

void TSDFileWriter::fail(const std::string& what) {
    // Reports errno as it stands, so callers restore the error they mean before calling.
    throw client::ClientError(what + " \"" + file_name_ + "\": " + std::strerror(errno));
}

void TSDFileWriter::write_line(std::string_view text) {
    if (file_ == nullptr) {
        throw client::ClientError("The file \"" + file_name_ + "\" is already closed.");
    }
    // A short write of either the text or the line end counts as a failure.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2) {
        fail("Cannot write file");
    }
}

void TSDFileWriter::WriteMolfile(std::string_view molfile) {
    // Strips every trailing CR and LF, so "M  END\r\n\n" becomes "M  END" and gets exactly one
    // line end from write_line.
    while (!molfile.empty() && (molfile.back() == '\r' || molfile.back() == '\n')) {
        molfile.remove_suffix(1);
    }
    write_line(molfile);
}

void TSDFileWriter::WriteField(std::string_view name, std::string_view value) {
    // The ">" test keeps a name from closing the header's angle brackets early; an empty name is
    // refused too.
    if (name.empty() || breaks_record(name) || name.find('>') != std::string_view::npos) {
        throw client::ClientError("The SD field name \"" + std::string(name) +
                                  "\" cannot be written.");
    }
    if (breaks_record(value)) {
        throw client::ClientError("The value of the SD field \"" + std::string(name) +
                                  "\" holds a line break or \"$$$$\" and cannot be written.");
    }
    write_line(">  <" + std::string(name) + ">");
    // An empty value writes no line of its own, so the header is followed at once by the empty
    // line that ends the item.
    if (!value.empty()) {
        write_line(value);
    }
    write_line("");
}

void TSDFileWriter::WriteField(std::string_view name, double value) {
    char buffer[64];
    // to_chars without a format gives the shortest round-trip form and does not consult the
    // locale; 46.069 stays "46.069", and 64 bytes hold any double in that form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteField(name, std::string_view(buffer, result.ptr - buffer));
}

void TSDFileWriter::EndRecord() {
    write_line("$$$$");
}

void TSDFileWriter::Close() {
    if (file_ == nullptr) {
        return;
    }
    std::FILE* file = file_;
    // Cleared before any step can fail, so the destructor neither closes the stream again nor
    // unlinks a file that was already renamed.
    file_ = nullptr;
    // fsync runs only when fflush succeeded; errno is saved before fclose can change it.
    const bool written = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        unlink(temp_name_.c_str());
        // When the flush or sync failed, its saved error is reported; otherwise the errno as it
        // now stands.
        errno = written ? errno : error;
        fail("Cannot write file");
    }
    // rename replaces an existing target in one step, which keeps a reader from ever seeing half a
    // file.
    if (std::rename(temp_name_.c_str(), file_name_.c_str()) != 0) {
        const int rename_error = errno;
        unlink(temp_name_.c_str());
        errno = rename_error;
        fail("Cannot write file");
    }
}

}  // namespace quorvane::admin
