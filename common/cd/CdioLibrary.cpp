/*
 * Loads the libcdio libraries once by opening the paranoia library and binding every needed
 * function from its handle into a CdioLibrary, which Cdio then keeps for the rest of the run. The
 * table counts as loaded only when all functions bind.
 */
#include "common/cd/CdioLibrary.h"

#include "common/LibraryLoader.h"

namespace zanto::cd {

namespace {

CdioLibrary Load() {
    CdioLibrary c;
    // Paranoia needs the other two, so its handle finds their functions as well.
    void* library = OpenLibrary("libcdio_paranoia.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return c;
    cdio_log_level_t* logLevel = nullptr;
    // The && chain stops at the first function that does not bind, leaving that one and those
    // after it null and loaded false.
    c.loaded = BindFunction(library, "cdio_get_default_device", c.GetDefaultDevice) &&
               BindFunction(library, "cdio_free", c.Free) &&
               BindFunction(library, "cdio_open", c.Open) &&
               BindFunction(library, "cdio_destroy", c.Destroy) &&
               BindFunction(library, "cdio_read_audio_sectors", c.ReadAudioSectors) &&
               BindFunction(library, "cdio_get_first_track_num", c.GetFirstTrackNum) &&
               BindFunction(library, "cdio_get_num_tracks", c.GetNumTracks) &&
               BindFunction(library, "cdio_get_track_lsn", c.GetTrackLsn) &&
               BindFunction(library, "cdio_get_track_format", c.GetTrackFormat) &&
               BindFunction(library, "cdio_get_media_changed", c.GetMediaChanged) &&
               BindFunction(library, "cdio_get_cdtext", c.GetCdText) &&
               BindFunction(library, "cdtext_get_const", c.CdTextGetConst) &&
               BindFunction(library, "mmc_eject_media", c.EjectMedia) &&
               BindFunction(library, "mmc_close_tray", c.CloseTray) &&
               BindFunction(library, "cdio_cddap_identify_cdio", c.CddaIdentify) &&
               BindFunction(library, "cdio_cddap_open", c.CddaOpen) &&
               BindFunction(library, "cdio_cddap_close_no_free_cdio", c.CddaCloseKeepingCdio) &&
               BindFunction(library, "cdio_paranoia_init", c.ParanoiaInit) &&
               BindFunction(library, "cdio_paranoia_free", c.ParanoiaFree) &&
               BindFunction(library, "cdio_paranoia_modeset", c.ParanoiaModeset) &&
               BindFunction(library, "cdio_paranoia_seek", c.ParanoiaSeek) &&
               BindFunction(library, "cdio_paranoia_read_limited", c.ParanoiaReadLimited) &&
               BindFunction(library, "cdio_loglevel_default", logLevel);
    // The library's default log level is a variable, written through its address so that only
    // errors are logged.
    if (c.loaded) *logLevel = CDIO_LOG_ERROR;
    return c;
}

}  // namespace

const CdioLibrary& Cdio() {
    // A function-local static is built once even under concurrent first calls, and a failed load
    // is kept too: it is never retried.
    static const CdioLibrary library = Load();
    return library;
}

}  // namespace zanto::cd
