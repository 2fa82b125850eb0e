#pragma once
// Cell pictures drawn by functions servers, several at once where many are due together. The
// core library and the offscreen text drawing of a server are for one thread, so pictures are
// drawn at once in processes of their own: the office's server and helpers, each a server
// process that draws and lists nothing. Office-free.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "clients/sheetserver/calc/picture_cells.h"
#include "clients/sheetserver/calc/shared_server.h"

namespace quorvane::sheetserver {

// At most this many servers draw at once, and never more than the machine has cores: beyond
// a few, each process's memory costs more than the time it saves.
inline constexpr std::size_t kMostDrawers = 4;

// What the renderer is asked to draw: the picture call's argument ("name|options") and the
// cell's text, for the document; `detail` as CellRenderer::GetCellGraphicsMaxRes takes it.
struct PictureRequest {
    std::string document, argument, text;
    BoxSize detail{0, 0};
};

struct DrawnPicture {
    BoxSize size{1, 1};  // in pixels
    std::string svg;     // its declared size bounded to max_side
};

// The picture as the server's renderer draws it, its file read at once, since the renderer
// draws its next picture into the same file; asked once more of a new server when the server
// went before its size was read. Throws CallFailed.
DrawnPicture draw_picture(SharedServer& server, const PictureRequest& request, double max_side);

// How many servers draw count pictures on a machine of that many cores.
std::size_t drawers_for(std::size_t count, unsigned cores);

class PictureDrawers {
  public:
    explicit PictureDrawers(std::function<Launch()> launch);
    ~PictureDrawers();
    PictureDrawers(const PictureDrawers&) = delete;
    PictureDrawers& operator=(const PictureDrawers&) = delete;

    // Runs draw(server, i) for every i below count, several at once, and returns when every
    // one has run: `first` draws (each drawing with first_mutex held, as its other callers
    // hold it), and helpers started for it beside. draw gives whether it drew, and must not
    // throw; a helper that did not draw draws no more this time, and what it took is drawn
    // by `first`, since a helper that cannot start must not cost pictures.
    void draw_all(SharedServer& first, std::mutex& first_mutex, std::size_t count,
                  const std::function<bool(SharedServer&, std::size_t)>& draw);
    // The office ends: the helpers are told to end.
    void shut_down();
    // The helpers' process ids (-1 for one not running); for tests.
    std::vector<pid_t> helper_processes();

  private:
    std::function<Launch()> launch_;
    std::mutex mutex_;  // one draw_all at a time; guards helpers_
    std::vector<std::unique_ptr<SharedServer>> helpers_;
};

}  // namespace quorvane::sheetserver
