/*
 * Draws cell pictures through renderer servers and spreads many drawings over a pool of helper
 * servers. A drawing asks the renderer for a file and the picture's size, reads the file and
 * bounds its SVG. A failed drawing is asked once more when the server, not the method, failed.
 * PictureDrawers keeps its helpers from one call to the next and holds its mutex for each whole
 * call, so calls never overlap.
 */
#include "clients/sheetserver/calc/picture_drawers.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <variant>

#include "clients/sheetserver/cell_renderer_object.h"

namespace quorvane::sheetserver {

namespace dispid = sheetserver::renderer_dispid;

namespace {

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // End of file alone is not a failure; any other stream error is.
    if (!file.good() && !file.eof()) {
        throw CallFailed("Cannot read the picture file \"" + path + "\".");
    }
    return bytes;
}

template <typename T>
T result_as(const Value& value) {
    const T* result = std::get_if<T>(&value);
    if (result == nullptr) {
        throw CallFailed("The server gave the picture an answer of another kind.");
    }
    return *result;
}

DrawnPicture drawn_once(SharedServer& server, const PictureRequest& request, double max_side) {
    // The renderer answers with the path of a file; the picture's size comes from its outputs 1
    // and 2, which must be read from the same server straight after this call.
    const auto file = result_as<std::string>(server.invoke(
        Target::Renderer, dispid::GetCellGraphicsMaxRes,
        {request.document, request.argument, request.text, picture_options(request.argument),
         static_cast<std::int32_t>(request.detail.width),
         static_cast<std::int32_t>(request.detail.height)}));
    DrawnPicture drawn;
    drawn.size = {result_as<std::int32_t>(server.output(Target::Renderer, 1)),
                  result_as<std::int32_t>(server.output(Target::Renderer, 2))};
    drawn.svg = bounded_svg(file_bytes(file), max_side);
    return drawn;
}

}  // namespace

DrawnPicture draw_picture(SharedServer& server, const PictureRequest& request, double max_side) {
    try {
        return drawn_once(server, request, max_side);
    } catch (const CallFailed& failure) {
        // A failure reported by the method would fail the same way again, so only a lost server
        // earns the second try, whose own failure goes to the caller.
        if (failure.by_method()) {
            throw;
        }
    }
    // The server went between the picture and its size, whose outputs a new one does not
    // have: the picture is asked of the new one.
    return drawn_once(server, request, max_side);
}

std::size_t drawers_for(std::size_t count, unsigned cores) {
    // A count of zero or cores reported as 0 still give one drawer, e.g. count 3, cores 0 gives 1.
    return std::max<std::size_t>(1, std::min({count, std::size_t{cores}, kMostDrawers}));
}

PictureDrawers::PictureDrawers(std::function<Launch()> launch) : launch_(std::move(launch)) {}

PictureDrawers::~PictureDrawers() = default;

void PictureDrawers::draw_all(SharedServer& first, std::mutex& first_mutex, std::size_t count,
                              const std::function<bool(SharedServer&, std::size_t)>& draw) {
    std::lock_guard lock(mutex_);
    // The first server is one of the drawers, so one fewer helper is needed.
    std::size_t helpers = drawers_for(count, std::thread::hardware_concurrency()) - 1;
    try {
        while (helpers_.size() < helpers) {
            helpers_.push_back(std::make_unique<SharedServer>(launch_, nullptr));
        }
    } catch (const std::system_error&) {
        helpers = helpers_.size();  // no thread for another: fewer draw
    }
    std::atomic<std::size_t> next{0};
    std::mutex left_mutex;
    std::vector<std::size_t> left;  // taken by helpers that did not draw them
    std::vector<std::thread> threads;
    for (std::size_t h = 0; h < helpers; ++h) {
        try {
            threads.emplace_back([&, helper = helpers_[h].get()] {
                // Each index is claimed once from the shared counter, so no picture is drawn
                // twice.
                for (std::size_t i = next++; i < count; i = next++) {
                    // A helper that fails gives back its index and stops; the others and the first
                    // server take the rest.
                    if (!draw(*helper, i)) {
                        std::lock_guard held(left_mutex);
                        left.push_back(i);
                        return;
                    }
                }
            });
        } catch (const std::system_error&) {
            break;  // what no helper takes, the first server draws
        }
    }
    const auto draw_first = [&](std::size_t i) {
        std::lock_guard held(first_mutex);
        draw(first, i);
    };
    // The first server draws alongside the helpers, and alone once no helper thread started.
    for (std::size_t i = next++; i < count; i = next++) {
        draw_first(i);
    }
    // The threads use this call's locals, and left is complete only after all of them end.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Here the first server's draw result is not looked at.
    for (const std::size_t i : left) {
        draw_first(i);
    }
}

void PictureDrawers::shut_down() {
    std::lock_guard lock(mutex_);
    for (const auto& helper : helpers_) {
        helper->shut_down();
    }
}

std::vector<pid_t> PictureDrawers::helper_processes() {
    std::lock_guard lock(mutex_);
    std::vector<pid_t> processes;
    for (const auto& helper : helpers_) {
        processes.push_back(helper->process_id());
    }
    return processes;
}

}  // namespace quorvane::sheetserver
