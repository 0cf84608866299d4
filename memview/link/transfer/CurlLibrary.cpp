/*
 * Opens the HTTP library at run time and binds each function this program uses into a table of
 * pointers, so the program does not link against it. Curl() builds that table on its first call
 * through a function-local static and hands out the same table from then on.
 */
#include "memview/link/transfer/CurlLibrary.h"

#include "common/LibraryLoader.h"

namespace zanto {

namespace {

CurlLibrary Load() {
    CurlLibrary c;
    // Never unloaded: its global state and threads live as long as the process.
    void* library = OpenLibrary("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return c;
    // The && chain stops at the first name that cannot be bound, leaving the later pointers null,
    // so loaded is true only when every function was found.
    c.loaded = BindFunction(library, "curl_global_init", c.global_init) &&
               BindFunction(library, "curl_easy_init", c.easy_init) &&
               BindFunction(library, "curl_easy_cleanup", c.easy_cleanup) &&
               BindFunction(library, "curl_easy_setopt", c.easy_setopt) &&
               BindFunction(library, "curl_easy_getinfo", c.easy_getinfo) &&
               BindFunction(library, "curl_easy_strerror", c.easy_strerror) &&
               BindFunction(library, "curl_multi_init", c.multi_init) &&
               BindFunction(library, "curl_multi_cleanup", c.multi_cleanup) &&
               BindFunction(library, "curl_multi_add_handle", c.multi_add_handle) &&
               BindFunction(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
               BindFunction(library, "curl_multi_perform", c.multi_perform) &&
               BindFunction(library, "curl_multi_poll", c.multi_poll) &&
               BindFunction(library, "curl_multi_info_read", c.multi_info_read) &&
               BindFunction(library, "curl_slist_append", c.slist_append) &&
               BindFunction(library, "curl_slist_free_all", c.slist_free_all);
    // Global initialisation runs once, before any handle is made, because Load is reached only
    // from the static initialiser in Curl().
    if (c.loaded) c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
}

}  // namespace

const CurlLibrary& Curl() {
    // Initialised once even with concurrent first callers; a failed load is kept as well and is
    // not retried.
    static const CurlLibrary library = Load();
    return library;
}

}  // namespace zanto
