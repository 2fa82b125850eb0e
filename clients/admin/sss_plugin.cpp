/*
 * Calls the substructure plug-in through function pointers looked up in library_. Every public
 * call first runs load, then takes an export by its Export index, which follows the order of the
 * names passed to Load. The plug-in's functions return 0 on success; any other result becomes a
 * ClientError carrying the text from LatestError. copied turns a null text into an empty one.
 */
#include "clients/admin/sss_plugin.h"

#include "clients/shared/client_error.h"

namespace quorvane::admin {
namespace {

using LatestErrorFn = const char* (*)();
using SetQueryFn = int (*)(const char*);
using MapTargetFn = int (*)(const char*, unsigned char, const char**);

enum Export { kLatestError, kMap, kSetQuery, kMapTarget };

std::string copied(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

void TSssPlugin::load() {
    library_.Load(folder_, kSssPluginFileName, kSssPluginFileName,
                  {"VantrelPlugin_latest_error_message", "VantrelPlugin_sss_map",
                   "VantrelPlugin_sss_set_query", "VantrelPlugin_sss_map_target"});
}

std::string TSssPlugin::LatestError() {
    load();
    return copied(reinterpret_cast<LatestErrorFn>(library_.Address(kLatestError))());
}

void TSssPlugin::SetQuery(const std::string& molfile) {
    load();
    const auto set_query = reinterpret_cast<SetQueryFn>(library_.Address(kSetQuery));
    // An empty query is passed as a null pointer.
    if (set_query(molfile.empty() ? nullptr : molfile.c_str()) != 0) {
        throw client::ClientError(LatestError());
    }
}

std::string TSssPlugin::MapTarget(const std::string& molfile, unsigned char flag) {
    load();
    const auto map_target = reinterpret_cast<MapTargetFn>(library_.Address(kMapTarget));
    // Starts as null, so copied returns an empty text when the plug-in sets no match.
    const char* match = nullptr;
    if (map_target(molfile.c_str(), flag, &match) != 0) {
        throw client::ClientError(LatestError());
    }
    return copied(match);
}

}  // namespace quorvane::admin
