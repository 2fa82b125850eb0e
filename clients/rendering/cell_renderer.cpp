/*
 * Keeps, for each spreadsheet document, a map of picture names sorted without regard to case, each
 * with the serial of its latest invalidation. VANTREL_IMAGE fills that map, GetInvalidatedGuids
 * hands it out as CR LF text, and GetCellGraphicsMaxRes takes entries off as pictures are drawn
 * into one temporary SVG file per object. A single serial counter orders invalidations across all
 * documents. Reading a list stamps it with the current serial, and a drawing erases an entry only
 * when that entry's serial is at or below the stamp. The redraw timer is told when an invalidation
 * is pending, and it logs through the picture unit only while debug_logging is on.
 */
#include "clients/rendering/cell_renderer.h"

#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "clients/shared/client_error.h"
#include "clients/shared/regular_file.h"

namespace quorvane::rendering {

namespace {

// The byte goes through unsigned char because std::tolower is undefined for negative values, which
// UTF-8 bytes above 0x7F become as a plain char.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The first count characters of UTF-8 text, not bytes: a log line never ends inside one.
std::string first_characters(std::string_view text, std::size_t count) {
    // `end` stops at the first byte of the (count+1)th character, so continuation bytes of the
    // last character kept stay in the result. For "aéb" (61 C3 A9 62) with count 2, the lead bytes
    // at 0 and 1 are counted, A9 is skipped, and the lead at 3 breaks, giving "aé". A text of
    // count characters or fewer runs to its end and is returned whole.
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        const auto byte = static_cast<unsigned char>(text[end]);
        if ((byte & 0xC0) != 0x80 && seen++ == count) {
            break;
        }
    }
    return std::string(text.substr(0, end));
}

}  // namespace

// Names that differ only in letter case compare equal, so the map keeps one entry for them under
// the spelling inserted first.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::ranges::lexicographical_compare(a, b,
                                                [](char x, char y) { return lower(x) < lower(y); });
}

// With no bar, find gives npos and substr keeps the whole text; an empty argument gives an empty
// name.
std::string_view picture_name(std::string_view guid) {
    return guid.substr(0, guid.find('|'));
}

CellRenderer::CellRenderer(CellRendering& pictures, RedrawClock clock)
    : pictures_(pictures), timer_(std::move(clock)) {
    // The flag is checked at each line rather than once, so a later Start turns the timer's
    // logging on or off without setting the sink again.
    timer_.set_log([this](const std::string& line) {
        if (!pictures_.debug_logging) {
            return;
        }
        try {
            pictures_.LogDebugMessage(line);
        } catch (const std::exception&) {
            // The timer runs between the spreadsheet's calls: a log file that cannot be
            // written has no caller to tell, and must not cost the redraw.
        }
    });
}

CellRenderer::~CellRenderer() {
    // Empty until picture_file() has made a file, so an object that never drew removes nothing.
    if (!picture_file_.isEmpty()) {
        QFile::remove(picture_file_);
    }
}

void CellRenderer::Start(bool debug_drawing, bool debug_logging, const std::string& log_file_name) {
    // This runs before any flag is set, so a throw here leaves the previous flags and log name in
    // place.
    if (debug_logging && !log_file_name.empty()) {
        // Made now, so that a log that cannot be written (a pipe, a folder, no room for the
        // file) fails this call, not some later picture.
        client::AppendToRegularFile(log_file_name, "");
    }
    pictures_.debug_drawing = debug_drawing;
    pictures_.debug_logging = debug_logging;
    pictures_.log_file_name = log_file_name;
}

void CellRenderer::Stop() {
    timer_.stop();
    timer_.clear_callbacks();
    invalidated_.clear();
}

