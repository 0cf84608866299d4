#pragma once
// Names for the numbers of the program's built-in resources and of the skin's elements. The values
// are the numbers the resource files and the skin callbacks use, so they never change.
namespace zanto::resources {

// Picture resources (drawn by the generator, loaded with LoadPicture / LoadPlainPicture).
enum class Picture : int {
    None = 0,  // no picture
    // Backgrounds and their hit masks.
    PlayerBackground = 141,
    PlayerHitMask = 172,
    CdBackground = 180,
    CdHitMask = 174,
    PlaylistBackground = 183,
    PlaylistHitMask = 184,
    InternalMemoryBackground = 202,
    InternalMemoryHitMask = 195,
    CardMemoryBackground = 194,
    CardMemoryHitMask = 196,
    MessageBoxTiles = 212,
    AboutBackground = 221,
    CreditsBackdrop = 225,
    DownloadDialogBackground = 131,
    UploadDialogBackground = 136,
    InitializeDialogBackground = 137,
    // The player's keys, one frame per key state.
    ModeOnceKey = 145,
    ModeRepeatKey = 153,
    ModeRepeatAllKey = 152,
    ModeRandomKey = 150,
    ModeRandomRepeatKey = 142,
    NextKey = 144,
    PauseKey = 147,
    PlayKey = 148,
    PreviousKey = 149,
    StopKey = 155,
    OpenKey = 146,
    PlayerCloseKey = 206,
    PlayerMinimizeKey = 205,
    PlayerHelpKey = 210,
    PlayerAboutKey = 209,
    ListKey = 169,
    OptionsKey = 171,
    MemoryKey = 222,
    CdKey = 167,
    // The player's display and sliders.
    TimeDigits = 151,
    Channels = 143,
    PlayMark = 224,
    SeekSlider = 154,
    VolumeSlider = 156,
    // The keys of the large windows.
    CloseKey = 158,
    MinimizeKey = 157,
    HelpKey = 208,
    AboutKey = 207,
    PlayerKey = 173,
    EjectKey = 177,
    PlayListKey = 192,
    AddKey = 191,
    RemoveKey = 189,
    MarkAllKey = 182,
    ClearMarksKey = 185,
    NewListKey = 187,
    OpenListKey = 188,
    SaveListKey = 190,
    SaveListAsKey = 181,
    DownloadKey = 201,
    OpenFileKey = 197,
    UploadKey = 199,
    RefreshKey = 193,
    DeleteKey = 198,
    InitializeKey = 200,
    // The message box's and the About box's keys.
    YesKey = 211,
    CancelKey = 214,
    NoKey = 215,
    OkKey = 216,
    RetryKey = 217,
    AbortKey = 218,
    IgnoreKey = 219,
    AboutOkKey = 220,
};

// Icon resources (loaded with LoadIcon).
enum class Icon : int {
    Program = 128,
    // Player-memory rows, and the transfer animation.
    StoredSong = 140,
    StoredData = 142,
    Incomplete = 136,
    Waiting = 141,
    WebFile = 143,
    // Playlist rows.
    Unmarked = 203,
    UnmarkedCurrent = 205,
    Marked = 204,
    MarkedCurrent = 206,
};

// The transfer animations of the player-memory dialogs.
enum class Animation : int {
    None = 0,
    TowardsPlayer = 134,
    TowardsComputer = 135,
};

// The skin's picture slots: what the skin-bitmap callback's id names. Each window's slots follow
// one another; the player-memory views lay theirs out alike from their background on.
enum class Slot : int {
    PlayerBackground = 0,
    PlayerHitMask = 1,
    PlayerFirstMode = 2,  // one slot per play mode, 2..6
    PlayerNext = 7,
    PlayerPause = 8,
    PlayerPlay = 9,
    PlayerPrevious = 10,
    PlayerStop = 11,
    PlayerOpen = 12,
    PlayerSeek = 13,
    PlayerVolume = 14,
    PlayerExit = 15,
    PlayerPlaylist = 16,
    PlayerOptions = 17,
    PlayerMinimize = 18,
    PlayerMemory = 19,
    PlayerCd = 20,
    PlayerTimeDigits = 21,
    PlayerChannels = 22,
    PlayerAbout = 23,
    PlayerHelp = 24,
    PlayerPlayMark = 25,
    CdBackground = 26,
    CdClose = 27,
    CdEject = 28,
    CdEmptyFirst = 29,
    CdEmptySecond = 30,
    CdPlayer = 31,
    CdPlaylist = 32,
    CdMemory = 33,
    CdHitMask = 34,
    CdAbout = 35,
    CdHelp = 36,
    CdMinimize = 37,
    PlaylistBackground = 38,
    PlaylistHitMask = 39,
    PlaylistPlay = 40,
    PlaylistAdd = 41,
    PlaylistMarkAll = 42,
    PlaylistClearMarks = 43,
    PlaylistRemove = 44,
    PlaylistNew = 45,
    PlaylistOpen = 46,
    PlaylistSave = 47,
    PlaylistSaveAs = 48,
    PlaylistClose = 49,
    PlaylistMinimize = 50,
    PlaylistCd = 51,
    PlaylistMemory = 52,
    PlaylistAbout = 53,
    PlaylistHelp = 54,
    InternalBackground = 55,  // then its hit mask and its twelve keys, to 68
    CardBackground = 69,      // the same for the card, to 82
};
inline constexpr int kSlotCount = 83;

// The skin's text elements: fonts, colours and the boxes of the controls they dress.
enum class Font : int {
    PlayerTitle = 0,
    PlayerBitRate = 1,
    PlayerSampleRate = 2,
    PlayerType = 3,
    CdAlbum = 4,
    CdArtist = 5,
    CdList = 6,
    CdStatus = 7,
    PlaylistList = 8,
    InternalRemain = 9,
    InternalTotal = 10,
    InternalList = 11,
    CardRemain = 12,
    CardTotal = 13,
    CardList = 14,
};
inline constexpr int kFontCount = 15;

// The skin's window shapes.
enum class Region : int {
    Player = 0,
    Cd = 1,
    Playlist = 2,
    MemoryFrame = 3,
    InternalView = 4,
    CardView = 5,
};
inline constexpr int kRegionCount = 6;

// The number an id stands for, where a number crosses a boundary (resource names, callbacks).
template <typename Id>
constexpr int Number(Id id) {
    return static_cast<int>(id);
}

}  // namespace zanto::resources
