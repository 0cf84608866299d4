#pragma once
// The CD drive libraries (libcdio with its digital-audio reader and paranoia), loaded by the first
// use of a drive or image rather than with the program, which mostly never plays a CD.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cdio/mmc_hl_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

namespace zanto::cd {

struct CdioLibrary {
    bool loaded = false;
    decltype(&cdio_get_default_device) GetDefaultDevice = nullptr;
    decltype(&cdio_free) Free = nullptr;
    decltype(&cdio_open) Open = nullptr;
    decltype(&cdio_destroy) Destroy = nullptr;
    decltype(&cdio_read_audio_sectors) ReadAudioSectors = nullptr;
    decltype(&cdio_get_first_track_num) GetFirstTrackNum = nullptr;
    decltype(&cdio_get_num_tracks) GetNumTracks = nullptr;
    decltype(&cdio_get_track_lsn) GetTrackLsn = nullptr;
    decltype(&cdio_get_track_format) GetTrackFormat = nullptr;
    decltype(&cdio_get_media_changed) GetMediaChanged = nullptr;
    decltype(&cdio_get_cdtext) GetCdText = nullptr;
    decltype(&cdtext_get_const) CdTextGetConst = nullptr;
    decltype(&mmc_eject_media) EjectMedia = nullptr;
    decltype(&mmc_close_tray) CloseTray = nullptr;
    decltype(&cdio_cddap_identify_cdio) CddaIdentify = nullptr;
    decltype(&cdio_cddap_open) CddaOpen = nullptr;
    decltype(&cdio_cddap_close_no_free_cdio) CddaCloseKeepingCdio = nullptr;
    decltype(&cdio_paranoia_init) ParanoiaInit = nullptr;
    decltype(&cdio_paranoia_free) ParanoiaFree = nullptr;
    decltype(&cdio_paranoia_modeset) ParanoiaModeset = nullptr;
    decltype(&cdio_paranoia_seek) ParanoiaSeek = nullptr;
    decltype(&cdio_paranoia_read_limited) ParanoiaReadLimited = nullptr;
};

// Loaded on the first call and kept for the whole run, with its warnings about harmless quirks of
// images (short pregaps) turned off; check `loaded` before use.
const CdioLibrary& Cdio();

}  // namespace zanto::cd