std::string CellRenderer::VANTREL_IMAGE(std::string_view document, std::string_view guid,
                                        std::string_view molecule) {
    const std::string name(picture_name(guid));
    if (pictures_.debug_logging) {
        // The document is this form's scope of a picture's name.
        pictures_.LogDebugMessage("VANTREL_IMAGE(): Invalidating GUID \"" + name + "\", scope \"" +
                                  std::string(document) + "\".");
    }
    // A document's list is made on its first invalidation; reading or drawing an unknown document
    // never creates one.
    auto list = invalidated_.find(document);
    if (list == invalidated_.end()) {
        list = invalidated_.emplace(std::string(document), DueList{}).first;
    }
    // An entry listed already keeps its spelling, with this invalidation's serial.
    list->second.serials[name] = ++serial_;
    timer_.set_invalidation_pending(true);
    // The text after the first bar goes to the size check; a name without a bar passes an empty
    // text. A refusal throws only after the entry and the pending flag are set.
    const std::size_t bar = guid.find('|');
    pictures_.RefuseOversizedPicture(molecule,
                                     bar == std::string_view::npos ? "" : guid.substr(bar + 1));
    return std::string(molecule);
}

const QString& CellRenderer::picture_file() {
    if (picture_file_.isEmpty()) {
        // Made exclusively, so that no one else's file is ever overwritten.
        std::string name = QDir::tempPath().toStdString() + "/vantrel-cell-XXXXXX.svg";
        // The suffix length 4 keeps ".svg" while the six X's are replaced; the descriptor is
        // closed at once because only the name is kept. A failure leaves picture_file_ empty, so
        // the next call tries again.
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0) {
            throw quorvane::client::ClientError("Cannot create a picture file in " +
                                                QDir::tempPath().toStdString() + ".");
        }
        ::close(fd);
        picture_file_ = QString::fromStdString(name);
    }
    return picture_file_;
}

CellGraphics CellRenderer::GetCellGraphicsMaxRes(std::string_view document, std::string_view guid,
                                                 std::string_view cell_text,
                                                 std::string_view format_options, QSize detail) {
    const auto log = [this](const std::string& line) {
        if (pictures_.debug_logging) {
            pictures_.LogDebugMessage(line);
        }
    };
    log("Drawing GUID \"" + std::string(guid) + "\".");
    const auto list = invalidated_.find(document);
    if (list != invalidated_.end()) {
        const auto entry = list->second.serials.find(std::string(picture_name(guid)));
        // Only an entry whose invalidation the last reading covered is erased; a newer serial
        // keeps it listed for the next redraw.
        if (entry != list->second.serials.end() && entry->second <= list->second.read_up_to) {
            list->second.serials.erase(entry);
            log("GUID \"" + std::string(guid) + "\" is redrawn - removed from invalidated list.");
        }
    }
    log("Requesting metafile max res.");
    log("  CellText(first 50 chars)=\"" + first_characters(cell_text, 50) + "\".");
    // The file name is fixed before drawing; if MakeCellPicture throws, nothing is returned and
    // the success line is not logged.
    const QString& file = picture_file();
    log("Now producing metafile max-res in \"" + file.toStdString() + "\"");
    const CellGraphics graphics{file,
                                pictures_.MakeCellPicture(cell_text, format_options, file, detail)};
    log("Metafile max-res produced successfully");
    return graphics;
}

std::string CellRenderer::GetInvalidatedGuids(std::string_view document) {
    std::string text;
    const auto list = invalidated_.find(document);
    if (list != invalidated_.end()) {
        // Stamps the list with the latest serial of any document, so every entry listed now is
        // covered for the drawings that follow.
        list->second.read_up_to = serial_;
        for (const auto& entry : list->second.serials) {
            text += entry.first + "\r\n";
        }
    }
    return text;
}

void CellRenderer::ClearInvalidatedGuids(std::string_view document) {
    // Removes the whole list, serials and stamp together, and drops the pending flag even while
    // other documents still have entries.
    invalidated_.erase(std::string(document));
    timer_.set_invalidation_pending(false);
}

}  // namespace quorvane::rendering
